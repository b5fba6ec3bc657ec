-- bounce.lua: a key that bounces. The firmware reads each key line every
-- 120000 cycles (6 ms at 20 MHz) and takes a key once it has read alike
-- three times in a row: contacts closed for less than two reading periods
-- (read down twice at most) and open long enough to be read open between
-- must not count; a key held 30 ms counts once.
local NINE = 1120                                  -- key 20: scan line 3, return line 2
local panel = open("Key/LEDs")
open("LCD-Module")
panel:select(1300, 0)                              -- manual: a click holds, a click releases
wait(1000000)                                      -- the firmware's start
for _, cycles in ipairs({ 30000, 90000, 150000, 60000, 230000 }) do
  panel:click(NINE)                                -- closes ...
  wait(cycles)
  panel:click(NINE)                                -- ... and opens again for a reading
  wait(130000)
end
wait(600000)
print("after the bounces: " .. (console():match("key %d+: %S+") or "no key"))
panel:click(NINE)
wait(600000)
panel:click(NINE)
wait(600000)
local _, keys = console():gsub("key 20: 9", "")
print("held: " .. keys .. " key 20")
