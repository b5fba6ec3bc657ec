; The arithmetic, logic, shift, multiply/divide, move and bit instructions
; at the edges of their flags. Every case leaves the result (R1, or a word
; named in the test) and then PSW below F800h, through R15:
;   MOV R14, PSW / MOV [-R15], R1 / MOV [-R15], R14
; The expected values are worked by hand in alu_flags_test.cpp.
        ORG 0
start:  MOV R15, #0F800h
; ---- 0: ADD 7FFFh + 0001h
        MOV R1, #7FFFh
        MOV R2, #1
        ADD R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 1: ADD FFFFh + 0001h
        MOV R1, #0FFFFh
        ADD R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 2: ADD 8000h + 8000h
        MOV R1, #8000h
        ADD R1, #8000h
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 3: 32-bit add 0001FFFFh + 00000001h: the high word (ADDC) in R1
        MOV R2, #0FFFFh
        MOV R1, #1
        ADD R2, #1
        ADDC R1, #0
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 4: ADDC 0 + 0 after a zero result with no carry (Z stays set)
        MOV R1, #0
        SUB R1, R1
        ADDC R1, #0
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 5: ADDC 0 + 0 after a non-zero result with no carry (Z stays clear)
        MOV R1, #0
        MOV R2, #1
        ADD R2, #1
        ADDC R1, #0
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 6: SUB 0000h - 0001h
        MOV R1, #0
        SUB R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 7: SUB 8000h - 0001h
        MOV R1, #8000h
        SUB R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 8: SUB 7FFFh - FFFFh
        MOV R1, #7FFFh
        MOV R2, #0FFFFh
        SUB R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 9: 32-bit sub 00010000h - 00000001h: the high word (SUBC) in R1
        MOV R2, #0
        MOV R1, #1
        SUB R2, #1
        SUBC R1, #0
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 10: CMP 5, 5
        MOV R1, #5
        CMP R1, #5
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 11: NEG 8000h
        MOV R1, #8000h
        NEG R1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 12: NEG 0
        MOV R1, #0
        NEG R1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 13: CPL FFFFh
        MOV R1, #0FFFFh
        CPL R1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 14: CPL 8000h
        MOV R1, #8000h
        CPL R1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 15: AND 0F0Fh, 8000h
        MOV R1, #0F0Fh
        AND R1, #8000h
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 16: OR 0F0Fh, F000h
        MOV R1, #0F0Fh
        OR R1, #0F000h
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 17: XOR FFFFh, FFFFh
        MOV R1, #0FFFFh
        XOR R1, #0FFFFh
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 18: ADDB 7Fh + 01h (R1's high byte 00h)
        MOV R1, #007Fh
        MOVB RL2, #1
        ADDB RL1, RL2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 19: ADDB FFh + 01h, the high byte AAh stays
        MOV R1, #0AAFFh
        ADDB RL1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 20: SUBB 00h - 80h
        MOV R1, #0
        SUBB RL1, #80h
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 21: NEGB RH1 = 80h (RL1 = 01h stays)
        MOV R1, #8001h
        NEGB RH1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 22: CMPI1 R1 = 5 with 5
        MOV R1, #5
        CMPI1 R1, #5
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 23: CMPD2 R1 = 0 with 1
        MOV R1, #0
        CMPD2 R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 24: MUL FFFFh (-1) * 0002h: MDL in R1, MDH next
        MOV R1, #0FFFFh
        MOV R2, #2
        MUL R1, R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 25: MULU FFFFh * FFFFh
        MOV R1, #0FFFFh
        MULU R1, R1
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 26: MUL 0100h * 0100h
        MOV R1, #100h
        MUL R1, R1
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 27: DIV -7 / 2
        MOV MDL, #0FFF9h
        MOV R2, #2
        DIV R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 28: DIVU 7 / 0 (MD keeps 1234h:5678h)
        MOV MDH, #1234h
        MOV MDL, #5678h
        MOV R2, #0
        DIVU R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 29: DIVLU 00010000h / 2
        MOV MDH, #1
        MOV MDL, #0
        MOV R2, #2
        DIVLU R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 30: DIVL 00010000h / 2 (quotient 32768 does not fit a signed word)
        MOV MDH, #1
        MOV MDL, #0
        MOV R2, #2
        DIVL R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 31: DIVL -100003 (FFFE795Dh) / 10
        MOV MDH, #0FFFEh
        MOV MDL, #795Dh
        MOV R2, #10
        DIVL R2
        MOV R14, PSW
        MOV R1, MDL
        MOV [-R15], R1
        MOV [-R15], R14
        MOV R1, MDH
        MOV [-R15], R1
; ---- 32: SHL 8001h by 1
        MOV R1, #8001h
        SHL R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 33: SHR 0007h by 2
        MOV R1, #7
        SHR R1, #2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 34: SHR 0004h by 2
        MOV R1, #4
        SHR R1, #2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 35: ASHR 8000h by 15
        MOV R1, #8000h
        ASHR R1, #15
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 36: ROL 8000h by 1
        MOV R1, #8000h
        ROL R1, #1
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 37: ROR 0003h by R2 = 2
        MOV R1, #3
        MOV R2, #2
        ROR R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 38: SHL 1234h by R2 = 0 (count 0: C cleared)
        MOV R1, #1
        SUB R1, #2
        MOV R1, #1234h
        MOV R2, #0
        SHL R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 39: PRIOR of 0001h
        MOV R2, #1
        PRIOR R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 40: PRIOR of 0
        MOV R2, #0
        PRIOR R1, R2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 41: MOV 8000h after V and C were set (they stay)
        MOV R1, #7FFFh
        SUB R1, #0FFFFh
        MOV R1, #8000h
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 42: MOVBS of 80h
        MOVB RL2, #80h
        MOVBS R1, RL2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 43: MOVBZ of 80h
        MOVBZ R1, RL2
        MOV R14, PSW
        MOV [-R15], R1
        MOV [-R15], R14
; ---- bit operations on words of bit-addressable RAM: A = FD00h, B = FD02h
; ---- 44: BSET A.3 with A = 0
        MOV R1, #0
        MOV 0FD00h, R1
        BSET 0FD00h.3
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 45: BCLR A.3 with A = 0008h
        BCLR 0FD00h.3
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 46: BAND A.0 (1), B.0 (0)   A = 0005h, B = 0006h
        MOV R1, #5
        MOV 0FD00h, R1
        MOV R1, #6
        MOV 0FD02h, R1
        BAND 0FD00h.0, 0FD02h.0
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 47: BOR A.1 (0), B.1 (1)   A = 0004h
        BOR 0FD00h.1, 0FD02h.1
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 48: BXOR A.2 (1), B.2 (1)  A = 0006h
        BXOR 0FD00h.2, 0FD02h.2
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 49: BCMP A.3 (0), B.3 (0)  A = 0002h
        BCMP 0FD00h.3, 0FD02h.3
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 50: BMOV A.15, B.1 (1)
        BMOV 0FD00h.15, 0FD02h.1
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 51: BMOVN A.1, B.2 (1)     A = 8002h
        BMOVN 0FD00h.1, 0FD02h.2
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 52: BFLDL A, #0Fh, #35h with A = FFFFh
        MOV R1, #0FFFFh
        MOV 0FD00h, R1
        BFLDL 0FD00h, #0Fh, #35h
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 53: BFLDH A, #0F0h, #00h with A = FFF5h
        BFLDH 0FD00h, #0F0h, #00h
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
; ---- 54: BFLDH A, #0FFh, #00h with A = 0FF5h, then BFLDL A, #0FFh, #0: zero
        BFLDH 0FD00h, #0FFh, #00h
        BFLDL 0FD00h, #0FFh, #00h
        MOV R14, PSW
        MOV R1, 0FD00h
        MOV [-R15], R1
        MOV [-R15], R14
done:   JMPR cc_UC, done
