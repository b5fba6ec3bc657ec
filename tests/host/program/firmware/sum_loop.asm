; Adds 5 + 4 + 3 + 2 + 1 into R2, then ends as test programs do: a jump to
; itself with interrupts disabled (IEN is 0 after the reset).
        ORG 0
start:  MOV R1, #5
        MOV R2, #0
loop:   ADD R2, R1
        SUB R1, #1
        JMPR cc_NZ, loop
done:   JMPR cc_UC, done
