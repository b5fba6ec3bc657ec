; calculator.asm: a four-function integer calculator on the panel's keys,
; as firmware for the chip. T3's interrupt multiplexes the six digits and
; debounces the keys (panel.inc); the main program takes each key from
; the queue, does the arithmetic in 32 bits, shows the number on the
; digits, the expression on the LCD's first line and the number on its
; second, and tells each result on the console ("12+34=46").
;
; Numbers from -99999 to 999999 (what six digits show); a longer entry
; ignores further digits, a result outside, or a division by zero, shows
; E until C. Division truncates towards zero. An operator right after
; another replaces it.
;
;   agsi-asm calculator.asm -m calculator.map
;   agsi-host --gui --firmware calculator.hex --symbols calculator.map
;   agsi-host --firmware calculator.hex press.lua 12+34=
        INCLUDE "board.inc"

; The calculator's variables, after the panel's.
CALC_ENTRY      EQU  PROGRAM_RAM        ; dword: the number being typed
CALC_TOTAL      EQU  PROGRAM_RAM + 4    ; dword: the result so far
CALC_HAS_ENTRY  EQU  PROGRAM_RAM + 8    ; word: 1 while a number is being typed
CALC_OP         EQU  PROGRAM_RAM + 10   ; word: the pending operator ('+' ...), or 0
CALC_ERROR      EQU  PROGRAM_RAM + 12   ; word: 1 after an error, until C
EXPR_LENGTH     EQU  PROGRAM_RAM + 14   ; word: characters in EXPRESSION
EXPRESSION      EQU  PROGRAM_RAM + 16   ; 24 bytes: the expression's last 24 characters
NUMBER_TEXT     EQU  PROGRAM_RAM + 40   ; 8 bytes: a number in decimal, right-aligned
LINE_BUFFER     EQU  PROGRAM_RAM + 48   ; 24 bytes: the LCD's second line
MAX_HIGH        EQU  000Fh              ; 999999 = 000F'423Fh
MAX_LOW         EQU  423Fh
MIN_HIGH        EQU  0FFFEh             ; -99999 = FFFE'7961h
MIN_LOW         EQU  7961h

        ORG  0                          ; the reset vector
        JMPS SEG start, SOF start
        ORG  T3_VECTOR
        JMPS SEG panel_interrupt, SOF panel_interrupt

        ORG  200h
start:  DISWDT                          ; the LCD's power-on wait outlasts the watchdog
        EINIT
        CALLA cc_UC, console_start
        MOV  R0, #'C'                   ; the calculator cleared
        CALLA cc_UC, press
        CALLA cc_UC, panel_start        ; digits and keys from now on
        CALLA cc_UC, lcd_select
        MOV  R0, #LCD_DISPLAY_ON
        CALLA cc_UC, lcd_start
        MOV  R2, #said_ready
        CALLA cc_UC, console_string
        CALLA cc_UC, show

main:   CALLA cc_UC, panel_key
        JMPR cc_NZ, key
        IDLE                            ; until the next interrupt
        JMPR cc_UC, main
key:    MOVB RL0, [R0+#calc_keys]       ; the key's meaning, or 0
        MOVBZ R0, RL0
        JMPR cc_Z, main                 ; a key the calculator does not use
        CALLA cc_UC, press
        CALLA cc_UC, show
        JMPR cc_UC, main

; ---- a key --------------------------------------------------------------------

; R0: '0'-'9', '+', '-', '*', '/', '=' or 'C'. No register is kept.
press:  CMP  R0, #'C'
        JMPR cc_NE, press_not_clear
        MOV  R1, #0                     ; C: everything from CALC_ENTRY to EXPR_LENGTH
        MOV  R2, #CALC_ENTRY
clear:  MOV  [R2], R1
        ADD  R2, #2
        CMP  R2, #EXPRESSION
        JMPR cc_ULT, clear
        RET
press_not_clear:
        MOV  R1, CALC_ERROR
        JMPR cc_NZ, press_end           ; only C leaves an error
        CMP  R0, #'0'
        JMPR cc_ULT, press_not_digit
        CMP  R0, #'9'
        JMPR cc_UGT, press_not_digit
        MOV  R4, #0                     ; a digit: entry x 10 + digit
        MOV  R5, #0
        MOV  R1, CALC_HAS_ENTRY
        JMPR cc_Z, digit_first
        MOV  R4, CALC_ENTRY
        MOV  R5, CALC_ENTRY + 2
        JMPR cc_UC, digit_add
digit_first:
        MOV  R1, CALC_OP
        JMPR cc_NZ, digit_add
        MOV  EXPR_LENGTH, R1            ; no operator pending: a new calculation
digit_add:
        MOV  R1, #10
        MULU R4, R1
        MOV  R8, MDL
        MOV  R9, MDH
        MULU R5, R1
        ADD  R9, MDL
        MOV  R1, R0
        SUB  R1, #'0'
        ADD  R8, R1
        ADDC R9, #0
        CMP  R9, #MAX_HIGH              ; more than six digits: the key is ignored
        JMPR cc_UGT, press_end
        JMPR cc_ULT, digit_keep
        CMP  R8, #MAX_LOW
        JMPR cc_UGT, press_end
digit_keep:
        MOV  CALC_ENTRY, R8
        MOV  CALC_ENTRY + 2, R9
        MOV  R1, #1
        MOV  CALC_HAS_ENTRY, R1
        CALLA cc_UC, append
        RET
press_not_digit:
        CMP  R0, #'='
        JMPR cc_NE, press_operator
        CALLA cc_UC, fold
        JMPR cc_NZ, equals_end
        MOV  R0, #'='
        CALLA cc_UC, append
        CALLA cc_UC, append_total
        MOV  R2, #EXPRESSION            ; "12+34=46" on the console
        MOV  R3, EXPR_LENGTH
        CALLA cc_UC, console_text
        MOV  R0, #0Ah
        CALLA cc_UC, console_char
equals_end:
        MOV  R1, #0
        MOV  CALC_OP, R1
        RET
press_operator:
        MOV  R1, CALC_OP
        JMPR cc_Z, operator_fold
        MOV  R1, CALC_HAS_ENTRY
        JMPR cc_NZ, operator_fold
        MOV  CALC_OP, R0                ; right after another operator: it replaces it
        MOV  R1, EXPR_LENGTH
        SUB  R1, #1
        MOVB [R1+#EXPRESSION], RL0
        RET
operator_fold:
        PUSH R0
        CALLA cc_UC, fold
        POP  R0
        CMP  R1, #0
        JMPR cc_NE, press_end
        MOV  R1, EXPR_LENGTH            ; an empty expression, or one with its
        JMPR cc_Z, operator_restart     ; result, starts again from the total
        MOV  R2, #EXPRESSION
operator_scan:
        MOVB RL3, [R2+]
        CMPB RL3, #'='
        JMPR cc_EQ, operator_restart
        SUB  R1, #1
        JMPR cc_NZ, operator_scan
        JMPR cc_UC, operator_append
operator_restart:
        MOV  R1, #0
        MOV  EXPR_LENGTH, R1
        PUSH R0
        CALLA cc_UC, append_total
        POP  R0
operator_append:
        MOV  CALC_OP, R0
        CALLA cc_UC, append
press_end:
        RET

; The pending operation folded into the total (with no operator, the
; entry becomes the total); the entry is used up. R1: CALC_ERROR, Z set
; when the total is good. R0 is kept.
fold:   MOV  R1, CALC_OP
        JMPR cc_NZ, fold_operation
        MOV  R1, CALC_HAS_ENTRY
        JMPR cc_Z, fold_check
        MOV  R4, CALC_ENTRY
        MOV  R5, CALC_ENTRY + 2
        JMPR cc_UC, fold_store
fold_operation:
        MOV  R2, CALC_HAS_ENTRY
        JMPR cc_Z, fold_check           ; nothing typed after the operator yet
        MOV  R4, CALC_TOTAL
        MOV  R5, CALC_TOTAL + 2
        MOV  R6, CALC_ENTRY
        MOV  R7, CALC_ENTRY + 2
        CALLA cc_UC, apply
        CMP  R1, #0
        JMPR cc_NE, fold_store
        MOV  R1, #1                     ; division by zero
        MOV  CALC_ERROR, R1
fold_store:
        MOV  CALC_TOTAL, R4
        MOV  CALC_TOTAL + 2, R5
fold_check:
        MOV  R1, #0
        MOV  CALC_HAS_ENTRY, R1
        MOV  R4, CALC_TOTAL
        MOV  R5, CALC_TOTAL + 2
        CALLA cc_UC, in_range
        CMP  R1, #0
        JMPR cc_NE, fold_end
        MOV  R1, #1
        MOV  CALC_ERROR, R1
fold_end:
        MOV  R1, CALC_ERROR
        RET

; RL0: one more character of the expression; when it holds 24 already,
; the oldest goes. R0 is kept.
append: MOV  R1, EXPR_LENGTH
        CMP  R1, #LCD_COLUMNS
        JMPR cc_ULT, append_put
        MOV  R2, #EXPRESSION
append_shift:
        MOVB RL3, [R2+#1]
        MOVB [R2], RL3
        ADD  R2, #1
        CMP  R2, #EXPRESSION + LCD_COLUMNS - 1
        JMPR cc_ULT, append_shift
        SUB  R1, #1
append_put:
        MOVB [R1+#EXPRESSION], RL0
        ADD  R1, #1
        MOV  EXPR_LENGTH, R1
        RET

; The total in decimal, appended to the expression.
append_total:
        MOV  R4, CALC_TOTAL
        MOV  R5, CALC_TOTAL + 2
        CALLA cc_UC, to_decimal
        MOV  R12, R2
        MOV  R13, R3
append_total_next:
        CMP  R13, #0
        JMPR cc_EQ, append_total_end
        MOVB RL0, [R12+]
        CALLA cc_UC, append
        SUB  R13, #1
        JMPR cc_UC, append_total_next
append_total_end:
        RET

; ---- 32-bit arithmetic: a value in R4 (low word) and R5 (high word) --------------------

; R4:R5 = R4:R5 op R6:R7, R1 the operator. R1: 1, or 0 for a division by
; zero. A product too large for 31 bits gives 7FFF'FFFFh (with its sign),
; which in_range refuses.
apply:  CMP  R1, #'+'
        JMPR cc_NE, apply_not_add
        ADD  R4, R6
        ADDC R5, R7
        JMPR cc_UC, apply_done
apply_not_add:
        CMP  R1, #'-'
        JMPR cc_NE, apply_magnitudes
        SUB  R4, R6
        SUBC R5, R7
        MOV  R1, #1
        RET
apply_magnitudes:                       ; * and / on the magnitudes, the sign after
        MOV  R3, R5
        XOR  R3, R7                     ; bit 15: the result's sign
        JNB  R5.15, apply_a_positive
        CPL  R4
        CPL  R5
        ADD  R4, #1
        ADDC R5, #0
apply_a_positive:
        JNB  R7.15, apply_b_positive
        CPL  R6
        CPL  R7
        ADD  R6, #1
        ADDC R7, #0
apply_b_positive:
        CMP  R1, #'*'
        JMPR cc_NE, apply_divide
        CALLA cc_UC, multiply
        JMPR cc_UC, apply_sign
apply_divide:
        MOV  R1, R6
        OR   R1, R7
        JMPR cc_Z, apply_end            ; R1 = 0: division by zero
        CALLA cc_UC, divide
apply_sign:
        JNB  R3.15, apply_done
        CPL  R4
        CPL  R5
        ADD  R4, #1
        ADDC R5, #0
apply_done:
        MOV  R1, #1
apply_end:
        RET

; R4:R5 = R4:R5 x R6:R7, unsigned, from the four 16 x 16 products; too
; large for 31 bits: 7FFF'FFFFh.
multiply:
        MULU R4, R6
        MOV  R8, MDL
        MOV  R9, MDH
        MULU R5, R6                     ; high x low: its low word into the high word
        MOV  R1, MDH
        JMPR cc_NZ, multiply_too_large
        ADD  R9, MDL
        JMPR cc_C, multiply_too_large
        MULU R4, R7
        MOV  R1, MDH
        JMPR cc_NZ, multiply_too_large
        ADD  R9, MDL
        JMPR cc_C, multiply_too_large
        MULU R5, R7                     ; high x high: 2^32 or more unless 0
        MOV  R1, MDL
        JMPR cc_NZ, multiply_too_large
        JB   R9.15, multiply_too_large
        MOV  R4, R8
        MOV  R5, R9
        RET
multiply_too_large:
        MOV  R4, #0FFFFh
        MOV  R5, #7FFFh
        RET

; R4:R5 = R4:R5 / R6:R7, unsigned, R6:R7 not 0: a bit of the quotient per
; turn, the remainder in R13:R14.
divide: MOV  R13, #0
        MOV  R14, #0
        MOV  R15, #32
divide_bit:
        ADD  R4, R4                     ; dividend and remainder one bit left
        ADDC R5, R5
        ADDC R13, R13
        ADDC R14, R14
        SUB  R13, R6                    ; the divisor fits?
        SUBC R14, R7
        JMPR cc_C, divide_restore
        OR   R4, #1
        JMPR cc_UC, divide_next
divide_restore:
        ADD  R13, R6
        ADDC R14, R7
divide_next:
        SUB  R15, #1
        JMPR cc_NZ, divide_bit
        RET

; R1: 1 when R4:R5 lies in -99999 .. 999999, else 0.
in_range:
        JB   R5.15, in_range_negative
        CMP  R5, #MAX_HIGH
        JMPR cc_UGT, in_range_out
        JMPR cc_ULT, in_range_in
        CMP  R4, #MAX_LOW
        JMPR cc_UGT, in_range_out
in_range_in:
        MOV  R1, #1
        RET
in_range_negative:
        CMP  R5, #MIN_HIGH
        JMPR cc_ULT, in_range_out
        JMPR cc_UGT, in_range_in
        CMP  R4, #MIN_LOW
        JMPR cc_UGE, in_range_in
in_range_out:
        MOV  R1, #0
        RET

; R4:R5 in decimal, with a '-' when negative, at the end of NUMBER_TEXT:
; R2 its first character, R3 its length. R0, R1, R8-R11 not kept.
to_decimal:
        MOV  R8, R4
        MOV  R9, R5
        MOV  R11, #0
        JNB  R9.15, to_decimal_magnitude
        MOV  R11, #1                    ; negative: the magnitude, and a '-' later
        CPL  R8
        CPL  R9
        ADD  R8, #1
        ADDC R9, #0
to_decimal_magnitude:
        MOV  R2, #NUMBER_TEXT + 8
        MOV  R10, #10
to_decimal_digit:                       ; two 32 / 16 divisions: the high word, then
        MOV  MDH, #0                    ; its remainder with the low word
        MOV  MDL, R9
        DIVLU R10
        MOV  R9, MDL
        MOV  MDL, R8
        DIVLU R10
        MOV  R8, MDL
        MOV  R0, MDH                    ; the lowest digit
        ADD  R0, #'0'
        SUB  R2, #1
        MOVB [R2], RL0
        MOV  R0, R8
        OR   R0, R9
        JMPR cc_NZ, to_decimal_digit
        CMP  R11, #0
        JMPR cc_EQ, to_decimal_length
        MOVB RL0, #'-'
        SUB  R2, #1
        MOVB [R2], RL0
to_decimal_length:
        MOV  R3, #NUMBER_TEXT + 8
        SUB  R3, R2
        RET

; ---- what the calculator shows --------------------------------------------------

; The expression on the LCD's first line; the number being typed (else the
; total), or E after an error, on the digits and right-aligned on the
; second line.
show:   MOV  R0, #LCD_LINE1
        MOV  R2, #EXPRESSION
        MOV  R3, EXPR_LENGTH
        CALLA cc_UC, lcd_line
        MOV  R2, #error_text
        MOV  R3, #1
        MOV  R1, CALC_ERROR
        JMPR cc_NZ, show_text
        MOV  R4, CALC_TOTAL
        MOV  R5, CALC_TOTAL + 2
        MOV  R1, CALC_HAS_ENTRY
        JMPR cc_Z, show_number
        MOV  R4, CALC_ENTRY
        MOV  R5, CALC_ENTRY + 2
show_number:
        CALLA cc_UC, to_decimal
show_text:                              ; R2, R3: the text, at most 7 characters
        MOV  R8, R2                     ; the digits from the text's end: LED0 its last
        ADD  R8, R3
        MOV  R9, #PANEL_DIGITS
show_digit:
        MOVB RL0, #0                    ; no character left: dark
        CMP  R8, R2
        JMPR cc_ULE, show_put
        SUB  R8, #1
        MOVB RL0, [R8]
        MOVB RL1, #SEG_MINUS
        CMPB RL0, #'-'
        JMPR cc_EQ, show_pattern
        MOVB RL1, #SEG_E
        CMPB RL0, #'E'
        JMPR cc_EQ, show_pattern
        SUBB RL0, #'0'
        MOVBZ R10, RL0
        MOVB RL1, [R10+#digit_segments]
show_pattern:
        MOVB RL0, RL1
show_put:
        MOVB [R9], RL0
        ADD  R9, #1
        CMP  R9, #PANEL_DIGITS + PANEL_LINES
        JMPR cc_ULT, show_digit
        MOV  R8, #LINE_BUFFER           ; the second line: blanks, then the text
        MOV  R9, #LCD_COLUMNS
        SUB  R9, R3
        MOVB RL0, #' '
show_blank:
        CMP  R9, #0
        JMPR cc_EQ, show_copy
        MOVB [R8], RL0
        ADD  R8, #1
        SUB  R9, #1
        JMPR cc_UC, show_blank
show_copy:
        CMP  R3, #0
        JMPR cc_EQ, show_line2
        MOVB RL0, [R2+]
        MOVB [R8], RL0
        ADD  R8, #1
        SUB  R3, #1
        JMPR cc_UC, show_copy
show_line2:
        MOV  R0, #LCD_LINE2
        MOV  R2, #LINE_BUFFER
        MOV  R3, #LCD_COLUMNS
        CALLA cc_UC, lcd_line
        RET

        INCLUDE "panel.inc"
        INCLUDE "lcd.inc"
        INCLUDE "delay.inc"
        INCLUDE "console.inc"
        INCLUDE "segments.inc"

error_text: DB "E"
said_ready: DB "calculator: ready\n", 0
; What each key means to the calculator, in key order (scan line by scan
; line, as panel_key numbers them); 0: not used.
calc_keys:
        DB   0,   0,   0,   0,   0,   0       ; 1/x cos log ln down right
        DB   0,   0,   0,   0,   0,   0       ; 2nd sin tan xy up left
        DB   0,   0,   '/', '*', '-', '+'     ; D ) / * - +
        DB   'C', 0,   '9', '6', '3', '='     ; C ( 9 6 3 =
        DB   0,   0,   '8', '5', '2', 0       ; B F 8 5 2 .
        DB   0,   0,   '7', '4', '1', '0'     ; A E 7 4 1 0
