; IDLE with no interrupt that could end it and the watchdog running: the
; watchdog keeps counting in IDLE and its reset ends it.
        ORG 0
        IDLE
        JMPR cc_UC, $
