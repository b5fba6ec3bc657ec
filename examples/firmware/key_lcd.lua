-- key_lcd.lua: the user at the bench for key_lcd.asm. Presses keys on the
-- Keylamp panel and checks that the program shows each on the LCD.
--
--   agsi-asm key_lcd.asm -m key_lcd.map
--   agsi-host --firmware key_lcd.hex key_lcd.lua 7 + 3 =
local LABELS = {
  "1/x", "cos", "log", "ln", "down", "right",
  "2nd", "sin", "tan", "xy", "up", "left",
  "D", ")", "/", "*", "-", "+",
  "C", "(", "9", "6", "3", "=",
  "B", "F", "8", "5", "2", ".",
  "A", "E", "7", "4", "1", "0",
}
local SHOWN = "rcgnv>^styu<D)/*-+C(963=BF852.AE7410"

local function key_of(label)
  for key, name in ipairs(LABELS) do if name == label then return key - 1 end end
  error("no key labelled " .. label, 2)
end

local presses = #arg > 0 and { table.unpack(arg) } or { "7", "+", "3", "=" }
local panel = open("Key/LEDs")
panel:select(1300, 0)                         -- manual: a click holds, a click releases
local lcd = open("LCD-Module")

local want = ""
for _, label in ipairs(presses) do
  local key = key_of(label)
  panel:click(1100 + key)                     -- pressed and held
  want = want .. SHOWN:sub(key + 1, key + 1)
  -- The program waits out the LCD's power-on time first (20 ms).
  wait_until(function() return lcd:rows(1251)[1]:sub(1, #want) == want end, 1000000)
  panel:click(1100 + key)                     -- released
  wait_us(100)                                -- the program sees it up
end
print("LCD shows: " .. lcd:rows(1251)[1])
