// PRINT and WRITE of every value type. PRINT puts a blank where a minus sign
// would stand; with the classic-dialect bit it also puts one after the number
// and writes floats as .5, 1.234568E+07. WRITE writes numbers bare, strings in
// double quotes, and a comma between items.
#include "rt_io.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr size_t kNumberText = 64;  // room for any number text we make

// Float digits come from the to-text routines, so PRINT and STR agree.
size_t floatText(char* out, double value, bool single, bool classic) {
  int n;
  if (single)
    n = classic ? zq_hFormatSingleQB(out, kNumberText, (float)value) : zq_hFormatSingle(out, kNumberText, (float)value);
  else
    n = classic ? zq_hFormatDoubleQB(out, kNumberText, value) : zq_hFormatDouble(out, kNumberText, value);
  if (n < 0 || (size_t)n >= kNumberText)
    n = 0;
  out[n] = 0;
  return (size_t)n;
}

bool endsLine(int32_t mask) { return (mask & (ZQ_PRINT_NEWLINE | ZQ_PRINT_NEWLINE2)) != 0; }

// text has room for one more byte: an item that ends the line goes out with
// its line end in one write.
void printItem(int32_t fnum, char* text, size_t length, int32_t mask) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!handle) {
    zq_ErrorSetNum(1);
    return;
  }
  RtHandleLock locked(handle);
  if (endsLine(mask) && zq_hNewlineIsLF(handle)) {
    text[length++] = '\n';
    zq_hPrintRaw(handle, text, length);
    return;
  }
  if (length)
    zq_hPrintRaw(handle, text, length);
  zq_hPrintSeparator(handle, mask);
}

void printText(int32_t fnum, const char* text, size_t length, int32_t mask) {
  char line[kNumberText + 1];
  if (length < sizeof line) {
    if (length)
      memcpy(line, text, length);
    printItem(fnum, line, length, mask);
    return;
  }
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!handle) {
    zq_ErrorSetNum(1);
    return;
  }
  RtHandleLock locked(handle);
  zq_hPrintRaw(handle, text, length);
  zq_hPrintSeparator(handle, mask);
}

// A number's digits (length bytes at text + 1), framed by the blanks that
// PRINT puts around it, then written with its separator.
void printNumber(int32_t fnum, char* text, size_t length, int32_t mask) {
  size_t from = 1;
  if (text[1] != '-')
    text[from = 0] = ' ';
  size_t end = 1 + length;
  if (mask & ZQ_PRINT_QB)
    text[end++] = ' ';
  printItem(fnum, text + from, end - from, mask);
}

// Room for the blank before, the digits, the blank after and a line end.
constexpr size_t kItemText = kNumberText + 3;

void printSigned(int32_t fnum, int64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatLongint(text + 1, kNumberText, value);
  printNumber(fnum, text, n, mask);
}

void printUnsigned(int32_t fnum, uint64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatULongint(text + 1, kNumberText, value);
  printNumber(fnum, text, n, mask);
}

void printFloat(int32_t fnum, double value, bool single, int32_t mask) {
  char text[kItemText];
  size_t n = floatText(text + 1, value, single, (mask & ZQ_PRINT_QB) != 0);
  printNumber(fnum, text, n, mask);
}

// WRITE ends an item with a comma before the next one, or the line; text
// has room for that one byte, so the item goes out in one write.
void writeItem(int32_t fnum, char* text, size_t length, int32_t mask) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!handle) {
    zq_ErrorSetNum(1);
    return;
  }
  RtHandleLock locked(handle);
  bool separateLineEnd = false;  // CR LF does not fit the one byte of room
  if (mask & ZQ_PRINT_ZONE)
    text[length++] = ',';
  else if (endsLine(mask)) {
    if (zq_hNewlineIsLF(handle))
      text[length++] = '\n';
    else
      separateLineEnd = true;
  }
  if (length)
    zq_hPrintRaw(handle, text, length);
  if (separateLineEnd)
    zq_hPrintNewline(handle);
}

void writeSigned(int32_t fnum, int64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatLongint(text, kNumberText, value);
  writeItem(fnum, text, n, mask);
}

void writeUnsigned(int32_t fnum, uint64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatULongint(text, kNumberText, value);
  writeItem(fnum, text, n, mask);
}

void writeFloat(int32_t fnum, double value, bool single, int32_t mask) {
  char text[kItemText];
  size_t n = floatText(text, value, single, false);
  writeItem(fnum, text, n, mask);
}

}  // namespace

extern "C" {

void zq_PrintBool(int32_t fnum, uint8_t value, int32_t mask) {
  const char* text = value ? "true" : "false";
  printText(fnum, text, strlen(text), mask);
}

void zq_PrintByte(int32_t fnum, int8_t value, int32_t mask) {
  printSigned(fnum, value, mask);
}

void zq_PrintUByte(int32_t fnum, uint8_t value, int32_t mask) {
  printUnsigned(fnum, value, mask);
}

void zq_PrintShort(int32_t fnum, int16_t value, int32_t mask) {
  printSigned(fnum, value, mask);
}

void zq_PrintUShort(int32_t fnum, uint16_t value, int32_t mask) {
  printUnsigned(fnum, value, mask);
}

void zq_PrintInt(int32_t fnum, int32_t value, int32_t mask) {
  printSigned(fnum, value, mask);
}

void zq_PrintUInt(int32_t fnum, uint32_t value, int32_t mask) {
  printUnsigned(fnum, value, mask);
}

void zq_PrintLongint(int32_t fnum, int64_t value, int32_t mask) {
  printSigned(fnum, value, mask);
}

void zq_PrintULongint(int32_t fnum, uint64_t value, int32_t mask) {
  printUnsigned(fnum, value, mask);
}

void zq_PrintSingle(int32_t fnum, float value, int32_t mask) {
  printFloat(fnum, value, true, mask);
}

void zq_PrintDouble(int32_t fnum, double value, int32_t mask) {
  printFloat(fnum, value, false, mask);
}

void zq_PrintWstr(int32_t fnum, const wchar_t* text, int32_t mask) {
#ifdef _WIN32
  if (text && zq_hConsolePrintWide(fnum, text, mask))
    return;
#endif
  ZQSTRING* narrow = zq_WstrToStr(text);
  printText(fnum, narrow->data, zq_hStrLength(narrow), mask);
  zq_hStrDelTemp(narrow);
}

void zq_PrintSPC(int32_t fnum, intptr_t count) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!handle) {
    zq_ErrorSetNum(1);
    return;
  }
  RtHandleLock locked(handle);
  char blanks[64];
  memset(blanks, ' ', sizeof blanks);
  while (count > 0) {
    size_t n = count < (intptr_t)sizeof blanks ? (size_t)count : sizeof blanks;
    if (zq_hPrintRaw(handle, blanks, n) != 0)
      return;
    count -= (intptr_t)n;
  }
}

void zq_PrintTab(int32_t fnum, int32_t column) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!handle) {
    zq_ErrorSetNum(1);
    return;
  }
  RtHandleLock locked(handle);
  zq_hConsoleDevSetWrite();
  RtFileHandle* last = handle;
  while (last->redirect)
    last = last->redirect;
  if (column < 1)
    column = 1;
  if (last->width > 0 && column > last->width)
    column = (column - 1) % last->width + 1;
  int32_t current = last->column;
  if (column - 1 < current) {
    if (zq_hPrintNewline(handle) != 0)
      return;
    current = 0;
  }
  zq_PrintSPC(fnum, column - 1 - current);
}

void zq_WriteVoid(int32_t fnum, int32_t mask) {
  char text[1];
  writeItem(fnum, text, 0, mask);
}

void zq_WriteBool(int32_t fnum, uint8_t value, int32_t mask) {
  char text[8];
  size_t n = value ? 4 : 5;
  memcpy(text, value ? "true" : "false", n);
  writeItem(fnum, text, n, mask);
}

void zq_WriteByte(int32_t fnum, int8_t value, int32_t mask) {
  writeSigned(fnum, value, mask);
}

void zq_WriteUByte(int32_t fnum, uint8_t value, int32_t mask) {
  writeUnsigned(fnum, value, mask);
}

void zq_WriteShort(int32_t fnum, int16_t value, int32_t mask) {
  writeSigned(fnum, value, mask);
}

void zq_WriteUShort(int32_t fnum, uint16_t value, int32_t mask) {
  writeUnsigned(fnum, value, mask);
}

void zq_WriteInt(int32_t fnum, int32_t value, int32_t mask) {
  writeSigned(fnum, value, mask);
}

void zq_WriteUInt(int32_t fnum, uint32_t value, int32_t mask) {
  writeUnsigned(fnum, value, mask);
}

void zq_WriteLongint(int32_t fnum, int64_t value, int32_t mask) {
  writeSigned(fnum, value, mask);
}

void zq_WriteULongint(int32_t fnum, uint64_t value, int32_t mask) {
  writeUnsigned(fnum, value, mask);
}

void zq_WriteSingle(int32_t fnum, float value, int32_t mask) {
  writeFloat(fnum, value, true, mask);
}

void zq_WriteDouble(int32_t fnum, double value, int32_t mask) {
  writeFloat(fnum, value, false, mask);
}

static void writeQuoted(int32_t fnum, const char* text, size_t length, int32_t mask) {
  // The quotes, the text and the separator; short texts need no allocation.
  char local[256];
  char* quoted = length < sizeof local - 3 ? local : length < SIZE_MAX - 3 ? (char*)malloc(length + 3) : nullptr;
  if (!quoted) {
    zq_ErrorSetNum(4);
    return;
  }
  quoted[0] = '"';
  if (length)
    memcpy(quoted + 1, text, length);
  quoted[length + 1] = '"';
  writeItem(fnum, quoted, length + 2, mask);
  if (quoted != local)
    free(quoted);
}

void zq_WriteString(int32_t fnum, ZQSTRING* text, int32_t mask) {
  size_t length = text && text->data ? zq_hStrLength(text) : 0;
  writeQuoted(fnum, length ? text->data : nullptr, length, mask);
  zq_hStrDelTemp(text);
}

void zq_WriteWstr(int32_t fnum, const wchar_t* text, int32_t mask) {
  ZQSTRING* narrow = zq_WstrToStr(text);
  writeQuoted(fnum, narrow->data, zq_hStrLength(narrow), mask);
  zq_hStrDelTemp(narrow);
}

}  // extern "C"
