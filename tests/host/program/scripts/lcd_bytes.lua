-- The LCD window's text as the window logic set it, byte for byte: control
-- codes, the blink mark 0x83 and the extra blank of a 49-byte display text.
local function ready() while mem.read(0x40002) & 0x80 ~= 0 do end end
local function command(code) ready(); mem.write(0x40000, code) end
local function data(byte) ready(); mem.write(0x40001, byte) end

local lcd = open("LCD-Module")
sfr.write("ADDRSEL3", 0x0400)
sfr.write("BUSCON3", 0x0600)
wait(393680)
for _, code in ipairs({0x38, 0x08, 0x01, 0x06, 0x0C}) do command(code) end
for _, byte in ipairs({0x01, 0x1F, 0x41, 0xE4}) do data(byte) end
ready()
update()

-- Line 2 starts with a blank: 24 bytes, the extra blank, 24 bytes.
local want = "\x01\x1F\x41\xE4" .. string.rep(" ", 20) .. " " .. string.rep(" ", 24)
local text = lcd:text(1251)
expect(text == want, string.format("%d bytes: %q", #text, text))
local rows = lcd:rows(1251)
expect(#rows == 2, "two rows, got " .. #rows)
expect(rows[1] == want:sub(1, 24), string.format("row 1: %q", rows[1]))
expect(rows[2] == string.rep(" ", 24), string.format("row 2: %q", rows[2]))

-- The cursor blinks on the first shown address of line 2, over an 'A': the
-- blink mark takes its place on the window's tick, and the text is 48 bytes.
command(0x80 | 0x40); data(0x41); command(0x80 | 0x40); command(0x0F); ready()
update()
local marked = sleep_until(function() return lcd:text(1251):byte(25) == 0x83 end, 2000)
text = lcd:text(1251)
expect(#text == 48, "48 bytes with the cursor on line 2, got " .. #text)
expect(lcd:rows(1251)[2]:byte(1) == 0x83, "row 2 starts with the blink mark")
print(string.format("blink mark after %d ms", marked))
