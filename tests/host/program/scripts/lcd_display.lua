-- The LCD's display through every instruction that moves it, with the
-- controller's own window as the reference: at each checkpoint the script
-- prints "CHECK <cycle>|<row 1>|<row 2>|<address counter>" with the rows as
-- the window shows them (the cursor off, so they are the display memory
-- from the display shift on) and the counter as the program reads it.
local lcd = open("LCD-Module")
local function ready() while mem.read(0x40002) & 0x80 ~= 0 do end end
local function command(code) ready(); mem.write(0x40000, code) end
local function data(text) for i = 1, #text do ready(); mem.write(0x40001, text:byte(i)) end end
local function check()
  ready()
  local counter = mem.read(0x40002) & 0x7F
  update()
  local rows = lcd:rows(1251)
  print(string.format("CHECK %d|%s|%s|%d", clock(), rows[1] or "", rows[2] or "", counter))
end

sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
wait(393680)
command(0x38); command(0x08); check()                  -- display off: no rows
command(0x01); command(0x06); command(0x0C)
data("Hello"); check()
command(0xC0); data("World"); check()                   -- line 2
command(0x18); command(0x18); command(0x18); check()    -- display shifted left three times
for _ = 1, 5 do command(0x1C) end; check()              -- and right five times
ready(); mem.write(0x40001, 0x41); mem.write(0x40001, 0x42); check()  -- the second write is lost: busy
command(0x07); data("XY"); check()                      -- the display shifts with each write
command(0x04); data("Z"); check()                       -- backwards
command(0x02); check()                                  -- return home
command(0x06); command(0x80 | 0x26); data("abc"); check()  -- past the end of line 1 into line 2
command(0x14); check()                                  -- cursor step: the counter only
ready(); mem.read(0x40003); check()                     -- a data read moves the counter
wait(1); reset()                                        -- the reset: display off, memory blank
sfr.write("ADDRSEL3", 0x0400); sfr.write("BUSCON3", 0x0600)
wait(393680); check()
command(0x38); command(0x0C); data("Q"); check()
command(0x01); check()                                  -- clear
