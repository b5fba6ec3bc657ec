-- CLOCK_HZ is the frequency given, exactly, as an integer (arg[1]).
expect(math.type(CLOCK_HZ) == "integer" and tostring(CLOCK_HZ) == arg[1], "CLOCK_HZ is " .. tostring(CLOCK_HZ))
