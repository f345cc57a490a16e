// Text replacement, splitting and tokenising. The splitters fill a dynamic
// string array with lower bound 0, resizing it themselves.
#include "base/text.h"

#include <cstring>
#include <string_view>

namespace {

// Cuts and rewrites source text, collecting results in static buffers whose blocks are reused from
// call to call. Replacement scans left to right, gathers the whole result in a buffer and only
// then hands it over. zstrSplit and zstrSplitWords count first and dimension the array once, then
// fill it in a second pass that follows the same rules. zstrTokenizeLine makes one pass and
// enlarges the array as items turn up. Because the buffers are shared, these functions must not
// run on two threads at once.
struct SplitState {
  GrowBuf replaced;   // zstrReplaceAll's working text
  GrowBuf wreplaced;  // wstrReplaceAll's result
  GrowBuf item;       // zstrTokenizeLine's current item
};

SplitState state;

constexpr int32_t kTokenizeStep = 10;

// Does no bounds check; the index works as a plain offset because the arrays are dimensioned from
// 0.
ZQSTRING* element(ZQARRAY* array, intptr_t index) { return static_cast<ZQSTRING*>(array->data) + index; }

// The upper bound is inclusive, so callers pass the element count minus one.
void redim(ZQARRAY* array, intptr_t upper) { zq_ArrayRedimEx(array, sizeof(ZQSTRING), 1, 1, 1, intptr_t{0}, upper); }

// A tab does not separate words here and stays part of the word.
bool isWordSeparator(char c) { return c == ' ' || c == '\a'; }

}  // namespace

// Matches do not overlap and inserted text is not searched again: replacing "aa" by "b" in "aaa"
// gives "ba". An empty pattern copies the text unchanged. The inputs may be views of result, since
// it is written only after the last read.
void zstrReplaceAll(ZQSTRING* result, std::string_view text, std::string_view pattern,
                    std::string_view replacement) {
  GrowBuf* buf = &state.replaced;
  gbufClear(buf);
  size_t from = 0;
  if (!pattern.empty()) {
    for (size_t at; (at = text.find(pattern, from)) != std::string_view::npos; from = at + pattern.size()) {
      gbufConcatN(buf, text.substr(from, at - from));
      gbufConcatN(buf, replacement);
    }
  }
  gbufConcatN(buf, text.substr(from));
  zstrAssign(result, std::string_view(buf->data ? gbufText(buf) : "", static_cast<size_t>(buf->length)));
}

const char16_t* wstrReplaceAll(const char16_t* text, const char16_t* pattern, const char16_t* replacement) {
  std::u16string_view source(text ? text : u"");
  if (source.empty()) return nullptr;
  std::u16string_view find(pattern ? pattern : u"");
  std::u16string_view with(replacement ? replacement : u"");
  GrowBuf* buf = &state.wreplaced;
  // Storing one unit forces a block to exist, and clearing then keeps it. Without this a result
  // that comes out empty could be returned as null, which is the answer for empty source text.
  gbufWSetChar(buf, u'\0');
  gbufWClear(buf);
  auto append = [buf](std::u16string_view part) {
    for (char16_t unit : part) gbufWAppendChar(buf, unit);
  };
  size_t from = 0;
  if (!find.empty()) {
    for (size_t at; (at = source.find(find, from)) != std::u16string_view::npos; from = at + find.size()) {
      append(source.substr(from, at - from));
      append(with);
    }
  }
  append(source.substr(from));
  // The pointer belongs to the static buffer and holds only until the next call.
  return gbufWText(buf);
}

char* zstrReplaceChar(char* text, char from, char to) {
  if (text)
    for (char* c = text; *c; c++)
      if (*c == from) *c = to;
  return text;
}

void zstrSplit(std::string_view text, std::string_view delimiter, ZQARRAY* array) {
  intptr_t pieces = 1;
  // An empty delimiter matches everywhere without advancing, so it is skipped to avoid an endless
  // loop and the whole text becomes the one piece.
  if (!delimiter.empty())
    for (size_t at = 0; (at = text.find(delimiter, at)) != std::string_view::npos; at += delimiter.size()) pieces++;
  // For "a,b,,c" and "," three matches make four pieces, so the bounds are 0 to 3 and element 2 is
  // empty. Empty text still gives one empty piece.
  redim(array, pieces - 1);
  size_t from = 0;
  for (intptr_t i = 0; i < pieces - 1; i++) {
    size_t at = text.find(delimiter, from);
    zstrAssign(element(array, i), text.substr(from, at - from));
    from = at + delimiter.size();
  }
  zstrAssign(element(array, pieces - 1), text.substr(from));
}

int32_t zstrSplitWords(std::string_view text, ZQARRAY* array) {
  int32_t words = 0;
  // Counts the characters that begin a word, so runs of separators add nothing: " ab  c" has two
  // words. Without words the array is left untouched.
  for (size_t i = 0; i < text.size(); i++)
    if (!isWordSeparator(text[i]) && (i == 0 || isWordSeparator(text[i - 1]))) words++;
  if (words == 0) return 0;
  redim(array, words - 1);
  int32_t n = 0;
  for (size_t i = 0; i < text.size();) {
    if (isWordSeparator(text[i])) {
      i++;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !isWordSeparator(text[end])) end++;
    zstrAssign(element(array, n++), text.substr(i, end - i));
    i = end;
  }
  return words;
}

// Splits at commas outside parentheses, strings and comments: "a, f(b,c)" gives "a" and " f(b,c)".
// Blanks are skipped only before the first item, and comments stay in the item's text. The array
// may have more elements than items, so callers must go by the returned count; for a blank line
// that is 0 although the array has been dimensioned.
int32_t zstrTokenizeLine(const char* text, ZQARRAY* array) {
  if (!text) return 0;
  redim(array, kTokenizeStep - 1);
  std::string_view line(text);
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;

  intptr_t size = kTokenizeStep;
  int32_t count = 1;
  int32_t depth = 0;
  GrowBuf* item = &state.item;
  gbufClear(item);
  auto flush = [&] {
    zstrAssign(element(array, count - 1), std::string_view(item->data ? gbufText(item) : "",
                                                            static_cast<size_t>(item->length)));
    gbufClear(item);
  };
  auto take = [&](size_t n) {
    gbufConcatN(item, line.substr(i, n));
    i += n;
  };
  while (i < line.size()) {
    char c = line[i];
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (c == '(') {
      depth++;
      take(1);
    } else if (c == ')') {
      // Stopping at 0 keeps a stray ')' from making the depth negative, which would stop later
      // commas from splitting: "a),b" still gives two items.
      if (depth > 0) depth--;
      take(1);
    } else if (c == ',' && depth == 0) {
      flush();
      // flush writes to count - 1, so the array has to grow before the next flush. The eleventh
      // item raises the size from 10 to 20, preserving the items already stored.
      if (++count > size) {
        size += kTokenizeStep;
        zq_ArrayRedimPresvEx(array, sizeof(ZQSTRING), 1, 1, 1, intptr_t{0}, size - 1);
      }
      i++;
    } else if (c == '"' || ((c == '!' || c == '$') && next == '"')) {
      take(c == '"' ? 1 : 2);
      while (i < line.size()) {
        char s = line[i];
        char after = i + 1 < line.size() ? line[i + 1] : '\0';
        // A doubled quote or a backslash pair is taken as a unit so that its second character
        // cannot end the string. In "x\\" the two backslashes go together and the quote after them
        // closes. An unclosed string runs to the end of the line.
        if (s == '"' && after == '"') {
          take(2);
        } else if (s == '\\' && (after == '"' || after == '\\')) {
          take(2);
        } else {
          take(1);
          if (s == '"') break;
        }
      }
    } else if (c == '/' && next == '\'') {
      // The search starts past the opening mark, so that the quote in "/'/" does not also serve as
      // part of the closing mark.
      size_t end = line.find("'/", i + 2);
      take(end == std::string_view::npos ? line.size() - i : end + 2 - i);
    } else if (c == '\'') {
      take(line.size() - i);
    } else {
      take(1);
    }
  }
  // The last item has no comma after it; a line ending in a comma therefore yields a final empty
  // item.
  flush();
  return count;
}

// Digits are read up to the first other character and stored even when the result is false: "12x"
// stores 12 and returns false. A leading '+' is not accepted.
bool zstrParseDecimal(std::string_view text, int32_t* value) {
  *value = 0;
  if (text.empty()) return false;
  bool negative = text[0] == '-';
  size_t i = negative ? 1 : 0;
  if (i == text.size()) return false;
  // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour, so a number that is too
  // large is not rejected: "4294967297" gives 1. It also lets "-2147483648" come out exactly.
  uint32_t accumulated = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
    accumulated = accumulated * 10 + static_cast<uint32_t>(text[i] - '0');
  *value = static_cast<int32_t>(negative ? 0u - accumulated : accumulated);
  return i == text.size();
}
