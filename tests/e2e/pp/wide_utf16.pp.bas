PRINT "☺"; "hé"
PRINT "☂"; " "; !"\u263b\""
PRINT $"say ""☺"""
