-- A limit past the clock's range waits up to the last cycle, then fails
-- there, not at once.
wait(10)
local ok, message = pcall(wait_until, function() return false end, math.maxinteger)
expect(not ok and clock() == math.maxinteger, "waited up to cycle " .. clock() .. ": " .. tostring(message))
