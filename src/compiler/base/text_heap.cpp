// Heap zstrings: a pointer (null for the empty text) to exactly length + 1
// units owned by the holder, and the ZQSTRING helpers of the compiler's texts.
#include "base/text.h"

#include <cstdlib>
#include <cstring>

#include "base/util.h"

namespace {

// Keeps zero-terminated texts in blocks of exact size, for all four pairings of 8-bit and 16-bit
// source and target. The public functions are thin wrappers that let the argument types choose an
// instance of heapAssign or heapAppend, which measure the source, size the block and hand over to
// copyUnits for conversion and terminator. No length is stored, so it is found again by scanning
// for the zero. The duplicators return a block the caller must free, while zstrAssign passes its
// text to the runtime's string assignment instead.
size_t zlen(const char* text) { return text ? std::strlen(text) : 0; }

// Narrowing turns units above 255 into '?'; widening goes through unsigned char so that bytes from
// 0x80 up do not sign-extend.
template <typename To, typename From>
To convertUnit(From unit) {
  if constexpr (sizeof(To) == 1)
    return static_cast<To>(static_cast<char16_t>(unit) < 256 ? unit : '?');
  else
    return static_cast<To>(static_cast<unsigned char>(unit));
}

template <typename Unit>
size_t unitLen(const Unit* text) {
  if constexpr (sizeof(Unit) == 1)
    return zlen(text);
  else
    return wstrLen(text);
}

// Copies n units of src into dst, converting the width when they differ.
template <typename To, typename From>
void copyUnits(To* dst, const From* src, size_t n) {
  // Equal widths need no conversion and are copied as raw bytes; dst must have room for n + 1
  // units in either case.
  if constexpr (sizeof(To) == sizeof(From))
    std::memcpy(dst, src, n * sizeof(To));
  else
    for (size_t i = 0; i < n; i++) dst[i] = convertUnit<To>(src[i]);
  dst[n] = 0;
}

// Empty or null text frees the block and leaves the holder null, which keeps the rule that an
// empty text has no block.
template <typename To, typename From>
void heapAssign(To** holder, const From* text) {
  size_t n = unitLen(text);
  if (n == 0) {
    std::free(*holder);
    *holder = nullptr;
    return;
  }
  // A block holds exactly its text, so an equal length means an equal size and the block can be
  // reused. Replacing "abc" by "xyz" allocates nothing; replacing it by "xy" does.
  if (!*holder || unitLen(*holder) != n) {
    std::free(*holder);
    *holder = static_cast<To*>(utilCheckedAlloc(static_cast<int32_t>((n + 1) * sizeof(To))));
  }
  copyUnits(*holder, text, n);
}

// Appending nothing returns early, so a null holder stays null instead of gaining a block with an
// empty text.
template <typename To, typename From>
void heapAppend(To** holder, const From* text) {
  size_t n = unitLen(text);
  if (n == 0) return;
  size_t old = *holder ? unitLen(*holder) : 0;
  int32_t bytes = static_cast<int32_t>((old + n + 1) * sizeof(To));
  *holder = static_cast<To*>(*holder ? utilCheckedRealloc(*holder, bytes) : utilCheckedAlloc(bytes));
  // Starts writing on the old terminator: "ab" plus "cd" resizes to 5 units, copies to index 2 and
  // puts the new zero at index 4.
  copyUnits(*holder + old, text, n);
}

}  // namespace

size_t wstrLen(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) n++;
  return n;
}

void zstrHeapAssign(char** holder, const char* text) { heapAssign(holder, text); }
void zstrHeapAssignW(char** holder, const char16_t* text) { heapAssign(holder, text); }
void wstrHeapAssign(char16_t** holder, const char16_t* text) { heapAssign(holder, text); }
void wstrHeapAssignZ(char16_t** holder, const char* text) { heapAssign(holder, text); }
void zstrHeapAppend(char** holder, const char* text) { heapAppend(holder, text); }
void zstrHeapAppendW(char** holder, const char16_t* text) { heapAppend(holder, text); }
void wstrHeapAppend(char16_t** holder, const char16_t* text) { heapAppend(holder, text); }
void wstrHeapAppendZ(char16_t** holder, const char* text) { heapAppend(holder, text); }

// Empty text still gives a one-byte block holding the zero, so unlike a heap holder the result is
// not null.
char* zstrDupN(std::string_view text) {
  auto* copy = static_cast<char*>(utilCheckedAlloc(static_cast<int32_t>(text.size() + 1)));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

char* zstrDup(const char* text) { return zstrDupN(std::string_view(text ? text : "")); }

char16_t* wstrDup(const char16_t* text) {
  size_t n = wstrLen(text);
  auto* copy = static_cast<char16_t*>(utilCheckedAlloc(static_cast<int32_t>((n + 1) * 2)));
  // The literal stands in for null because memcpy must not be given a null pointer, even for zero
  // units.
  copyUnits(copy, text ? text : u"", n);
  return copy;
}

void zstrAssign(ZQSTRING* dst, std::string_view text) {
  if (text.empty()) return zq_StrDelete(dst);
  // The text may be a view of dst itself, which the assignment can free.
  char* copy = nullptr;
  // A view into dst is copied first and text is redirected to the copy, which must live until
  // zq_StrAssign has finished. The copy stays null otherwise, and free accepts null.
  if (dst->data && text.data() >= dst->data && text.data() <= dst->data + ZQ_STRLEN(dst)) {
    copy = zstrDupN(text);
    text = std::string_view(copy, text.size());
  }
  auto length = static_cast<intptr_t>(text.size());
  // A descriptor over the text's own bytes, without a copy. It owns nothing and must not be
  // deleted as a string.
  ZQSTRING src{const_cast<char*>(text.data()), length, length};
  zq_StrAssign(dst, -1, &src, -1, 0);
  std::free(copy);
  // The assignment's result is judged by its effect: text was not empty, so missing data or
  // another length means that it failed.
  if (!dst->data || ZQ_STRLEN(dst) != length) utilOutOfMemory();
}

void zstrDelete(ZQSTRING* str) { zq_StrDelete(str); }
