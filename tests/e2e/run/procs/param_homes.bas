' Parameters read back from their registers and a common exit written at
' each RETURN: reads after a change of the parameter, through its address
' or a pointer to it, at every width, and results left by several ways out.
function fib(byval n as long) as long
	if n < 2 then return n
	return fib(n - 1) + fib(n - 2)
end function

function bump(byval n as long) as long
	n += 5
	if n > 7 then return n * 2
	return n
end function

sub setTo(byref x as long, byval v as long)
	x = v
end sub

function viaRef(byval n as long) as long
	setTo(n, n + 1)
	return n
end function

function viaPtr(byval n as long) as long
	dim p as long ptr = @n
	*p = 9
	return n + 0
end function

function classify(byval n as long) as long
	if n < 0 then return -1
	if n = 0 then
		classify = 100
		exit function
	end if
	dim r as long = n
	r += 1
	classify = r
end function

function half(byval n as long) as double
	if n = 0 then return 0.5
	return n / 2
end function

function widths(byval b as byte, byval s as short, byval l as long, byval q as longint) as longint
	if b < 0 then return b * 2
	if s < 0 then return s * 3
	if l < 0 then return l * 4
	return q * 5
end function

function six(byval a as long, byval b as long, byval c as long, byval d as long, byval e as long, byval f as long) as long
	if a > b then return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6
	return f - e - d - c - b - a
end function

function swapped(byval a as long, byval b as long) as long
	dim t as long = a
	a = b
	b = t
	return a * 10 + b
end function

function sumTo(byval n as long) as long
	dim s as long
	do while n > 0
		s += n
		n -= 1
	loop
	return s
end function

function label(byval n as long) as string
	if n = 1 then return "one"
	if n = 2 then return "two"
	return "many" & n
end function

function unsignedBack(byval u as ulong) as ulong
	if u = 0 then return 4294967295
	return u - 1
end function

print fib(15); fib(1); fib(0)
print bump(1); bump(3); bump(-10)
print viaRef(41); viaPtr(3)
print classify(-7); classify(0); classify(6)
print half(0); half(5)
print widths(-5, 1, 1, 1); widths(1, -300, 1, 1); widths(1, 1, -70000, 1); widths(1, 1, 1, 3000000000)
print six(9, 1, 2, 3, 4, 5); six(1, 2, 3, 4, 5, 60)
print swapped(1, 2); sumTo(100)
print label(1); " "; label(2); " "; label(7)
print unsignedBack(0); unsignedBack(10)
