// The built-in string functions on descriptors. Every string argument is
// released before returning, also on the paths that give an empty result;
// a result is a new temporary, or the shared empty descriptor.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"
#include "rt_search.h"

namespace {

// Text-handling routines for a runtime's string descriptors: slicing, filling, searching,
// trimming, case mapping and in-place assignment. Most of them turn a descriptor into a borrowed
// Text, work on those bytes with one-based positions, and release the arguments only after the
// last read, because a release may end the life of the bytes. The slice and append routines first
// try a path that writes into the buffer the destination already has, and hand every other case to
// a slower routine that assigns or appends through the general calls. At the end stand two helpers
// for raw memory that use no descriptors.
struct Text {
  const char* data;
  intptr_t len;
};

// A null descriptor and one without a buffer both become an empty Text, so callers test only len.
// The length is read through ZQ_STRLEN because len itself can be negative in a descriptor that is
// not a plain variable, see plainVar.
[[gnu::always_inline]] inline Text textOf(const ZQSTRING* s) {
  if (!s || !s->data)
    return {nullptr, 0};
  return {s->data, ZQ_STRLEN(s)};
}

// The bytes of MID(s, start, n); no bytes when the slice is empty.
[[gnu::always_inline]] inline Text midOf(const ZQSTRING* s, intptr_t start, intptr_t n) {
  Text t = textOf(s);
  if (t.len == 0 || start < 1 || start > t.len || n == 0)
    return {nullptr, 0};
  // A negative n means up to the end, and a larger n is cut to what is left: with 5 bytes, start 4
  // and n 10, the count becomes 5 - 4 + 1 = 2.
  if (n < 0 || n > t.len - start + 1)
    n = t.len - start + 1;
  return {t.data + start - 1, n};
}

void release(ZQSTRING* s) { zq_hStrRelease(s); }

// A copy of the bytes as a temporary; the arguments are released afterwards,
// so the bytes may lie in one of them.
ZQSTRING* result(const char* data, intptr_t length, ZQSTRING* arg1, ZQSTRING* arg2 = nullptr) {
  // The copy has to come before both releases. The same descriptor passed as both arguments is
  // released once.
  ZQSTRING* r = zq_hStrMakeTemp(data, length);
  release(arg1);
  if (arg2 != arg1)
    release(arg2);
  return r;
}

// Expects byte to be in 0..255 already; callers mask or cast it. A count below 1 gives the shared
// empty descriptor, while a failed allocation gives zq_hFailedStr.
ZQSTRING* fill(intptr_t n, int byte) {
  if (n < 1)
    return zq_hEmptyStr();
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, n);
  if (!r)
    return zq_hFailedStr();
  memset(r->data, byte, (size_t)n);
  r->data[n] = '\0';
  return r;
}

// Returns the length left after dropping trailing ch bytes. Zero bytes at the end are dropped as
// well, whatever ch is, and skippedFwd has no such rule for the front.
intptr_t keptBack(const char* text, intptr_t length, int ch) {
  while (length > 0 && (text[length - 1] == (char)ch || text[length - 1] == '\0'))
    length--;
  return length;
}

intptr_t skippedFwd(const char* text, intptr_t length, int ch) {
  intptr_t i = 0;
  while (i < length && text[i] == (char)ch)
    i++;
  return i;
}

// The length test comes first because an empty Text can have null data, which must not reach
// memchr.
bool inSet(Text set, char c) { return set.len > 0 && memchr(set.data, c, (size_t)set.len) != nullptr; }

// A set of bytes as a bitmap, for scans that test every byte of a long text.
struct ByteSet {
  uint32_t bits[8];
  bool has(char c) const {
    // The cast keeps bytes above 127 from becoming negative indexes. Byte 65, for example, is bit
    // 65 & 31 = 1 of word 65 >> 5 = 2; byteSet must place bits the same way.
    unsigned u = (unsigned char)c;
    return (bits[u >> 5] >> (u & 31)) & 1u;
  }
};

ByteSet byteSet(Text set) {
  ByteSet b = {};
  for (intptr_t i = 0; i < set.len; i++) {
    unsigned u = (unsigned char)set.data[i];
    b.bits[u >> 5] |= 1u << (u & 31);
  }
  return b;
}

// Leading and trailing repetitions of a pattern (k > 0 bytes) inside t.
intptr_t patternFwd(Text t, Text p) {
  // Steps by whole patterns, so a partial repetition stays. An empty pattern would never advance,
  // which is why p.len must be above 0.
  intptr_t i = 0;
  while (t.len - i >= p.len && memcmp(t.data + i, p.data, (size_t)p.len) == 0)
    i += p.len;
  return i;
}

intptr_t patternBack(Text t, intptr_t n, Text p) {
  // The one-byte case takes over keptBack's treatment of trailing zero bytes; longer patterns
  // compare exact bytes only.
  if (p.len == 1)
    return keptBack(t.data, n, (unsigned char)p.data[0]);
  while (n >= p.len && memcmp(t.data + n - p.len, p.data, (size_t)p.len) == 0)
    n -= p.len;
  return n;
}

enum TrimSide { TRIM_LEFT = 1, TRIM_RIGHT = 2, TRIM_BOTH = 3 };

ZQSTRING* trimSet(ZQSTRING* s, ZQSTRING* chars, int side) {
  Text t = textOf(s);
  Text set = textOf(chars);
  intptr_t from = 0, to = t.len;
  if (side & TRIM_RIGHT)
    while (to > 0 && inSet(set, t.data[to - 1]))
      to--;
  // The left scan stops at to, so a text made up entirely of set bytes ends with from == to and an
  // empty result instead of a negative length.
  if (side & TRIM_LEFT)
    while (from < to && inSet(set, t.data[from]))
      from++;
  return result(t.data + from, to - from, s, chars);
}

ZQSTRING* trimPattern(ZQSTRING* s, ZQSTRING* pattern, int side) {
  Text t = textOf(s);
  Text p = textOf(pattern);
  if (!t.data) {
    release(s);
    release(pattern);
    return zq_hEmptyStr();
  }
  intptr_t from = 0, to = t.len;
  if (p.len > 0 && t.len >= p.len) {
    if (side & TRIM_RIGHT)
      to = patternBack(t, t.len, p);
    if (side & TRIM_LEFT) {
      // The left side sees only what the right side left over, so no byte is trimmed twice.
      // Trimming "aa" from "aaa" on both sides cuts to to 1, then finds no room for another match,
      // and "a" remains.
      Text rest = {t.data, to};
      from = patternFwd(rest, p);
    }
  }
  return result(t.data + from, to - from, s, pattern);
}

// Mode 1 changes only the ASCII letters; any other mode follows the C library's current locale.
// The mapping is byte by byte, so the length never changes, and s is released only once its bytes
// have been read.
ZQSTRING* caseMap(ZQSTRING* s, int32_t mode, bool upper) {
  Text t = textOf(s);
  if (t.len == 0) {
    release(s);
    return zq_hEmptyStr();
  }
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, t.len);
  if (r) {
    for (intptr_t i = 0; i < t.len; i++) {
      unsigned char c = (unsigned char)t.data[i];
      if (mode == 1) {
        if (upper && c >= 'a' && c <= 'z')
          c = (unsigned char)(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
          c = (unsigned char)(c + 32);
      } else if (upper) {
        if (islower(c))
          c = (unsigned char)toupper(c);
      } else if (isupper(c)) {
        c = (unsigned char)tolower(c);
      }
      r->data[i] = (char)c;
    }
    r->data[t.len] = '\0';
  }
  release(s);
  return r ? r : zq_hEmptyStr();
}

} // namespace

const char* zq_hSkipCharFwd(const char* text, intptr_t length, int ch) {
  if (!text || length < 1)
    return text;
  return text + skippedFwd(text, length, ch);
}

const char* zq_hSkipCharBack(const char* text, intptr_t length, int ch) {
  if (!text || length < 1)
    return text;
  // Points at the last byte that is kept, so if everything is skipped the result is one before
  // text. The sum is done on integers because forming such a pointer directly is undefined.
  return (const char*)((uintptr_t)text + (uintptr_t)keptBack(text, length, ch) - 1);
}

// start is a zero-based offset, but the result is a one-based position. An empty pattern matches
// at once, so start 4 gives 5.
intptr_t zq_hStrSearchBM(intptr_t start, const char* text, intptr_t textLength, const char* pattern,
                         intptr_t patternLength) {
  if (patternLength <= 0)
    return start + 1;
  if (start < 0)
    start = 0;
  return rtsearch::find(text, textLength, pattern, patternLength, start) + 1;
}

// A position outside the text gives 0, the same as a real zero byte; zq_StrCharCode tells the two
// apart.
uint32_t zq_ASC(ZQSTRING* s, intptr_t pos) {
  Text t = textOf(s);
  uint32_t r = 0;
  if (pos >= 1 && pos <= t.len)
    r = (unsigned char)t.data[pos - 1];
  release(s);
  return r;
}

// The caller must pass exactly n further int32_t values. Only the low 8 bits of each are used, so
// 321 gives byte 65.
ZQSTRING* zq_CHR(int32_t n, ...) {
  if (n < 1)
    return zq_hEmptyStr();
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, n);
  if (!r)
    return zq_hEmptyStr();
  va_list ap;
  va_start(ap, n);
  for (int32_t i = 0; i < n; i++)
    r->data[i] = (char)(va_arg(ap, int32_t) & 0xFF);
  va_end(ap);
  r->data[n] = '\0';
  return r;
}

ZQSTRING* zq_StrFill1(intptr_t n, int32_t code) { return fill(n, code & 0xFF); }

ZQSTRING* zq_StrFill2(intptr_t n, ZQSTRING* s) {
  Text t = textOf(s);
  // The fill byte is read before s is released; an empty s gives an empty result whatever n is.
  ZQSTRING* r = t.len > 0 ? fill(n, (unsigned char)t.data[0]) : zq_hEmptyStr();
  release(s);
  return r;
}

ZQSTRING* zq_SPACE(intptr_t n) { return fill(n, ' '); }

ZQSTRING* zq_LEFT(ZQSTRING* s, intptr_t n) {
  Text t = textOf(s);
  if (n < 1 || t.len == 0)
    return result(nullptr, 0, s);
  return result(t.data, n < t.len ? n : t.len, s);
}

ZQSTRING* zq_RIGHT(ZQSTRING* s, intptr_t n) {
  Text t = textOf(s);
  if (n < 1 || t.len == 0)
    return result(nullptr, 0, s);
  intptr_t count = n < t.len ? n : t.len;
  return result(t.data + t.len - count, count, s);
}

ZQSTRING* zq_StrMid(ZQSTRING* s, intptr_t start, intptr_t n) {
  Text t = midOf(s, start, n);
  return result(t.data, t.len, s);
}

// Returns -1 outside the text. zq_StrInstrCode takes a negative code as no match, so the result
// can be passed on to it without a check.
int32_t zq_StrCharCode(ZQSTRING* s, intptr_t pos) {
  Text t = textOf(s);
  int32_t r = pos >= 1 && pos <= t.len ? (unsigned char)t.data[pos - 1] : -1;
  release(s);
  return r;
}

namespace {

// A variable's descriptor: neither a temporary nor one of the pool's, so
// there is nothing to release.
bool plainVar(const ZQSTRING* s) {
  return s->len >= 0 && ((uintptr_t)s < (uintptr_t)zq_hTempPoolFirst || (uintptr_t)s > (uintptr_t)zq_hTempPoolLast);
}

// Takes the cases the short path declines, a null dst among them: nothing is assigned then, but s
// is still released. When s is dst it is the variable being assigned and must stay.
[[gnu::noinline]] void assignSliceOther(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n, int32_t init) {
  Text t = midOf(s, start, n);
  if (dst)
    zq_hStrAssignText(dst, t.data, t.len, init != 0);
  if (s != dst)
    release(s);
}

[[gnu::noinline]] ZQSTRING* appendSliceOther(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n) {
  Text t = midOf(s, start, n);
  if (dst)
    zq_hStrAppend(dst, t.data, t.len);
  if (s != dst)
    release(s);
  return dst;
}

} // namespace

// The caller guarantees room for at + count bytes and the terminator. The bytes move before the
// terminator is written, since from may lie in dst's own buffer.
[[gnu::noinline]] ZQSTRING* zq_hStrPlaceBytes(ZQSTRING* dst, intptr_t at, const char* from, intptr_t count) {
  memmove(dst->data + at, from, (size_t)count);
  dst->data[at + count] = '\0';
  dst->len = at + count;
  return dst;
}

void zq_StrAssignSlice(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n, int32_t init) {
  // A short slice of a variable into a fresh string: a kept buffer, no
  // release; into one that has room (the same length, or a buffer kept for
  // it): the bytes alone.
  if (dst && s && dst != s && plainVar(s)) {
    Text t = midOf(s, start, n);
    // With init set, this branch returns before any of dst's old fields are read.
    if (init) {
      zq_hStrInitText(dst, t.data, t.len);
      return;
    }
    char* data = dst->data;
    intptr_t old = dst->len;
    // The buffer is reused only if dst's len is not negative, the source bytes lie wholly outside
    // it, and it either holds a text of the same length or is one that zq_hStrKeepsBuffer would
    // keep for the new length.
    if (t.len > 0 && data && old >= 0 && (t.data + t.len <= data || t.data > data + dst->size) &&
        (old == t.len || zq_hStrKeepsBuffer(dst->size, t.len))) {
      if (t.len > 1)
        return (void)zq_hStrPlaceBytes(dst, 0, t.data, t.len);
      data[0] = t.data[0];
      data[1] = '\0';
      dst->len = 1;
      return;
    }
  }
  assignSliceOther(dst, s, start, n, init);
}

ZQSTRING* zq_StrConcatAssignMid(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n) {
  // A slice of a variable appended with room, the variable itself too: its
  // bytes stay where they are.
  if (dst && s && plainVar(s) && n != 0 && start >= 1 && start <= s->len) {
    // Since plainVar holds here, len is a true byte count and can be used directly.
    intptr_t rest = s->len - start + 1;
    intptr_t count = n < 0 || n > rest ? rest : n;
    char* data = dst->data;
    intptr_t old = dst->len;
    // Checks room by subtracting, so a large count cannot overflow a sum. Appending "abc" to
    // itself from position 2 copies "bc" to offset 3 and needs a size of at least 5; the source
    // ends where the new bytes begin.
    if (data && old >= 0 && count <= dst->size - old) {
      const char* from = s->data + start - 1;
      if (count > 1)
        return zq_hStrPlaceBytes(dst, old, from, count);
      data[old] = *from;
      data[old + 1] = '\0';
      dst->len = old + 1;
      return dst;
    }
  }
  return appendSliceOther(dst, s, start, n);
}

// The tests of the tree layer's inline forms, for code that calls instead:
// a position inside the text, room in dst (a buffer the slice copy would
// keep for one byte); the byte is read before dst changes. The other cases
// go to routines of the same parameters, reached by a jump, and the length
// is bumped in memory after the byte stores (which may alias it): the common
// case then saves no registers, even on 32-bit x86.
namespace {

[[gnu::noinline]] ZQSTRING* appendMid1Other(ZQSTRING* dst, ZQSTRING* s, intptr_t start) {
  return zq_StrConcatAssignMid(dst, s, start, 1);
}

[[gnu::noinline]] void assignMid1Other(ZQSTRING* dst, ZQSTRING* s, intptr_t start) {
  zq_StrAssignSlice(dst, s, start, 1, 0);
}

[[gnu::noinline]] ZQSTRING* appendVarOther(ZQSTRING* dst, ZQSTRING* s) {
  return zq_StrConcatAssign(dst, -1, s, -1, 0);
}

// The largest buffer a one-byte text keeps: kept sizes run from 1 up to it.
constexpr intptr_t oneByteKeep() {
  intptr_t size = 1;
  while (zq_hStrKeepsBuffer(size + 1, 1))
    size++;
  return size;
}
static_assert(zq_hStrKeepsBuffer(oneByteKeep(), 1) && !zq_hStrKeepsBuffer(oneByteKeep() + 1, 1));

}  // namespace

ZQSTRING* zq_StrConcatAssignMid1(ZQSTRING* dst, ZQSTRING* s, intptr_t start) {
  // Neither descriptor may be null here. Compared as unsigned, a negative dst->len becomes huge
  // and fails the room test, and a negative s->len fails start <= s->len, so both take the other
  // route. With len 3 and size 4 the byte goes to index 3 and the terminator to index 4.
  if (start >= 1 && start <= s->len && (uintptr_t)dst->len < (uintptr_t)dst->size) [[likely]] {
    char c = s->data[start - 1];
    char* at = dst->data + dst->len;
    at[0] = c;
    at[1] = '\0';
    dst->len++;
    return dst;
  }
  return appendMid1Other(dst, s, start);
}

void zq_StrAssignMid1(ZQSTRING* dst, ZQSTRING* s, intptr_t start) {
  if (start >= 1 && start <= s->len && dst->data && dst->size >= 1 && dst->size <= oneByteKeep()) [[likely]] {
    char c = s->data[start - 1];
    char* data = dst->data;
    data[0] = c;
    data[1] = '\0';
    dst->len = 1;
    return;
  }
  assignMid1Other(dst, s, start);
}

ZQSTRING* zq_StrConcatAssignVar(ZQSTRING* dst, ZQSTRING* s) {
  // A length of exactly 1 also rules out a negative len in s; the unsigned comparison does the
  // same for dst.
  if (s->len == 1 && (uintptr_t)dst->len < (uintptr_t)dst->size) [[likely]] {
    char c = s->data[0];
    char* at = dst->data + dst->len;
    at[0] = c;
    at[1] = '\0';
    dst->len++;
    return dst;
  }
  return appendVarOther(dst, s);
}

// Overwrites bytes inside dst and never changes its length. The count is the smallest of the
// source length, n unless negative, and the space up to the end: "xyz" put into "abcdef" at 5
// writes 2 bytes and gives "abcdxy".
void zq_StrAssignMid(ZQSTRING* dst, intptr_t start, intptr_t n, ZQSTRING* src) {
  Text d = textOf(dst);
  Text t = textOf(src);
  if (d.len > 0 && t.len > 0 && start >= 1 && start <= d.len && n != 0) {
    intptr_t count = t.len;
    if (n >= 0 && n < count)
      count = n;
    if (count > d.len - start + 1)
      count = d.len - start + 1;
    memmove(dst->data + start - 1, t.data, (size_t)count);
  }
  release(src);
  if (dst != src)
    release(dst);
}

void zq_LEFTSELF(ZQSTRING* s, intptr_t n) {
  Text t = textOf(s);
  if (n < 1 || t.len <= n)
    return;
  zq_hStrSetLen(s, n);
}

intptr_t zq_StrInstr(intptr_t start, ZQSTRING* s, ZQSTRING* pattern) {
  Text t = textOf(s);
  Text p = textOf(pattern);
  intptr_t r = 0;
  // One test for both forms: a pattern that fits between start and the end.
  if (start >= 1 && p.len > 0 && p.len <= t.len - start + 1) {
    if (p.len == 1) {
      // Here and below, positions are one-based and 0 means not found, hence the + 1 on each hit.
      const char* hit = (const char*)memchr(t.data + start - 1, p.data[0], (size_t)(t.len - start + 1));
      r = hit ? hit - t.data + 1 : 0;
    } else {
      r = rtsearch::find(t.data, t.len, p.data, p.len, start - 1) + 1;
    }
  }
  release(s);
  if (pattern != s)
    release(pattern);
  return r;
}

intptr_t zq_StrInstrCode(intptr_t start, ZQSTRING* s, int32_t code) {
  Text t = textOf(s);
  intptr_t r = 0;
  // A negative code stands for no character and finds nothing; otherwise only its low 8 bits are
  // compared.
  if (code >= 0 && start >= 1 && start <= t.len) {
    const char* hit = (const char*)memchr(t.data + start - 1, code & 0xFF, (size_t)(t.len - start + 1));
    r = hit ? hit - t.data + 1 : 0;
  }
  release(s);
  return r;
}

intptr_t zq_StrInstrInText(intptr_t start, const char* text, intptr_t length, ZQSTRING* pattern) {
  // One byte from a variable, the usual test of a character against a set.
  if (pattern && pattern->len == 1 && pattern->data && plainVar(pattern)) {
    if (start < 1 || start > length)
      return 0;
    const char* hit = (const char*)memchr(text + start - 1, (unsigned char)pattern->data[0], (size_t)(length - start + 1));
    return hit ? hit - text + 1 : 0;
  }
  // Wraps the caller's bytes without copying them. zq_StrInstr also releases this descriptor,
  // which is harmless because it is neither a temporary nor from the pool.
  ZQSTRING local = {(char*)text, length, length};
  return zq_StrInstr(start, &local, pattern);
}

intptr_t zq_StrInstrCodeInText(intptr_t start, const char* text, intptr_t length, int32_t code) {
  if (code < 0 || start < 1 || start > length)
    return 0;
  const char* hit = (const char*)memchr(text + start - 1, code & 0xFF, (size_t)(length - start + 1));
  return hit ? hit - text + 1 : 0;
}

intptr_t zq_StrInstrAny(intptr_t start, ZQSTRING* s, ZQSTRING* chars) {
  Text t = textOf(s);
  Text set = textOf(chars);
  intptr_t r = 0;
  if (start >= 1 && start <= t.len && set.len > 0) {
    // Building the bitmap once makes each text byte cost one bit test, however many bytes the set
    // has.
    ByteSet b = byteSet(set);
    for (intptr_t i = start - 1; i < t.len; i++)
      if (b.has(t.data[i])) {
        r = i + 1;
        break;
      }
  }
  release(s);
  if (chars != s)
    release(chars);
  return r;
}

// INSTRREV: the last match that begins at or before start; a negative start
// searches the whole text.
intptr_t zq_StrInstrRev(ZQSTRING* s, ZQSTRING* pattern, intptr_t start) {
  Text t = textOf(s);
  Text p = textOf(pattern);
  intptr_t r = 0;
  // Only a negative start is widened to the whole text; 0 or a start past the end finds nothing.
  // Looking for "bc" in "abcabc" from 4 gives 2, as the later match begins at 5.
  if (start < 0)
    start = t.len;
  if (p.len > 0 && start >= 1 && start <= t.len)
    r = rtsearch::findLast(t.data, t.len, p.data, p.len, start - 1) + 1;
  release(s);
  if (pattern != s)
    release(pattern);
  return r;
}

intptr_t zq_StrInstrRevAny(ZQSTRING* s, ZQSTRING* chars, intptr_t start) {
  Text t = textOf(s);
  Text set = textOf(chars);
  intptr_t r = 0;
  if (start < 0)
    start = t.len;
  if (start >= 1 && start <= t.len && set.len > 0) {
    ByteSet b = byteSet(set);
    // Walks down from start, so the first hit is the last matching position at or before it.
    for (intptr_t pos = start; pos >= 1; pos--)
      if (b.has(t.data[pos - 1])) {
        r = pos;
        break;
      }
  }
  release(s);
  if (chars != s)
    release(chars);
  return r;
}

ZQSTRING* zq_StrLcase2(ZQSTRING* s, int32_t mode) { return caseMap(s, mode, false); }

ZQSTRING* zq_StrUcase2(ZQSTRING* s, int32_t mode) { return caseMap(s, mode, true); }

ZQSTRING* zq_TRIM(ZQSTRING* s) {
  Text t = textOf(s);
  // The end is trimmed first and then limits the scan from the front: for three blanks to is 0,
  // from stays 0, and the result is empty.
  intptr_t to = t.data ? keptBack(t.data, t.len, ' ') : 0;
  intptr_t from = t.data ? skippedFwd(t.data, to, ' ') : 0;
  return result(t.data + from, to - from, s);
}

ZQSTRING* zq_RTRIM(ZQSTRING* s) {
  Text t = textOf(s);
  return result(t.data, t.data ? keptBack(t.data, t.len, ' ') : 0, s);
}

ZQSTRING* zq_LTRIM(ZQSTRING* s) {
  Text t = textOf(s);
  intptr_t from = t.data ? skippedFwd(t.data, t.len, ' ') : 0;
  return result(t.data + from, t.len - from, s);
}

ZQSTRING* zq_TrimAny(ZQSTRING* s, ZQSTRING* chars) { return trimSet(s, chars, TRIM_BOTH); }
ZQSTRING* zq_RTrimAny(ZQSTRING* s, ZQSTRING* chars) { return trimSet(s, chars, TRIM_RIGHT); }
ZQSTRING* zq_LTrimAny(ZQSTRING* s, ZQSTRING* chars) { return trimSet(s, chars, TRIM_LEFT); }
ZQSTRING* zq_TrimEx(ZQSTRING* s, ZQSTRING* pattern) { return trimPattern(s, pattern, TRIM_BOTH); }
ZQSTRING* zq_RTrimEx(ZQSTRING* s, ZQSTRING* pattern) { return trimPattern(s, pattern, TRIM_RIGHT); }
ZQSTRING* zq_LTrimEx(ZQSTRING* s, ZQSTRING* pattern) { return trimPattern(s, pattern, TRIM_LEFT); }

void zq_MemSwap(void* a, void* b, intptr_t n) {
  if (!a || !b || n < 1)
    return;
  unsigned char* x = (unsigned char*)a;
  unsigned char* y = (unsigned char*)b;
  // Swaps four bytes at a time, through memcpy because neither address need be aligned. For n = 11
  // that is two words, after which x and y point at the 3 bytes left for the second loop.
  intptr_t words = n / 4;
  for (intptr_t i = 0; i < words; i++, x += 4, y += 4) {
    uint32_t t;
    uint32_t u;
    memcpy(&t, x, 4);
    memcpy(&u, y, 4);
    memcpy(x, &u, 4);
    memcpy(y, &t, 4);
  }
  for (intptr_t i = 0; i < n % 4; i++) {
    unsigned char t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

void zq_MemCopyClear(void* dst, uintptr_t dstLen, const void* src, uintptr_t srcLen) {
  if (!dst)
    return;
  // Copies what fits and clears the rest: 3 source bytes into 8 leave 5 zero bytes. A null src
  // clears the whole destination. The move comes before the clearing, as the two ranges may
  // overlap and clearing first could destroy source bytes.
  uintptr_t count = src ? (srcLen < dstLen ? srcLen : dstLen) : 0;
  if (count)
    memmove(dst, src, count);
  if (dstLen > count)
    memset((char*)dst + count, 0, dstLen - count);
}

