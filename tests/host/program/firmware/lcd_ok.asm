; Writes "OK" on the first row of the character LCD behind chip select 3
; (0x40000 instruction, 0x40001 data, 0x40002 status with the busy flag in
; bit 7), polling the busy flag before each access, then stops.
        ORG 0
start:  DISWDT                  ; the LCD's power-on time is longer than the watchdog's
        MOV ADDRSEL3, #0400h    ; 4 KB window at 0x40000
        MOV BUSCON3, #0600h     ; bus active with ALE lengthening, as the module wants
        EINIT
        MOV R4, #0              ; offset of the module within segment 4
        MOV R0, #38h            ; function set: 8 bits, 2 lines
        CALLR lcd_cmd
        MOV R0, #0Ch            ; display on
        CALLR lcd_cmd
        MOV R0, #01h            ; clear
        CALLR lcd_cmd
        MOV R0, #06h            ; entry mode: increment
        CALLR lcd_cmd
        MOV R0, #4Fh            ; 'O'
        CALLR lcd_data
        MOV R0, #4Bh            ; 'K'
        CALLR lcd_data
done:   JMPR cc_UC, done

lcd_wait:
        EXTS #4, #1
        MOVB RL1, [R4+#2]
        ANDB RL1, #80h          ; the busy flag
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
