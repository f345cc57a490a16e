'diag: x.bas(1) error 9: Expected expression
