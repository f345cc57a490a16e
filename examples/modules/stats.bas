' Statistics over a dynamic array, compiled as its own module.
#include "stats.bi"

FUNCTION Mean(values() AS DOUBLE) AS DOUBLE
  DIM sum AS DOUBLE
  FOR i AS INTEGER = LBOUND(values) TO UBOUND(values)
    sum += values(i)
  NEXT
  RETURN sum / (UBOUND(values) - LBOUND(values) + 1)
END FUNCTION

FUNCTION StdDev(values() AS DOUBLE) AS DOUBLE
  DIM m AS DOUBLE = Mean(values())
  DIM sum AS DOUBLE
  FOR i AS INTEGER = LBOUND(values) TO UBOUND(values)
    sum += (values(i) - m) ^ 2
  NEXT
  RETURN SQR(sum / (UBOUND(values) - LBOUND(values) + 1))
END FUNCTION

SUB Describe(label AS STRING, values() AS DOUBLE)
  PRINT USING "&: mean ###.##, deviation ###.##"; label; Mean(values()); StdDev(values())
END SUB
