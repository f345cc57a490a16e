// Substring search shared by the byte and the wide string functions. Short
// patterns go through the C library's scanners (memchr-class, vectorised);
// long ones use a Horspool skip table kept on the stack, so no call
// allocates. Positions are 0-based; -1 means no match.
#ifndef ZQ_RT_SEARCH_H
#define ZQ_RT_SEARCH_H

#include <stdint.h>
#include <string.h>
#include <wchar.h>
// The 64-bit runtime always has SSE2. The 32-bit one is also built for CPUs
// without it: its vector scan is compiled for SSE2 alone and taken only
// when cpuid reports the unit.
#if defined(__SSE2__) || defined(__i386__)
#define ZQ_SEARCH_SSE2 1
#include <emmintrin.h>
#if defined(__SSE2__)
#define ZQ_SEARCH_SSE2_FN
#else
#include <cpuid.h>
// Callers may leave the stack 4-byte aligned (the Windows convention, a
// GOSUB's return address): the vector scan realigns it for its spills.
// Only the runtime calls it, so its first arguments come in registers.
#define ZQ_SEARCH_SSE2_FN __attribute__((target("sse2"), force_align_arg_pointer, regparm(3)))
#endif
// The vector scan's helpers, always written into it.
#define ZQ_SEARCH_SSE2_INLINE __attribute__((target("sse2"), always_inline))
#endif

namespace rtsearch {

// Up to this length, scanning for the first unit and comparing the rest
// beats setting up a table.
constexpr intptr_t SHORT_PATTERN = 16;

inline const char* findUnit(const char* s, char c, intptr_t n) { return (const char*)memchr(s, c, (size_t)n); }
inline const wchar_t* findUnit(const wchar_t* s, wchar_t c, intptr_t n) { return wmemchr(s, c, (size_t)n); }
inline bool same(const char* a, const char* b, intptr_t n) { return memcmp(a, b, (size_t)n) == 0; }
inline bool same(const wchar_t* a, const wchar_t* b, intptr_t n) { return wmemcmp(a, b, (size_t)n) == 0; }
// The few units between a candidate's first and last: a loop costs less
// than the call.
inline bool sameFew(const char* a, const char* b, intptr_t n) {
  for (intptr_t i = 0; i < n; i++)
    if (a[i] != b[i])
      return false;
  return true;
}
// A whole window of 2 to 16 bytes against the pattern, as two overlapping
// words from its two ends: no loop whose length varies from pattern to
// pattern, so no mispredicted exit per candidate.
inline bool sameWindow(const char* w, const char* p, intptr_t m) {
  if (m <= 3)
    return w[0] == p[0] && w[m - 1] == p[m - 1] && w[m / 2] == p[m / 2];
  if (m <= 8) {
    uint32_t a0, b0, a1, b1;
    memcpy(&a0, w, 4);
    memcpy(&b0, p, 4);
    memcpy(&a1, w + m - 4, 4);
    memcpy(&b1, p + m - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  uint64_t a0, b0, a1, b1;
  memcpy(&a0, w, 8);
  memcpy(&b0, p, 8);
  memcpy(&a1, w + m - 8, 8);
  memcpy(&b1, p + m - 8, 8);
  return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
// A wide unit shares its table slot with every unit of the same low byte;
// the slot keeps the smallest shift, which stays safe.
inline unsigned slot(char c) { return (unsigned char)c; }
inline unsigned slot(wchar_t c) { return (unsigned)c & 0xFFu; }

#if defined(ZQ_SEARCH_SSE2)
#if defined(__SSE2__)
inline bool haveSse2() { return true; }
#else
// 0 not asked yet, 1 present, 2 absent; cpuid is slow (it traps under some
// hypervisors), so it is asked once. Any thread may store the same answer.
inline int sse2Known = 0;
// Out of line, so that the test in front of every scan stays a load and a
// compare.
[[gnu::noinline, gnu::cold]] inline bool askSse2() {
  unsigned eax, ebx, ecx, edx;
  int known = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2) ? 1 : 2;
  __atomic_store_n(&sse2Known, known, __ATOMIC_RELAXED);
  return known == 1;
}
inline bool haveSse2() {
  int known = __atomic_load_n(&sse2Known, __ATOMIC_RELAXED);
  return known == 1 || (known == 0 && askSse2());
}
#endif

// A byte in all sixteen lanes. Built from a register: the 32-bit build of
// _mm_set1_epi8 stores the byte and reloads it as a word, a store that cannot
// be forwarded and stalls every call.
ZQ_SEARCH_SSE2_INLINE inline __m128i splat(char c) {
  return _mm_shuffle_epi32(_mm_cvtsi32_si128((int)((unsigned char)c * 0x01010101u)), 0);
}

// Sixteen window starts at a time: a start is a candidate when its first
// and its last unit both match, and only candidates are compared in full.
// Both loads stay inside the text, since a window's last unit is at most
// at n - 1. Needs m >= 2. The loop walks a pointer: with an index beside it
// the 32-bit build runs out of registers and moves a vector through the stack.
ZQ_SEARCH_SSE2_FN inline intptr_t findShortBytes(const char* t, intptr_t n, const char* p, intptr_t m, intptr_t from) {
  const __m128i head = splat(p[0]);
  const __m128i tail = splat(p[m - 1]);
  const char* at = t + from;
  if (n - m - from >= 15) {
    const char* lastBlock = t + (n - m - 15);
    for (; at <= lastBlock; at += 16) {
      __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)at), head);
      __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(at + m - 1)), tail);
      unsigned mask = (unsigned)_mm_movemask_epi8(_mm_and_si128(a, b));
      while (mask) {
        const char* hit = at + __builtin_ctz(mask);
        if (sameWindow(hit, p, m))
          return hit - t;
        mask &= mask - 1;
      }
    }
  }
  for (const char* end = t + (n - m); at <= end; at++)
    if (*at == p[0] && sameFew(at + 1, p + 1, m - 1))
      return at - t;
  return -1;
}

// The same scan backwards from window start i (at most n - m), taking the
// highest candidate of each block first.
ZQ_SEARCH_SSE2_FN inline intptr_t findShortBytesBack(const char* t, const char* p, intptr_t m, intptr_t i) {
  const __m128i head = splat(p[0]);
  const __m128i tail = splat(p[m - 1]);
  for (; i >= 15; i -= 16) {
    const char* lo = t + (i - 15);
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)lo), head);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(lo + m - 1)), tail);
    unsigned mask = (unsigned)_mm_movemask_epi8(_mm_and_si128(a, b));
    while (mask) {
      int bit = 31 - __builtin_clz(mask);
      if (sameWindow(lo + bit, p, m))
        return lo + bit - t;
      mask &= ~(1u << bit);
    }
  }
  for (; i >= 0; i--)
    if (t[i] == p[0] && sameFew(t + i + 1, p + 1, m - 1))
      return i;
  return -1;
}
#endif

// A short pattern's first match at or after from, without vectors: the
// path of CPUs without SSE2 and of wide units. Needs 1 <= m <= n - from.
template <class C>
[[gnu::noinline]] intptr_t findShortPlain(const C* t, intptr_t n, const C* p, intptr_t m, intptr_t from) {
  if (m == 1) {
    const C* hit = findUnit(t + from, p[0], n - from);
    return hit ? hit - t : -1;
  }
#if defined(__GLIBC__)
  if constexpr (sizeof(C) == 1) {
    const void* hit = memmem(t + from, (size_t)(n - from), p, (size_t)m);
    return hit ? (const C*)hit - t : -1;
  }
#endif
  const intptr_t last = n - m;
  intptr_t i = from;
  while (i <= last) {
    const C* hit = findUnit(t + i, p[0], last - i + 1);
    if (!hit)
      return -1;
    i = hit - t;
    if (same(t + i + 1, p + 1, m - 1))
      return i;
    i++;
  }
  return -1;
}

// A long pattern's first match at or after from, through a skip table.
// Kept out of line so that find stays small enough to inline into its
// callers. Needs SHORT_PATTERN < m <= n - from.
template <class C>
[[gnu::noinline]] intptr_t findLong(const C* t, intptr_t n, const C* p, intptr_t m, intptr_t from) {
  intptr_t last = n - m; // last possible start
  intptr_t skip[256];
  for (intptr_t& s : skip)
    s = m;
  for (intptr_t j = 0; j < m - 1; j++)
    skip[slot(p[j])] = m - 1 - j;
  const C end = p[m - 1];
  for (intptr_t i = from; i <= last;) {
    C c = t[i + m - 1];
    if (c == end && same(t + i, p, m - 1))
      return i;
    i += skip[slot(c)];
  }
  return -1;
}

// The first match starting at or after from. Inlined, so that a search
// that ends within a few dozen bytes pays for one call below INSTR.
template <class C>
[[gnu::always_inline]] inline intptr_t find(const C* t, intptr_t n, const C* p, intptr_t m, intptr_t from) {
  if (m <= 0 || from < 0 || from > n || m > n - from)
    return -1;
  if (m > SHORT_PATTERN)
    return findLong(t, n, p, m, from);
#if defined(ZQ_SEARCH_SSE2)
  if constexpr (sizeof(C) == 1) {
    if (m >= 2 && haveSse2())
      return findShortBytes(t, n, p, m, from);
  }
#endif
  return findShortPlain(t, n, p, m, from);
}

// A short pattern's last match starting at or before i, without vectors.
// Needs m >= 1 and i <= n - m.
template <class C>
intptr_t findLastShortPlain(const C* t, const C* p, intptr_t m, intptr_t i) {
  for (; i >= 0; i--) {
#if defined(__GLIBC__)
    if constexpr (sizeof(C) == 1) {
      const void* hit = memrchr(t, p[0], (size_t)i + 1);
      if (!hit)
        return -1;
      i = (const C*)hit - t;
    }
#endif
    if (t[i] == p[0] && same(t + i + 1, p + 1, m - 1))
      return i;
  }
  return -1;
}

// The last match starting at or before upto.
template <class C>
intptr_t findLast(const C* t, intptr_t n, const C* p, intptr_t m, intptr_t upto) {
  if (m <= 0 || m > n || upto < 0)
    return -1;
  intptr_t i = upto < n - m ? upto : n - m;
  if (m <= SHORT_PATTERN) {
#if defined(ZQ_SEARCH_SSE2)
    if constexpr (sizeof(C) == 1) {
      if (m >= 2 && haveSse2())
        return findShortBytesBack(t, p, m, i);
    }
#endif
    return findLastShortPlain(t, p, m, i);
  }
  // Mirror of the forward table: how far the window may move left so that
  // its first unit meets the nearest equal unit further into the pattern.
  intptr_t skip[256];
  for (intptr_t& s : skip)
    s = m;
  for (intptr_t j = m - 1; j >= 1; j--)
    skip[slot(p[j])] = j;
  const C first = p[0];
  while (i >= 0) {
    C c = t[i];
    if (c == first && same(t + i + 1, p + 1, m - 1))
      return i;
    i -= skip[slot(c)];
  }
  return -1;
}

} // namespace rtsearch

#endif
