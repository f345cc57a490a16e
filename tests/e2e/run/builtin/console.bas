' VIEW PRINT, WIDTH, COLOR and SCREEN() with the output redirected
view print 1 to 20
view print
width 80, 25
dim w as long = width()
print "cols"; (w and &hFFFF) > 0
color 7, 0
color , 0
dim c as ulong = color()
print "color"; c
print "screen page"; screen()
cls
locate 1, 1
print pos(0); csrlin
