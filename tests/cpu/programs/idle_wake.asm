; IDLE until a plug-in's interrupt (its control register at F1A0h, its
; vector at 0FCh: trap 3Fh) ends it; the routine runs, then the program.
        ORG 0
        JMPS 0, start
        ORG 0FCh
        JMPS 0, isr
        ORG 200h
start:  MOV R1, #44h            ; IE, level 1
        MOV 0F1A0h, R1
        BSET PSW.11
        IDLE
after:  MOV R2, #0AAh
        BCLR PSW.11
done:   JMPR cc_UC, done
isr:    MOV R3, #0BBh
        RETI
