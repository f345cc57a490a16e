' A NAKED body is its assembly alone: any other statement, or a label, is
' one error for the body, whatever the back end (no frame holds it, and the
' C back end would write it at file scope).
function seven naked () as long
  asm
    mov eax, 7
    ret
  end asm
  seven = 7
  print 2
end function

sub s naked ()
here:
  asm ret
end sub

function fine naked () as long
  ' a comment is no statement
  asm
    mov eax, 1
    ret
  end asm
end function
print seven()
