; ASC0 driven by its transmit interrupt: the program sends the first byte;
; the S0TIC routine (trap 2Ah) sends the next from the text until its end
; (0), then clears R6 to tell the program it is done.
        ORG 0
        JMPS 0, start
        ORG 0A8h                ; S0TIC: trap 2Ah
        JMPS 0, txisr
        ORG 200h
start:  DISWDT
        MOV S0BG, #0            ; the fastest rate: 32 cycles a bit
        MOV S0CON, #8011h
        MOV R4, #text + 1       ; the next byte to send
        MOV R6, #1
        MOV S0TIC, #0044h       ; IE, level 1
        BSET PSW.11
        MOVB RL5, text
        MOVB S0TBUF, RL5
wait:   CMP R6, #0
        JMPR cc_NZ, wait
        BCLR PSW.11
done:   JMPR cc_UC, done
txisr:  MOVB RL5, [R4+]
        CMPB RL5, #0
        JMPR cc_Z, last
        MOVB S0TBUF, RL5
        RETI
last:   MOV R6, #0
        RETI
text:   DB 'OK!', 0
