' Classic number texts: fixed point while the digits, with the zeros after
' the point, fit in 7 places (SINGLE) or 16 (DOUBLE), else E or D notation.
x! = 1 / 300: y# = 1# / 300
PRINT x!; y#
PRINT .0000011!; .05371512!; .000282118!; 1.1E-07; 12345678!; -.000282118!; .0000011#; .05371512#
a! = .0000011: b! = .05371512: c! = .000282118
PRINT a!; b!; c!; 1234567!; 123.4567!
PRINT STR$(x!); STR$(y#); STR$(-x!)
OPEN "qb_number_texts.tmp" FOR OUTPUT AS #1
PRINT #1, x!; y#; b!
CLOSE #1
OPEN "qb_number_texts.tmp" FOR INPUT AS #1
LINE INPUT #1, t$
CLOSE #1
KILL "qb_number_texts.tmp"
PRINT t$
' Folded texts are the runtime's: STR$ of a literal and of a variable agree.
q! = -.25: r! = .25
PRINT STR$(-.25); STR$(.25); STR$(q!); STR$(r!)
PRINT STR$(CSNG(1 / 300)); STR$(1# / 300); STR$(12345678!); STR$(-0!)
