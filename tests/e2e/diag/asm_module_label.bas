' An ASM block names a label only of its own procedure, as GOTO does: the
' module's label is out of reach of a SUB, not a failure of gcc, llc or as.
again:
SUB f
  ASM
    jmp again
  END ASM
END SUB
SUB g
here:
  ASM jmp here
END SUB
there:
ASM jmp there
