-- 2^31 ms is past the event loop's timers.
sleep(2^31)
