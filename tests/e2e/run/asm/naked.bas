' A NAKED procedure is its assembly alone: no frame, no saved registers, and
' its own "ret" returns to the caller.
function add2 naked cdecl (byval a as long, byval b as long) as long
  asm
#ifdef __ZQ_64BIT__
#ifdef __ZQ_UNIX__
    lea eax, [rdi+rsi]
#else
    lea eax, [rcx+rdx]
#endif
#else
    mov eax, [esp+4]
    add eax, [esp+8]
#endif
    ret
  end asm
end function

function seven naked cdecl () as long
  asm
    mov eax, 7
    ret
  end asm
end function

print add2(40, 2)
print seven()
print add2(seven(), -10)
