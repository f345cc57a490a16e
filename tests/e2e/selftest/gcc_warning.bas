'warn: m.c:9:7: warning: infinite recursion detected [-Winfinite-recursion]
'warn: m.c:3:7: warning: conflicting types for built-in function 'printf'
'warn: m.bas(2) warning 14(1): a warning of the compiler's own
'say: ok
