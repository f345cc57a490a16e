// INPUT and LINE INPUT. INPUT items come from the file chosen by INPUT #n, or
// from a console line read for a keyboard INPUT; the tokenizer reads one byte
// at a time and gives back the byte that ends an item through the handle's
// put-back buffer. LINE INPUT reads whole lines through the device.
#include "rt_io.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr int32_t kItemMaximum = 4096;  // characters in one INPUT item
constexpr size_t kLinePiece = 1024;     // bytes collected per piece

struct RtInputContext {
  RtFileHandle* source;  // file of the INPUT items; null = read from text
  int32_t status;        // 0 when a source is selected, else the error its items leave
  ZQSTRING text;         // console line when source is null
  int32_t position;      // 0-based read position in text
};

RtInputContext* inputContext() {
  return (RtInputContext*)zq_hCtxGet(RT_CTX_INPUT, sizeof(RtInputContext), zq_hInputContextFree);
}

int nextChar(RtInputContext* ctx) {
  if (zq_hFileIsOpen(ctx->source)) {
    uint8_t byte;
    size_t got = 0;
    if (zq_hFileGetCore(ctx->source, 0, &byte, 1, &got, false) != 0 || got == 0)
      return -1;
    return byte;
  }
  if (ctx->source || ctx->position >= ZQ_STRLEN(&ctx->text))
    return -1;
  // A byte 0xFF is a byte like any other, not the end of the input.
  return (uint8_t)ctx->text.data[ctx->position++];
}

void ungetChar(RtInputContext* ctx, int c) {
  if (c < 0)
    return;
  if (zq_hFileIsOpen(ctx->source)) {
    uint8_t byte = (uint8_t)c;
    zq_hFilePutBack(ctx->source, &byte, 1);
  } else if (ctx->position > 0) {
    --ctx->position;
  }
}

bool isBlank(int c) {
  return c == ' ' || c == '\t';
}

int skipBlanks(RtInputContext* ctx, int c) {
  while (isBlank(c))
    c = nextChar(ctx);
  return c;
}

// What follows an item: a line end or comma is taken, anything else starts
// the next item.
void endStep(RtInputContext* ctx, int c) {
  if (c == '\n' || c == ',' || c < 0)
    return;
  if (c == '\r') {
    int after = nextChar(ctx);
    if (after != '\n')
      ungetChar(ctx, after);
    return;
  }
  ungetChar(ctx, c);
}

// Reads one item; a null context (no memory) reads nothing.
int32_t readItem(char* buffer, int32_t maximum, bool stringMode, bool* isFloat) {
  *isFloat = false;
  buffer[0] = 0;
  RtInputContext* ctx = inputContext();
  if (!ctx)
    return 0;
  int c = skipBlanks(ctx, nextChar(ctx));
  if (c < 0 || maximum <= 0) {
    endStep(ctx, c);
    return 0;
  }
  bool inQuotes = false;
  bool afterAmpersand = false;
  int32_t count = 0;
  for (;;) {
    bool store = true;
    char out = (char)c;
    switch (c) {
      case '\n':
        buffer[count] = 0;
        return count;
      case '\r': {
        int after = nextChar(ctx);
        if (after != '\n')
          ungetChar(ctx, after);
        buffer[count] = 0;
        return count;
      }
      case ',':
        if (!inQuotes) {
          buffer[count] = 0;
          return count;
        }
        break;
      case '"':
        if (!inQuotes) {
          if (count == 0) {
            inQuotes = true;
            store = false;
          }
        } else if (stringMode) {
          buffer[count] = 0;
          endStep(ctx, skipBlanks(ctx, nextChar(ctx)));
          return count;
        } else {
          inQuotes = false;
          store = false;
        }
        break;
      case ' ':
      case '\t':
        if (!inQuotes && !stringMode) {
          buffer[count] = 0;
          endStep(ctx, skipBlanks(ctx, nextChar(ctx)));
          return count;
        }
        break;
      case '&':
        afterAmpersand = true;
        break;
      case 'D':
      case 'd':
        if (!stringMode && !afterAmpersand) {
          out = c == 'D' ? 'E' : 'e';
          *isFloat = true;
        } else if (!afterAmpersand) {
          *isFloat = true;
        }
        break;
      case '.':
      case 'E':
      case 'e':
        if (!afterAmpersand)
          *isFloat = true;
        break;
      default:
        break;
    }
    if (store)
      buffer[count++] = out;
    c = nextChar(ctx);
    if (c < 0 || count >= maximum)
      break;
  }
  buffer[count] = 0;
  endStep(ctx, skipBlanks(ctx, c));
  return count;
}

// Rounds half to even without the math library, which programs need not link.
double roundHalfEven(double value) {
  if (!(value > -4503599627370496.0 && value < 4503599627370496.0))
    return value;  // already whole, or not a number
  double whole = (double)(int64_t)value;
  double rest = value - whole;
  bool odd = ((int64_t)whole & 1) != 0;
  if (rest > 0.5 || (rest == 0.5 && odd))
    whole += 1;
  else if (rest < -0.5 || (rest == -0.5 && odd))
    whole -= 1;
  return whole;
}

// One numeric item: its integer value, or its float value rounded to whole.
int64_t inputSigned() {
  char buffer[kItemMaximum + 1];
  bool isFloat;
  int32_t length = readItem(buffer, kItemMaximum, false, &isFloat);
  if (!isFloat)
    return zq_hStrToLongint(buffer, length);
  double value = roundHalfEven(zq_hStrToDouble(buffer, length));
  if (!(value >= -9223372036854775808.0))
    return INT64_MIN;
  if (value >= 9223372036854775808.0)
    return INT64_MAX;
  return (int64_t)value;
}

uint64_t inputUnsigned() {
  char buffer[kItemMaximum + 1];
  bool isFloat;
  int32_t length = readItem(buffer, kItemMaximum, false, &isFloat);
  if (!isFloat)
    return zq_hStrToULongint(buffer, length);
  double value = roundHalfEven(zq_hStrToDouble(buffer, length));
  if (value >= 18446744073709551616.0)
    return UINT64_MAX;
  if (value >= 0)
    return (uint64_t)value;
  if (value >= -9223372036854775808.0)
    return (uint64_t)(int64_t)value;
  return 0;
}

double inputDouble() {
  char buffer[kItemMaximum + 1];
  bool isFloat;
  int32_t length = readItem(buffer, kItemMaximum, false, &isFloat);
  return zq_hStrToDouble(buffer, length);
}

void assignPiece(void* dst, intptr_t dstSize, int32_t fillRest, const char* bytes, size_t length, bool first) {
  ZQSTRING piece = {};
  piece.data = (char*)bytes;
  piece.len = (intptr_t)length;
  piece.size = (intptr_t)length;
  if (first)
    zq_StrAssign(dst, dstSize, &piece, -1, fillRest);
  else
    zq_StrConcatAssign(dst, dstSize, &piece, -1, fillRest);
}

// Byte-by-byte line reading through GET; the line end is not stored. Returns
// true when a line end was met, false at the end of the input.
bool readLineBytes(RtFileHandle* handle, void* dst, intptr_t dstSize, int32_t fillRest, bool first,
                   bool whilePutBack) {
  char piece[kLinePiece];
  size_t used = 0;
  bool ended = false;
  while (whilePutBack ? handle->putBackLength > 0 : zq_hFileEofCore(handle) == 0) {
    uint8_t byte;
    size_t got = 0;
    if (zq_hFileGetCore(handle, 0, &byte, 1, &got, false) != 0 || got == 0)
      break;
    if (byte == '\n') {
      ended = true;
      break;
    }
    if (byte == '\r') {
      uint8_t after;
      got = 0;
      if (zq_hFileGetCore(handle, 0, &after, 1, &got, false) == 0 && got == 1 && after != '\n')
        zq_hFilePutBack(handle, &after, 1);
      ended = true;
      break;
    }
    if (used == sizeof piece) {
      assignPiece(dst, dstSize, fillRest, piece, used, first);
      first = false;
      used = 0;
    }
    piece[used++] = (char)byte;
  }
  if (used > 0 || first)
    assignPiece(dst, dstSize, fillRest, piece, used, first);
  return ended;
}

// The error of a statement whose source could not be selected, else 0.
int32_t sourceError() {
  RtInputContext* ctx = inputContext();
  return ctx ? ctx->status : 0;
}

}  // namespace

void zq_hInputContextFree(void* record) {
  zq_StrDelete(&((RtInputContext*)record)->text);
}

int32_t zq_hInputNextItem(char* buffer, int32_t maximum, bool stringMode, bool* isFloat) {
  return readItem(buffer, maximum, stringMode, isFloat);
}

// A number that is not open selects no source: the items of its statement
// read nothing, keep their targets and leave ERR at 1.
extern "C" int32_t zq_FileInput(int32_t fnum) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  RtInputContext* ctx = inputContext();
  if (!ctx)
    return zq_ErrorSetNum(4);
  bool open = zq_hFileIsOpen(handle);
  ctx->source = open ? handle : nullptr;
  ctx->status = open ? 0 : 1;
  zq_StrDelete(&ctx->text);
  ctx->position = 0;
  return zq_ErrorSetNum(ctx->status);
}

extern "C" int32_t zq_InputString(void* dst, intptr_t dstSize, int32_t fillRest) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  char buffer[kItemMaximum + 1];
  bool isFloat;
  readItem(buffer, kItemMaximum, true, &isFloat);
  zq_StrAssign(dst, dstSize, buffer, 0, fillRest);
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputBool(uint8_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  char buffer[kItemMaximum + 1];
  bool isFloat;
  int32_t length = readItem(buffer, kItemMaximum, false, &isFloat);
  *dst = zq_hStrToBool(buffer, length) != 0;
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputByte(int8_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (int8_t)inputSigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputUbyte(uint8_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (uint8_t)inputUnsigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputShort(int16_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (int16_t)inputSigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputUshort(uint16_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (uint16_t)inputUnsigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputInt(int32_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (int32_t)inputSigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputUint(uint32_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (uint32_t)inputUnsigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputLongint(int64_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = inputSigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputUlongint(uint64_t* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = inputUnsigned();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputSingle(float* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = (float)inputDouble();
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputDouble(double* dst) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  *dst = inputDouble();
  return zq_ErrorSetNum(0);
}

int32_t zq_hFileLineInputCore(RtFileHandle* handle, void* dst, intptr_t dstSize, int32_t fillRest) {
  if (!zq_hFileIsOpen(handle))
    return zq_ErrorSetNum(1);
  const RtFileHooks* hooks = handle->hooks;
  bool first = true;
  // Bytes that INPUT gave back come before the device's own.
  if (handle->putBackLength > 0) {
    if (readLineBytes(handle, dst, dstSize, fillRest, true, true))
      return zq_ErrorSetNum(0);
    first = zq_StrLen(dst, dstSize) == 0;
  }
  if (hooks->readLine && first && dstSize == -1) {
    hooks->readLine(handle, (ZQSTRING*)dst);
    return zq_ErrorSetNum(0);
  }
  if (hooks->readLine) {
    ZQSTRING line = {};
    hooks->readLine(handle, &line);
    if (first || ZQ_STRLEN(&line) > 0)
      assignPiece(dst, dstSize, fillRest, line.data, (size_t)ZQ_STRLEN(&line), first);
    zq_StrDelete(&line);
    return zq_ErrorSetNum(0);
  }
  if (!hooks->read || !hooks->eof)
    return zq_ErrorSetNum(1);
  readLineBytes(handle, dst, dstSize, fillRest, first, false);
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_FileLineInput(int32_t fnum, void* dst, intptr_t dstSize, int32_t fillRest) {
  return zq_hFileLineInputCore(zq_hFileHandle(fnum), dst, dstSize, fillRest);
}

namespace {

// After a keyboard line: a terminal has echoed it and the Enter key; for
// input from a file or pipe the line break is written as the console would
// show it. A graphics screen has shown it already.
void endConsoleLine(const ZQSTRING* line, bool ended, int32_t addNewline) {
  if (zq_hGfxHooks && zq_hGfxHooks->echo) {
    zq_hConsoleHandle()->column = 0;
    // Without a window the console still gets the line break of a pipe.
    if (!zq_hGfxHooks->readLine && addNewline && !isatty(STDIN_FILENO)) {
      int32_t row = zq_hConsoleGetRow();
      zq_hConsolePrintRaw("\n", 1, 0);
      zq_hConsoleSetRow(row);
    }
    return;
  }
  if (isatty(STDIN_FILENO))
    zq_hConsoleFollowEcho(line->data, zq_hStrLength(line), ended);
  else if (addNewline)
    zq_hPrintRaw(zq_hConsoleHandle(), "\n", 1);
}

// Reads one line of the standard input into a descriptor; false at its end.
// A graphics window gives the line typed in it; a screen without one shows
// the line read as the terminal would. Without addNewline the cursor stays
// on the input line: a terminal is then read key by key, as its line mode
// would echo the Enter.
bool readConsoleLine(ZQSTRING* line, int32_t addNewline) {
  zq_hConsoleFlush();
  if (zq_hGfxHooks && zq_hGfxHooks->readLine) {
    bool got = zq_hGfxHooks->readLine(line);
    endConsoleLine(line, got, addNewline);
    return got;
  }
  bool graphics = zq_hGfxHooks && zq_hGfxHooks->echo;
  if (!addNewline && !graphics) {
    int32_t got = zq_hConsoleReadLineInPlace(line);
    if (got >= 0)
      return got != 0;
  }
  bool ended = zq_hFileReadLineCore(stdin, line, nullptr) == 0;
  bool got = ended || ZQ_STRLEN(line) > 0;
  if (graphics) {
    if (line->data && ZQ_STRLEN(line) > 0)
      zq_hGfxHooks->echo(line->data, (size_t)ZQ_STRLEN(line));
    zq_hGfxHooks->echo("\n", 1);
  }
  endConsoleLine(line, ended, addNewline);
  return got;
}

void printPrompt(ZQSTRING* prompt, int32_t addQuestion) {
  size_t length = prompt && prompt->data ? zq_hStrLength(prompt) : 0;
  RtFileHandle* console = zq_hConsoleHandle();
  if (length)
    zq_hPrintRaw(console, prompt->data, length);
  if (addQuestion)
    zq_hPrintRaw(console, "? ", 2);
  zq_hStrDelTemp(prompt);
}

}  // namespace

extern "C" int32_t zq_ConsoleInput(ZQSTRING* prompt, int32_t addQuestion, int32_t addNewline) {
  printPrompt(prompt, addQuestion);
  RtInputContext* ctx = inputContext();
  if (!ctx)
    return zq_ErrorSetNum(4);
  ctx->source = nullptr;
  ctx->status = 0;
  ctx->position = 0;
  zq_StrDelete(&ctx->text);
  readConsoleLine(&ctx->text, addNewline);
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_LineInput(ZQSTRING* prompt, void* dst, intptr_t dstSize, int32_t fillRest, int32_t addQuestion,
                                int32_t addNewline) {
  printPrompt(prompt, addQuestion);
  ZQSTRING line = {};
  readConsoleLine(&line, addNewline);
  assignPiece(dst, dstSize, fillRest, line.data, (size_t)ZQ_STRLEN(&line), true);
  zq_StrDelete(&line);
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_InputWstr(wchar_t* dst, intptr_t chars) {
  if (int32_t error = sourceError())
    return zq_ErrorSetNum(error);
  char buffer[kItemMaximum + 1];
  bool isFloat;
  readItem(buffer, kItemMaximum, true, &isFloat);
  zq_WstrAssignFromA(dst, chars, buffer, 0);
  return zq_ErrorSetNum(0);
}

namespace {

// INPUT$: up to count bytes of the file, or of the standard input for 0: on
// a keyboard count keys as they are pressed, from a file or pipe bytes.
char* readBytes(intptr_t count, int32_t fnum, size_t* got) {
  *got = 0;
  if (count <= 0 || count == INTPTR_MAX)
    return nullptr;
  char* buffer = (char*)malloc((size_t)count + 1);
  if (!buffer)
    return nullptr;
  intptr_t keys;
  if (fnum == 0 && (keys = zq_hConsoleReadKeys(buffer, count)) >= 0) {
    *got = (size_t)keys;
  } else if (fnum == 0) {
    zq_hConsoleFlush();
    *got = fread(buffer, 1, (size_t)count, stdin);
  } else {
    zq_hFileGetCore(zq_hFileHandle(fnum), 0, buffer, (size_t)count, got, false);
  }
  buffer[*got] = 0;
  return buffer;
}

}  // namespace

extern "C" ZQSTRING* zq_FileStrInput(intptr_t bytes, int32_t fnum) {
  size_t got;
  char* buffer = readBytes(bytes, fnum, &got);
  ZQSTRING* result = got ? zq_hStrMakeTemp(buffer, (intptr_t)got) : zq_hEmptyStr();
  free(buffer);
  return result;
}

extern "C" wchar_t* zq_FileWstrInput(intptr_t chars, int32_t fnum) {
  size_t got;
  char* buffer = readBytes(chars, fnum, &got);
  wchar_t* result = got ? zq_StrToWstr(buffer) : nullptr;
  free(buffer);
  return result;
}

extern "C" int32_t zq_FileLineInputWstr(int32_t fnum, wchar_t* dst, intptr_t chars) {
  RtFileHandle* handle = zq_hFileHandle(fnum);
  if (!zq_hFileIsOpen(handle) || !handle->hooks->readLineWstr)
    return zq_ErrorSetNum(1);
  handle->hooks->readLineWstr(handle, dst, chars);
  return zq_ErrorSetNum(0);
}

extern "C" int32_t zq_LineInputWstr(const wchar_t* prompt, wchar_t* dst, intptr_t chars, int32_t addQuestion,
                                    int32_t addNewline) {
  printPrompt(zq_WstrToStr(prompt), addQuestion);
  ZQSTRING line = {};
  readConsoleLine(&line, addNewline);
  zq_WstrAssignFromA(dst, chars, &line, -1);
  zq_StrDelete(&line);
  return zq_ErrorSetNum(0);
}
