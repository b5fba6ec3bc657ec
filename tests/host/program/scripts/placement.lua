-- A plug-in window reopens exactly where it was closed: several times in a
-- row, and after a move. arg[1] is the menu entry.
local name = arg[1]
local FRAMED_MS = 300  -- the window manager frames and places a new window

local function reopen(w)
  w:close()
  sleep(100)
  w = open(name)
  sleep(FRAMED_MS)
  return w
end

local w = open(name)
sleep(FRAMED_MS)
expect(focus() == name, "focus " .. tostring(focus()))
local first = w:rect()
print(string.format("%s first at (%d,%d) %dx%d", name, first.left, first.top, first.width, first.height))
for i = 2, 6 do
  w = reopen(w)
  local r = w:rect()
  expect(r.left == first.left and r.top == first.top,
         string.format("opening %d at (%d,%d), closed at (%d,%d)", i, r.left, r.top, first.left, first.top))
end
w:move(300, 200)
for i = 1, 3 do
  w = reopen(w)
  local r = w:rect()
  expect(r.left == 300 and r.top == 200, string.format("after the move, opening %d at (%d,%d)", i, r.left, r.top))
end
quit()
