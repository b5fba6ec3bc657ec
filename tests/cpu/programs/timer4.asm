; T4 in timer mode counting up from FFF0h at fCPU/16: it overflows after
; 16 ticks = 256 cycles from the write of T4CON and sets T4IR.
        ORG 0
        DISWDT
        MOV T4, #0FFF0h
        MOV T4CON, #0041h       ; T4R, up, T4I = 1
loop:   NOP
        JMPR cc_UC, loop
