// Dynamic arrays: REDIM with and without PRESERVE, ERASE, clearing and the
// element constructors and destructors, LBOUND/UBOUND and the index checks.
// Every size is checked for overflow, and a dimension count beyond the rows
// that the descriptor carries is refused, so no row outside it is written.
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

// Holds inclusive bound pairs, of which the first count entries are set. readBounds fills it from
// variadic arguments, zq_ArrayRedimTo from another descriptor.
struct Bounds {
  size_t count;
  intptr_t lbound[ZQ_ARRAY_MAXDIMENSIONS];
  intptr_t ubound[ZQ_ARRAY_MAXDIMENSIONS];
};

typedef void (*TailDestroyer)(ZQARRAY* desc, ZQ_ELEMPROC dtor, size_t first);

int32_t done(int32_t code) { return zq_ErrorSetNum(code); }

// A stored row number of zero, or one above the maximum, is taken as the full maximum, so loops
// limited by this result stay inside dimTB.
size_t rowsOf(const ZQARRAY* desc) {
  size_t rows = desc->flags & ZQ_ARRAY_ROWSMASK;
  return rows == 0 || rows > ZQ_ARRAY_MAXDIMENSIONS ? ZQ_ARRAY_MAXDIMENSIONS : rows;
}

bool isFixedSize(const ZQARRAY* desc) { return (desc->flags & ZQ_ARRAY_FIXEDSIZE) != 0; }

// The count comes from the byte size, not from the dimension rows: size 40 with element_len 8
// gives 5. An erased array gives 0, so the construct and destroy loops do nothing on it.
size_t countFromSize(const ZQARRAY* desc) {
  if (!desc || !desc->ptr || desc->element_len == 0)
    return 0;
  return desc->size / desc->element_len;
}

char* elementAt(const ZQARRAY* desc, size_t i) { return (char*)desc->ptr + i * desc->element_len; }

// Reads the (lbound, ubound) pairs; false when the count is not usable.
bool readBounds(Bounds* b, size_t count, va_list ap) {
  if (count == 0 || count > ZQ_ARRAY_MAXDIMENSIONS)
    return false;
  b->count = count;
  for (size_t d = 0; d < count; d++) {
    // Each bound is fetched as an intptr_t, so callers must pass pointer-sized values, lower bound
    // before upper, one pair per dimension.
    b->lbound[d] = va_arg(ap, intptr_t);
    b->ubound[d] = va_arg(ap, intptr_t);
  }
  return true;
}

// Element count and byte size of the bounds; false on a reversed pair (with
// *reversed set) or on overflow.
bool measure(const Bounds& b, size_t elementLen, size_t* elements, size_t* bytes, bool* reversed) {
  size_t n = 1;
  *reversed = false;
  for (size_t d = 0; d < b.count; d++) {
    if (b.ubound[d] < b.lbound[d]) {
      *reversed = true;
      return false;
    }
    // Unsigned subtraction avoids signed overflow: -2 to 3 gives 6. A pair spanning the whole
    // integer range wraps to 0, which the next test refuses.
    size_t e = (size_t)b.ubound[d] - (size_t)b.lbound[d] + 1;
    if (e == 0 || __builtin_mul_overflow(n, e, &n))
      return false;
  }
  // The INTPTR_MAX limit keeps byte offsets inside the block representable as signed values.
  if (__builtin_mul_overflow(n, elementLen, bytes) || *bytes > (size_t)INTPTR_MAX)
    return false;
  *elements = n;
  return true;
}

// Linear index of the element at the lower bounds, negated; wraps like the
// index arithmetic of generated code.
uintptr_t originOffset(const Bounds& b) {
  uintptr_t index = 0;
  for (size_t d = 0; d < b.count; d++) {
    uintptr_t e = (uintptr_t)b.ubound[d] - (uintptr_t)b.lbound[d] + 1;
    // Row-major accumulation, with the last dimension varying fastest. For (1 to 3, 2 to 5) the
    // index goes 0, 1, then 1 * 4 + 2 = 6, and the function returns -6 modulo the word size.
    index = index * e + (uintptr_t)b.lbound[d];
  }
  return (uintptr_t)0 - index;
}

// Needs desc->ptr to be set already, because data is derived from it, and bounds that measure has
// accepted.
void setShape(ZQARRAY* desc, const Bounds& b, size_t elementLen, size_t bytes) {
  for (size_t d = 0; d < b.count; d++) {
    desc->dimTB[d].lbound = b.lbound[d];
    desc->dimTB[d].ubound = b.ubound[d];
    desc->dimTB[d].elements = b.ubound[d] - b.lbound[d] + 1;
  }
  desc->size = bytes;
  desc->element_len = elementLen;
  desc->dimensions = b.count;
  // data is where the element with all indexes zero would lie, possibly outside the block. With an
  // origin offset of -6 it sits six elements before ptr, so index 6 lands on the first real
  // element.
  desc->data = (void*)((uintptr_t)desc->ptr + originOffset(b) * elementLen);
}

// dimensions and element_len are left alone. allocCore compares the old dimension count, so an
// erased array can be dimensioned again only with the same number of dimensions.
void reset(ZQARRAY* desc) {
  desc->data = nullptr;
  desc->ptr = nullptr;
  desc->size = 0;
  desc->flags &= 0x3F;
  size_t rows = rowsOf(desc);
  for (size_t d = 0; d < desc->dimensions && d < rows; d++)
    desc->dimTB[d] = ZQARRAYDIM{0, 0, 0};
}

// Reads size and element_len from the descriptor, so setShape must have run first.
void constructFrom(ZQARRAY* desc, ZQ_ELEMPROC ctor, size_t first) {
  size_t n = countFromSize(desc);
  for (size_t i = first; i < n; i++)
    ctor(elementAt(desc, i));
}

// Takes an unused procedure argument to match TailDestroyer. Elements go last to first, and i - 1
// is used so that the unsigned counter cannot pass below zero.
void destructStrFrom(ZQARRAY* desc, ZQ_ELEMPROC, size_t first) {
  for (size_t i = countFromSize(desc); i > first; i--)
    zq_StrDelete((ZQSTRING*)elementAt(desc, i - 1));
}

void destructObjFrom(ZQARRAY* desc, ZQ_ELEMPROC dtor, size_t first) {
  if (!dtor)
    return;
  for (size_t i = countFromSize(desc); i > first; i--)
    dtor(elementAt(desc, i - 1));
}

// Overwrites desc->ptr without freeing it, so callers erase the array first or have found ptr
// null. A null b means that readBounds refused the dimension count.
int32_t allocCore(ZQARRAY* desc, size_t elementLen, bool clear, ZQ_ELEMPROC ctor, const Bounds* b) {
  if (isFixedSize(desc) || !b || b->count > rowsOf(desc))
    return RtErrIllegalFunctionCall;
  if (desc->dimensions != 0 && desc->dimensions != b->count)
    return RtErrIllegalFunctionCall;
  size_t elements = 0, bytes = 0;
  bool reversed = false;
  if (!measure(*b, elementLen, &elements, &bytes, &reversed)) {
    if (!reversed)
      return RtErrOutOfMemory;
    // Rows ahead of the first reversed pair are still recorded: (1 to 5, 3 to 2) stores the first
    // row and stops. ptr and data are not touched.
    for (size_t d = 0; d < b->count && b->ubound[d] >= b->lbound[d]; d++)
      desc->dimTB[d] = ZQARRAYDIM{b->ubound[d] - b->lbound[d] + 1, b->lbound[d], b->ubound[d]};
    return RtErrIllegalFunctionCall;
  }
  // malloc(0) may return null, so at least one byte is requested; a null result then always means
  // failure.
  size_t room = bytes ? bytes : 1;
  // Zero filling is skipped when a constructor is given, so the constructor receives uninitialised
  // memory.
  void* p = clear && !ctor ? calloc(1, room) : malloc(room);
  if (!p)
    return RtErrOutOfMemory;
  desc->ptr = p;
  setShape(desc, *b, elementLen, bytes);
  if (ctor)
    constructFrom(desc, ctor, 0);
  return RtErrOk;
}

// Elements keep their linear position, not their indexes. Growing (0 to 1, 0 to 2) to (0 to 1, 0
// to 3) moves the start of the second row from position 3 to 4, so old values show up under other
// indexes; changing only the first dimension's upper bound avoids that.
int32_t reallocCore(ZQARRAY* desc, size_t elementLen, bool clear, ZQ_ELEMPROC ctor, TailDestroyer tail,
                    ZQ_ELEMPROC dtor, const Bounds* b) {
  if (!b || isFixedSize(desc) || b->count > rowsOf(desc))
    return RtErrIllegalFunctionCall;
  if (desc->dimensions != 0 && desc->dimensions != b->count)
    return RtErrIllegalFunctionCall;
  size_t elements = 0, bytes = 0;
  bool reversed = false;
  if (!measure(*b, elementLen, &elements, &bytes, &reversed))
    return reversed ? RtErrIllegalFunctionCall : RtErrOutOfMemory;
  // The old count and size must be read before setShape replaces size and element_len.
  size_t oldCount = countFromSize(desc);
  size_t oldBytes = desc->size;
  // Elements past the new end are destroyed while their storage still exists; after realloc it may
  // be gone.
  if (tail && elements < oldCount)
    tail(desc, dtor, elements);
  // realloc may move the block as plain bytes, without constructor or destructor calls, so
  // addresses of elements taken earlier go stale.
  void* p = realloc(desc->ptr, bytes ? bytes : 1);
  if (!p)
    return RtErrOutOfMemory;
  desc->ptr = p;
  setShape(desc, *b, elementLen, bytes);
  // Only the added part is initialised. Growing from 3 to 5 elements constructs elements 3 and 4,
  // or zeroes just their bytes.
  if (bytes > oldBytes) {
    if (ctor)
      constructFrom(desc, ctor, oldCount);
    else if (clear)
      memset((char*)p + oldBytes, 0, bytes - oldBytes);
  }
  return RtErrOk;
}

void destructAll(ZQARRAY* desc, ZQ_ELEMPROC dtor) { destructObjFrom(desc, dtor, 0); }

} // namespace

// Only zeroes bytes and runs no destructor, so elements that own memory must be destroyed
// beforehand, as zq_ArrayClearObj does.
int32_t zq_ArrayClear(ZQARRAY* desc) {
  if (desc && desc->ptr)
    memset(desc->ptr, 0, desc->size);
  return done(RtErrOk);
}

// A fixed-size array keeps its storage and is zeroed; a dynamic one is freed and reset. Elements
// are not destroyed here, which is the job of the Str and Obj variants.
int32_t zq_ArrayErase(ZQARRAY* desc) {
  if (desc && desc->ptr) {
    if (isFixedSize(desc))
      return zq_ArrayClear(desc);
    free(desc->ptr);
    reset(desc);
  }
  return done(RtErrOk);
}

void zq_ArrayDestructStr(ZQARRAY* desc) {
  if (desc)
    destructStrFrom(desc, nullptr, 0);
}

void zq_ArrayDestructObj(ZQARRAY* desc, ZQ_ELEMPROC dtor) {
  if (desc)
    destructAll(desc, dtor);
}

// On a fixed-size array the strings are deleted in place and the storage stays.
void zq_ArrayStrErase(ZQARRAY* desc) {
  if (!desc)
    return;
  destructStrFrom(desc, nullptr, 0);
  if (!isFixedSize(desc))
    zq_ArrayErase(desc);
}

int32_t zq_ArrayClearObj(ZQARRAY* desc, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor) {
  if (!desc || !desc->ptr)
    return done(RtErrOk);
  destructAll(desc, dtor);
  if (ctor)
    constructFrom(desc, ctor, 0);
  else
    memset(desc->ptr, 0, desc->size);
  return done(RtErrOk);
}

// ctor matters only for a fixed-size array, whose elements must be usable again afterwards; a
// dynamic array loses its storage after the destructors have run.
int32_t zq_ArrayEraseObj(ZQARRAY* desc, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor) {
  if (!desc)
    return done(RtErrOk);
  if (isFixedSize(desc))
    return zq_ArrayClearObj(desc, ctor, dtor);
  destructAll(desc, dtor);
  return zq_ArrayErase(desc);
}

int32_t zq_ArrayRedimEx(ZQARRAY* desc, size_t elementLen, int32_t clear, int32_t isString, size_t dimensions,
                        ...) {
  // The old contents go before the new bounds are even read, so a REDIM that then fails leaves a
  // dynamic array empty.
  if (isString)
    zq_ArrayStrErase(desc);
  else
    zq_ArrayErase(desc);
  Bounds b;
  va_list ap;
  va_start(ap, dimensions);
  bool ok = readBounds(&b, dimensions, ap);
  va_end(ap);
  // String elements must start as empty descriptors, whatever the flag says.
  return done(allocCore(desc, elementLen, clear || isString, nullptr, ok ? &b : nullptr));
}

int32_t zq_ArrayRedimObj(ZQARRAY* desc, size_t elementLen, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor, size_t dimensions,
                         ...) {
  // Destructors have to run before zq_ArrayErase, which frees the storage and resets the size that
  // gives the element count. desc must not be null.
  destructAll(desc, dtor);
  zq_ArrayErase(desc);
  Bounds b;
  va_list ap;
  va_start(ap, dimensions);
  bool ok = readBounds(&b, dimensions, ap);
  va_end(ap);
  return done(allocCore(desc, elementLen, true, ctor, ok ? &b : nullptr));
}

int32_t zq_ArrayRedimPresvEx(ZQARRAY* desc, size_t elementLen, int32_t clear, int32_t isString,
                             size_t dimensions, ...) {
  Bounds b;
  va_list ap;
  va_start(ap, dimensions);
  bool ok = readBounds(&b, dimensions, ap);
  va_end(ap);
  bool zero = clear || isString;
  // Without storage there is nothing to preserve, so this becomes a plain allocation. Otherwise
  // reallocCore gets a tail destroyer for strings, so that shrinking deletes the cut elements.
  if (!desc->ptr)
    return done(allocCore(desc, elementLen, zero, nullptr, ok ? &b : nullptr));
  return done(reallocCore(desc, elementLen, zero, nullptr, isString ? destructStrFrom : nullptr, nullptr,
                          ok ? &b : nullptr));
}

int32_t zq_ArrayRedimPresvObj(ZQARRAY* desc, size_t elementLen, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor,
                              size_t dimensions, ...) {
  Bounds b;
  va_list ap;
  va_start(ap, dimensions);
  bool ok = readBounds(&b, dimensions, ap);
  va_end(ap);
  if (!desc->ptr)
    return done(allocCore(desc, elementLen, true, ctor, ok ? &b : nullptr));
  return done(reallocCore(desc, elementLen, true, ctor, dtor ? destructObjFrom : nullptr, dtor,
                          ok ? &b : nullptr));
}

// Gives dst the element length and bounds of src, its elements new (cleared
// or constructed); a src without storage leaves dst erased.
int32_t zq_ArrayRedimTo(ZQARRAY* dst, const ZQARRAY* src, int32_t isString, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor) {
  // dst is erased before the bounds of src are read, so the two must be different arrays.
  if (!dst || !src || dst == src)
    return done(RtErrIllegalFunctionCall);
  if (isString)
    zq_ArrayStrErase(dst);
  else
    zq_ArrayEraseObj(dst, nullptr, dtor);
  if (!src->data || src->dimensions == 0)
    return done(RtErrOk);
  if (src->dimensions > rowsOf(src))
    return done(RtErrIllegalFunctionCall);
  Bounds b;
  b.count = src->dimensions;
  for (size_t d = 0; d < b.count; d++) {
    b.lbound[d] = src->dimTB[d].lbound;
    b.ubound[d] = src->dimTB[d].ubound;
  }
  return done(allocCore(dst, src->element_len, true, ctor, &b));
}

// Dimension 0 asks about the dimension numbers themselves: a two-dimensional array answers 1 here
// and 2 in zq_ArrayUBound. An array without data gives 0 here and -1 there, an empty range for a
// loop.
intptr_t zq_ArrayLBound(const ZQARRAY* desc, intptr_t dimension) {
  if (dimension == 0)
    return 1;
  if (!desc || !desc->data || dimension < 1 || (size_t)dimension > desc->dimensions)
    return 0;
  return desc->dimTB[dimension - 1].lbound;
}

intptr_t zq_ArrayUBound(const ZQARRAY* desc, intptr_t dimension) {
  if (dimension == 0)
    return desc && desc->data ? (intptr_t)desc->dimensions : 0;
  if (!desc || !desc->data || dimension < 1 || (size_t)dimension > desc->dimensions)
    return -1;
  return desc->dimTB[dimension - 1].ubound;
}

// One unsigned comparison covers both ends, since a negative index turns into a very large value.
// Null means in range; otherwise the result of zq_ErrorThrowEx is passed back.
void* zq_ArraySngBoundChk(uintptr_t index, uintptr_t ubound, int32_t line, const char* module, const void* resume,
                          const void* resumeNext) {
  if (index <= ubound)
    return nullptr;
  return zq_ErrorThrowEx(RtErrOutOfBounds, line, module, resume, resumeNext);
}

void* zq_ArrayBoundChk(intptr_t index, intptr_t lbound, intptr_t ubound, int32_t line, const char* module,
                       const void* resume, const void* resumeNext) {
  if (index >= lbound && index <= ubound)
    return nullptr;
  return zq_ErrorThrowEx(RtErrOutOfBounds, line, module, resume, resumeNext);
}

