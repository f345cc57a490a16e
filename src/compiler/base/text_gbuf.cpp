// GrowBuf: a zero-terminated buffer of 8-bit or 16-bit units that grows in
// steps of 16 units and shrinks only when that saves more than an eighth, so
// that per-line reuse stays off the heap.
#include "base/text.h"

#include <cstdlib>
#include <cstring>

#include "base/util.h"

namespace {

// Edits owned text in place through one central step, gbufResize, which picks or moves the block
// and records the new length but writes no terminator. The assign, concat and append functions
// measure their input first, resize, copy or convert the units, and then write the closing zero
// themselves. A nonzero length implies a non-null block, and the calls on one buffer must all use
// the same unit width, since the buffer does not record it. Null text counts as empty: assigning
// it frees the block, appending it changes nothing.
size_t zlen(const char* text) { return text ? std::strlen(text) : 0; }

// Units 0 to 255 keep their value as one byte and larger ones are lost: 0x00E9 becomes byte 0xE9,
// 0x20AC becomes '?'.
char narrowOf(char16_t unit) { return unit < 256 ? static_cast<char>(unit) : '?'; }

// Length 0 gives the block back, unlike gbufClear, which keeps it for reuse. For another length
// the contents are not preserved and no terminator is written, so the caller has to fill the units
// and the closing zero.
void setLength(GrowBuf* buf, intptr_t length, int32_t unitSize) {
  if (length == 0) {
    std::free(buf->data);
    buf->data = nullptr;
    buf->length = buf->capacity = 0;
  } else if (length != buf->length) {
    gbufResize(buf, length, unitSize, false);
  }
}

}  // namespace

// Both length and capacity count units without the terminator, which is why the allocation adds
// one. With keep false the old text may be gone afterwards; with keep true the units up to the
// smaller length survive, though the block may move, so pointers taken earlier are stale.
void gbufResize(GrowBuf* buf, intptr_t length, int32_t unitSize, bool keep) {
  // Rounds up to a multiple of 16: 20 gives (20 + 15) & ~15 = 32, and 32 stays 32.
  intptr_t capacity = (length + 15) & ~intptr_t{15};
  // With capacity 160 the limit is 160 - 20 = 140. Length 120 rounds to 128 and moves to a smaller
  // block, while length 130 rounds to 144 and stays in the old one, whose capacity remains 160.
  bool newBlock = !buf->data || length > buf->capacity || capacity < buf->capacity - buf->capacity / 8;
  if (newBlock) {
    size_t bytes = static_cast<size_t>(unitSize) * static_cast<size_t>(capacity + 1);
    void* block;
    if (keep) {
      block = std::realloc(buf->data, bytes);
    } else {
      // Freeing before allocating avoids holding both blocks at once; data is nulled so that it
      // does not dangle while the new block is requested.
      std::free(buf->data);
      buf->data = nullptr;
      block = std::malloc(bytes);
    }
    // The rounded size was refused, so try again with just length + 1 units. A failed realloc
    // leaves the old block intact, so buf->data is still valid for the second attempt, which ends
    // the process if it fails too. Capacity then equals length and need not be a multiple of 16.
    if (!block) {
      int32_t exact = unitSize * static_cast<int32_t>(length + 1);
      block = keep ? utilCheckedRealloc(buf->data, exact) : utilCheckedAlloc(exact);
      capacity = length;
    }
    buf->data = block;
    buf->capacity = capacity;
  }
  buf->length = length;
}

// Overwrites the fields without freeing, so it is meant for a buffer that owns no block yet.
void gbufInit(GrowBuf* buf) { buf->data = nullptr, buf->length = 0, buf->capacity = 0; }
void gbufWInit(GrowBuf* buf) { gbufInit(buf); }
void gbufSetLength(GrowBuf* buf, intptr_t length) { setLength(buf, length, 1); }
void gbufWSetLength(GrowBuf* buf, intptr_t length) { setLength(buf, length, 2); }

void gbufClear(GrowBuf* buf) {
  buf->length = 0;
  if (buf->data) gbufText(buf)[0] = '\0';
}

void gbufWClear(GrowBuf* buf) {
  buf->length = 0;
  if (buf->data) gbufWText(buf)[0] = 0;
}

void gbufAssignN(GrowBuf* buf, std::string_view text) {
  if (text.empty()) return setLength(buf, 0, 1);
  auto n = static_cast<intptr_t>(text.size());
  // An equal length here is nonzero, so a block of sufficient size already exists and the resize
  // can be skipped.
  if (n != buf->length) gbufResize(buf, n, 1, false);
  std::memmove(buf->data, text.data(), text.size());
  gbufText(buf)[n] = '\0';
}

void gbufAssign(GrowBuf* buf, const char* text) { gbufAssignN(buf, std::string_view(text ? text : "")); }

void gbufAssignWstr(GrowBuf* buf, const char16_t* text) {
  auto n = static_cast<intptr_t>(wstrLen(text));
  if (n == 0) return setLength(buf, 0, 1);
  if (n != buf->length) gbufResize(buf, n, 1, false);
  for (intptr_t i = 0; i < n; i++) gbufText(buf)[i] = narrowOf(text[i]);
  gbufText(buf)[n] = '\0';
}

void gbufWAssign(GrowBuf* buf, const char16_t* text) {
  auto n = static_cast<intptr_t>(wstrLen(text));
  if (n == 0) return setLength(buf, 0, 2);
  if (n != buf->length) gbufResize(buf, n, 2, false);
  std::memmove(buf->data, text, static_cast<size_t>(n) * 2);
  gbufWText(buf)[n] = 0;
}

void gbufWAssignZstr(GrowBuf* buf, const char* text) {
  auto n = static_cast<intptr_t>(zlen(text));
  if (n == 0) return setLength(buf, 0, 2);
  if (n != buf->length) gbufResize(buf, n, 2, false);
  // Going through unsigned char zero-extends: byte 0xE9 becomes 0x00E9, where a signed char would
  // give 0xFFE9.
  for (intptr_t i = 0; i < n; i++) gbufWText(buf)[i] = static_cast<unsigned char>(text[i]);
  gbufWText(buf)[n] = 0;
}

void gbufSetChar(GrowBuf* buf, char ch) {
  if (buf->length != 1) gbufResize(buf, 1, 1, false);
  gbufText(buf)[0] = ch;
  gbufText(buf)[1] = '\0';
}

void gbufWSetChar(GrowBuf* buf, char16_t ch) {
  if (buf->length != 1) gbufResize(buf, 1, 2, false);
  gbufWText(buf)[0] = ch;
  gbufWText(buf)[1] = 0;
}

void gbufConcatN(GrowBuf* buf, std::string_view text) {
  if (text.empty()) return;
  // The text may lie inside the buffer itself; remember it as an offset.
  const char* base = gbufText(buf);
  // The offset is taken before the resize because realloc may move the block and invalidate the
  // view. Appending the "bc" inside a buffer holding "abc" saves offset 1, reads from the same
  // place in the new block and yields "abcbc".
  bool inside = base && text.data() >= base && text.data() <= base + buf->length;
  size_t offset = inside ? static_cast<size_t>(text.data() - base) : 0;
  intptr_t old = buf->length;
  gbufResize(buf, old + static_cast<intptr_t>(text.size()), 1, true);
  const char* src = inside ? gbufText(buf) + offset : text.data();
  std::memmove(gbufText(buf) + old, src, text.size());
  gbufText(buf)[buf->length] = '\0';
}

void gbufConcat(GrowBuf* buf, const char* text) { gbufConcatN(buf, std::string_view(text ? text : "")); }

void gbufConcatWstr(GrowBuf* buf, const char16_t* text) {
  auto n = static_cast<intptr_t>(wstrLen(text));
  if (n == 0) return;
  intptr_t old = buf->length;
  gbufResize(buf, old + n, 1, true);
  for (intptr_t i = 0; i < n; i++) gbufText(buf)[old + i] = narrowOf(text[i]);
  gbufText(buf)[old + n] = '\0';
}

void gbufWConcat(GrowBuf* buf, const char16_t* text) {
  // Measured before anything is written: when text points into this buffer, the copy overwrites
  // the terminator that ends it.
  auto n = static_cast<intptr_t>(wstrLen(text));
  if (n == 0) return;
  const char16_t* base = gbufWText(buf);
  bool inside = base && text >= base && text <= base + buf->length;
  size_t offset = inside ? static_cast<size_t>(text - base) : 0;
  intptr_t old = buf->length;
  gbufResize(buf, old + n, 2, true);
  const char16_t* src = inside ? gbufWText(buf) + offset : text;
  std::memmove(gbufWText(buf) + old, src, static_cast<size_t>(n) * 2);
  gbufWText(buf)[old + n] = 0;
}

void gbufWConcatZstr(GrowBuf* buf, const char* text) {
  auto n = static_cast<intptr_t>(zlen(text));
  if (n == 0) return;
  intptr_t old = buf->length;
  gbufResize(buf, old + n, 2, true);
  for (intptr_t i = 0; i < n; i++) gbufWText(buf)[old + i] = static_cast<unsigned char>(text[i]);
  gbufWText(buf)[old + n] = 0;
}

void gbufAppendChar(GrowBuf* buf, char ch) {
  gbufResize(buf, buf->length + 1, 1, true);
  // gbufResize has already raised the length, so the new unit goes at length - 1 and the zero at
  // length.
  gbufText(buf)[buf->length - 1] = ch;
  gbufText(buf)[buf->length] = '\0';
}

void gbufWAppendChar(GrowBuf* buf, char16_t ch) {
  gbufResize(buf, buf->length + 1, 2, true);
  gbufWText(buf)[buf->length - 1] = ch;
  gbufWText(buf)[buf->length] = 0;
}
