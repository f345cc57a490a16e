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

}  // namespace

RtFileHandle* zq_hPrintTarget(int32_t fnum) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (handle && (fnum <= 0 || zq_hFileIsOpen(handle)))
    return handle;
  zq_ErrorSetNum(1);
  return nullptr;
}

namespace {

// text has room for one more byte: an item that ends the line goes out with
// its line end in one write.
int32_t printItem(int32_t fnum, char* text, size_t length, int32_t mask) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
  RtHandleLock locked(handle);
  if (endsLine(mask) && zq_hNewlineIsLF(handle)) {
    text[length++] = '\n';
    zq_hPrintRaw(handle, text, length);
    return 0;
  }
  if (length)
    zq_hPrintRaw(handle, text, length);
  zq_hPrintSeparator(handle, mask);
  return 0;
}

int32_t printText(int32_t fnum, const char* text, size_t length, int32_t mask) {
  char line[kNumberText + 1];
  if (length < sizeof line) {
    if (length)
      memcpy(line, text, length);
    return printItem(fnum, line, length, mask);
  }
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
  RtHandleLock locked(handle);
  zq_hPrintRaw(handle, text, length);
  zq_hPrintSeparator(handle, mask);
  return 0;
}

// A number's digits (length bytes at text + 1), framed by the blanks that
// PRINT puts around it, then written with its separator.
int32_t printNumber(int32_t fnum, char* text, size_t length, int32_t mask) {
  size_t from = 1;
  if (text[1] != '-')
    text[from = 0] = ' ';
  size_t end = 1 + length;
  if (mask & ZQ_PRINT_QB)
    text[end++] = ' ';
  return printItem(fnum, text + from, end - from, mask);
}

// Room for the blank before, the digits, the blank after and a line end.
constexpr size_t kItemText = kNumberText + 3;

int32_t printSigned(int32_t fnum, int64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatLongint(text + 1, kNumberText, value);
  return printNumber(fnum, text, n, mask);
}

int32_t printUnsigned(int32_t fnum, uint64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatULongint(text + 1, kNumberText, value);
  return printNumber(fnum, text, n, mask);
}

int32_t printFloat(int32_t fnum, double value, bool single, int32_t mask) {
  char text[kItemText];
  size_t n = floatText(text + 1, value, single, (mask & ZQ_PRINT_QB) != 0);
  return printNumber(fnum, text, n, mask);
}

// WRITE ends an item with a comma before the next one, or the line; text
// has room for that one byte, so the item goes out in one write.
int32_t writeItem(int32_t fnum, char* text, size_t length, int32_t mask) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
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
  return 0;
}

int32_t writeSigned(int32_t fnum, int64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatLongint(text, kNumberText, value);
  return writeItem(fnum, text, n, mask);
}

int32_t writeUnsigned(int32_t fnum, uint64_t value, int32_t mask) {
  char text[kItemText];
  size_t n = (size_t)zq_hFormatULongint(text, kNumberText, value);
  return writeItem(fnum, text, n, mask);
}

int32_t writeFloat(int32_t fnum, double value, bool single, int32_t mask) {
  char text[kItemText];
  size_t n = floatText(text, value, single, false);
  return writeItem(fnum, text, n, mask);
}

}  // namespace

extern "C" {

int32_t zq_PrintBool(int32_t fnum, uint8_t value, int32_t mask) {
  const char* text = value ? "true" : "false";
  return printText(fnum, text, strlen(text), mask);
}

int32_t zq_PrintByte(int32_t fnum, int8_t value, int32_t mask) {
  return printSigned(fnum, value, mask);
}

int32_t zq_PrintUByte(int32_t fnum, uint8_t value, int32_t mask) {
  return printUnsigned(fnum, value, mask);
}

int32_t zq_PrintShort(int32_t fnum, int16_t value, int32_t mask) {
  return printSigned(fnum, value, mask);
}

int32_t zq_PrintUShort(int32_t fnum, uint16_t value, int32_t mask) {
  return printUnsigned(fnum, value, mask);
}

int32_t zq_PrintInt(int32_t fnum, int32_t value, int32_t mask) {
  return printSigned(fnum, value, mask);
}

int32_t zq_PrintUInt(int32_t fnum, uint32_t value, int32_t mask) {
  return printUnsigned(fnum, value, mask);
}

int32_t zq_PrintLongint(int32_t fnum, int64_t value, int32_t mask) {
  return printSigned(fnum, value, mask);
}

int32_t zq_PrintULongint(int32_t fnum, uint64_t value, int32_t mask) {
  return printUnsigned(fnum, value, mask);
}

int32_t zq_PrintSingle(int32_t fnum, float value, int32_t mask) {
  return printFloat(fnum, value, true, mask);
}

int32_t zq_PrintDouble(int32_t fnum, double value, int32_t mask) {
  return printFloat(fnum, value, false, mask);
}

int32_t zq_PrintWstr(int32_t fnum, const wchar_t* text, int32_t mask) {
#ifdef _WIN32
  if (text && zq_hConsolePrintWide(fnum, text, mask))
    return 0;
#endif
  ZQSTRING* narrow = zq_WstrToStr(text);
  int32_t result = printText(fnum, narrow->data, zq_hStrLength(narrow), mask);
  zq_hStrDelTemp(narrow);
  return result;
}

int32_t zq_PrintSPC(int32_t fnum, intptr_t count) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
  RtHandleLock locked(handle);
  char blanks[64];
  memset(blanks, ' ', sizeof blanks);
  while (count > 0) {
    size_t n = count < (intptr_t)sizeof blanks ? (size_t)count : sizeof blanks;
    if (zq_hPrintRaw(handle, blanks, n) != 0)
      return 0;
    count -= (intptr_t)n;
  }
  return 0;
}

int32_t zq_PrintTab(int32_t fnum, int32_t column) {
  RtFileHandle* handle = zq_hPrintTarget(fnum);
  if (!handle)
    return 1;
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
      return 0;
    current = 0;
  }
  return zq_PrintSPC(fnum, column - 1 - current);
}

int32_t zq_WriteVoid(int32_t fnum, int32_t mask) {
  char text[1];
  return writeItem(fnum, text, 0, mask);
}

int32_t zq_WriteBool(int32_t fnum, uint8_t value, int32_t mask) {
  char text[8];
  size_t n = value ? 4 : 5;
  memcpy(text, value ? "true" : "false", n);
  return writeItem(fnum, text, n, mask);
}

int32_t zq_WriteByte(int32_t fnum, int8_t value, int32_t mask) {
  return writeSigned(fnum, value, mask);
}

int32_t zq_WriteUByte(int32_t fnum, uint8_t value, int32_t mask) {
  return writeUnsigned(fnum, value, mask);
}

int32_t zq_WriteShort(int32_t fnum, int16_t value, int32_t mask) {
  return writeSigned(fnum, value, mask);
}

int32_t zq_WriteUShort(int32_t fnum, uint16_t value, int32_t mask) {
  return writeUnsigned(fnum, value, mask);
}

int32_t zq_WriteInt(int32_t fnum, int32_t value, int32_t mask) {
  return writeSigned(fnum, value, mask);
}

int32_t zq_WriteUInt(int32_t fnum, uint32_t value, int32_t mask) {
  return writeUnsigned(fnum, value, mask);
}

int32_t zq_WriteLongint(int32_t fnum, int64_t value, int32_t mask) {
  return writeSigned(fnum, value, mask);
}

int32_t zq_WriteULongint(int32_t fnum, uint64_t value, int32_t mask) {
  return writeUnsigned(fnum, value, mask);
}

int32_t zq_WriteSingle(int32_t fnum, float value, int32_t mask) {
  return writeFloat(fnum, value, true, mask);
}

int32_t zq_WriteDouble(int32_t fnum, double value, int32_t mask) {
  return writeFloat(fnum, value, false, mask);
}

static int32_t writeQuoted(int32_t fnum, const char* text, size_t length, int32_t mask) {
  // The quotes, the text and the separator; short texts need no allocation.
  char local[256];
  char* quoted = length < sizeof local - 3 ? local : length < SIZE_MAX - 3 ? (char*)malloc(length + 3) : nullptr;
  if (!quoted)
    return zq_ErrorSetNum(4);
  quoted[0] = '"';
  if (length)
    memcpy(quoted + 1, text, length);
  quoted[length + 1] = '"';
  int32_t result = writeItem(fnum, quoted, length + 2, mask);
  if (quoted != local)
    free(quoted);
  return result;
}

int32_t zq_WriteString(int32_t fnum, ZQSTRING* text, int32_t mask) {
  size_t length = text && text->data ? zq_hStrLength(text) : 0;
  int32_t result = writeQuoted(fnum, length ? text->data : nullptr, length, mask);
  zq_hStrDelTemp(text);
  return result;
}

int32_t zq_WriteWstr(int32_t fnum, const wchar_t* text, int32_t mask) {
  ZQSTRING* narrow = zq_WstrToStr(text);
  int32_t result = writeQuoted(fnum, narrow->data, zq_hStrLength(narrow), mask);
  zq_hStrDelTemp(narrow);
  return result;
}

}  // extern "C"
