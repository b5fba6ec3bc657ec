        ORG 0
        MOV DPP0, #7
        MOV R1, #0F000h
        MOV SP, R1
        SRST
        JMPR cc_UC, $
