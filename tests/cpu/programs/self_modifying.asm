; Code written to internal RAM, run, changed and run again: the second
; call must see the new instruction.
        ORG 0
        MOV R15, #0F800h
        MOV R2, #0F600h
        MOV R1, #11E0h          ; E0 11: MOV R1, #1
        MOV [R2], R1
        MOV R1, #00CBh          ; CB 00: RET
        MOV [R2+#2], R1
        CALLA cc_UC, 0F600h
        MOV [-R15], R1          ; result 0: 1
        MOV R1, #21E0h          ; E0 21: MOV R1, #2
store:  MOV [R2], R1
        CALLA cc_UC, 0F600h
        MOV [-R15], R1          ; result 1: 2
done:   JMPR cc_UC, done
