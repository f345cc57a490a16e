' An #if that is still open when the file ends
#if 1
PRINT 1
