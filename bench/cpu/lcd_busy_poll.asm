; A driver's loop against the LCD module on chip select 3 (4 KB at
; 04'0000h, reached through DPP1 = page 10h): read the status byte until
; the busy flag (bit 7) clears, then write a character to the data
; register, which keeps the module busy again; for ever.
        ORG 0
        DISWDT
        MOV ADDRSEL3, #0400h
        MOV BUSCON3, #0600h
        MOV DPP1, #10h
        MOV R2, #41h            ; the character 'A'
poll:   MOVB RL1, 4002h         ; the status byte at 04'0002h
        JB R1.7, poll
        MOVB 4001h, RL2         ; the data register at 04'0001h
        JMPR cc_UC, poll
