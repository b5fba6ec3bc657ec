; A loop that serves the watchdog on every pass.
        ORG 0
loop:   SRVWDT
        JMPR cc_UC, loop
