-- 2^32 + 50 ms must not become 50 ms.
sleep(2^32 + 50)
