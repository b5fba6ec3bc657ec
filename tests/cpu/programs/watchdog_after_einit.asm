; EINIT ends the initialisation: the DISWDT after it is ignored and the
; watchdog, never served, resets the chip. Started again by that reset,
; the program finds WDTR set and resets the chip by SRST.
        ORG 0
        JB WDTCON.1, again      ; 00'0000, 4 bytes
        EINIT                   ; 00'0004, 4 bytes
        DISWDT                  ; 00'0008, 4 bytes
loop:   NOP
        JMPR cc_UC, loop
again:  SRST
