' a label used and never defined is reported once, without a line
goto nowhere
print 1
