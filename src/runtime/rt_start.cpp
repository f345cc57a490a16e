// Start-up object linked into every program before the libraries. It holds a
// reference to the runtime's constructor, so the object that carries the
// constructor and destructor is linked even when the program itself calls
// nothing of the runtime (a library's entry code, a C main of its own).
#include "rt.h"

extern "C" {

__attribute__((used)) void (*const zq_hStartupLink)(void) = zq_hRtlibInit;

} // extern "C"
