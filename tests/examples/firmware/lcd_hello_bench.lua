-- lcd_hello_bench.lua: watches lcd_hello.asm at work, as a developer at
-- the bench does: when the text appears, the display moved left, and
-- back again when the program has ended.
local lcd = open("LCD-Module")
-- A row as the module holds it: the window's blink mark (83h, shown in
-- turns with the character under the blinking cursor) read as that blank.
local function row(n) return ((lcd:rows(1251)[n] or ""):gsub("\x83", " ")) end
local function rows() return string.format("[%s] [%s]", row(1), row(2)) end

-- The module takes nothing for 393680 cycles after the reset.
wait_until(function() return row(1):find("^Hello, world!") end, 1000000)
print(string.format("text after %d cycles", clock()))
-- 8 shifts 100 ms apart: 16 M cycles at 20 MHz.
wait_until(function() return row(1):find("^orld!") end, 20000000)
print("moved left: " .. rows())
wait_until(function() return cpu.ended() ~= nil end, 20000000)
print("back: " .. rows())
