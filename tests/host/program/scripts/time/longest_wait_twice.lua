-- The run that crashed the host: the clock's range twice, then two cycles.
wait(math.maxinteger)
wait(math.maxinteger)
wait(2)
