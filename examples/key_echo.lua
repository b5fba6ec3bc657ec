-- key_echo.lua: the README cookbook's example. Firmware that scans the 6x6
-- keys of the panel and shows the last key pressed on the LED digits (as a
-- hex digit where the key has one, else a dash) and on the LCD.
--
--   agsi-host --gui examples/key_echo.lua      runs forever: open
--                                              Peripherals > Key/LEDs, click keys
--   agsi-host examples/key_echo.lua 9 A cos    headless: presses the keys by their
--                                              labels and checks what they show

local SCAN_LINES, RETURN_SHIFT = 0x3F, 8          -- P2: bits 0-5 out, 8-13 in
local LABELS = {                                  -- key = 6 * scan line + return line
  [0] = "1/x", "cos", "log", "ln", "down", "right",
  "2nd", "sin", "tan", "xy", "up", "left",
  "D", ")", "/", "*", "-", "+",
  "C", "(", "9", "6", "3", "=",
  "B", "F", "8", "5", "2", ".",
  "A", "E", "7", "4", "1", "0",
}
local SEGMENTS = {                                -- bit 0 = a ... bit 6 = g
  ["0"] = 0x3F, ["1"] = 0x06, ["2"] = 0x5B, ["3"] = 0x4F, ["4"] = 0x66, ["5"] = 0x6D,
  ["6"] = 0x7D, ["7"] = 0x07, ["8"] = 0x7F, ["9"] = 0x6F, ["A"] = 0x77, ["B"] = 0x7C,
  ["C"] = 0x39, ["D"] = 0x5E, ["E"] = 0x79, ["F"] = 0x71,
}
local DASH = 0x40

-- ---- the LCD on chip select 3 ----------------------------------------------
local function lcd_ready() while mem.read(0x40002) & 0x80 ~= 0 do end end
local function lcd_command(code) lcd_ready(); mem.write(0x40000, code) end
local function lcd_line(line, text)
  lcd_command(line == 1 and 0x80 or 0xC0)         -- display memory 0x00 or 0x40
  text = (text .. string.rep(" ", 24)):sub(1, 24)
  for i = 1, #text do lcd_ready(); mem.write(0x40001, text:byte(i)) end
end

sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
sfr.write("P2", SCAN_LINES); sfr.write("DP2", SCAN_LINES)   -- scan lines out, high
sfr.write("P8", 0xFF); sfr.write("DP8", 0xFF)               -- segments out, dark
wait_ms(20)                                                  -- LCD power-on: 393680 cycles
for _, code in ipairs({ 0x38, 0x08, 0x01, 0x06, 0x0C }) do lcd_command(code) end
lcd_line(1, "Press a key")

-- ---- keys and digits -------------------------------------------------------
local shown = DASH            -- the pattern of digit 0 (LED0, the rightmost)
local last = nil              -- the label of the last key pressed
local down = {}               -- key -> scans in a row that found it down

local function pressed(key)
  last = LABELS[key]
  shown = SEGMENTS[last] or DASH
  lcd_line(2, "last key: " .. last)
end

local function scan()
  for line = 0, 5 do
    sfr.write("P2", SCAN_LINES)                              -- 1. every line off
    sfr.write("P8", 0xFF & ~(line == 0 and shown or 0))      -- 2. this digit's segments, active low
    sfr.write("P2", SCAN_LINES & ~(1 << line))               -- 3. line on: the digit latches them
    local returns = ~sfr.read("P2") >> RETURN_SHIFT & 0x3F   -- 4. its keys read low
    for r = 0, 5 do
      local key = 6 * line + r
      down[key] = (returns & (1 << r) ~= 0) and (down[key] or 0) + 1 or 0
      if down[key] == 2 then pressed(key) end                -- down in two scans: a press
    end
  end
  sfr.write("P2", SCAN_LINES)                                -- 5. line off before new segments
end

-- ---- headless: the keys of the command line, pressed on the panel -----------
local presses = { table.unpack(arg) }
local panel = #presses > 0 and open("Key/LEDs") or nil
if panel then panel:select(1300, 0) end                      -- manual: a click holds, a click releases
local function control(label)
  for key = 0, 35 do if LABELS[key] == label then return 1100 + key end end
  error("no key labelled " .. label)
end

-- Each key: pressed, held until the firmware has seen it, released, and
-- kept up until the firmware has seen that too.
local step, holding = 1, false
while true do
  scan()
  local label = presses[step]
  if label and not holding then
    panel:click(control(label))                              -- the user presses it
    holding, last = true, nil
  elseif label and last == label and down[control(label) - 1100] == 2 then
    panel:click(control(label))                              -- seen: released
  elseif label and last == label and down[control(label) - 1100] == 0 then
    step, holding = step + 1, false                          -- the release seen too
  elseif panel and not label then
    update()
    local want = presses[#presses]
    local row = open("LCD-Module"):rows(1251)[2]
    expect(vtr.get("LED0") == (SEGMENTS[want] or DASH), string.format("LED0 = %02X", vtr.get("LED0")))
    expect(row:match("^last key: (%S+)") == want, "LCD: " .. row)
    print(string.format("last key %s after %d cycles", want, clock()))
    break
  end
end
