-- More milliseconds than the clock has cycles for.
wait_ms(math.maxinteger)
