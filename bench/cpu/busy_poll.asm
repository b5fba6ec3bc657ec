; A loop polling a device's status bit in external memory (04'0000h,
; through DPP1 = page 10h), as a driver polls a busy flag: the bit never
; clears, the loop runs on.
        ORG 0
        DISWDT
        MOV DPP1, #10h
        MOV R2, #0
poll:   MOV R1, 4000h
        ADD R2, #1
        AND R1, #8000h
        JMPR cc_NZ, poll
        JMPR cc_UC, poll
