#pragma once
PRINT "included once"
