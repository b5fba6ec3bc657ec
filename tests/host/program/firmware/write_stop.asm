; Writes the word at 0x50000 (where the stopping test plug-in watches) and
; then counts in R1 for ever: it never stops by itself.
        ORG 0
start:  MOV R4, #0
        MOV R0, #1234h
        EXTS #5, #1
        MOV [R4], R0
loop:   ADD R1, #1
        JMPR cc_UC, loop
