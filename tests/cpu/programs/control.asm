; Jumps on every condition, calls and returns of every kind, the stack
; and context switch, jumps on bits. Results below F800h through R15 as in
; alu_flags.asm; the expected values are worked by hand in control_test.cpp.
        ORG 0
start:  MOV R15, #0F800h
; ---- the conditions after CMP 8000h, 1: bit i of R3 set when cc code i was not taken
        MOV R3, #0
        MOV R1, #8000h
        MOV R2, #1
        CMP R1, R2
        JMPR cc_UC, c0
        OR R3, #1h
c0:
        CMP R1, R2
        JMPR cc_NET, c1
        OR R3, #2h
c1:
        CMP R1, R2
        JMPR cc_Z, c2
        OR R3, #4h
c2:
        CMP R1, R2
        JMPR cc_NZ, c3
        OR R3, #8h
c3:
        CMP R1, R2
        JMPR cc_V, c4
        OR R3, #10h
c4:
        CMP R1, R2
        JMPR cc_NV, c5
        OR R3, #20h
c5:
        CMP R1, R2
        JMPR cc_N, c6
        OR R3, #40h
c6:
        CMP R1, R2
        JMPR cc_NN, c7
        OR R3, #80h
c7:
        CMP R1, R2
        JMPR cc_C, c8
        OR R3, #100h
c8:
        CMP R1, R2
        JMPR cc_NC, c9
        OR R3, #200h
c9:
        CMP R1, R2
        JMPR cc_SGT, c10
        OR R3, #400h
c10:
        CMP R1, R2
        JMPR cc_SLE, c11
        OR R3, #800h
c11:
        CMP R1, R2
        JMPR cc_SLT, c12
        OR R3, #1000h
c12:
        CMP R1, R2
        JMPR cc_SGE, c13
        OR R3, #2000h
c13:
        CMP R1, R2
        JMPR cc_UGT, c14
        OR R3, #4000h
c14:
        CMP R1, R2
        JMPR cc_ULE, c15
        OR R3, #8000h
c15:
        MOV [-R15], R3
; ---- the conditions after CMP 1, 1: bit i of R3 set when cc code i was not taken
        MOV R3, #0
        MOV R1, #1
        MOV R2, #1
        CMP R1, R2
        JMPR cc_UC, c16
        OR R3, #1h
c16:
        CMP R1, R2
        JMPR cc_NET, c17
        OR R3, #2h
c17:
        CMP R1, R2
        JMPR cc_Z, c18
        OR R3, #4h
c18:
        CMP R1, R2
        JMPR cc_NZ, c19
        OR R3, #8h
c19:
        CMP R1, R2
        JMPR cc_V, c20
        OR R3, #10h
c20:
        CMP R1, R2
        JMPR cc_NV, c21
        OR R3, #20h
c21:
        CMP R1, R2
        JMPR cc_N, c22
        OR R3, #40h
c22:
        CMP R1, R2
        JMPR cc_NN, c23
        OR R3, #80h
c23:
        CMP R1, R2
        JMPR cc_C, c24
        OR R3, #100h
c24:
        CMP R1, R2
        JMPR cc_NC, c25
        OR R3, #200h
c25:
        CMP R1, R2
        JMPR cc_SGT, c26
        OR R3, #400h
c26:
        CMP R1, R2
        JMPR cc_SLE, c27
        OR R3, #800h
c27:
        CMP R1, R2
        JMPR cc_SLT, c28
        OR R3, #1000h
c28:
        CMP R1, R2
        JMPR cc_SGE, c29
        OR R3, #2000h
c29:
        CMP R1, R2
        JMPR cc_UGT, c30
        OR R3, #4000h
c30:
        CMP R1, R2
        JMPR cc_ULE, c31
        OR R3, #8000h
c31:
        MOV [-R15], R3
; ---- the conditions after CMP 1, 8000h: bit i of R3 set when cc code i was not taken
        MOV R3, #0
        MOV R1, #1
        MOV R2, #8000h
        CMP R1, R2
        JMPR cc_UC, c32
        OR R3, #1h
c32:
        CMP R1, R2
        JMPR cc_NET, c33
        OR R3, #2h
c33:
        CMP R1, R2
        JMPR cc_Z, c34
        OR R3, #4h
c34:
        CMP R1, R2
        JMPR cc_NZ, c35
        OR R3, #8h
c35:
        CMP R1, R2
        JMPR cc_V, c36
        OR R3, #10h
c36:
        CMP R1, R2
        JMPR cc_NV, c37
        OR R3, #20h
c37:
        CMP R1, R2
        JMPR cc_N, c38
        OR R3, #40h
c38:
        CMP R1, R2
        JMPR cc_NN, c39
        OR R3, #80h
c39:
        CMP R1, R2
        JMPR cc_C, c40
        OR R3, #100h
c40:
        CMP R1, R2
        JMPR cc_NC, c41
        OR R3, #200h
c41:
        CMP R1, R2
        JMPR cc_SGT, c42
        OR R3, #400h
c42:
        CMP R1, R2
        JMPR cc_SLE, c43
        OR R3, #800h
c43:
        CMP R1, R2
        JMPR cc_SLT, c44
        OR R3, #1000h
c44:
        CMP R1, R2
        JMPR cc_SGE, c45
        OR R3, #2000h
c45:
        CMP R1, R2
        JMPR cc_UGT, c46
        OR R3, #4000h
c46:
        CMP R1, R2
        JMPR cc_ULE, c47
        OR R3, #8000h
c47:
        MOV [-R15], R3
; ---- calls: each subroutine adds its bit to R4
        MOV R4, #0
        MOV R6, #6666h
        CALLR sub1
        CALLA cc_UC, sub2
        MOV R5, #sub3
        CALLI cc_UC, [R5]
        CALLA cc_Z, sub1        ; R4 is not zero: not taken
        CALLS 1, far - 10000h
        PCALL R6, sub4          ; R6 saved on the stack, restored by RETP
        MOV [-R15], R4          ; result 3: 1+2+4+8+16 = 1Fh
        MOV [-R15], R6          ; result 4: 6666h
        MOV R1, SP
        MOV [-R15], R1          ; result 5: FC00h, the stack balanced
; ---- JMPS to segment 1 and back; CSP there
        JMPS 1, farjump - 10000h
back:   MOV [-R15], R7          ; result 6: 0001h
; ---- jumps on bits of FD00h
        MOV R8, #0
        MOV R1, #1
        MOV 0FD00h, R1
        JBC 0FD00h.0, j1        ; set: taken, the bit cleared
        OR R8, #1
j1:     JNBS 0FD00h.1, j2       ; clear: taken, the bit set
        OR R8, #2
j2:     JB 0FD00h.0, j3         ; clear now: not taken
        OR R8, #4
j3:     JNB 0FD00h.1, j4        ; set now: not taken
        OR R8, #8
j4:     MOV [-R15], R8          ; result 7: 000Ch
        MOV R1, 0FD00h
        MOV [-R15], R1          ; result 8: 0002h
; ---- JMPI through a register
        MOV R9, #ji
        JMPI cc_UC, [R9]
        MOV R15, #0             ; skipped
ji:
; ---- PUSH/POP, SCXT, a second register bank
        MOV R1, #1234h
        PUSH R1
        POP R2
        MOV [-R15], R2          ; result 9: 1234h
        MOV R0, #0AAAAh
        SCXT CP, #0FC40h        ; the old CP on the stack; R0 is now FC40h
        MOV R0, #5555h
        POP CP
        MOV [-R15], R0          ; result 10: AAAAh, the first bank's R0
        MOV R1, 0FC40h
        MOV [-R15], R1          ; result 11: 5555h
        MOV R1, #1111h
        SCXT R1, #2222h
        POP R3
        MOV [-R15], R1          ; result 12: 2222h
        MOV [-R15], R3          ; result 13: 1111h
done:   JMPR cc_UC, done

sub1:   ADD R4, #1
        RET
sub2:   ADD R4, #2
        RET
sub3:   ADD R4, #4
        RET
sub4:   MOV R6, #0
        ADD R4, #16
        RETP R6

        ORG 10000h
far:    ADD R4, #8
        RETS
farjump: MOV R7, CSP
        JMPS 0, back
