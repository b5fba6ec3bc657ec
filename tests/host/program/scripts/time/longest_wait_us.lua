-- More microseconds than the clock has cycles for.
wait(1)
wait_us(math.maxinteger)
