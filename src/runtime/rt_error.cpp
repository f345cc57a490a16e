// Runtime errors: the error state behind ERR, ERL, ON ERROR and RESUME, and
// the abort that ends a program on an error no handler takes. The abort
// message is only recorded here; the stop routine prints it after module
// destructors ran and files were closed.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

// The error number is the index, so the order must follow the numbering in use: entry 7 has to be
// "null pointer access". The assertion below checks only the count, and a swapped pair would pass
// it.
constexpr const char* errorTexts[] = {
    "",
    "illegal function call",
    "file not found",
    "file I/O error",
    "out of memory",
    "illegal resume",
    "out of bounds array access",
    "null pointer access",
    "no privileges",
    "\"interrupted\" signal",
    "\"illegal instruction\" signal",
    "\"floating point error\" signal",
    "\"segmentation violation\" signal",
    "\"termination request\" signal",
    "\"abnormal termination\" signal",
    "\"quit request\" signal",
    "return without gosub",
    "end of file",
};
static_assert(sizeof errorTexts / sizeof errorTexts[0] == RtErrCount, "one text per error number");

constexpr size_t ABORT_BUFFER_SIZE = 1024;
char abortBuffer[ABORT_BUFFER_SIZE]; // used when no bigger block can be had

// Writes the message into buf (room bytes, cut when it does not fit) and
// returns the length of the whole message.
int formatAbort(char* buf, size_t room, uint32_t errNum, int32_t line, const char* module,
                const char* function) {
  const char* text = zq_hErrorText((int32_t)errNum);
  const char* word = line > 0 ? "of" : "in";
  char number[64] = "";
  char where[32] = "";
  snprintf(number, sizeof number, "\nAborting due to runtime error %d", (int)errNum);
  if (line > 0)
    snprintf(where, sizeof where, " at line %d", (int)line);
  const char* open = text ? " (" : "";
  const char* close = text ? ")" : "";
  if (!text)
    text = "";
  // A function name is printed only together with its module; without a module the place is left
  // out.
  if (module && function)
    return snprintf(buf, room, "%s%s%s%s%s %s %s::%s()\n\n", number, open, text, close, where, word, module,
                    function);
  if (module)
    return snprintf(buf, room, "%s%s%s%s%s %s %s()\n\n", number, open, text, close, where, word, module);
  return snprintf(buf, room, "%s%s%s%s%s\n\n", number, open, text, close, where);
}

} // namespace

RtErrorContext* zq_hErrorCtx(void) {
  return (RtErrorContext*)zq_hCtxGet(RT_CTX_ERROR, sizeof(RtErrorContext), nullptr);
}

// The unsigned comparison rejects negative numbers as well, since -1 becomes the largest 32-bit
// value.
const char* zq_hErrorText(int32_t errNum) {
  if ((uint32_t)errNum >= (uint32_t)RtErrCount)
    return nullptr;
  return errorTexts[errNum];
}

// Formats the message, leaves it in the runtime context and ends the program. zq_ErrorThrowEx and
// takeResume use their context right after this call, so they depend on it not returning.
void zq_hErrorAbort(uint32_t errNum, int32_t line, const char* module, const char* function) {
  // The message is never cut: it gets a block of its own size, and the fixed
  // buffer only when memory has run out.
  int need = formatAbort(nullptr, 0, errNum, line, module, function);
  char* msg = nullptr;
  // The length excludes the terminator: 1023 characters still fit the fixed buffer, 1024 need a
  // block.
  if (need >= 0 && (size_t)need >= ABORT_BUFFER_SIZE)
    msg = (char*)malloc((size_t)need + 1);
  if (msg) {
    formatAbort(msg, (size_t)need + 1, errNum, line, module, function);
  } else {
    msg = abortBuffer;
    formatAbort(msg, ABORT_BUFFER_SIZE, errNum, line, module, function);
    msg[ABORT_BUFFER_SIZE - 1] = '\0';
  }
  // The block is not freed here because the context goes on pointing at it.
  zq_hContext.abortMessage = msg;
  // The exit status keeps only 8 bits; an abort must never read as success,
  // ERROR 0 included.
  int32_t code = (int32_t)errNum;
  // Number 256 has zero low bits and would exit as 0, so it becomes 1; number 7 stays 7.
  if ((code & 0xFF) == 0)
    code = 1;
  zq_End(code);
}

// The flag is kept beside the error number, so a later success that sets the number to 0 does not
// hide the failure. zq_ErrorNoMemory collects it.
void zq_hNoMemory(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (ctx)
    ctx->noMemory = 1;
  zq_ErrorSetNum(RtErrOutOfMemory);
}

// Test and clear: the first call after a failure sets and returns the error again, the next one
// returns 0.
int32_t zq_ErrorNoMemory(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (!ctx || !ctx->noMemory)
    return 0;
  ctx->noMemory = 0;
  return zq_ErrorSetNum(RtErrOutOfMemory);
}

// Aborts even when a handler is set, and line -1 keeps the line out of the message.
void zq_hOutOfMemory(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  zq_hErrorAbort(RtErrOutOfMemory, -1, ctx ? ctx->modName : nullptr, ctx ? ctx->funcName : nullptr);
}

// Hands the number back so that a caller can set and return it in one statement, even when there
// is no context to hold it.
int32_t zq_ErrorSetNum(int32_t n) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (ctx)
    ctx->errNum = n;
  return n;
}

int32_t zq_ErrorGetNum(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  return ctx ? ctx->errNum : 0;
}

// Does not jump itself: it records the error and both resume labels and returns the handler's
// address. A null module keeps the name set before.
void* zq_ErrorThrowEx(int32_t errNum, int32_t line, const char* module, const void* resumeLabel,
                      const void* resumeNextLabel) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (!ctx || !ctx->handler)
    zq_hErrorAbort((uint32_t)errNum, line, module ? module : (ctx ? ctx->modName : nullptr),
                   ctx ? ctx->funcName : nullptr);
  ctx->errNum = errNum;
  ctx->lineNum = line;
  if (module)
    ctx->modName = module;
  ctx->resumeLabel = (void*)resumeLabel;
  ctx->resumeNextLabel = (void*)resumeNextLabel;
  return ctx->handler;
}

// Throws the number left by an earlier zq_ErrorSetNum. It does not test for 0.
void* zq_ErrorThrowAt(int32_t line, const char* module, const void* resumeLabel, const void* resumeNextLabel) {
  return zq_ErrorThrowEx(zq_ErrorGetNum(), line, module, resumeLabel, resumeNextLabel);
}

// Returns the previous handler so that it can be put back. A null handler makes the next throw
// abort.
void* zq_ErrorSetHandler(void* handler) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (!ctx)
    return nullptr;
  void* old = ctx->handler;
  ctx->handler = handler;
  return old;
}

namespace {

// The labels serve once: both are cleared whichever is taken, so a second RESUME without a new
// error aborts as an illegal resume.
void* takeResume(bool next) {
  RtErrorContext* ctx = zq_hErrorCtx();
  void* label = ctx ? (next ? ctx->resumeNextLabel : ctx->resumeLabel) : nullptr;
  if (!label)
    zq_hErrorAbort(RtErrIllegalResume, -1, ctx ? ctx->modName : nullptr, ctx ? ctx->funcName : nullptr);
  ctx->resumeLabel = nullptr;
  ctx->resumeNextLabel = nullptr;
  return label;
}

void assertFailed(const char* file, intptr_t line, const char* func, const char* expr, const wchar_t* wexpr,
                  bool abort) {
  // The pointer chooses the format, which is why the wide callers turn a null expression into an
  // empty wide string.
  if (wexpr)
    fprintf(stderr, "%s(%ld): assertion failed at %s: %ls\n", file ? file : "", (long)line, func ? func : "",
            wexpr);
  else
    fprintf(stderr, "%s(%ld): assertion failed at %s: %s\n", file ? file : "", (long)line, func ? func : "",
            expr ? expr : "");
  fflush(stderr);
  if (abort)
    zq_End(1);
}

} // namespace

void* zq_ErrorResume(void) { return takeResume(false); }

void* zq_ErrorResumeNext(void) { return takeResume(true); }

int32_t zq_ErrorGetLineNum(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  return ctx ? ctx->lineNum : 0;
}

const char* zq_ErrorGetModName(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  return ctx ? ctx->modName : nullptr;
}

const char* zq_ErrorGetFuncName(void) {
  RtErrorContext* ctx = zq_hErrorCtx();
  return ctx ? ctx->funcName : nullptr;
}

// Stores the pointer, not a copy, so the name must live as long as it is set.
const char* zq_ErrorSetModName(const char* name) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (!ctx)
    return nullptr;
  const char* old = ctx->modName;
  ctx->modName = name;
  return old;
}

const char* zq_ErrorSetFuncName(const char* name) {
  RtErrorContext* ctx = zq_hErrorCtx();
  if (!ctx)
    return nullptr;
  const char* old = ctx->funcName;
  ctx->funcName = name;
  return old;
}

void zq_Assert(const char* file, intptr_t line, const char* func, const char* expr) {
  assertFailed(file, line, func, expr, nullptr, true);
}

void zq_AssertW(const char* file, int32_t line, const char* func, const wchar_t* expr) {
  assertFailed(file, line, func, nullptr, expr ? expr : L"", true);
}

void zq_AssertWarn(const char* file, int32_t line, const char* func, const char* expr) {
  assertFailed(file, line, func, expr, nullptr, false);
}

void zq_AssertWarnW(const char* file, int32_t line, const char* func, const wchar_t* expr) {
  assertFailed(file, line, func, nullptr, expr ? expr : L"", false);
}

// Null means the pointer was valid and the program goes on; otherwise the result is the handler's
// address.
void* zq_NullPtrChk(const void* p, int32_t line, const char* module, const void* resume, const void* resumeNext) {
  if (p)
    return nullptr;
  return zq_ErrorThrowEx(RtErrNullPointer, line, module, resume, resumeNext);
}

