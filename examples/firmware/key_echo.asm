; key_echo.asm: each key pressed on the panel shown on the LCD by its
; legend ("last key: cos") and on the LED digits by its number (0-35, key
; k on scan line k / 6 and return line k % 6), and told on the console.
; The panel is multiplexed and its keys debounced by T3's interrupt
; (panel.inc); the main program sleeps in IDLE until a key comes.
;
;   agsi-asm key_echo.asm -m key_echo.map
;   agsi-host --gui --firmware key_echo.hex --symbols key_echo.map
;   agsi-host --firmware key_echo.hex press.lua 9 A cos
LEGEND_SIZE     EQU  6                  ; bytes a legend takes in the table

        INCLUDE "board.inc"
LEGEND          EQU  PROGRAM_RAM        ; "last key: " and the legend, for the LCD

        ORG  0                          ; the reset vector
        JMPS SEG start, SOF start
        ORG  T3_VECTOR
        JMPS SEG panel_interrupt, SOF panel_interrupt

        ORG  200h
start:  DISWDT                          ; the LCD's power-on wait outlasts the watchdog
        EINIT
        CALLA cc_UC, console_start
        CALLA cc_UC, panel_start        ; digits and keys from now on
        CALLA cc_UC, lcd_select
        MOV  R0, #LCD_DISPLAY_ON
        CALLA cc_UC, lcd_start
        MOV  R0, #LCD_LINE1
        CALLA cc_UC, lcd_command
        MOV  R2, #prompt
        CALLA cc_UC, lcd_string
        MOV  R2, #said_ready
        CALLA cc_UC, console_string

main:   CALLA cc_UC, panel_key
        JMPR cc_NZ, pressed
        IDLE                            ; until the next interrupt
        JMPR cc_UC, main

; R0: the key number.
pressed:
        MOV  R8, R0
        CALLR show_number
        MOV  R9, R8                     ; its legend: LEGEND_SIZE bytes a key
        MOV  R1, #LEGEND_SIZE
        MULU R9, R1
        MOV  R9, MDL
        ADD  R9, #legends
        MOV  R2, #said_key              ; "key 20: 9" on the console
        CALLA cc_UC, console_string
        MOV  R0, R8
        CALLR console_number
        MOVB RL0, #':'
        CALLA cc_UC, console_char
        MOVB RL0, #' '
        CALLA cc_UC, console_char
        MOV  R2, R9
        CALLA cc_UC, console_string
        MOVB RL0, #0Ah
        CALLA cc_UC, console_char
        MOV  R2, #last_key              ; "last key: 9" on the LCD's second line
        MOV  R3, #LEGEND
copy_prefix:
        MOVB RL0, [R2+]
        JMPR cc_Z, copy_legend
        MOVB [R3], RL0
        ADD  R3, #1
        JMPR cc_UC, copy_prefix
copy_legend:
        MOVB RL0, [R9+]
        JMPR cc_Z, copied
        MOVB [R3], RL0
        ADD  R3, #1
        JMPR cc_UC, copy_legend
copied: SUB  R3, #LEGEND                ; its length
        MOV  R2, #LEGEND
        MOV  R0, #LCD_LINE2
        CALLA cc_UC, lcd_line
        JMPR cc_UC, main

; R8: a key number, shown in decimal on LED1 and LED0 (LED1 dark below 10).
show_number:
        MOV  MDL, R8
        MOV  MDH, #0
        MOV  R1, #10
        DIVLU R1                        ; MDL: the tens, MDH: the units
        MOV  R2, MDH
        MOVB RL0, [R2+#digit_segments]
        MOVB PANEL_DIGITS, RL0
        MOV  R2, MDL
        MOVB RL0, #0
        CMP  R2, #0
        JMPR cc_EQ, tens
        MOVB RL0, [R2+#digit_segments]
tens:   MOVB PANEL_DIGITS + 1, RL0
        RET

; R0: a number 0-99, in decimal on the console.
console_number:
        MOV  MDL, R0
        MOV  MDH, #0
        MOV  R1, #10
        DIVLU R1
        MOV  R4, MDH                    ; the units, for later
        MOV  R0, MDL
        CMP  R0, #0
        JMPR cc_EQ, units
        ADD  R0, #'0'
        CALLA cc_UC, console_char
units:  MOV  R0, R4
        ADD  R0, #'0'
        CALLA cc_UC, console_char
        RET

        INCLUDE "panel.inc"
        INCLUDE "lcd.inc"
        INCLUDE "delay.inc"
        INCLUDE "console.inc"
        INCLUDE "segments.inc"

prompt:     DB "Press a key", 0
last_key:   DB "last key: ", 0
said_ready: DB "key_echo: press a key\n", 0
said_key:   DB "key ", 0
; The legends in key order, LEGEND_SIZE bytes each (zero-filled).
legends:
        DB   "1/x",0,0,0, "cos",0,0,0, "log",0,0,0, "ln",0,0,0,0, "down",0,0, "right",0
        DB   "2nd",0,0,0, "sin",0,0,0, "tan",0,0,0, "xy",0,0,0,0, "up",0,0,0,0, "left",0,0
        DB   "D",0,0,0,0,0, ")",0,0,0,0,0, "/",0,0,0,0,0, "*",0,0,0,0,0, "-",0,0,0,0,0, "+",0,0,0,0,0
        DB   "C",0,0,0,0,0, "(",0,0,0,0,0, "9",0,0,0,0,0, "6",0,0,0,0,0, "3",0,0,0,0,0, "=",0,0,0,0,0
        DB   "B",0,0,0,0,0, "F",0,0,0,0,0, "8",0,0,0,0,0, "5",0,0,0,0,0, "2",0,0,0,0,0, ".",0,0,0,0,0
        DB   "A",0,0,0,0,0, "E",0,0,0,0,0, "7",0,0,0,0,0, "4",0,0,0,0,0, "1",0,0,0,0,0, "0",0,0,0,0,0
