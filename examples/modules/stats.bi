' The interface of stats.bas: what other modules may call.
DECLARE FUNCTION Mean(values() AS DOUBLE) AS DOUBLE
DECLARE FUNCTION StdDev(values() AS DOUBLE) AS DOUBLE
DECLARE SUB Describe(label AS STRING, values() AS DOUBLE)
