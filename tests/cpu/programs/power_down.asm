        ORG 0
        NOP
        PWRDN
        JMPR cc_UC, $
