// Start-up object linked first into every program.
#include "zq.h"
