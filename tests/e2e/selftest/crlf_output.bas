'crlf: one
'crlf: two
