DIM AS INTEGER x, y
x = 3 + 5
y = -1 + 3
PRINT $"say ""hi"""; "q"
PRINT 20; 7
