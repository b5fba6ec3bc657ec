-- soak.lua: the calculator firmware (examples/calculator.lua) for a long
-- run, with a key clicked on the panel every few thousand cycles and both
-- windows open and updated. Run by tools/soak.sh under the sanitizer build.
--
--   agsi-host --headless --open-windows tools/soak.lua [cycles] [interval]
--
-- Every `interval` cycles (default 4000) the next key of a fixed sequence
-- is pressed or released (manual mode: one click presses, the next
-- releases). After every 16 clicks the host updates the windows and handles
-- their events. Progress lines, from the first report on at least every
-- 5 % of the run, give the cycle, the clicks, the resident memory of the
-- process and the time taken; the run ends by checking that the firmware
-- still calculates.

local total = math.tointeger(tonumber(arg[1] or "1000000000"))
local interval = math.tointeger(tonumber(arg[2] or "4000"))
local here = arg[0]:match("^(.*)/") or "."
local firmware_file = here .. "/../examples/calculator.lua"

-- Resident memory of this process, in kB.
local function rss_kb()
  local status = io.open("/proc/self/status", "r")
  if not status then return -1 end
  local text = status:read("a")
  status:close()
  return tonumber(text:match("VmRSS:%s*(%d+)")) or -1
end

-- The firmware runs in a coroutine of its own, which yields whenever the
-- next click is due; without arguments it runs its main loop forever.
local calculator = assert(loadfile(firmware_file))
local click_due = interval
local host_sfr_write = sfr.write
sfr.write = function(register, value)
  host_sfr_write(register, value)
  if clock() >= click_due then coroutine.yield() end
end
local saved_arg = arg
arg = nil
local run_firmware = coroutine.wrap(calculator)

local panel = open("Key/LEDs")
open("LCD-Module")
panel:select(1300, 0)  -- manual: a click presses, the next one releases

local KEY_OF = {
  ["0"] = 35, ["1"] = 34, ["2"] = 28, ["3"] = 22, ["4"] = 33,
  ["5"] = 27, ["6"] = 21, ["7"] = 32, ["8"] = 26, ["9"] = 20,
  ["+"] = 17, ["-"] = 16, ["*"] = 15, ["/"] = 14, ["="] = 23, ["C"] = 18,
}
local sequence = "12+34=C7*8-6/5=C99*99=C8/0=C"
local clicks = 0
local next_key = 1
local pressed = nil

local start_cpu, start_wall = os.clock(), os.time()
local report_step = math.max(total // 20, interval)
local next_report = report_step
print(string.format("soak: start   cycle %12d  rss %7d kB", clock(), rss_kb()))

local function report(label)
  print(string.format("soak: %-7s cycle %12d  clicks %8d  rss %7d kB  lua %6d kB  cpu %8.1f s  wall %6d s",
    label, clock(), clicks, rss_kb(), collectgarbage("count") // 1, os.clock() - start_cpu, os.time() - start_wall))
  io.stdout:flush()
end

local function click_next()
  if pressed then
    panel:click(1100 + pressed)
    pressed = nil
  else
    local label = sequence:sub(next_key, next_key)
    next_key = next_key % #sequence + 1
    pressed = KEY_OF[label]
    panel:click(1100 + pressed)
  end
  clicks = clicks + 1
end

while clock() < total do
  run_firmware()
  click_due = clock() + interval
  click_next()
  if clicks % 16 == 0 then
    update()
    sleep(0)  -- the windows' events and timers run; the clock stands still
  end
  if clock() >= next_report then
    report("at")
    next_report = next_report + report_step
  end
end
report("end")

-- The firmware still calculates: C, 2, +, 3, = shows 5.
if pressed then click_next() end
for label in ("C2+3="):gmatch(".") do
  for _ = 1, 2 do
    for _ = 1, 4 do run_firmware(); click_due = clock() + interval end
    panel:click(1100 + KEY_OF[label])
  end
end
for _ = 1, 8 do run_firmware(); click_due = clock() + interval end
update()
local shown = 0
for n = 0, 5 do shown = shown | vtr.get("LED" .. n) end
expect(vtr.get("LED0") & 0x7F == 0x6D, string.format("the firmware shows LED0 = 0x%02X, not 5 (0x6D)", vtr.get("LED0")))
arg = saved_arg
print("soak: the firmware still calculates (2+3 shows 5)")
