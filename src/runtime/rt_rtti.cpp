// The IS operator: run-time type tests on objects whose first field points at
// their virtual table, whose slot 1 holds the type's RTTI record. Records are
// made per module, so a type is recognised by its name as well as by address.
#include <string.h>

#include "rt.h"

// The root class's record; every other type's chain of bases ends here.
extern "C" const ZQRTTI __zq_ZTS6Object = {nullptr, "6Object", nullptr};

int32_t zq_IsTypeOf(const void* object, const void* rtti) {
  const ZQRTTI* want = (const ZQRTTI*)rtti;
  if (!object || !want)
    return 0;
  void* const* vtable = *(void* const* const*)object;
  if (!vtable)
    return 0;
  for (const ZQRTTI* r = (const ZQRTTI*)vtable[1]; r; r = r->base)
    if (r == want || (r->id && want->id && strcmp(r->id, want->id) == 0))
      return -1;
  return 0;
}
