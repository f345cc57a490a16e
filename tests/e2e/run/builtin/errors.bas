' ON ERROR GOTO, ERROR n, ERR, RESUME NEXT and RESUME
dim e as integer
e = err
print "initially"; e
err = 7
e = err
print "after err = 7:"; e
dim tries as integer
on error goto handler
error 5
print "resumed next"
tries = 1
error 62
print "retried"; tries
goto finish
handler:
  e = err
  print "handler sees"; e
  if e = 62 and tries < 3 then
    tries += 1
    resume
  end if
  resume next
finish:
print "end"
