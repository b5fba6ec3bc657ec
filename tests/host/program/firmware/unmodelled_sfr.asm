; Uses two chip registers that no model stands behind: port 3 and the A/D
; converter's control. They keep what the program writes, and the trace
; names each once, at its first access.
        ORG 0
start:  MOV P3, #1234h
        MOV P3, #5678h                  ; the second access: no second note
        MOV R1, P3                      ; reads back what was written
        MOV ADCON, #0080h
done:   JMPR cc_UC, done
