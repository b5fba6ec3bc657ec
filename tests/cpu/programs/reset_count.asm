; Counts its starts in F600h (internal RAM keeps its bytes over a reset).
        ORG 0
        DISWDT
        MOV R1, 0F600h
        ADD R1, #1
        MOV 0F600h, R1
loop:   NOP
        JMPR cc_UC, loop
