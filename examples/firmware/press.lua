-- press.lua: the user at the bench for the firmware examples. Presses the
-- panel's keys by their legends as a person does, holding each until the
-- firmware has had time to debounce it, and ends, so that the run ends
-- with the report (LCD rows, digits, console, registers).
--
--   agsi-host --firmware calculator.hex press.lua 12+34=
--   agsi-host --firmware key_echo.hex press.lua 9 A cos
--   agsi-host --firmware calculator.hex press.lua 7*6= automatic
--
-- The keys: one argument of single-character legends ("12+34="), or one
-- legend per argument ("cos", "1/x", "9"). A last argument "automatic"
-- lets the panel release each key by itself (500 ms of real time later),
-- as its automatic mode does; else each key is clicked again to release
-- it (manual mode).
--
-- Times are counted in processor cycles, as the firmware counts them: at
-- 20 MHz the firmware reads each key line every 6 ms and takes a key once
-- it reads alike three times, so a key held 30 ms is seen.
local HOLD_CYCLES = 600000        -- 30 ms at 20 MHz
local RELEASE_CYCLES = 600000     -- and as long up again
local START_CYCLES = 1000000      -- the firmware's start: the LCD's 20 ms power-on wait

local LEGENDS = {
  "1/x", "cos", "log", "ln", "down", "right",
  "2nd", "sin", "tan", "xy", "up", "left",
  "D", ")", "/", "*", "-", "+",
  "C", "(", "9", "6", "3", "=",
  "B", "F", "8", "5", "2", ".",
  "A", "E", "7", "4", "1", "0",
}
local function control_of(legend)
  for key, name in ipairs(LEGENDS) do
    if name == legend then return 1100 + key - 1 end
  end
  error("press.lua: no key labelled '" .. legend .. "' on the panel", 0)
end

local args = { table.unpack(arg) }
local automatic = args[#args] == "automatic"
if automatic then table.remove(args) end
local presses = {}
if #args == 1 and #args[1] > 1 and not pcall(control_of, args[1]) then
  for legend in args[1]:gmatch(".") do presses[#presses + 1] = legend end
else
  presses = args
end
for _, legend in ipairs(presses) do control_of(legend) end  -- every legend known before the first press

local panel = open("Key/LEDs")
open("LCD-Module")
panel:select(1300, automatic and 1 or 0)  -- 0 manual: a click holds, a click releases
wait(START_CYCLES)
for _, legend in ipairs(presses) do
  local control = control_of(legend)
  panel:click(control)                                 -- pressed
  wait(HOLD_CYCLES)
  if automatic then
    sleep_until(function() return not panel:checked(control) end, 2000)  -- the panel lets go
  else
    panel:click(control)                               -- released
  end
  wait(RELEASE_CYCLES)
end
update()
local rows = window("LCD-Module"):rows(1251)
print(string.format("pressed %s: LCD \"%s\" / \"%s\" after %d cycles",
  table.concat(presses, " "), rows[1] or "", rows[2] or "", clock()))
