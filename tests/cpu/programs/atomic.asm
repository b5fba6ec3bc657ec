; ATOMIC #3 holds off an interrupt requested by its first instruction until
; the three instructions are done. The routine stores 99h.
        ORG 0
        JMPS 0, start
        ORG 88h                 ; T2IC: trap 22h
        JMPS 0, t2isr
        ORG 200h
start:  MOV R15, #0F800h
        MOV R1, #1
        BSET PSW.11
        ATOMIC #3
        MOV T2IC, #0D4h         ; IR, IE, level 5
        MOV [-R15], R1          ; result 0: 1
        MOV R1, #2
        MOV [-R15], R1          ; result 2: 2 (the routine's 99h is result 1)
        BCLR PSW.11
done:   JMPR cc_UC, done
t2isr:  MOV R2, #99h
        MOV [-R15], R2
        RETI
