// Foundations: raw text handling beside ZQSTRING. Growable 8-bit and 16-bit
// buffers, heap zstrings, the literal escape form and its output escaping, and
// replace/split helpers. Wide text is 16-bit units (char16_t); conversion to
// and from bytes maps 0-255 one to one, a unit above 255 becoming '?'.
// A null text counts as empty everywhere. Results in "a buffer of the helper"
// stay valid until the next call of the same helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zq.h"

// ---- text_gbuf.cpp -------------------------------------------------------

// One record for both widths; the operations decide the unit size. The block
// holds capacity + 1 units; the text is terminated after every write.
struct GrowBuf {
  void* data;         // null when the buffer owns nothing
  intptr_t length;    // in units
  intptr_t capacity;  // usable units, excluding the terminator
};

inline char* gbufText(const GrowBuf* buf) { return static_cast<char*>(buf->data); }
inline char16_t* gbufWText(const GrowBuf* buf) { return static_cast<char16_t*>(buf->data); }

void gbufInit(GrowBuf* buf);
void gbufWInit(GrowBuf* buf);
// Sizes only (contents not kept, caller writes and terminates); 0 frees.
void gbufSetLength(GrowBuf* buf, intptr_t length);
void gbufWSetLength(GrowBuf* buf, intptr_t length);
void gbufClear(GrowBuf* buf);
void gbufWClear(GrowBuf* buf);
void gbufAssign(GrowBuf* buf, const char* text);
void gbufAssignN(GrowBuf* buf, std::string_view text);
void gbufAssignWstr(GrowBuf* buf, const char16_t* text);
void gbufWAssign(GrowBuf* buf, const char16_t* text);
void gbufWAssignZstr(GrowBuf* buf, const char* text);
void gbufSetChar(GrowBuf* buf, char ch);
void gbufWSetChar(GrowBuf* buf, char16_t ch);
void gbufConcat(GrowBuf* buf, const char* text);
void gbufConcatN(GrowBuf* buf, std::string_view text);
void gbufConcatWstr(GrowBuf* buf, const char16_t* text);
void gbufWConcat(GrowBuf* buf, const char16_t* text);
void gbufWConcatZstr(GrowBuf* buf, const char* text);
void gbufAppendChar(GrowBuf* buf, char ch);
void gbufWAppendChar(GrowBuf* buf, char16_t ch);
// The capacity policy: steps of 16 units, shrinking only to save over 1/8.
void gbufResize(GrowBuf* buf, intptr_t length, int32_t unitSize, bool keep);

// ---- text_heap.cpp -------------------------------------------------------

// A heap zstring is a pointer (null for "") to exactly length + 1 units,
// owned by its holder and released with free().
size_t wstrLen(const char16_t* text);
void zstrHeapAssign(char** holder, const char* text);
void zstrHeapAssignW(char** holder, const char16_t* text);
void wstrHeapAssign(char16_t** holder, const char16_t* text);
void wstrHeapAssignZ(char16_t** holder, const char* text);
void zstrHeapAppend(char** holder, const char* text);
void zstrHeapAppendW(char** holder, const char16_t* text);
void wstrHeapAppend(char16_t** holder, const char16_t* text);
void wstrHeapAppendZ(char16_t** holder, const char* text);
[[nodiscard]] char* zstrDup(const char* text);
[[nodiscard]] char* zstrDupN(std::string_view text);
[[nodiscard]] char16_t* wstrDup(const char16_t* text);

// ZQSTRING helpers for the compiler's own texts; a failed allocation ends the
// process like every other one.
void zstrAssign(ZQSTRING* dst, std::string_view text);
void zstrDelete(ZQSTRING* str);
inline std::string_view zstrView(const ZQSTRING* str) {
  return str->data ? std::string_view(str->data, static_cast<size_t>(ZQ_STRLEN(str))) : std::string_view();
}

// ---- text_escape.cpp -----------------------------------------------------

// The marker unit that introduces an escape in the literal escape form.
inline constexpr int32_t ESCAPE_MARKER = 27;

// Backslash escapes of a literal into the escape form. `length` is the
// decoded character count; `hasUnicode` is set for \u and \U.
const char* zstrEncodeEscapes(const char* text, intptr_t* length, bool* hasUnicode);
const char16_t* wstrEncodeEscapes(const char16_t* text, intptr_t* length);
// Escape form to raw units; the length counts embedded zeros.
const char* zstrUnescapeLiteral(const char* text, intptr_t* length);
const char16_t* wstrUnescapeLiteral(const char16_t* text, intptr_t* length);
// The same with every character's whole code: a folded WCHR holds codes above
// &hFFFF, which a target with 4-byte wide characters keeps.
const char32_t* wstrUnescapeLiteralCodes(const char16_t* text, intptr_t* length);
// Escape form to the body of a double-quoted C or assembly string.
const char* zstrEscapeForOutput(const char* text);
// Every character as octal groups, one per byte of a target wide character of
// wcharBytes (2 or 4) bytes, least significant first; null for an empty text.
const char* wstrEscapeForOutput(const char16_t* text, int32_t wcharBytes);
bool zstrHasEscapes(const char* text);
bool wstrHasEscapes(const char16_t* text);
bool zstrCharNeedsEscape(int32_t ch, int32_t quote);
bool zstrIsHexDigit(int32_t ch);
// One code point appended as UTF-8.
void textAppendUtf8(std::string& out, uint32_t c);

// ---- text_split.cpp ------------------------------------------------------

// A new string: every occurrence of the pattern replaced, the inserted text
// never searched again.
void zstrReplaceAll(ZQSTRING* result, std::string_view text, std::string_view pattern,
                    std::string_view replacement);
// The same for wide text; a buffer of the helper, null for an empty text.
const char16_t* wstrReplaceAll(const char16_t* text, const char16_t* pattern,
                               const char16_t* replacement);
char* zstrReplaceChar(char* text, char from, char to);
// Fill a dynamic string array (lower bound 0) that they resize themselves.
void zstrSplit(std::string_view text, std::string_view delimiter, ZQARRAY* array);
int32_t zstrSplitWords(std::string_view text, ZQARRAY* array);
int32_t zstrTokenizeLine(const char* text, ZQARRAY* array);
[[nodiscard]] bool zstrParseDecimal(std::string_view text, int32_t* value);
