; Counts in R1 for ever: the program a script drives as the user at the
; bench (it never stops by itself).
        ORG 0
start:  MOV R1, #0
loop:   ADD R1, #1
        JMPR cc_UC, loop
