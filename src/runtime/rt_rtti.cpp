// The IS operator: run-time type tests on objects whose first field points
// past the two header slots of their virtual table (a null slot, then the
// type's RTTI record), at the first method. Records are
// made per module, so a type is recognised by its name as well as by address.
#include <string.h>

#include "rt.h"

// The root class's record; every other type's chain of bases ends here.
extern "C" const ZQRTTI __zq_ZTS6Object = {nullptr, "6Object", nullptr};

int32_t zq_IsTypeOf(const void* object, const void* rtti) {
  const ZQRTTI* want = (const ZQRTTI*)rtti;
  if (!object || !want)
    return 0;
  void* const* vptr = *(void* const* const*)object;
  if (!vptr)
    return 0;
  for (const ZQRTTI* r = (const ZQRTTI*)vptr[-1]; r; r = r->base)
    if (r == want || (r->id && want->id && strcmp(r->id, want->id) == 0))
      return -1;
  return 0;
}

// OBJECT's own constructors, under the names the compiler's mangling gives
// them: they point the object at the root table; a derived type's
// constructor then writes its own table over it.
static void* const objectVtable[2] = {nullptr, (void*)&__zq_ZTS6Object};

// The names are the C names of generated code: with the target's symbol
// prefix ("_" on 32-bit Windows).
#define ZQ_LABEL_TEXT(prefix) #prefix
#define ZQ_LABEL(prefix, name) ZQ_LABEL_TEXT(prefix) name
extern "C" void zq_ObjectCtor(void* self) __asm__(ZQ_LABEL(__USER_LABEL_PREFIX__, "_ZN10zq_Object$C1Ev"));
extern "C" void zq_ObjectCopyCtor(void* self, const void* rhs)
    __asm__(ZQ_LABEL(__USER_LABEL_PREFIX__, "_ZN10zq_Object$C1ERKS_"));

void zq_ObjectCtor(void* self) { *(void* const**)self = objectVtable + 2; }

void zq_ObjectCopyCtor(void* self, const void* rhs) {
  (void)rhs;
  *(void* const**)self = objectVtable + 2;
}
