; Interrupt priority and nesting with GPT1's interrupt control registers
; requested by the program itself (IR set by a write). Each routine stores
; its number and PSW's level (PSW AND F000h) on entry and a second number
; on its way out, below F800h through R15. xxIC: IR 80h, IE 40h,
; ILVL in bits 5-2, GLVL in bits 1-0.
        ORG 0
        JMPS 0, start
        ORG 88h                 ; T2IC: trap 22h
        JMPS 0, t2isr
        ORG 8Ch                 ; T3IC: trap 23h
        JMPS 0, t3isr
        ORG 90h                 ; T4IC: trap 24h
        JMPS 0, t4isr

        ORG 200h
start:  MOV R15, #0F800h
; ---- 1: T2 (level 5) and T3 (level 7) requested while IEN = 0: T3 first
        MOV R13, #0
        MOV T2IC, #0D4h
        MOV T3IC, #0DCh
        BSET PSW.11
        NOP
        NOP
        BCLR PSW.11
; ---- 2: nesting: T2 requests T3 (level 7, interrupts T2); T3 requests
;      T4 (level 7 too: waits for T3's RETI, then still interrupts T2)
        MOV R13, #1
        MOV T4IC, #5Ch
        BSET PSW.11
        MOV T2IC, #0D4h
        NOP
        NOP
        BCLR PSW.11
; ---- 3: T2 and T4 both at level 6: the higher group level (T4: 2) first
        MOV R13, #0
        MOV T2IC, #0D9h
        MOV T4IC, #0DAh
        BSET PSW.11
        NOP
        NOP
        BCLR PSW.11
        MOV R10, T2IC
        MOV [-R15], R10         ; the request flags cleared on entry
        MOV R10, T4IC
        MOV [-R15], R10
done:   JMPR cc_UC, done

t2isr:  MOV R10, #2
        MOV [-R15], R10
        MOV R10, PSW
        AND R10, #0F000h
        MOV [-R15], R10
        CMP R13, #1
        JMPR cc_NZ, t2end
        MOV T3IC, #0DCh
        NOP
        NOP
t2end:  MOV R10, #22h
        MOV [-R15], R10
        RETI

t3isr:  MOV R10, #3
        MOV [-R15], R10
        MOV R10, PSW
        AND R10, #0F000h
        MOV [-R15], R10
        CMP R13, #1
        JMPR cc_NZ, t3end
        MOV T4IC, #0DCh
        NOP
        NOP
t3end:  MOV R10, #33h
        MOV [-R15], R10
        RETI

t4isr:  MOV R10, #4
        MOV [-R15], R10
        MOV R10, PSW
        AND R10, #0F000h
        MOV [-R15], R10
        MOV R10, #44h
        MOV [-R15], R10
        RETI
