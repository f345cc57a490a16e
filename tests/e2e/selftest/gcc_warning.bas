'warn: m.c:3:7: warning: conflicting types for built-in function 'printf'
'warn: m.bas(2) warning 14(1): a warning of the compiler's own
'say: ok
