// String descriptors and the pool of temporary descriptors. A routine that
// receives a string argument with size -1 releases it before returning: a
// temporary's buffer is taken over or freed, a pool descriptor given back.
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

// A power-of-two size keeps the descriptor test (every string argument
// takes it) free of divisions.
struct alignas(64) TempNode {
  ZQSTRING str;
  // The buffer of the last temporary released through this node, kept for
  // the next one: a MID or CHR result per loop turn then costs no malloc.
  char* spare;
  // Capacity of the spare buffer, one less than its allocated bytes; it has a meaning only while
  // spare is not null.
  intptr_t spareSize;
};

// Larger buffers go back to the allocator, so idle nodes hold little memory.
constexpr intptr_t SPARE_MAX = 4096;

TempNode tempNodes[ZQ_TEMPSTR_POOLSIZE];
bool tempInUse[ZQ_TEMPSTR_POOLSIZE]; // guards against releasing one twice
// The free nodes as a stack of indices: the node released last is taken
// first, while its spare buffer is still in the cache.
int32_t tempFree[ZQ_TEMPSTR_POOLSIZE];
int32_t tempFreeCount = -1; // -1: not filled yet

// Has to be a power of two, because roundUp rounds with a bit mask.
constexpr intptr_t STR_GRANULE = ZQ_STR_GRANULE;

#if !(defined(ZQ_MT) && ZQ_MT)
// Freed buffers of the two smallest capacities (a fresh buffer's and a grown
// one's), kept for the next string of that capacity: a short string declared
// inside a loop, or a short result assigned to one, then costs no malloc per
// turn. The multithreaded library leaves this to the allocator's own caches.
constexpr intptr_t SMALL_CAPACITIES[2] = {STR_GRANULE, STR_GRANULE + STR_GRANULE / 8};
constexpr int SMALL_KEEP = 16;
// The first smallCount[c] entries of row c are valid and used as a stack. Their old text is still
// in them, so whoever takes one must write its own terminator.
char* smallBuffers[2][SMALL_KEEP];
int smallCount[2];

// Matches the capacity exactly: a kept buffer is later handed out as having that very capacity, so
// one of another size may not enter the row.
int smallClass(intptr_t capacity) {
  return capacity == SMALL_CAPACITIES[0] ? 0 : capacity == SMALL_CAPACITIES[1] ? 1 : -1;
}
#endif

// Frees a descriptor's buffer of the given capacity.
void freeText(char* p, intptr_t capacity) {
#if !(defined(ZQ_MT) && ZQ_MT)
  // A null pointer gets class -1 and ends at free, which ignores it; on the stack it would later
  // look like a usable buffer.
  int c = p ? smallClass(capacity) : -1;
  if (c >= 0 && smallCount[c] < SMALL_KEEP) {
    smallBuffers[c][smallCount[c]++] = p;
    return;
  }
#else
  (void)capacity;
#endif
  free(p);
}

// A new buffer of capacity + 1 bytes, or null.
char* newText(intptr_t capacity) {
#if !(defined(ZQ_MT) && ZQ_MT)
  int c = smallClass(capacity);
  if (c >= 0 && smallCount[c] > 0)
    return smallBuffers[c][--smallCount[c]];
#endif
  // The extra byte holds the terminating NUL, which no capacity or length in this file counts.
  return (char*)malloc((size_t)capacity + 1);
}

// Gives a pool descriptor back; i is its node.
void freeNode(ZQSTRING* str, intptr_t i) {
  ZQ_RT_LOCK();
  // A second release of the same node finds the flag cleared and does nothing. Without the test
  // its index would be on the free stack twice, and two strings would later share one descriptor.
  // The text buffer is not freed here, so callers must have freed it or moved it away first.
  if (tempInUse[i]) {
    *str = ZQSTRING{nullptr, 0, 0};
    tempInUse[i] = false;
    tempFree[tempFreeCount++] = (int32_t)i;
  }
  ZQ_RT_UNLOCK();
}

// Index of the pool node that holds the descriptor, or -1.
intptr_t tempIndex(const ZQSTRING* str) {
  // Compared as integers, because the descriptor may be a variable anywhere in memory. An address
  // within the array that is not exactly a node's str, such as that of a spare field, fails the
  // remainder test.
  uintptr_t addr = (uintptr_t)str;
  uintptr_t first = (uintptr_t)&tempNodes[0].str;
  uintptr_t last = (uintptr_t)&tempNodes[ZQ_TEMPSTR_POOLSIZE - 1].str;
  if (addr < first || addr > last || (addr - first) % sizeof(TempNode) != 0)
    return -1;
  return (intptr_t)((addr - first) / sizeof(TempNode));
}

bool roundUp(intptr_t length, intptr_t* rounded) {
  // The upper bound keeps the addition below from overflowing. With a granule of 32, for example,
  // 33 would become 64 while 0 and 32 would stay as they are.
  if (length < 0 || length > INTPTR_MAX - (STR_GRANULE - 1))
    return false;
  *rounded = (length + STR_GRANULE - 1) & ~(STR_GRANULE - 1);
  return true;
}

// Allocates capacity + 1 bytes, else exactly length + 1; reports the capacity.
char* allocText(char* old, bool keep, intptr_t capacity, intptr_t length, intptr_t* got) {
  // A capacity of -1 fails this test and leads straight to the exact size. INTPTR_MAX is excluded
  // because one more byte is added to it.
  if (capacity >= length && capacity < INTPTR_MAX) {
    // A failed realloc leaves the old block valid, so the second attempt below can still start
    // from it.
    char* p = keep ? (char*)realloc(old, (size_t)capacity + 1) : newText(capacity);
    if (p) {
      *got = capacity;
      return p;
    }
  }
  // The exact size is a second chance when the rounded one could not be had. Only when this fails
  // too is the error raised, and then got stays unwritten.
  char* p = nullptr;
  if (length >= 0 && length < INTPTR_MAX)
    p = keep ? (char*)realloc(old, (size_t)length + 1) : (char*)malloc((size_t)length + 1);
  if (p)
    *got = length;
  else
    zq_hNoMemory();
  return p;
}

bool overlaps(const ZQSTRING* str, const char* text) {
  // The end is inclusive: size leaves out the terminator's byte, and a pointer to that byte still
  // lies in the buffer.
  return str->data && text && text >= str->data && text <= str->data + str->size;
}

bool isTempDesc(const void* str, intptr_t size) {
  return size == -1 && str && ZQ_STR_ISTEMP((const ZQSTRING*)str);
}

// Size -1 marks a descriptor; C strings and fixed buffers stay with the caller and are left alone.
void releaseArg(const void* str, intptr_t size) {
  if (size == -1)
    zq_hStrRelease((ZQSTRING*)str);
}

} // namespace

// With init set, the fields of d count as garbage: they are neither read nor freed, just
// overwritten. Without it, d must be a valid descriptor, whose old buffer is reused or freed.
void zq_hStrAssignText(ZQSTRING* d, const char* text, intptr_t length, bool init) {
  if (length == 0) {
    if (init)
      *d = ZQSTRING{nullptr, 0, 0};
    else
      zq_StrDelete(d);
  } else if (init) {
    if (zq_hStrAllocBuf(d, length))
      zq_hStrCopy(d->data, text, length);
  } else if (overlaps(d, text) && length != ZQ_STRLEN(d)) {
    // The text lies in the buffer about to be replaced: copy it out first.
    ZQSTRING fresh = {nullptr, 0, 0};
    // For example, d holds "abcdef" and the text is the 3 bytes at d->data + 2. Reallocating d
    // directly could free "cde" before it is copied. If fresh gets no memory, d keeps its old
    // value.
    if (zq_hStrRealloc(&fresh, length, 0)) {
      zq_hStrCopy(fresh.data, text, length);
      freeText(d->data, d->size);
      *d = fresh;
    }
  } else {
    // An equal length fits the present buffer, so the capacity rule is not asked; zq_hStrCopy
    // copes with an overlap.
    if (length == ZQ_STRLEN(d) || zq_hStrRealloc(d, length, 0))
      zq_hStrCopy(d->data, text, length);
  }
}

namespace {

// Shared body of zq_StrAssign and zq_StrInit. dstSize selects the kind of target: -1 is a
// descriptor, a positive value a buffer of that many bytes including the terminator, anything else
// a C string whose room the caller vouches for. The source is released on the last lines, because
// text points into it until the copy is done; the early returns deal with it themselves.
ZQSTRING* assignCore(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest,
                     bool init) {
  if (!dst) {
    releaseArg(src, srcSize);
    return nullptr;
  }
  // A failed assignment keeps the old value; a new variable starts empty.
  if (src == zq_hFailedStr() && !init)
    return (ZQSTRING*)dst;
  intptr_t length = zq_hStrArgLen(src, srcSize);
  const char* text = zq_hStrArgData(src, srcSize);
  if (dstSize == -1) {
    ZQSTRING* d = (ZQSTRING*)dst;
    if (d == src) {
      d->len &= ZQ_STR_LENMASK; // a temporary assigned to itself stays as the variable
      return d;
    }
    if (length == 0) {
      if (init)
        *d = ZQSTRING{nullptr, 0, 0};
      else
        zq_StrDelete(d);
    } else if (isTempDesc(src, srcSize)) {
      // The temporary's buffer moves to the variable without a copy. Clearing s before its node
      // goes back leaves the buffer with one owner, and storing the bare length drops the
      // temporary flag, so d is an ordinary variable afterwards.
      ZQSTRING* s = (ZQSTRING*)src;
      if (!init)
        freeText(d->data, d->size);
      d->data = s->data;
      d->len = length;
      d->size = s->size;
      *s = ZQSTRING{nullptr, 0, 0};
      zq_hStrFreeTempDesc(s);
      return d;
    } else {
      zq_hStrAssignText(d, text, length, init);
    }
  } else if (dstSize > 0) {
    char* d = (char*)dst;
    // One byte is reserved for the terminator: 12 characters into a 10-byte buffer are cut to 9.
    intptr_t count = length < dstSize - 1 ? length : dstSize - 1;
    zq_hStrCopy(d, text, count);
    if (fillRest) {
      // With dstSize 10 and a 3-character text, the terminator is byte 3 and the memset covers
      // bytes 4 to 8, leaving byte 9 as it was. An empty text clears the whole buffer.
      if (length > 0) {
        if (count + 1 < dstSize - 1)
          memset(d + count + 1, 0, (size_t)(dstSize - 1 - (count + 1)));
      } else {
        memset(d, 0, (size_t)dstSize);
      }
    }
  } else {
    zq_hStrCopy((char*)dst, text, length);
  }
  releaseArg(src, srcSize);
  return (ZQSTRING*)dst;
}

} // namespace

// Ends of the descriptor range that tempIndex tests, for code that can't see the array itself.
ZQSTRING* const zq_hTempPoolFirst = &tempNodes[0].str;
ZQSTRING* const zq_hTempPoolLast = &tempNodes[ZQ_TEMPSTR_POOLSIZE - 1].str;

// A negative sum is refused as well, since the results serve as lengths. The sum is written even
// when the answer is false, so callers must test the answer first.
bool zq_hSizeAdd(intptr_t a, intptr_t b, intptr_t* sum) { return !__builtin_add_overflow(a, b, sum) && *sum >= 0; }

bool zq_hSizeMul(intptr_t a, intptr_t b, intptr_t* product) {
  return !__builtin_mul_overflow(a, b, product) && *product >= 0;
}

// Searches the counted characters without the terminator. A string that has such a byte would look
// shorter to strlen.
bool zq_hStrHasNul(const ZQSTRING* s) {
  return s && s->data && ZQ_STRLEN(s) > 0 && memchr(s->data, 0, (size_t)ZQ_STRLEN(s)) != nullptr;
}

intptr_t zq_hStrArgLen(const void* str, intptr_t size) {
  if (!str)
    return 0;
  if (size == -1) {
    const ZQSTRING* s = (const ZQSTRING*)str;
    // The mask takes the temporary flag off the length. A descriptor without a buffer counts as
    // empty whatever its len says.
    return s->data ? ZQ_STRLEN(s) : 0;
  }
  return (intptr_t)strlen((const char*)str);
}

// May return null for a descriptor without a buffer; zq_hStrArgLen gives 0 in that case, so the
// two results belong together.
const char* zq_hStrArgData(const void* str, intptr_t size) {
  if (!str)
    return nullptr;
  return size == -1 ? ((const ZQSTRING*)str)->data : (const char*)str;
}

// Makes room for length characters and sets len, but writes no terminator: the caller must fill
// the text and end it. With keepContent, a failure leaves the string as it was; without it, the
// old text is gone and the string is empty.
ZQSTRING* zq_hStrRealloc(ZQSTRING* str, intptr_t length, int keepContent) {
  intptr_t capacity = zq_hStrCapacityFor(length); // -1: only the exact fallback
  if (str->data && zq_hStrKeepsBuffer(str->size, length)) {
    str->len = length | (str->len & ZQ_STR_TEMPFLAG);
    return str;
  }
  intptr_t got = 0;
  if (keepContent) {
    char* p = allocText(str->data, true, capacity, length, &got);
    if (!p)
      return nullptr;
    str->data = p;
  } else {
    // Freeing first lets the same memory serve the new request. Clearing the descriptor also drops
    // the temporary flag, so a caller that wants it, such as zq_hStrAllocTemp, must set it after
    // this call.
    freeText(str->data, str->size);
    *str = ZQSTRING{nullptr, 0, 0};
    char* p = allocText(nullptr, false, capacity, length, &got);
    if (!p)
      return nullptr;
    str->data = p;
  }
  str->size = got;
  str->len = length | (str->len & ZQ_STR_TEMPFLAG);
  return str;
}

bool zq_hStrTakeSmall(ZQSTRING* str, intptr_t length) {
#if !(defined(ZQ_MT) && ZQ_MT)
  // Length 0 is refused because empty strings own no buffer. The fields of str are overwritten
  // unread, so it must not own a buffer at this point, and the caller has to write the text and
  // its terminator.
  if (length >= 1 && length <= STR_GRANULE && smallCount[0] > 0) {
    str->data = smallBuffers[0][--smallCount[0]];
    str->len = length;
    str->size = STR_GRANULE;
    return true;
  }
#else
  (void)str;
  (void)length;
#endif
  return false;
}

void zq_hStrInitText(ZQSTRING* str, const char* text, intptr_t length) {
  if (!zq_hStrTakeSmall(str, length)) {
    // Nothing was taken, so the general path handles empty and long texts and an empty stack.
    // Passing true matters, as str may be uninitialised.
    zq_hStrAssignText(str, text, length, true);
  } else if (length == 1) {
    str->data[0] = text[0];
    str->data[1] = '\0';
  } else {
    memcpy(str->data, text, (size_t)length);
    str->data[length] = '\0';
  }
}

ZQSTRING* zq_hStrAllocBuf(ZQSTRING* str, intptr_t length) {
  // A short text takes a kept buffer of the granule's capacity at once.
  if (zq_hStrTakeSmall(str, length))
    return str;
  // The -1 stays if rounding would overflow; allocText then skips the rounded attempt and tries
  // the exact length.
  intptr_t rounded = -1;
  if (!roundUp(length, &rounded))
    rounded = -1;
  intptr_t got = 0;
  char* p = allocText(nullptr, false, rounded, length, &got);
  if (!p) {
    *str = ZQSTRING{nullptr, 0, 0};
    return nullptr;
  }
  str->data = p;
  str->len = length;
  str->size = got;
  return str;
}

// Needs count + 1 bytes at the target, which may overlap the source. A null source or a count
// below 1 produces an empty string.
void zq_hStrCopy(char* to, const char* from, intptr_t count) {
  if (from && count == 1)
    to[0] = from[0];
  else if (from && count > 0)
    memmove(to, from, (size_t)count);
  else
    count = 0;
  to[count] = '\0';
}

// Cuts the caller's array into nodes nodeSize bytes apart, so that larger records can start with
// an RtPoolNode. They are chained through next in address order, and the first take returns the
// first record. A count of 0 gives a pool from which every take returns null.
int32_t zq_hPoolInit(RtNodePool* pool, void* nodes, size_t nodeSize, int32_t count) {
  pool->count = 0;
  pool->first = pool->last = pool->freeHead = nullptr;
  char* base = (char*)nodes;
  for (int32_t i = 0; i < count; i++) {
    RtPoolNode* node = (RtPoolNode*)(base + (size_t)i * nodeSize);
    node->prev = nullptr;
    node->next = i + 1 < count ? (RtPoolNode*)(base + (size_t)(i + 1) * nodeSize) : nullptr;
  }
  pool->freeHead = count > 0 ? (RtPoolNode*)base : nullptr;
  return count;
}

void* zq_hPoolTake(RtNodePool* pool) {
  RtPoolNode* node = pool->freeHead;
  if (!node)
    return nullptr;
  pool->freeHead = node->next;
  // The node joins the end of the used list, which runs from first to last in the order of taking.
  // No lock is taken here, so callers sharing a pool must do that.
  node->prev = pool->last;
  node->next = nullptr;
  if (pool->last)
    pool->last->next = node;
  else
    pool->first = node;
  pool->last = node;
  pool->count++;
  return node;
}

void zq_hPoolGiveBack(RtNodePool* pool, void* item) {
  RtPoolNode* node = (RtPoolNode*)item;
  // Unlinking needs no search, but the item must be in this pool's used list; a second release
  // would corrupt both lists. The free list is linked through next alone, and its head is the node
  // released last.
  if (node->prev)
    node->prev->next = node->next;
  else
    pool->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    pool->last = node->prev;
  pool->count--;
  node->prev = nullptr;
  node->next = pool->freeHead;
  pool->freeHead = node;
}

bool zq_hStrIsPoolDesc(const ZQSTRING* str) { return tempIndex(str) >= 0; }

// Before the first use the count is -1, and plain subtraction would report one more than the pool
// holds.
int32_t zq_hStrTempInUse(void) { return tempFreeCount < 0 ? 0 : ZQ_TEMPSTR_POOLSIZE - tempFreeCount; }

ZQSTRING* zq_hStrAllocTempDesc(void) {
  ZQ_RT_LOCK();
  if (tempFreeCount < 0) {
    // Filled in reverse, so that the first pop, taken from the end, yields node 0.
    for (int32_t i = 0; i < ZQ_TEMPSTR_POOLSIZE; i++)
      tempFree[i] = ZQ_TEMPSTR_POOLSIZE - 1 - i;
    tempFreeCount = ZQ_TEMPSTR_POOLSIZE;
  }
  TempNode* node = nullptr;
  if (tempFreeCount > 0) {
    int32_t i = tempFree[--tempFreeCount];
    node = &tempNodes[i];
    tempInUse[i] = true;
    // Clears the descriptor but not the node's spare buffer, which zq_hStrAllocTemp looks for
    // next.
    node->str = ZQSTRING{nullptr, 0, 0};
  }
  ZQ_RT_UNLOCK();
  return node ? &node->str : nullptr;
}

// Gives back the descriptor and not its text: a buffer still attached would be lost. Returns -1
// for a descriptor outside the pool.
int32_t zq_hStrFreeTempDesc(ZQSTRING* str) {
  intptr_t i = tempIndex(str);
  if (i < 0)
    return -1;
  freeNode(str, i);
  return 0;
}

int32_t zq_hStrDelTemp(ZQSTRING* str) {
  if (!str)
    return -1;
  // Two separate questions: the flag in len says whether the text is a temporary's to dispose of,
  // the index whether the descriptor belongs to the pool. A pool descriptor without the flag, as
  // zq_StrAllocTempDescZEx makes it, gives back its node while the text stays untouched.
  intptr_t i = tempIndex(str);
  if (ZQ_STR_ISTEMP(str)) {
    if (i >= 0 && str->data && str->size <= SPARE_MAX) {
      TempNode* node = &tempNodes[i];
      ZQ_RT_LOCK();
      // A node that is already free, or that has a spare, takes no further buffer; the text then
      // goes to zq_StrDelete below. If the buffer was kept, str is empty by then and that call
      // does nothing.
      if (tempInUse[i] && !node->spare) {
        node->spare = str->data;
        node->spareSize = str->size;
        *str = ZQSTRING{nullptr, 0, 0};
      }
      ZQ_RT_UNLOCK();
    }
    zq_StrDelete(str);
  }
  if (i < 0)
    return -1;
  freeNode(str, i);
  return 0;
}

// With a null str a pool descriptor is taken; otherwise str must be a valid descriptor, because
// its old text is dropped. The text is left for the caller to write.
ZQSTRING* zq_hStrAllocTemp(ZQSTRING* str, intptr_t length) {
  bool taken = false;
  if (!str) {
    str = zq_hStrAllocTempDesc();
    if (!str)
      return nullptr;
    taken = true;
    // A kept buffer is taken over; the capacity rule below keeps or replaces it.
    TempNode* node = &tempNodes[tempIndex(str)];
    ZQ_RT_LOCK();
    if (node->spare) {
      str->data = node->spare;
      str->size = node->spareSize;
      node->spare = nullptr;
    }
    ZQ_RT_UNLOCK();
  }
  if (!zq_hStrRealloc(str, length, 0)) {
    // Gives back the node taken above, whereas a caller's own descriptor stays with the caller.
    // The failed zq_hStrRealloc has already freed the buffer, so no text is lost with the node.
    if (taken)
      zq_hStrFreeTempDesc(str);
    return nullptr;
  }
  // Set last, since zq_hStrRealloc clears the flag when it replaces the buffer.
  str->len |= ZQ_STR_TEMPFLAG;
  return str;
}

ZQSTRING* zq_hStrMakeTemp(const char* text, intptr_t length) {
  // An empty result uses the shared empty string and no pool node. Failure returns a different
  // descriptor, which assignCore recognises in order to keep the variable's old value.
  if (length <= 0)
    return zq_hEmptyStr();
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, length);
  if (!r)
    return zq_hFailedStr();
  zq_hStrCopy(r->data, text, length);
  return r;
}

// The length must fit the capacity: nothing is checked, and the terminator is written at that
// index.
void zq_hStrSetLen(ZQSTRING* str, intptr_t length) {
  str->len = length | (str->len & ZQ_STR_TEMPFLAG);
  if (str->data)
    str->data[length] = '\0';
}

ZQSTRING* zq_StrAssign(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest) {
  return assignCore(dst, dstSize, src, srcSize, fillRest, false);
}

// For a variable whose memory holds no valid string yet: the old fields are not freed. Using it on
// a live string would leak its buffer.
ZQSTRING* zq_StrInit(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest) {
  return assignCore(dst, dstSize, src, srcSize, fillRest, true);
}

ZQSTRING* zq_StrConcat(ZQSTRING* result, const void* a, intptr_t aSize, const void* b, intptr_t bSize) {
  intptr_t la = zq_hStrArgLen(a, aSize);
  intptr_t lb = zq_hStrArgLen(b, bSize);
  intptr_t total = 0;
  const char* ta = zq_hStrArgData(a, aSize);
  const char* tb = zq_hStrArgData(b, bSize);
  ZQSTRING* made = result;
  if (!zq_hSizeAdd(la, lb, &total)) {
    zq_StrDelete(result);
    zq_hNoMemory();
    made = zq_hFailedStr();
  } else if (total == 0) {
    zq_StrDelete(result);
  } else {
    // An operand inside the result's old buffer is read before that buffer goes.
    ZQSTRING fresh = {nullptr, 0, 0};
    bool aside = overlaps(result, ta) || overlaps(result, tb);
    ZQSTRING* into = aside ? &fresh : result;
    // The result carries the temporary flag, so that an assignment can take over its buffer
    // without copying.
    if (zq_hStrAllocTemp(into, total)) {
      if (la > 0)
        memcpy(into->data, ta, (size_t)la);
      if (lb > 0)
        memcpy(into->data + la, tb, (size_t)lb);
      into->data[total] = '\0';
      if (aside) {
        zq_StrDelete(result);
        *result = fresh;
      }
    } else {
      zq_StrDelete(result);
      made = zq_hFailedStr();
    }
  }
  releaseArg(a, aSize);
  // The same descriptor passed as both operands may be released just once.
  if (b != a || bSize != aSize)
    releaseArg(b, bSize);
  return made;
}

namespace {

[[gnu::noinline]] void appendGrowing(ZQSTRING* d, const char* text, intptr_t length) {
  intptr_t old = d->data ? ZQ_STRLEN(d) : 0;
  // Kept as an offset, because realloc may move the buffer and leave the pointer dangling.
  // Appending "abcd" to itself gives offset 0 and total 8; text is then set to the new buffer's
  // start and the result is "abcdabcd".
  intptr_t offset = overlaps(d, text) ? text - d->data : -1;
  intptr_t total = 0;
  if (offset < 0 && d->data && length <= d->size - old) {
    memcpy(d->data + old, text, (size_t)length);
    old += length;
    d->data[old] = '\0';
    d->len = old | (d->len & ZQ_STR_TEMPFLAG);
  } else if (!zq_hSizeAdd(old, length, &total)) {
    // The string keeps its old value here, and also when the reallocation fails.
    zq_hNoMemory();
  } else if (zq_hStrRealloc(d, total, 1)) {
    // The text may lie in the buffer that just moved.
    if (offset >= 0)
      text = d->data + offset;
    memmove(d->data + old, text, (size_t)length);
    d->data[total] = '\0';
  }
}

} // namespace

void zq_hStrAppend(ZQSTRING* d, const char* text, intptr_t length) {
  if (length <= 0)
    return;
  char* data = d->data;
  intptr_t old = ZQ_STRLEN(d);
  // Room left and a text from elsewhere: the usual turn of a loop that
  // appends, often a single character.
  if (data && length <= d->size - old && (text < data || text > data + d->size)) {
    if (length == 1)
      data[old] = *text;
    else
      memcpy(data + old, text, (size_t)length);
    old += length;
    data[old] = '\0';
    d->len = old | (d->len & ZQ_STR_TEMPFLAG);
    return;
  }
  appendGrowing(d, text, length);
}

namespace {

[[gnu::noinline]] ZQSTRING* concatAssignOther(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize,
                                              int32_t fillRest) {
  if (dstSize == -1 && srcSize == -1 && dst && src) {
    ZQSTRING* s = (ZQSTRING*)src;
    zq_hStrAppend((ZQSTRING*)dst, s->data, s->data ? ZQ_STRLEN(s) : 0);
    zq_hStrRelease(s);
    return (ZQSTRING*)dst;
  }
  if (!dst || !src) {
    releaseArg(src, srcSize);
    return (ZQSTRING*)dst;
  }
  intptr_t length = zq_hStrArgLen(src, srcSize);
  const char* text = zq_hStrArgData(src, srcSize);
  if (length > 0) {
    if (dstSize == -1) {
      zq_hStrAppend((ZQSTRING*)dst, text, length);
    } else if (dstSize > 0) {
      char* d = (char*)dst;
      // Bounded by the buffer size: without a terminator in it, have equals dstSize and nothing is
      // appended.
      intptr_t have = (intptr_t)strnlen(d, (size_t)dstSize);
      if (have < dstSize - 1) {
        // A 10-byte buffer holding "hello" has room for 4 more, so appending " world" gives "hello
        // wor" with the terminator in byte 9.
        intptr_t room = dstSize - 1 - have;
        intptr_t count = length < room ? length : room;
        memmove(d + have, text, (size_t)count);
        d[have + count] = '\0';
        if (fillRest && dstSize > 1 && have + count + 1 < dstSize - 1)
          memset(d + have + count + 1, 0, (size_t)(dstSize - 1 - (have + count + 1)));
      }
    } else {
      char* d = (char*)dst;
      size_t have = strlen(d);
      memmove(d + have, text, (size_t)length);
      d[have + (size_t)length] = '\0';
    }
  }
  releaseArg(src, srcSize);
  return (ZQSTRING*)dst;
}

} // namespace

ZQSTRING* zq_StrConcatAssign(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest) {
  if (dstSize == -1 && srcSize == -1 && dst && src) {
    // A variable appended to a variable with room, the usual turn of a loop
    // that builds a string: nothing to release, nothing to grow.
    ZQSTRING* d = (ZQSTRING*)dst;
    const ZQSTRING* s = (const ZQSTRING*)src;
    // The len fields are read raw, not through ZQ_STRLEN, and the new length is stored without
    // carrying a flag over; zero or negative values of n go to concatAssignOther.
    intptr_t n = s->len, old = d->len;
    char* data = d->data;
    const char* text = s->data;
    // A pool descriptor must be given back after use and a text inside the target's buffer needs
    // care, so both are left to the slower routine.
    if (n > 0 && old >= 0 && data && text && n <= d->size - old && tempIndex(s) < 0 &&
        (text < data || text > data + d->size)) {
      if (n > 1)
        return zq_hStrPlaceBytes(d, old, text, n);
      data[old] = text[0];
      data[old + 1] = '\0';
      d->len = old + 1;
      return d;
    }
  }
  return concatAssignOther(dst, dstSize, src, srcSize, fillRest);
}

ZQSTRING* zq_StrConcatAssignCode(ZQSTRING* dst, int32_t code) {
  // A negative code appends nothing. Code 0 does append a zero byte, and larger codes keep their
  // low 8 bits: 321 is stored as 65.
  if (!dst || code < 0)
    return dst;
  char* data = dst->data;
  intptr_t old = dst->len;
  if (data && old >= 0 && old < dst->size) {
    data[old] = (char)code;
    data[old + 1] = '\0';
    dst->len = old + 1;
    return dst;
  }
  char c = (char)code;
  appendGrowing(dst, &c, 1);
  return dst;
}

// s &= STR(n): the digits go straight into s, with no text made between.
ZQSTRING* zq_StrConcatAssignLongint(ZQSTRING* dst, int64_t n) {
  // The longest value, -9223372036854775808, has 20 characters and leaves room for the terminator.
  char buf[24];
  int length = zq_hFormatLongint(buf, sizeof buf, n);
  if (dst)
    zq_hStrAppend(dst, buf, length);
  return dst;
}

ZQSTRING* zq_StrConcatAssignULongint(ZQSTRING* dst, uint64_t n) {
  char buf[24];
  int length = zq_hFormatULongint(buf, sizeof buf, n);
  if (dst)
    zq_hStrAppend(dst, buf, length);
  return dst;
}

ZQSTRING* zq_StrConcatByref(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest) {
  // Equal text pointers mean that the string is appended to itself, even through two different
  // descriptors. That case doubles the text below; other calls go on to zq_StrConcatAssign.
  const char* dstText = zq_hStrArgData(dst, dstSize);
  const char* srcText = zq_hStrArgData(src, srcSize);
  if (!dst || (dst != src && dstText != srcText))
    return zq_StrConcatAssign(dst, dstSize, src, srcSize, fillRest);
  if (dstSize == -1) {
    ZQSTRING* d = (ZQSTRING*)dst;
    intptr_t length = d->data ? ZQ_STRLEN(d) : 0;
    intptr_t total = 0;
    if (!zq_hSizeAdd(length, length, &total)) {
      zq_hNoMemory();
    } else if (zq_hStrRealloc(d, total, 1)) {
      // Both halves are addressed through d->data after the reallocation, which may have moved
      // them: "ab" becomes "abab".
      memcpy(d->data + length, d->data, (size_t)length);
      d->data[total] = '\0';
    }
    zq_hStrDelTemp(d);
    if (src != dst && srcSize == -1)
      zq_hStrDelTemp((ZQSTRING*)src);
    return d;
  }
  char* d = (char*)dst;
  size_t length = strlen(d);
  size_t count = length;
  if (dstSize > 0) {
    // Subtracting without the test would wrap round, as size_t has no negative values. An 8-byte
    // buffer with "abcde" has room for 2 and ends as "abcdeab".
    size_t room = length < (size_t)dstSize - 1 ? (size_t)dstSize - 1 - length : 0;
    if (count > room)
      count = room;
  }
  memmove(d + length, d, count);
  d[length + count] = '\0';
  if (dstSize > 1 && fillRest && (intptr_t)(length + count + 1) < dstSize - 1)
    memset(d + length + count + 1, 0, (size_t)dstSize - 1 - (length + count + 1));
  releaseArg(src, srcSize);
  return (ZQSTRING*)dst;
}

int32_t zq_StrCompare(const void* a, intptr_t aSize, const void* b, intptr_t bSize) {
  const char* ta = zq_hStrArgData(a, aSize);
  const char* tb = zq_hStrArgData(b, bSize);
  intptr_t la = zq_hStrArgLen(a, aSize);
  intptr_t lb = zq_hStrArgLen(b, bSize);
  int32_t result;
  if (ta && tb) {
    // Compares the common length as unsigned bytes; if that is equal, the longer string is
    // greater. "ab" against "abc" compares 2 bytes and returns -1.
    int cmp = memcmp(ta, tb, (size_t)(la < lb ? la : lb));
    if (cmp == 0)
      result = la == lb ? 0 : (la > lb ? 1 : -1);
    else
      result = cmp > 0 ? 1 : -1;
  } else if (ta && la > 0) {
    // One side has no text at all here. It counts as an empty string, so it equals another empty
    // one and sorts before anything longer.
    result = 1;
  } else if (tb && lb > 0) {
    result = -1;
  } else {
    result = 0;
  }
  releaseArg(a, aSize);
  if (b != a || bSize != aSize)
    releaseArg(b, bSize);
  return result;
}

intptr_t zq_StrLen(const void* str, intptr_t size) {
  if (!str)
    return 0;
  if (size == -1) {
    // Read before the release, which may clear the descriptor.
    intptr_t length = zq_hStrArgLen(str, size);
    zq_hStrRelease((ZQSTRING*)str);
    return length;
  }
  return (intptr_t)strlen((const char*)str);
}

// Frees the text but not a pool node, which needs zq_hStrFreeTempDesc or zq_hStrDelTemp. The
// cleared fields make a second call harmless.
void zq_StrDelete(ZQSTRING* str) {
  if (!str || !str->data)
    return;
  freeText(str->data, str->size);
  *str = ZQSTRING{nullptr, 0, 0};
}

ZQSTRING* zq_StrAllocTempDescZ(const char* text) {
  return zq_StrAllocTempDescZEx(text, text ? (intptr_t)strlen(text) : 0);
}

ZQSTRING* zq_StrAllocTempDescZEx(const char* text, intptr_t length) {
  ZQSTRING* d = zq_hStrAllocTempDesc();
  if (!d)
    return zq_hEmptyStr();
  // The text is borrowed, not copied, and must outlive the descriptor. Since len carries no
  // temporary flag, an assignment copies the text and zq_hStrDelTemp leaves it alone.
  d->data = (char*)text;
  d->len = length;
  d->size = length;
  return d;
}

ZQSTRING* zq_StrAllocTempDescF(const void* buffer, intptr_t size) {
  // The size includes the terminator: 11 bytes give a length of 10, zero bytes within them
  // counted. Without a size, strlen decides.
  if (size > 0)
    return zq_StrAllocTempDescZEx((const char*)buffer, size - 1);
  return zq_StrAllocTempDescZ((const char*)buffer);
}

ZQSTRING* zq_StrAllocTempResult(ZQSTRING* local) {
  ZQSTRING* d = zq_hStrAllocTempDesc();
  if (!d)
    return zq_hEmptyStr();
  // Moves the local string's buffer into the temporary; clearing local afterwards keeps its own
  // clean-up from freeing the result. If no descriptor was free, local still owns its text.
  d->data = local->data;
  d->len = local->len | ZQ_STR_TEMPFLAG;
  d->size = local->size;
  *local = ZQSTRING{nullptr, 0, 0};
  return d;
}

namespace {

// LSET and RSET: the destination keeps its length; the text goes to the left
// or right, blanks fill the rest.
void setJustified(ZQSTRING* dst, ZQSTRING* src, bool right) {
  if (dst && dst->data) {
    intptr_t width = ZQ_STRLEN(dst);
    intptr_t length = zq_hStrArgLen(src, -1);
    intptr_t count = length < width ? length : width;
    intptr_t at = right ? width - count : 0;
    // The text moves before the blanks are written, since both strings may share a buffer. With
    // width 6 and "abc", a right-justified text starts at 3 and bytes 0 to 2 become blanks; a
    // left-justified one is followed by them.
    memmove(dst->data + at, src->data, (size_t)count);
    if (right)
      memset(dst->data, ' ', (size_t)(width - count));
    else
      memset(dst->data + count, ' ', (size_t)(width - count));
  }
  if (src)
    zq_hStrDelTemp(src);
  if (dst)
    zq_hStrDelTemp(dst);
}

} // namespace

void zq_StrLset(ZQSTRING* dst, ZQSTRING* src) { setJustified(dst, src, false); }

void zq_StrRset(ZQSTRING* dst, ZQSTRING* src) { setJustified(dst, src, true); }

void zq_StrSwap(void* a, intptr_t aSize, int32_t aFixed, void* b, intptr_t bSize, int32_t bFixed) {
  if (!a || !b || a == b)
    return;
  if (aSize == -1 && bSize == -1 && !aFixed && !bFixed) {
    // Two variables exchange their fields, so the buffers change owner and no text is copied.
    ZQSTRING t = *(ZQSTRING*)a;
    *(ZQSTRING*)a = *(ZQSTRING*)b;
    *(ZQSTRING*)b = t;
    return;
  }
  // A fixed buffer on one side: copy through a string of our own.
  ZQSTRING keep = {nullptr, 0, 0};
  // The value of a is saved before a is overwritten. A side that is no descriptor is read with
  // size 0, as a C string up to its first NUL, while its real size limits what is written back to
  // it.
  zq_StrAssign(&keep, -1, a, aSize == -1 ? -1 : 0, 0);
  zq_StrAssign(a, aSize, b, bSize == -1 ? -1 : 0, aFixed);
  zq_StrAssign(b, bSize, &keep, -1, bFixed);
  zq_StrDelete(&keep);
}

