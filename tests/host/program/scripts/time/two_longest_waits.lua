-- The clock's whole range in one wait, then one more: the second wait
-- would pass the clock's last cycle and fails at its line; the clock
-- stays exact, an integer, at its last cycle.
wait(math.maxinteger)
expect(clock() == math.maxinteger and math.type(clock()) == "integer", "clock() is " .. tostring(clock()))
local ok, message = pcall(wait, math.maxinteger)
expect(not ok and clock() == math.maxinteger, "the clock stands at its last cycle: " .. tostring(clock()))
print(message)
wait(2)
