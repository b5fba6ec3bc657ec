; IDLE with interrupts enabled but no source that could end it.
        ORG 0
        BSET PSW.11
        IDLE
        JMPR cc_UC, $
