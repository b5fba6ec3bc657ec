; key_lcd.asm: firmware for the two plug-ins. It scans Keylamp's key
; matrix on port 2 and writes the label of each key pressed to the first
; row of Glyphpane's LCD (a character per key: "7", "+", "c" for cos ...).
;
;   agsi-asm key_lcd.asm -m key_lcd.map           (writes key_lcd.hex)
;   agsi-host --gui --firmware key_lcd.hex         (click the keys)
;   agsi-host --firmware key_lcd.hex key_lcd.lua 7 + 3 =
;
; Port 2: bits 0-5 select the scan lines (low: selected), bits 8-13 read
; the return lines (low: a key of the selected line is down). The LCD sits
; behind chip select 3 at 0x40000 (instruction), 0x40001 (data) and
; 0x40002 (busy flag in bit 7).
LINES   EQU  003Fh                  ; every scan line off (high)

        ORG  0
start:  DISWDT                      ; the LCD's power-on time outlasts the watchdog
        MOV  ADDRSEL3, #0400h       ; chip select 3: 4 KB at 0x40000
        MOV  BUSCON3, #0600h        ; its bus active
        MOV  DP2, #LINES            ; scan lines out, return lines in
        MOV  P2, #LINES
        EINIT
        MOV  R4, #0                 ; the LCD's offset in segment 4
        MOV  R0, #38h               ; function set: 8 bits, 2 lines
        CALLR lcd_cmd
        MOV  R0, #0Ch               ; display on
        CALLR lcd_cmd
        MOV  R0, #01h               ; clear
        CALLR lcd_cmd
        MOV  R0, #06h               ; entry mode: increment
        CALLR lcd_cmd

scan:   MOV  R6, #0                 ; scan line 0..5
line:   MOV  R7, #1
        SHL  R7, R6
        MOV  R8, #LINES
        XOR  R8, R7                 ; this line low, the others high
        MOV  P2, R8
        CALLR returns
        JMPR cc_NZ, down
        ADD  R6, #1
        CMP  R6, #6
        JMPR cc_ULT, line
        JMPR cc_UC, scan

down:   MOV  R10, R6                ; key = 6 * line + the lowest return bit
        SHL  R10, #1
        MOV  R11, R10
        SHL  R11, #1
        ADD  R10, R11
lowest: MOV  R11, R9
        AND  R11, #1
        JMPR cc_NZ, found
        SHR  R9, #1
        ADD  R10, #1
        JMPR cc_UC, lowest
found:  MOVB RL0, [R10+#labels]
        CALLR lcd_data
release:CALLR returns               ; wait until the key is up again
        JMPR cc_NZ, release
        JMPR cc_UC, scan

; R9 = the return lines that read low (keys down on the selected line), Z when none
returns:
        MOV  R9, P2
        CPL  R9
        SHR  R9, #8
        AND  R9, #003Fh
        RET

lcd_wait:
        EXTS #4, #1
        MOVB RL1, [R4+#2]
        ANDB RL1, #80h              ; the busy flag
        JMPR cc_NZ, lcd_wait
        RET
lcd_cmd:
        CALLR lcd_wait
        EXTS #4, #1
        MOVB [R4], RL0
        RET
lcd_data:
        CALLR lcd_wait
        EXTS #4, #1
        MOVB [R4+#1], RL0
        RET

; The character shown for each key, in key order (scan line by scan line):
; 1/x cos log ln down right, 2nd sin tan xy up left, then the rest as labelled.
labels: DB   "rcgnv>", "^styu<", "D)/*-+", "C(963=", "BF852.", "AE7410"
