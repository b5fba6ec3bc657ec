; GPT1: T3 counts down at fCPU/8 and is reloaded from T2 (reload mode,
; triggered by every edge of T3OTL) with 99: an underflow, T3's interrupt
; and T2's request flag every 100 ticks. The T3 routine counts in R4; the
; program waits for three of them.
        ORG 0
        JMPS 0, start
        ORG 8Ch                 ; T3IC: trap 23h
        JMPS 0, t3isr
        ORG 200h
start:  DISWDT
        MOV R4, #0
        MOV T2, #99
        MOV T3, #99
        MOV T2CON, #0027h       ; T2M = 100 (reload), T2I = 111 (any T3OTL edge)
        MOV T3IC, #0044h        ; IE, level 1
        BSET PSW.11
go:     MOV T3CON, #00C0h       ; T3R, T3UD (down), T3I = 0: 8 cycles a tick
wait:   CMP R4, #3
        JMPR cc_NZ, wait
        BCLR PSW.11
done:   JMPR cc_UC, done
t3isr:  ADD R4, #1
        RETI
