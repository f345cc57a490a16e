' Invoice: a price list from DATA printed with PRINT USING the way old
' business programs did it: currency fill, thousands commas, signs,
' exponent form, string fields and literal characters.
DEFDBL A-Z
DEFINT I, N
READ n
DIM item$(1 TO n), qty(1 TO n), price(1 TO n)
FOR i = 1 TO n
  READ item$(i), qty(i), price(i)
NEXT i
head$ = "\              \  ###  ######.##  #######.##"
PRINT "ITEM              QTY      PRICE      AMOUNT"
PRINT STRING$(45, "-")
total = 0
FOR i = 1 TO n
  amount = qty(i) * price(i)
  total = total + amount
  PRINT USING head$; item$(i); qty(i); price(i); amount
NEXT i
PRINT STRING$(45, "-")
PRINT USING "TOTAL DUE                  **$#######,.##"; total
PRINT USING "Tax 7.5%                   **$#######,.##"; total * .075
PRINT USING "Discount                    +######,.##"; -total / 20
PRINT USING "Balance                     ######,.##-"; total * 1.075 - total / 20
PRINT
PRINT "Other forms:"
PRINT USING "!: first letter of each word"; "Zebra"
PRINT USING "& and &"; "this"; "that"
PRINT USING "##.##^^^^"; 12345.678
PRINT USING "#.###^^^^^"; .000123
PRINT USING "_#### is a literal hash, then ####"; 42
PRINT USING "###"; 12345
PRINT USING "$$###.##"; 7.5; 123.456
PRINT USING "+###  -###"; 5; -5
PRINT USING "###.#-"; -12.34; 12.34
PRINT USING "(##)"; 1; 22; 333
DATA 5
DATA "Widgets", 12, 3.75
DATA "Gadgets, large", 3, 129.99
DATA "Sprockets", 250, .42
DATA "Flux capacitor", 1, 88000
DATA "Returned widgets", -2, 3.75
