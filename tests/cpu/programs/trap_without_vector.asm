; An undefined opcode in a program without a class B trap vector.
        ORG 0
        JMPS 0, 4
        DB 0F8h, 00h
        JMPR cc_UC, $
