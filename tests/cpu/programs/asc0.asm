; ASC0 sends "Hi" at S0BG = 40h (8 data bits, one stop bit), polling the
; transmit interrupt request flag S0TIR between the bytes.
        ORG 0
        DISWDT
        MOV S0BG, #40h
        MOV S0CON, #8011h       ; S0R, S0REN, S0M = 001
        MOV S0TBUF, #48h        ; 'H'
wait1:  JNB S0TIC.7, wait1
        BCLR S0TIC.7
        MOV S0TBUF, #69h        ; 'i'
wait2:  JNB S0TIC.7, wait2
done:   JMPR cc_UC, done
