' THREADCALL names the SUB to start: with no name at all it is refused, as
' a name that is no SUB is, instead of starting nothing.
sub worker()
end sub
threadcall
threadcall : print 1
threadcall 5
dim h as any ptr
h = threadcall
h = threadcall worker
