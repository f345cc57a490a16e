d d sub
sub quiet()
end destructor
type aqu
as adwait t
= threadcall quiet()
it t
