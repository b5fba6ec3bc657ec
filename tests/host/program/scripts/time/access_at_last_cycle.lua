-- A bus access takes two cycles: at the clock's last cycle there are none.
wait(math.maxinteger - 1)
mem.read(0x40002)
