' PRINT USING rounds the value as a double on every target: halves away
' from zero, a value just below a half down.
PRINT USING "#.# "; 0.05; 0.15; 0.25; 0.35; -0.15
PRINT USING "##.## "; 2.675; 1.005; 0.285; 8.345; 1.115
PRINT USING "###,###.##"; 99999.995
PRINT USING "#"; 0.49999999999999994; 0.5; 1.5; 2.5
PRINT USING "#.###"; 1.0005; 2.0005
DIM s AS SINGLE = 0.15
PRINT USING "#.#"; s
