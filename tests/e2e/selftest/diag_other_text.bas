'diag: x.bas(2) error 9: Expected expression
