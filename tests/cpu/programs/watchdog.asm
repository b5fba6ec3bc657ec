; A loop that never serves the watchdog.
        ORG 0
loop:   NOP
        JMPR cc_UC, loop
