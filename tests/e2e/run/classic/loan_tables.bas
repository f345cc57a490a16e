' Loan amortisation and compound interest tables with PRINT USING
DIM principal AS DOUBLE = 12000
DIM rate AS DOUBLE = 0.06 / 12
DIM months AS INTEGER = 12
DIM payment AS DOUBLE = principal * rate / (1 - (1 + rate) ^ (-months))
PRINT USING "Monthly payment: $$#####.##"; payment
PRINT " No.   Interest  Principal     Balance"
DIM balance AS DOUBLE = principal, totalInt AS DOUBLE
FOR m AS INTEGER = 1 TO months
  DIM interest AS DOUBLE = balance * rate
  DIM paid AS DOUBLE = payment - interest
  balance -= paid
  totalInt += interest
  PRINT USING "###  ######.##  #######.##  #########.##"; m; interest; paid; ABS(balance)
NEXT
PRINT USING "Total interest: ######.##"; totalInt
PRINT
PRINT "Years   5%        7%       10%"
FOR y AS INTEGER = 0 TO 30 STEP 5
  PRINT USING "##"; y;
  FOR r AS INTEGER = 0 TO 2
    DIM pct AS DOUBLE = IIF(r = 0, 0.05, IIF(r = 1, 0.07, 0.10))
    PRINT USING " ######.##"; 1000 * (1 + pct) ^ y;
  NEXT
  PRINT
NEXT
DIM x AS DOUBLE = 2, guess AS DOUBLE = 1
FOR i AS INTEGER = 1 TO 6
  guess = (guess + x / guess) / 2
  PRINT USING "newton #: #.##########"; i; guess
NEXT
PRINT USING "rule of 72 at 8%: ##.# years, exact ##.## years"; 72 / 8; LOG(2) / LOG(1.08)
