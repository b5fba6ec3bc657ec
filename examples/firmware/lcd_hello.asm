; lcd_hello.asm: the LCD driven from machine code. Chip select 3, the
; module's power-on wait, the function set, the display on with a blinking
; cursor, a text on each line with the busy flag polled before every
; access, then the display moved slowly left and back; each step is
; announced on the console (ASC0).
;
;   agsi-asm lcd_hello.asm -m lcd_hello.map
;   agsi-host --firmware lcd_hello.hex --open-windows
;   agsi-host --gui --firmware lcd_hello.hex --symbols lcd_hello.map
SHIFTS          EQU  8                  ; columns the display moves left and back
SHIFT_MS        EQU  100                ; one column every 100 ms: slow enough to read

        INCLUDE "board.inc"

        ORG  0                          ; the reset vector
        JMPS SEG start, SOF start

        ORG  200h
start:  DISWDT                          ; the power-on wait outlasts the watchdog
        EINIT
        CALLA cc_UC, console_start
        MOV  R2, #said_hello
        CALLA cc_UC, console_string

        CALLA cc_UC, lcd_select         ; chip select 3: the module at 0x40000
        MOV  R2, #said_select
        CALLA cc_UC, console_string

        MOV  R0, #LCD_CURSOR_BLINK      ; power-on wait, function set ... display on
        CALLA cc_UC, lcd_start
        MOV  R2, #said_start
        CALLA cc_UC, console_string

        MOV  R0, #LCD_LINE1
        CALLA cc_UC, lcd_command
        MOV  R2, #line1
        CALLA cc_UC, lcd_string
        MOV  R0, #LCD_LINE2
        CALLA cc_UC, lcd_command
        MOV  R2, #line2
        CALLA cc_UC, lcd_string
        MOV  R2, #said_text
        CALLA cc_UC, console_string

        MOV  R4, #SHIFTS                ; the display left, a column at a time
left:   MOV  R0, #SHIFT_MS
        CALLA cc_UC, delay_ms
        MOV  R0, #LCD_SHIFT_LEFT
        CALLA cc_UC, lcd_command
        SUB  R4, #1
        JMPR cc_NZ, left
        MOV  R2, #said_left
        CALLA cc_UC, console_string

        MOV  R4, #SHIFTS                ; and back
right:  MOV  R0, #SHIFT_MS
        CALLA cc_UC, delay_ms
        MOV  R0, #LCD_SHIFT_RIGHT
        CALLA cc_UC, lcd_command
        SUB  R4, #1
        JMPR cc_NZ, right
        CALLA cc_UC, lcd_wait           ; the last instruction taken
        MOV  R2, #said_done
        CALLA cc_UC, console_string
        CALLA cc_UC, console_flush      ; the last line out before the end
done:   JMPR cc_UC, done                ; interrupts off: the run ends here

        INCLUDE "lcd.inc"
        INCLUDE "delay.inc"
        INCLUDE "console.inc"

line1:  DB   "Hello, world!", 0
line2:  DB   "80C166 firmware", 0
said_hello:  DB "lcd_hello: starting\n", 0
said_select: DB "chip select 3: LCD at 0x40000\n", 0
said_start:  DB "LCD on after its power-on wait\n", 0
said_text:   DB "text on both lines\n", 0
said_left:   DB "display moved 8 columns left\n", 0
said_done:   DB "and back: done\n", 0
