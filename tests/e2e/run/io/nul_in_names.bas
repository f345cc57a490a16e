' A file or folder name that holds a NUL names nothing: the call is refused
' with error 1 and touches neither the file the name would be cut to nor any
' other.
DIM cut AS STRING = "nul_in_names.tmp"
DIM bad AS STRING = cut & CHR(0) & ".bak"
DIM f AS INTEGER = FREEFILE
OPEN cut FOR OUTPUT AS #f
PRINT #f, "keep"
CLOSE #f
DIM e AS INTEGER

OPEN bad FOR INPUT AS #f
e = ERR
PRINT "open input"; e
OPEN bad FOR OUTPUT AS #f
e = ERR
PRINT "open output"; e
OPEN bad FOR BINARY AS #f
e = ERR
PRINT "open binary"; e
KILL bad
e = ERR
PRINT "kill"; e
NAME bad AS "nul_in_names.new"
e = ERR
PRINT "name from"; e
NAME cut AS "nul_in_names.new" & CHR(0) & "x"
e = ERR
PRINT "name to"; e
MKDIR "nul_in_names.dir" & CHR(0) & "x"
e = ERR
PRINT "mkdir"; e
PRINT "dir made "; DIR("nul_in_names.dir", &h10) <> ""
RMDIR bad
e = ERR
PRINT "rmdir"; e
CHDIR "." & CHR(0) & "x"
e = ERR
PRINT "chdir"; e
DIM found AS STRING = DIR(cut & CHR(0) & "*")
e = ERR
PRINT "dir "; found = ""; e

OPEN cut FOR INPUT AS #f
DIM text AS STRING
LINE INPUT #f, text
CLOSE #f
PRINT "still "; text; " "; DIR("nul_in_names.new") = ""
KILL cut
e = ERR
PRINT "kill plain"; e
