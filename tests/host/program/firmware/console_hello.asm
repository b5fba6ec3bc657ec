; Sends "Hi", a line feed and "there" through ASC0, waiting for each
; character's transmit interrupt flag (S0TIR, bit 7 of S0TIC), then stops.
        ORG 0
start:  DISWDT
        EINIT
        MOV  S0BG, #0               ; the fastest rate: a bit is 32 cycles
        MOV  S0CON, #8001h          ; S0R: running; 8 data bits
        MOV  R2, #text
next:   MOVB RL0, [R2+]
        JMPR cc_Z, done
        MOVB S0TBUF, RL0
sent:   JNB  S0TIC.7, sent
        BCLR S0TIC.7
        JMPR cc_UC, next
done:   JMPR cc_UC, done
text:   DB   "Hi", 0Ah, "there", 0
