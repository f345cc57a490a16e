// Wide strings: zero-terminated wchar_t texts in malloc blocks. A null pointer
// is the empty text; every wide result is a new block (null when empty or out
// of memory) that the caller frees with zq_WstrDelete. Narrow and wide convert
// under the locale; where the locale cannot convert, a single-byte locale maps
// bytes 0-255 one to one and any other writes "?" for each character it lacks.
#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include "rt.h"
#include "rt_search.h"

namespace {

// Builds, converts, compares, searches and edits wide texts for compiled programs, with private
// helpers doing the work behind thin exported functions. New blocks come from allocChars, and
// helpers such as copyOf, fromAscii and fill put in the characters and the terminator. Narrow
// arguments arrive as a pointer and a size, are converted through zq_hMbToWide, and are released
// only after their bytes have been read. Positions are 1-based at the exported functions and
// 0-based inside; lengths count wchar_t units up to the terminator, not user-visible characters.
intptr_t wlen(const wchar_t* s) { return s ? (intptr_t)wcslen(s) : 0; }

bool byteLocale() { return MB_CUR_MAX == 1; }

// Error 4 when the characters cannot be had, as for strings.
wchar_t* allocChars(intptr_t n) {
  // A count below 1 is the empty text, so null is returned here without raising an error.
  if (n < 1)
    return nullptr;
  // The bound keeps (n + 1) * sizeof(wchar_t) from wrapping round to a small block; a count beyond
  // it is handled like a failed malloc.
  wchar_t* r = (size_t)n < SIZE_MAX / sizeof(wchar_t) - 1 ? (wchar_t*)malloc(((size_t)n + 1) * sizeof(wchar_t))
                                                          : nullptr;
  if (!r)
    zq_hNoMemory();
  return r;
}

// A new block holding n characters of s; null for none.
wchar_t* copyOf(const wchar_t* s, intptr_t n) {
  wchar_t* r = allocChars(n);
  if (!r)
    return nullptr;
  wmemcpy(r, s, (size_t)n);
  r[n] = L'\0';
  return r;
}

// n must be the exact number of bytes to take, since text is not searched for a terminator.
wchar_t* fromAscii(const char* text, intptr_t n) {
  wchar_t* r = allocChars(n);
  if (!r)
    return nullptr;
  // The step through unsigned char stops a byte of 128 or more from being sign-extended where char
  // is signed.
  for (intptr_t i = 0; i < n; i++)
    r[i] = (wchar_t)(unsigned char)text[i];
  r[n] = L'\0';
  return r;
}

// Byte-by-byte stand-in for a text the locale does not convert.
intptr_t mbFallback(wchar_t* dst, intptr_t n, const char* src) {
  bool keepBytes = byteLocale();
  intptr_t i = 0;
  for (; i < n && src[i]; i++) {
    unsigned char c = (unsigned char)src[i];
    // Byte 0xE9 becomes character 0xE9 in a single-byte locale and "?" in a multibyte one, where
    // it would be only part of a sequence.
    dst[i] = c < 128 || keepBytes ? (wchar_t)c : L'?';
  }
  dst[i] = L'\0';
  return i;
}

// Writes at most one byte per wide unit, so a buffer of wcslen(src) + 1 bytes is large enough; dst
// needs room for n + 1.
intptr_t wideFallback(char* dst, intptr_t n, const wchar_t* src) {
  bool keepBytes = byteLocale();
  intptr_t out = 0;
  for (intptr_t i = 0; src[i] && out < n; i++) {
    // Unsigned, so that a negative wchar_t becomes a large code and ends up as "?" instead of
    // passing the c < 128 test.
    uint32_t c = (uint32_t)src[i];
    // A high surrogate takes the unit after it along, so a pair such as D83D DE00 gives one "?"
    // and not two.
    if (c >= 0xD800 && c <= 0xDBFF) {
      // With nothing after the high surrogate, stepping on would land on the terminator and the
      // loop's own i++ would then pass it.
      if (!src[i + 1])
        break;
      i++;
      dst[out++] = '?';
      continue;
    }
    dst[out++] = c < 128 || (keepBytes && c < 256) ? (char)c : '?';
  }
  dst[out] = '\0';
  return out;
}

// Narrow text of a wide one for the number readers: ASCII only.
char* narrowDigits(const wchar_t* s, intptr_t* length) {
  intptr_t n = wlen(s);
  *length = 0;
  // One byte is allocated even for an empty text, so a null result means out of memory. Callers
  // then pass null with length 0 to the reader, and their free(null) does nothing.
  char* r = (char*)malloc((size_t)n + 1);
  if (!r)
    return nullptr;
  // One byte per wide character keeps length and positions the same as in the wide text.
  for (intptr_t i = 0; i < n; i++)
    r[i] = s[i] < 128 ? (char)s[i] : '?';
  r[n] = '\0';
  *length = n;
  return r;
}

intptr_t narrowLen(const void* str, intptr_t size) { return zq_hStrArgLen(str, size); }

// Converts at most n bytes of a narrow argument into dst (room n + 1).
intptr_t narrowToWide(wchar_t* dst, intptr_t n, const void* str, intptr_t size) {
  const char* text = zq_hStrArgData(str, size);
  intptr_t length = narrowLen(str, size);
  if (!text || length == 0) {
    dst[0] = L'\0';
    return 0;
  }
  // A zero right after the counted bytes lets the text be converted in place, without a copy.
  if (text[length] == '\0')
    return zq_hMbToWide(dst, n, text);
  // A descriptor's bytes need not end at its length: convert a copy.
  char* copy = (char*)malloc((size_t)length + 1);
  // Without memory for the copy, dst becomes a valid empty text; callers see 0 characters.
  if (!copy) {
    dst[0] = L'\0';
    return 0;
  }
  memcpy(copy, text, (size_t)length);
  copy[length] = '\0';
  intptr_t r = zq_hMbToWide(dst, n, copy);
  free(copy);
  return r;
}

// Only descriptors (size -1) can be temporaries. Call this last, because the argument's bytes may
// be gone afterwards.
void releaseNarrow(const void* str, intptr_t size) {
  if (size == -1 && str)
    zq_hStrDelTemp((ZQSTRING*)str);
}

// Joins w and a narrow argument in either order. The block is sized by the narrow byte count,
// which is an upper bound: a 3-byte UTF-8 sequence yields one wide character, so the text may be
// shorter than its block.
wchar_t* concatNarrow(const wchar_t* w, const void* a, intptr_t aSize, bool narrowFirst) {
  intptr_t lw = wlen(w);
  intptr_t la = narrowLen(a, aSize);
  intptr_t total = 0;
  wchar_t* r = nullptr;
  if (lw + la > 0 && zq_hSizeAdd(lw, la, &total) && (r = allocChars(total))) {
    if (narrowFirst) {
      // The wide part must follow the characters really converted (got), not the la reserved, or a
      // gap would open between the two.
      intptr_t got = narrowToWide(r, la, a, aSize);
      if (lw)
        wmemcpy(r + got, w, (size_t)lw);
      r[got + lw] = L'\0';
    } else {
      if (lw)
        wmemcpy(r, w, (size_t)lw);
      // narrowToWide writes the terminator itself, also when it converts nothing, so w alone is
      // still a complete text.
      narrowToWide(r + lw, la, a, aSize);
    }
  }
  // Reached on failure too, so a temporary argument is not leaked when no block could be made.
  releaseNarrow(a, aSize);
  return r;
}

wchar_t* fill(intptr_t n, wchar_t c) {
  wchar_t* r = allocChars(n);
  if (!r)
    return nullptr;
  wmemset(r, c, (size_t)n);
  r[n] = L'\0';
  return r;
}

wchar_t* numberText(const char* buf, int length) { return length > 0 ? fromAscii(buf, length) : nullptr; }

// bits is the number of bits per digit: 4 for hexadecimal, 3 for octal, 1 for binary.
wchar_t* radixText(uint64_t value, int bits, int32_t count) {
  // Holds the longest plain result, 64 binary digits and a terminator; only a larger requested
  // digit count needs the heap.
  char local[72];
  int n = zq_hRadixDigits(local, sizeof local, value, bits, count);
  // The returned length may exceed the buffer: 100 digits do not fit in 72 bytes, so the text is
  // produced again in a block of 101.
  if (n < (int)sizeof local)
    return fromAscii(local, n);
  char* big = (char*)malloc((size_t)n + 1);
  if (!big)
    return nullptr;
  zq_hRadixDigits(big, (size_t)n + 1, value, bits, count);
  wchar_t* r = fromAscii(big, n);
  free(big);
  return r;
}

// wcschr also finds the terminator of the set, so a zero character has to be ruled out separately.
bool inSet(const wchar_t* set, wchar_t c) { return set && *set && wcschr(set, c) != nullptr && c != L'\0'; }

// Values are bits, so TRIM_BOTH (1 | 2) passes both side tests in the trim helpers.
enum TrimSide { TRIM_LEFT = 1, TRIM_RIGHT = 2, TRIM_BOTH = 3 };

// Narrows the range from..to and copies it once. For "  ab " with a blank set, to goes from 5 to 4
// and from to 2, leaving the two characters "ab"; a text trimmed away entirely gives null.
wchar_t* trimSet(const wchar_t* s, const wchar_t* set, int side) {
  intptr_t from = 0, to = wlen(s);
  if (side & TRIM_RIGHT)
    while (to > 0 && inSet(set, s[to - 1]))
      to--;
  if (side & TRIM_LEFT)
    while (from < to && inSet(set, s[from]))
      from++;
  return to > from ? copyOf(s + from, to - from) : nullptr;
}

// Removes whole repeats of p, the right end first. With "aaa" and the pattern "aa", the right side
// leaves to = 1, and the left side then finds too few characters, so "a" remains.
wchar_t* trimPattern(const wchar_t* s, const wchar_t* p, int side) {
  intptr_t n = wlen(s), k = wlen(p);
  intptr_t from = 0, to = n;
  if (k > 0 && n >= k) {
    if (side & TRIM_RIGHT)
      while (to >= k && wmemcmp(s + to - k, p, (size_t)k) == 0)
        to -= k;
    if (side & TRIM_LEFT)
      while (to - from >= k && wmemcmp(s + from, p, (size_t)k) == 0)
        from += k;
  }
  return to > from ? copyOf(s + from, to - from) : nullptr;
}

// Maps one character to one character, so the length stays. Mode 1 changes ASCII letters only,
// whatever the locale; other modes follow the locale through towupper and towlower.
wchar_t* caseMap(const wchar_t* s, int32_t mode, bool upper) {
  intptr_t n = wlen(s);
  wchar_t* r = allocChars(n);
  if (!r)
    return nullptr;
  for (intptr_t i = 0; i < n; i++) {
    wchar_t c = s[i];
    if (mode == 1) {
      if (upper && c >= L'a' && c <= L'z')
        c = (wchar_t)(c - 32);
      else if (!upper && c >= L'A' && c <= L'Z')
        c = (wchar_t)(c + 32);
    } else {
      c = upper ? (wchar_t)towupper((wint_t)c) : (wchar_t)towlower((wint_t)c);
    }
    r[i] = c;
  }
  r[n] = L'\0';
  return r;
}

// The present length of dst is the field width and its terminator stays in place. In a field of 5,
// "ab" becomes "ab" and three blanks, or three blanks and "ab" when right; a longer src is cut to
// its first width characters.
void setJustified(wchar_t* dst, const wchar_t* src, bool right) {
  intptr_t width = wlen(dst);
  intptr_t length = wlen(src);
  intptr_t count = length < width ? length : width;
  if (width == 0)
    return;
  if (right) {
    // The text moves before the blanks are written, since src may lie inside dst and padding first
    // could overwrite it.
    wmemmove(dst + width - count, src ? src : L"", (size_t)count);
    wmemset(dst, L' ', (size_t)(width - count));
  } else {
    wmemmove(dst, src ? src : L"", (size_t)count);
    wmemset(dst + count, L' ', (size_t)(width - count));
  }
}

} // namespace

// dst needs room for n + 1 characters, and at least one even for a null src or negative n. Returns
// the characters written without the terminator.
intptr_t zq_hMbToWide(wchar_t* dst, intptr_t n, const char* src) {
  if (!src || n < 0) {
    dst[0] = L'\0';
    return 0;
  }
  size_t r = mbstowcs(dst, src, (size_t)n + 1);
  // An invalid sequence may leave part of the text in dst; the fallback starts again from the
  // first byte and overwrites it.
  if (r == (size_t)-1)
    return mbFallback(dst, n, src);
  // A full buffer comes back as n + 1 without a terminator. With n = 3, "hello" writes "hell", and
  // the clamp replaces the last "l" with the terminator.
  if (r > (size_t)n)
    r = (size_t)n;
  dst[r] = L'\0';
  return (intptr_t)r;
}

// The counterpart of zq_hMbToWide: n counts bytes here, and dst needs room for n + 1 of them.
intptr_t zq_hWideToMb(char* dst, intptr_t n, const wchar_t* src) {
  if (!src || n < 0) {
    dst[0] = '\0';
    return 0;
  }
  size_t r = wcstombs(dst, src, (size_t)n + 1);
  if (r == (size_t)-1)
    return wideFallback(dst, n, src);
  if (r > (size_t)n)
    r = (size_t)n;
  // Needed because wcstombs can stop before a character that no longer fits and then writes no
  // terminator.
  dst[r] = '\0';
  return (intptr_t)r;
}

// The characters are left uninitialized, so the caller has to write them and the terminator.
wchar_t* zq_WstrAlloc(intptr_t n) { return allocChars(n); }

// dstChars counts the terminator, so 8 allows 7 characters; 0 or less means no limit is known and
// src is copied whole. A null src empties dst.
wchar_t* zq_WstrAssign(wchar_t* dst, intptr_t dstChars, const wchar_t* src) {
  if (!dst)
    return nullptr;
  intptr_t n = wlen(src);
  if (dstChars > 0 && n > dstChars - 1)
    n = dstChars - 1;
  // wmemmove, because src may be a part of dst.
  if (n > 0)
    wmemmove(dst, src, (size_t)n);
  dst[n > 0 ? n : 0] = L'\0';
  return dst;
}

// Appends what fits: with dstChars 8 and "hello" in place, room is 2, so adding "abc" gives
// "helloab". A full buffer or a negative dstChars leaves dst as it is.
wchar_t* zq_WstrConcatAssign(wchar_t* dst, intptr_t dstChars, const wchar_t* src) {
  intptr_t n = wlen(src);
  if (!dst || n == 0 || dstChars < 0)
    return dst;
  intptr_t have = (intptr_t)wcslen(dst);
  if (dstChars > 0) {
    // 0 is an unbounded buffer, as in zq_WstrAssign.
    intptr_t room = dstChars - 1 - have;
    if (room <= 0)
      return dst;
    if (n > room)
      n = room;
  }
  // The length of src was taken before this write, so appending a text to itself copies it once
  // even though its terminator is overwritten.
  wmemmove(dst + have, src, (size_t)n);
  dst[have + n] = L'\0';
  return dst;
}

void zq_WstrDelete(const wchar_t* p) { free((void*)p); }

// Takes n codes as int32_t arguments, masked to what wchar_t can hold. A code of 0 ends the text
// early for whatever measures it later.
wchar_t* zq_WstrChr(int32_t n, ...) {
  wchar_t* r = allocChars(n);
  if (!r)
    return nullptr;
  va_list ap;
  va_start(ap, n);
  for (int32_t i = 0; i < n; i++)
    r[i] = (wchar_t)(va_arg(ap, int32_t) & (sizeof(wchar_t) == 2 ? 0xFFFF : 0x7FFFFFFF));
  va_end(ap);
  r[n] = L'\0';
  return r;
}

wchar_t* zq_WstrConcat(const wchar_t* a, const wchar_t* b) {
  intptr_t la = wlen(a), lb = wlen(b), total = 0;
  if (la + lb == 0 || !zq_hSizeAdd(la, lb, &total))
    return nullptr;
  wchar_t* r = allocChars(total);
  if (!r)
    return nullptr;
  if (la)
    wmemcpy(r, a, (size_t)la);
  if (lb)
    wmemcpy(r + la, b, (size_t)lb);
  r[total] = L'\0';
  return r;
}

wchar_t* zq_WstrConcatWA(const wchar_t* a, const void* b, intptr_t bSize) { return concatNarrow(a, b, bSize, false); }

wchar_t* zq_WstrConcatAW(const void* a, intptr_t aSize, const wchar_t* b) { return concatNarrow(b, a, aSize, true); }

// Returns -1, 0 or 1. The common length is compared first, then the longer text is the greater, so
// "ab" against "abc" gives -1; null equals the empty text.
int32_t zq_WstrCompare(const wchar_t* a, const wchar_t* b) {
  intptr_t la = wlen(a), lb = wlen(b);
  if (a && b) {
    int cmp = wcsncmp(a, b, (size_t)(la < lb ? la : lb));
    if (cmp != 0)
      return cmp > 0 ? 1 : -1;
    return la == lb ? 0 : (la > lb ? 1 : -1);
  }
  if (a && la > 0)
    return 1;
  if (b && lb > 0)
    return -1;
  return 0;
}

wchar_t* zq_WstrAssignFromA(wchar_t* dst, intptr_t dstChars, const void* src, intptr_t srcSize) {
  if (dst) {
    // With no known capacity the byte count serves as the limit, as the conversion gives no more
    // wide characters than bytes; the caller must have that much room.
    intptr_t n = dstChars > 0 ? dstChars - 1 : narrowLen(src, srcSize);
    narrowToWide(dst, n, src, srcSize);
  }
  // Done even for a null dst, since the argument still has to be released.
  releaseNarrow(src, srcSize);
  return dst;
}

namespace {

// Stores a wide text in one of three kinds of target, chosen by dstSize: above 0 a fixed buffer,
// -1 a descriptor, otherwise a zero-terminated buffer of unknown size. init says that a descriptor
// holds nothing yet, so its old fields must not be read or freed.
ZQSTRING* assignToNarrow(void* dst, intptr_t dstSize, const wchar_t* src, int32_t fillRest, bool init) {
  if (!dst)
    return nullptr;
  intptr_t n = wlen(src);
  intptr_t room = 0;
  // Worst-case byte count: 5 characters at MB_CUR_MAX 6 reserve 30 bytes. An overflow is marked by
  // -1 and makes the descriptor and unknown-size targets empty.
  if (!zq_hSizeMul(n, (intptr_t)MB_CUR_MAX, &room))
    room = -1;
  if (dstSize > 0) {
    char* d = (char*)dst;
    if (n > 0) {
      intptr_t got = zq_hWideToMb(d, dstSize - 1, src);
      // Clears what follows the terminator: with got = 3 and dstSize = 10, the six bytes 4 to 9.
      if (fillRest && got < dstSize - 1)
        memset(d + got + 1, 0, (size_t)(dstSize - got - 1));
    } else if (fillRest) {
      memset(d, 0, (size_t)dstSize);
    } else {
      d[0] = '\0';
    }
  } else if (dstSize == -1) {
    ZQSTRING* d = (ZQSTRING*)dst;
    if (n == 0 || room < 0) {
      if (init)
        *d = ZQSTRING{nullptr, 0, 0};
      else
        zq_StrDelete(d);
    } else {
      // An existing buffer is kept when its text length already equals room; otherwise it is
      // reallocated, with 0 passed as the last argument.
      bool ok = init ? zq_hStrAllocBuf(d, room) != nullptr
                     : (room == ZQ_STRLEN(d) && d->data) || zq_hStrRealloc(d, room, 0) != nullptr;
      // room was the worst case, so the length is set from the bytes really written.
      if (ok)
        zq_hStrSetLen(d, zq_hWideToMb(d->data, room, src));
    }
  } else {
    char* d = (char*)dst;
    if (n > 0 && room >= 0)
      zq_hWideToMb(d, room, src);
    else
      d[0] = '\0';
  }
  return (ZQSTRING*)dst;
}

} // namespace

ZQSTRING* zq_WstrAssignToA(void* dst, intptr_t dstSize, const wchar_t* src, int32_t fillRest) {
  return assignToNarrow(dst, dstSize, src, fillRest, false);
}

ZQSTRING* zq_WstrAssignToA_Init(void* dst, intptr_t dstSize, const wchar_t* src, int32_t fillRest) {
  return assignToNarrow(dst, dstSize, src, fillRest, true);
}

wchar_t* zq_StrToWstr(const char* src) {
  if (!src || !*src)
    return nullptr;
  // A first pass without a target only counts the characters, so the block fits exactly.
  size_t count = mbstowcs(nullptr, src, 0);
  if (count == (size_t)-1) {
    // The fallback makes one wide character per byte, so the byte length is enough.
    intptr_t n = (intptr_t)strlen(src);
    wchar_t* r = allocChars(n);
    if (r)
      mbFallback(r, n, src);
    return r;
  }
  if (count == 0)
    return nullptr;
  wchar_t* r = allocChars((intptr_t)count);
  if (r)
    zq_hMbToWide(r, (intptr_t)count, src);
  return r;
}

// Returns a temporary descriptor, or the shared empty one for empty input or failed allocation, so
// callers need no null test.
ZQSTRING* zq_WstrToStr(const wchar_t* src) {
  if (!src || !*src)
    return zq_hEmptyStr();
  size_t count = wcstombs(nullptr, src, 0);
  if (count == 0)
    return zq_hEmptyStr();
  if (count == (size_t)-1) {
    intptr_t n = (intptr_t)wcslen(src);
    ZQSTRING* r = zq_hStrAllocTemp(nullptr, n);
    if (!r)
      return zq_hEmptyStr();
    // The fallback can write fewer than n bytes, since a surrogate pair shrinks to one "?".
    zq_hStrSetLen(r, wideFallback(r->data, n, src));
    return r;
  }
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, (intptr_t)count);
  if (!r)
    return zq_hEmptyStr();
  zq_hStrSetLen(r, zq_hWideToMb(r->data, (intptr_t)count, src));
  return r;
}

wchar_t* zq_BoolToWstr(int8_t b) {
  // The mask turns a negative value into 0 to 255, so -1 is passed as 255.
  const char* name = zq_hBoolName(b & 0xFF);
  return fromAscii(name, (intptr_t)strlen(name));
}

wchar_t* zq_IntToWstr(int32_t n) { return zq_LongintToWstr(n); }
wchar_t* zq_UIntToWstr(uint32_t n) { return zq_ULongintToWstr(n); }

wchar_t* zq_LongintToWstr(int64_t n) {
  // The longest value, -9223372036854775808, takes 20 characters and a terminator.
  char buf[24];
  return numberText(buf, zq_hFormatLongint(buf, sizeof buf, n));
}

wchar_t* zq_ULongintToWstr(uint64_t n) {
  char buf[24];
  return numberText(buf, zq_hFormatULongint(buf, sizeof buf, n));
}

wchar_t* zq_FloatToWstr(float x) {
  char buf[32];
  return numberText(buf, zq_hFormatSingle(buf, sizeof buf, x));
}

wchar_t* zq_DoubleToWstr(double x) {
  char buf[40];
  return numberText(buf, zq_hFormatDouble(buf, sizeof buf, x));
}

// The unsigned parameter type sets the width: a byte of -1 arrives as 255 and gives two
// hexadecimal digits, not sixteen. A count of 0 asks for no particular number of digits.
wchar_t* zq_WstrHex_b(uint8_t n) { return radixText(n, 4, 0); }
wchar_t* zq_WstrHex_s(uint16_t n) { return radixText(n, 4, 0); }
wchar_t* zq_WstrHex_i(uint32_t n) { return radixText(n, 4, 0); }
wchar_t* zq_WstrHex_l(uint64_t n) { return radixText(n, 4, 0); }
wchar_t* zq_WstrHex_p(const void* p) { return radixText((uintptr_t)p, 4, 0); }
wchar_t* zq_WstrHexEx_b(uint8_t n, int32_t digits) { return radixText(n, 4, digits); }
wchar_t* zq_WstrHexEx_s(uint16_t n, int32_t digits) { return radixText(n, 4, digits); }
wchar_t* zq_WstrHexEx_i(uint32_t n, int32_t digits) { return radixText(n, 4, digits); }
wchar_t* zq_WstrHexEx_l(uint64_t n, int32_t digits) { return radixText(n, 4, digits); }
wchar_t* zq_WstrHexEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 4, digits); }
wchar_t* zq_WstrOct_b(uint8_t n) { return radixText(n, 3, 0); }
wchar_t* zq_WstrOct_s(uint16_t n) { return radixText(n, 3, 0); }
wchar_t* zq_WstrOct_i(uint32_t n) { return radixText(n, 3, 0); }
wchar_t* zq_WstrOct_l(uint64_t n) { return radixText(n, 3, 0); }
wchar_t* zq_WstrOct_p(const void* p) { return radixText((uintptr_t)p, 3, 0); }
wchar_t* zq_WstrOctEx_b(uint8_t n, int32_t digits) { return radixText(n, 3, digits); }
wchar_t* zq_WstrOctEx_s(uint16_t n, int32_t digits) { return radixText(n, 3, digits); }
wchar_t* zq_WstrOctEx_i(uint32_t n, int32_t digits) { return radixText(n, 3, digits); }
wchar_t* zq_WstrOctEx_l(uint64_t n, int32_t digits) { return radixText(n, 3, digits); }
wchar_t* zq_WstrOctEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 3, digits); }
wchar_t* zq_WstrBin_b(uint8_t n) { return radixText(n, 1, 0); }
wchar_t* zq_WstrBin_s(uint16_t n) { return radixText(n, 1, 0); }
wchar_t* zq_WstrBin_i(uint32_t n) { return radixText(n, 1, 0); }
wchar_t* zq_WstrBin_l(uint64_t n) { return radixText(n, 1, 0); }
wchar_t* zq_WstrBin_p(const void* p) { return radixText((uintptr_t)p, 1, 0); }
wchar_t* zq_WstrBinEx_b(uint8_t n, int32_t digits) { return radixText(n, 1, digits); }
wchar_t* zq_WstrBinEx_s(uint16_t n, int32_t digits) { return radixText(n, 1, digits); }
wchar_t* zq_WstrBinEx_i(uint32_t n, int32_t digits) { return radixText(n, 1, digits); }
wchar_t* zq_WstrBinEx_l(uint64_t n, int32_t digits) { return radixText(n, 1, digits); }
wchar_t* zq_WstrBinEx_p(const void* p, int32_t digits) { return radixText((uintptr_t)p, 1, digits); }

// The number readers below share one pattern: make a narrow copy, parse it, free it.
double zq_WstrVal(const wchar_t* s) {
  intptr_t n;
  char* t = narrowDigits(s, &n);
  double r = zq_hStrToDouble(t, n);
  free(t);
  return r;
}

int8_t zq_WstrValBool(const wchar_t* s) {
  intptr_t n;
  char* t = narrowDigits(s, &n);
  int8_t r = zq_hStrToBool(t, n);
  free(t);
  return r;
}

int32_t zq_WstrValInt(const wchar_t* s) {
  intptr_t n;
  char* t = narrowDigits(s, &n);
  int32_t r = zq_hStrToInt(t, n);
  free(t);
  return r;
}

// Reuses the signed reader and keeps the bit pattern, so a text read as -1 gives 4294967295.
uint32_t zq_WstrValUInt(const wchar_t* s) { return (uint32_t)zq_WstrValInt(s); }

int64_t zq_WstrValLng(const wchar_t* s) {
  intptr_t n;
  char* t = narrowDigits(s, &n);
  int64_t r = zq_hStrToLongint(t, n);
  free(t);
  return r;
}

uint64_t zq_WstrValULng(const wchar_t* s) {
  intptr_t n;
  char* t = narrowDigits(s, &n);
  uint64_t r = zq_hStrToULongint(t, n);
  free(t);
  return r;
}

intptr_t zq_WstrLen(const wchar_t* s) { return wlen(s); }

// Returns 0 outside the text, and for a null text, whose length is 0.
uint32_t zq_WstrAsc(const wchar_t* s, intptr_t pos) {
  if (pos < 1 || pos > wlen(s))
    return 0;
  return (uint32_t)s[pos - 1];
}

wchar_t* zq_WstrFill1(intptr_t n, int32_t code) { return fill(n, (wchar_t)code); }

wchar_t* zq_WstrFill2(intptr_t n, const wchar_t* s) { return s && *s ? fill(n, s[0]) : nullptr; }

wchar_t* zq_WstrSpace(intptr_t n) { return fill(n, L' '); }

wchar_t* zq_WstrLeft(const wchar_t* s, intptr_t n) {
  intptr_t len = wlen(s);
  if (len == 0 || n < 1)
    return nullptr;
  return copyOf(s, n < len ? n : len);
}

// Copies from len - count: the last 2 of 5 characters start at index 3. A larger n gives the whole
// text.
wchar_t* zq_WstrRight(const wchar_t* s, intptr_t n) {
  intptr_t len = wlen(s);
  if (len == 0 || n < 1)
    return nullptr;
  intptr_t count = n < len ? n : len;
  return copyOf(s + len - count, count);
}

wchar_t* zq_WstrMid(const wchar_t* s, intptr_t start, intptr_t n) {
  intptr_t len = wlen(s);
  if (len == 0 || start < 1 || start > len || n == 0)
    return nullptr;
  // A negative n means up to the end. With len 5 and start 4, n = 9 is cut to 2.
  if (n < 0 || n > len - start + 1)
    n = len - start + 1;
  return copyOf(s + start - 1, n);
}

// Overwrites in place and never changes the length of dst: "hello" with start 4 and "XYZ" becomes
// "helXY". A negative n sets no limit of its own.
void zq_WstrAssignMid(wchar_t* dst, intptr_t dstChars, intptr_t start, intptr_t n, const wchar_t* src) {
  (void)dstChars; // the text's own length bounds the write
  intptr_t dl = wlen(dst), sl = wlen(src);
  if (dl == 0 || sl == 0 || start < 1 || start > dl || n == 0)
    return;
  intptr_t count = sl;
  if (n >= 0 && n < count)
    count = n;
  if (count > dl - start + 1)
    count = dl - start + 1;
  wmemmove(dst + start - 1, src, (size_t)count);
}

void zq_WstrLset(wchar_t* dst, const wchar_t* src) { setJustified(dst, src, false); }

void zq_WstrRset(wchar_t* dst, const wchar_t* src) { setJustified(dst, src, true); }

// The search works on 0-based indexes, hence start - 1 going in and + 1 coming out. An empty
// pattern or a start outside the text gives 0.
intptr_t zq_WstrInstr(intptr_t start, const wchar_t* s, const wchar_t* pattern) {
  intptr_t len = wlen(s);
  if (!s || !pattern || !*pattern || start < 1 || start > len)
    return 0;
  return rtsearch::find(s, len, pattern, wlen(pattern), start - 1) + 1;
}

intptr_t zq_WstrInstrAny(intptr_t start, const wchar_t* s, const wchar_t* chars) {
  intptr_t len = wlen(s);
  if (start < 1)
    return 0;
  for (intptr_t i = start - 1; i < len; i++)
    if (inSet(chars, s[i]))
      return i + 1;
  return 0;
}

intptr_t zq_WstrInstrRev(const wchar_t* s, const wchar_t* pattern, intptr_t start) {
  intptr_t len = wlen(s), k = wlen(pattern);
  // A negative start means the end of the text, here and in zq_WstrInstrRevAny.
  if (start < 0)
    start = len;
  if (k == 0 || start < 1 || start > len)
    return 0;
  return rtsearch::findLast(s, len, pattern, k, start - 1) + 1;
}

intptr_t zq_WstrInstrRevAny(const wchar_t* s, const wchar_t* chars, intptr_t start) {
  intptr_t len = wlen(s);
  if (start < 0)
    start = len;
  if (start > len)
    return 0;
  // Walks down from start and returns the first hit; a start of 0 skips the loop and gives 0.
  for (intptr_t pos = start; pos >= 1; pos--)
    if (inSet(chars, s[pos - 1]))
      return pos;
  return 0;
}

wchar_t* zq_WstrLcase2(const wchar_t* s, int32_t mode) { return caseMap(s, mode, false); }
wchar_t* zq_WstrUcase2(const wchar_t* s, int32_t mode) { return caseMap(s, mode, true); }

wchar_t* zq_WstrTrim(const wchar_t* s) { return trimSet(s, L" ", TRIM_BOTH); }
wchar_t* zq_WstrRTrim(const wchar_t* s) { return trimSet(s, L" ", TRIM_RIGHT); }
wchar_t* zq_WstrLTrim(const wchar_t* s) { return trimSet(s, L" ", TRIM_LEFT); }
wchar_t* zq_WstrTrimAny(const wchar_t* s, const wchar_t* chars) { return trimSet(s, chars, TRIM_BOTH); }
wchar_t* zq_WstrRTrimAny(const wchar_t* s, const wchar_t* chars) { return trimSet(s, chars, TRIM_RIGHT); }
wchar_t* zq_WstrLTrimAny(const wchar_t* s, const wchar_t* chars) { return trimSet(s, chars, TRIM_LEFT); }
wchar_t* zq_WstrTrimEx(const wchar_t* s, const wchar_t* pattern) { return trimPattern(s, pattern, TRIM_BOTH); }
wchar_t* zq_WstrRTrimEx(const wchar_t* s, const wchar_t* pattern) { return trimPattern(s, pattern, TRIM_RIGHT); }
wchar_t* zq_WstrLTrimEx(const wchar_t* s, const wchar_t* pattern) { return trimPattern(s, pattern, TRIM_LEFT); }

// Exchanges the contents, not the pointers; each side is cut to its own capacity.
void zq_WstrSwap(wchar_t* a, intptr_t aChars, wchar_t* b, intptr_t bChars) {
  if (!a || !b || a == b)
    return;
  wchar_t* keep = copyOf(a, wlen(a));
  // copyOf also returns null for an empty text, so the length tells that case from failed memory,
  // which leaves both texts unchanged.
  if (wlen(a) > 0 && !keep)
    return;
  zq_WstrAssign(a, aChars, b);
  // keep is null when a was empty, which zq_WstrAssign stores as the empty text.
  zq_WstrAssign(b, bChars, keep);
  free(keep);
}

