-- The calculator firmware (examples/calculator.lua) with keys typed faster
-- than the LCD module takes bytes: a key pressed or released every 4000
-- cycles. The LCD must show the final expression and result soon after the
-- last key, not work through every text it showed in between.
--
--   agsi-host --headless tests/hardening/fast_typing.lua EXAMPLES_FOLDER

local calculator = assert(loadfile(arg[1] .. "/calculator.lua"))
local INTERVAL = 4000
-- One full display (two lines of 24 characters and their set-address
-- codes) at one byte per busy time of 740 cycles, and room to spare.
local SETTLE = 100000

local due = INTERVAL
local host_sfr_write = sfr.write
sfr.write = function(register, value)
  host_sfr_write(register, value)
  if clock() >= due then coroutine.yield() end
end
arg = nil
local run_firmware = coroutine.wrap(calculator)

local panel = open("Key/LEDs")
local lcd = open("LCD-Module")
panel:select(1300, 0)  -- manual: a click presses, the next one releases

local KEY_OF = { ["1"] = 34, ["2"] = 28, ["3"] = 22, ["4"] = 33, ["+"] = 17, ["="] = 23 }
local function run_for(cycles)
  due = clock() + cycles
  run_firmware()
end

run_for(400000)  -- the module's power-on delay and the firmware's LCD start
for label in ("12+34="):gmatch(".") do
  panel:click(1100 + KEY_OF[label])
  run_for(INTERVAL)
  panel:click(1100 + KEY_OF[label])
  run_for(INTERVAL)
end
run_for(SETTLE)
update()
local rows = lcd:rows(1251)
expect(rows[1]:match("^(%S+)") == "12+34=46", "LCD line 1 shows '" .. tostring(rows[1]) .. "'")
expect(rows[2]:match("(%S+)%s*$") == "46", "LCD line 2 shows '" .. tostring(rows[2]) .. "'")
print("fast typing: the LCD shows 12+34=46 and 46 " .. SETTLE .. " cycles after the last key")
