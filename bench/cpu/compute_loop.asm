; The compute loop of cpu_bench: register ALU instructions and branches,
; forever (the benchmark runs it for a number of cycles at a time).
        ORG 0
start:  DISWDT                  ; a test loop: no watchdog
        MOV R1, #0
        MOV R2, #1
        MOV R3, #7FFFh
loop:   ADD R1, R2
        XOR R4, R1
        SUB R5, #1
        AND R6, R1
        OR R7, R2
        CMP R1, R3
        JMPR cc_NZ, skip
        MOV R1, #0
skip:   ADDC R8, #0
        SHL R9, #1
        JMPR cc_UC, loop
