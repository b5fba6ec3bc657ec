; Every trap through its vector. Each handler stores TFR, PSW's level and
; enable bits (PSW AND F800h) and the return address it finds on the stack
; below F800h through R15, clears TFR and returns; the test compares them
; with the manual's trap table and the labels of the symbol map.
        ORG 0
        JMPS 0, start
        ORG 10h                 ; stack overflow (STKOF), trap 04h
        JMPS 0, record
        ORG 18h                 ; stack underflow (STKUF), trap 06h
        JMPS 0, record
        ORG 28h                 ; class B hardware traps, trap 0Ah
        JMPS 0, record
        ORG 80h                 ; TRAP #20h
        JMPS 0, record

        ORG 200h
start:  MOV R15, #0F800h
        MOV R12, #0
nulls:  ADD R0, R0              ; 00 00 00 00: the bytes at nulls + 1 read the same
        ADD R0, R0
; ---- 0: undefined opcode
        DB 0F8h, 00h
after_undefined:
; ---- 1: a protected instruction wrongly encoded (SRST with a bad last byte)
        DB 0B7h, 48h, 0B7h, 0B6h
after_protected:
; ---- 2: a word operand at an odd address
        MOV R2, #0F601h
        MOV R1, [R2]
after_odd_operand:
; ---- 3: a jump to an odd address; a return to 0301h would trap again
;      from the fetch: R12 = 2 makes the routine go on at R11 instead
        MOV R2, #0301h
        MOV R11, #after_odd_jump
        MOV R12, #2
        JMPI cc_UC, [R2]
after_odd_jump:
; ---- 4: a return to an odd address, one past an instruction that ran
;      already and whose bytes read the same from there: the fetch traps
        MOV R1, #nulls + 1
        PUSH R1
        MOV R11, #after_odd_return
        MOV R12, #2
        RET
after_odd_return:
; ---- 5: stack overflow: STKOV = FBFCh, the third push goes below it
        MOV STKOV, #0FBFCh
        PUSH R1
        PUSH R1
        PUSH R1
after_overflow:
        POP R1
        POP R1
        POP R1
; ---- 6: stack underflow: STKUN = FBFEh, a pop above it
        MOV STKUN, #0FBFEh
        PUSH R1
        POP R1
after_underflow:
; ---- 7: TRAP #20h keeps the CPU level
        TRAP #20h
after_trap:
; ---- 8: a jump into memory that is not mapped: the handler ends the run
        MOV R12, #1
        JMPS 7, 0
done:   JMPR cc_UC, done

record: MOV R10, TFR
        MOV [-R15], R10
        MOV R10, PSW
        AND R10, #0F800h
        MOV [-R15], R10
        MOV R9, SP
        MOV R10, [R9]           ; the IP that RETI returns to
        MOV [-R15], R10
        MOV TFR, ZEROS
        MOV STKOV, #0FA00h      ; the stack's limits back, so that RETI does not trap again
        MOV STKUN, #0FC00h
        CMP R12, #1
        JMPR cc_Z, done
        CMP R12, #2
        JMPR cc_NZ, return
        MOV R12, #0
        ADD SP, #6              ; drop the odd address, CSP and PSW: go on after the jump
        BCLR PSW.15             ; back to level 0 (the trap raised it to 15)
        BCLR PSW.14
        BCLR PSW.13
        BCLR PSW.12
        JMPI cc_UC, [R11]
return: RETI
