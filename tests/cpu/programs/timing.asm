; Instruction times: a counted loop, a multiplication and a division, an
; external read. The test maps 01'0000h for the read.
        ORG 0
        MOV R1, #3              ; 2 bytes
loop:   SUB R1, #1
        JMPR cc_NZ, loop        ; taken twice, not taken once
        MOV R2, #2
        MUL R2, R2
        DIVU R2
        MOV DPP0, #4            ; 4 bytes
        MOV R3, 0010h           ; 4 bytes, one word read at 01'0010h
done:   JMPR cc_UC, done
