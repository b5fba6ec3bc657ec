; IDLE with interrupts enabled but no source that could end it, the
; watchdog disabled (it goes on counting in IDLE, and its reset would end it).
        ORG 0
        DISWDT                  ; 00'0000, 4 bytes
        BSET PSW.11             ; 00'0004, 2 bytes
        IDLE
        JMPR cc_UC, $
