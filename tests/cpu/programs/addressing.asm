; Each addressing mode. The test maps external RAM at 01'0000h-02'FFFFh
; and checks the words written there; register results go below F800h
; through R15 as in alu_flags.asm.
        ORG 0
start:  MOV R15, #0F800h
; ---- register indirect, indexed, pre-decrement on internal RAM
        MOV R2, #0F600h
        MOV R1, #1111h
        MOV [R2], R1            ; F600h = 1111h
        MOV R1, #2222h
        MOV [R2+#4], R1         ; F604h = 2222h
        MOV R3, #0F608h
        MOV R1, #3333h
        MOV [-R3], R1           ; R3 = F606h, F606h = 3333h
        MOV [-R15], R3          ; result 0: F606h
        MOV R4, #0F600h
        MOV R5, [R4+]           ; R5 = 1111h, R4 = F602h
        MOV [-R15], R5          ; result 1
        MOV [-R15], R4          ; result 2
        MOV R6, [R4+#2]         ; [F604h] = 2222h
        MOV [-R15], R6          ; result 3
; ---- memory to memory: [Rw+] <- [Rw], [Rw] <- [Rw+]
        MOV R7, #0F610h
        MOV R8, #0F604h
        MOV [R7+], [R8]         ; F610h = 2222h, R7 = F612h
        MOV [R7], [R8+]         ; F612h = 2222h, R8 = F606h
        MOV R1, 0F610h
        MOV [-R15], R1          ; result 4: 2222h
        MOV [-R15], R7          ; result 5: F612h
        MOV [-R15], R8          ; result 6: F606h
; ---- short forms of the arithmetic group: [Rwi], [Rwi+]
        MOV R0, #0F600h
        MOV R1, #1
        ADD R1, [R0+]           ; 1 + 1111h = 1112h, R0 = F602h
        ADD R1, [R0]            ; + [F602h] = 0 -> 1112h
        MOV [-R15], R1          ; result 7: 1112h
        MOV [-R15], R0          ; result 8: F602h
; ---- reg, mem and mem, reg
        MOV R1, #10h
        ADD R1, 0F604h          ; 2222h + 10h = 2232h
        MOV [-R15], R1          ; result 9
        ADD 0F604h, R1          ; 2222h + 2232h = 4454h
        MOV R1, 0F604h
        MOV [-R15], R1          ; result 10
; ---- byte registers and bytes in memory
        MOV R1, #0
        MOVB RH1, #12h          ; R1 = 1200h
        MOVB RL1, #34h          ; R1 = 1234h
        MOV [-R15], R1          ; result 11: 1234h
        MOV R2, #0F621h
        MOVB [R2], RH1          ; byte F621h = 12h
        MOVB [-R2], RL1         ; R2 = F620h, byte F620h = 34h
        MOV R1, 0F620h
        MOV [-R15], R1          ; result 12: 1234h
        MOVB RL3, [R2+]         ; RL3 = 34h, R2 = F621h
        MOV [-R15], R2          ; result 13: F621h
; ---- DPP paging: DPP0 = 4 (01'0000h), DPP1 = 6 (01'8000h)
        MOV DPP0, #4
        MOV DPP1, #6
        MOV R1, #0ABCDh
        MOV 0010h, R1           ; 01'0010h
        MOV R2, #3FFEh
        MOV [R2], R1            ; 01'3FFEh, the last word of page 4
        ADD R2, #2
        MOV R1, #0BCDEh
        MOV [R2], R1            ; 4000h: DPP1, page 6: 01'8000h
; ---- EXTP: two instructions in page 5 (01'4000h), then DPP0 again
        MOV R1, #5501h
        EXTP #5, #2
        MOV 0020h, R1           ; 01'4020h
        MOV 0022h, R1           ; 01'4022h
        MOV 0024h, R1           ; 01'0024h (DPP0)
; ---- EXTP with the page in a register: page 8 = 02'0000h
        MOV R6, #8
        MOV R1, #0802h
        EXTP R6, #1
        MOV 0030h, R1           ; 02'0030h
; ---- EXTS: segment 2, the offset wraps inside the segment
        MOV R2, #0FFFEh
        MOV R1, #0202h
        EXTS #2, #3
        MOV [R2], R1            ; 02'FFFEh
        ADD R2, #2              ; R2 = 0000h
        MOV [R2], R1            ; 02'0000h, not 03'0000h
        MOV R1, #0404h
        MOV [R2], R1            ; after the sequence: DPP0 -> 01'0000h
; ---- EXTR: reg 80h is the ESFR at F100h under EXTR, the SFR at FF00h without
        EXTR #1
        DB 0E6h, 80h, 34h, 12h  ; MOV reg 80h, #1234h
        DB 0E6h, 80h, 78h, 56h  ; MOV reg 80h, #5678h
        MOV R1, 0F100h
        MOV [-R15], R1          ; result 14: 1234h
        MOV R1, 0FF00h
        MOV [-R15], R1          ; result 15: 5678h
; ---- an SFR by its long address through DPP3 (page 3: 00'C000h-00'FFFFh)
        MOV R1, #7
        MOV 0FE0Ch, R1          ; MDH
        MOV R1, MDH
        MOV [-R15], R1          ; result 16: 0007h
        MOV R1, ZEROS
        MOV R1, ONES
        MOV [-R15], R1          ; result 17: FFFFh
; ---- EXTPR: page 5 and the ESFR area for two instructions
        MOV R1, #0A5A5h
        EXTPR #5, #2
        MOV 0026h, R1           ; 01'4026h
        DB 0E6h, 81h, 11h, 11h  ; MOV reg 81h, #1111h: the ESFR at F102h
; ---- EXTSR: segment 2 and the ESFR area for two instructions
        MOV R2, #1234h
        EXTSR #2, #2
        MOV [R2], R1            ; 02'1234h
        DB 0E6h, 82h, 22h, 22h  ; MOV reg 82h, #2222h: the ESFR at F104h
        MOV R1, 0F102h
        MOV [-R15], R1          ; result 18: 1111h
        MOV R1, 0F104h
        MOV [-R15], R1          ; result 19: 2222h
done:   JMPR cc_UC, done
