; A write to external memory that nobody mapped.
        ORG 0
        MOV DPP0, #8            ; page 8: 02'0000h
        MOV R1, #5
        MOV 0100h, R1           ; 02'0100h
        JMPR cc_UC, $
