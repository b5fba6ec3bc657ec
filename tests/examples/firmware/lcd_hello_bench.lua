-- lcd_hello_bench.lua: watches lcd_hello.asm at work, as a developer at
-- the bench does: the LCD's rows once the program says on the console that
-- it has moved the display left, and again when it is back.
local lcd = open("LCD-Module")
local function rows()
  update()
  local r = lcd:rows(1251)
  return string.format("[%s] [%s]", r[1] or "", r[2] or "")
end
-- 20 ms of power-on wait, the text, 8 shifts 100 ms apart: 40 M cycles at most.
wait_until(function() return console():find("display moved 8 columns left") ~= nil end, 40000000)
print("moved left: " .. rows())
wait_until(function() return cpu.ended() ~= nil end, 40000000)
print("back: " .. rows())
