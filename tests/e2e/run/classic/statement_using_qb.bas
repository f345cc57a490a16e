' A monthly account statement laid out with PRINT USING: dollar signs
' that float, asterisk fill, thousands commas, trailing and leading
' signs, exponent fields, string fields of fixed and first-letter width,
' literal characters after an underscore, and running SINGLE and DOUBLE sums.
DEFDBL A-Z
DIM amt(20), kind$(20), memo$(20)
n% = 0
DO
  READ k$
  IF k$ = "END" THEN EXIT DO
  n% = n% + 1
  kind$(n%) = k$
  READ memo$(n%), amt(n%)
LOOP
DATA D,Salary,4250.00
DATA W,Rent,-1375.50
DATA W,Groceries,-212.37
DATA W,Electric,-88.09
DATA D,Refund,19.99
DATA W,Car loan,-412.00
DATA W,Insurance,-1234.56
DATA D,Interest,0.42
DATA W,Coffee,-3.75
DATA D,Bonus,12500
DATA W,Tax,-3062.25
DATA END

opening = 2718.28
PRINT "STATEMENT OF ACCOUNT"; TAB(40); "No. 0042-7"
PRINT STRING$(56, "=")
PRINT USING "Opening balance:&$$###,###.##"; " "; opening
PRINT
PRINT "T  Memo          Amount        Balance     Check"
bal = opening
sbal! = opening
FOR i% = 1 TO n%
  bal = bal + amt(i%)
  sbal! = sbal! + amt(i%)
  PRINT USING "!  \          \ ##,###.##-  **$###,###.##"; kind$(i%); memo$(i%); amt(i%); bal;
  PRINT USING "  +#.##^^^^"; bal
NEXT i%
PRINT STRING$(56, "-")
dep = 0: wd = 0
FOR i% = 1 TO n%
  IF amt(i%) > 0 THEN dep = dep + amt(i%) ELSE wd = wd - amt(i%)
NEXT i%
PRINT USING "Deposits    ###,###.##   Withdrawals ###,###.##"; dep; wd
PRINT USING "Closing balance: $$###,###.##   (single: $$###,###.##)"; bal; sbal!
PRINT USING "Change: +#####.## _(###.#_%_)"; bal - opening; (bal - opening) / opening * 100
PRINT USING "Average entry: -###.####"; (dep - wd) / n%
PRINT USING "Ratio ##.##### and ##.#####"; wd / dep; dep / wd
PRINT USING "Too wide: ##.##"; 123456.789
PRINT USING "Rounded: #### #### #### ####"; 0.5; 1.5; 2.5; -2.5
PRINT USING "&: ###"; "items"; n%
PRINT USING "Total in cents: ##########"; bal * 100
END
