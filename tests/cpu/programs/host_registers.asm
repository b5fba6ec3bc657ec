; Port 2 and an external device through the host: P2/DP2 are the host's
; chip registers (their watches run), 04'0000h is external memory with a
; plug-in's watch on it (reached through DPP1 = page 10h).
        ORG 0
        MOV DP2, #00FFh
        MOV P2, #1234h
        MOV R1, P2              ; outputs from the latch, inputs pulled up
        MOVB RL2, #0ABh
        MOVB P2, RL2            ; the low byte only
        MOV R3, P2
        MOV DPP1, #10h
        MOV R4, #5A5Ah
        MOV 4000h, R4           ; 04'0000h
        MOV R5, 4000h
        JMPR cc_UC, $
