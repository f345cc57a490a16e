' A classic QBasic program: compile it with  zqc -lang qb qbasic.bas
' Reads a class list from DATA, sorts it with a SUB and prints a report,
' using a GOSUB for the rule lines.
DECLARE SUB SortByScore (names$(), scores%(), count%)
DECLARE FUNCTION Grade$ (score%)

CONST MAXSTUDENTS = 10
DIM names$(1 TO MAXSTUDENTS), scores%(1 TO MAXSTUDENTS)

READ count%
FOR i% = 1 TO count%
    READ names$(i%), scores%(i%)
NEXT i%

SortByScore names$(), scores%(), count%

GOSUB Rule
PRINT "Name", "Score", "Grade"
GOSUB Rule
total& = 0
FOR i% = 1 TO count%
    PRINT names$(i%), scores%(i%), Grade$(scores%(i%))
    total& = total& + scores%(i%)
NEXT i%
GOSUB Rule
PRINT "Average:"; total& / count%
END

Rule:
    PRINT STRING$(36, "-")
    RETURN

DATA 5
DATA "Ada", 91, "Brian", 78, "Grace", 85, "Linus", 64, "Niklaus", 97

SUB SortByScore (names$(), scores%(), count%)
    FOR i% = 1 TO count% - 1
        FOR j% = i% + 1 TO count%
            IF scores%(j%) > scores%(i%) THEN
                SWAP scores%(i%), scores%(j%)
                SWAP names$(i%), names$(j%)
            END IF
        NEXT j%
    NEXT i%
END SUB

FUNCTION Grade$ (score%)
    SELECT CASE score%
        CASE IS >= 90: Grade$ = "A"
        CASE 80 TO 89: Grade$ = "B"
        CASE 70 TO 79: Grade$ = "C"
        CASE ELSE: Grade$ = "D"
    END SELECT
END FUNCTION
