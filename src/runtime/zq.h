/* The Zorquil runtime library: the C interface that compiled programs and the
   compiler call. Procedures keep their declared names with C linkage.

   Strings: every routine that accepts a string takes a size argument beside it:
   -1 for a ZQSTRING descriptor, N > 0 for a fixed buffer of N bytes (the NUL
   included), 0 for a zero-terminated text of unknown size. A string result is a
   temporary descriptor (top bit of len set, or a pool descriptor); the routine
   that receives it as an argument releases it. An empty result is the shared
   empty descriptor, never a null pointer.
   Wide strings are zero-terminated wchar_t texts in malloc blocks; a null
   pointer is the empty text, and the caller frees results with zq_WstrDelete. */
#ifndef ZQ_H
#define ZQ_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The compiler calls the library with the target's default convention
   (ZQ_API: stdcall on 32-bit Windows, with its decorated names), except the
   variadic procedures and those marked ZQ_CDECL; callbacks follow suit. */
#if defined(_WIN32) && defined(__i386__)
#define ZQ_API __attribute__((stdcall))
#define ZQ_CDECL __attribute__((cdecl))
#else
#define ZQ_API
#define ZQ_CDECL
#endif

/* ---- Strings ---------------------------------------------------------- */

/* The string descriptor. len holds the length in all bits but the top one,
   which marks a temporary result; size is the capacity (the buffer has
   size + 1 bytes for the NUL). {NULL, 0, 0} is the empty string. */
typedef struct ZQSTRING {
  char* data;
  intptr_t len;
  intptr_t size;
} ZQSTRING;

#define ZQ_STR_TEMPFLAG INTPTR_MIN
#define ZQ_STR_LENMASK INTPTR_MAX
#define ZQ_STRLEN(s) ((s)->len & ZQ_STR_LENMASK)
#define ZQ_STR_ISTEMP(s) (((s)->len & ZQ_STR_TEMPFLAG) != 0)

/* Number of descriptors in the temporary pool. */
#define ZQ_TEMPSTR_POOLSIZE 256

/* ---- Arrays ----------------------------------------------------------- */

/* One dimension row (generated code names it __ZQ_ARRAYDIMTB$). */
typedef struct ZQARRAYDIM {
  intptr_t elements; /* ubound - lbound + 1 */
  intptr_t lbound;
  intptr_t ubound;
} ZQARRAYDIM;

#define ZQ_ARRAY_MAXDIMENSIONS 8
#define ZQ_ARRAY_ROWSMASK 0x0F  /* flags: number of dimTB rows */
#define ZQ_ARRAY_FIXEDDIM 0x10  /* flags: the dimension count is fixed */
#define ZQ_ARRAY_FIXEDSIZE 0x20 /* flags: static storage, never freed */

/* The array descriptor. A descriptor made by the compiler has as many dimTB
   rows as flags & ZQ_ARRAY_ROWSMASK says; a descriptor whose row count is 0
   (a zero-filled ZQARRAY made by C code) has all ZQ_ARRAY_MAXDIMENSIONS rows. */
typedef struct ZQARRAY {
  void* data; /* origin: where the element with all indices 0 would lie */
  void* ptr;  /* the allocation, NULL when none */
  size_t size;
  size_t element_len;
  size_t dimensions; /* in use; 0 before the first REDIM */
  size_t flags;
  ZQARRAYDIM dimTB[ZQ_ARRAY_MAXDIMENSIONS];
} ZQARRAY;

typedef void(ZQ_CDECL* ZQ_ELEMPROC)(void* element);

/* ---- Runtime errors --------------------------------------------------- */

typedef enum RtError {
  RtErrOk = 0,
  RtErrIllegalFunctionCall = 1,
  RtErrFileNotFound = 2,
  RtErrFileIO = 3,
  RtErrOutOfMemory = 4,
  RtErrIllegalResume = 5,
  RtErrOutOfBounds = 6,
  RtErrNullPointer = 7,
  RtErrNoPrivileges = 8,
  RtErrSigInterrupt = 9,
  RtErrSigIllegalInstruction = 10,
  RtErrSigFloatingPoint = 11,
  RtErrSigSegmentation = 12,
  RtErrSigTermination = 13,
  RtErrSigAbnormal = 14,
  RtErrSigQuit = 15,
  RtErrReturnWithoutGosub = 16,
  RtErrEndOfFile = 17,
  RtErrCount = 18
} RtError;

int32_t ZQ_API zq_ErrorSetNum(int32_t n);
int32_t ZQ_API zq_ErrorGetNum(void);
// 4 (and ERR 4) when a result could not be allocated since the last call, else 0.
int32_t ZQ_API zq_ErrorNoMemory(void);
void* ZQ_CDECL zq_ErrorThrowEx(int32_t errNum, int32_t line, const char* module, const void* resumeLabel,
                      const void* resumeNextLabel);
void* ZQ_CDECL zq_ErrorThrowAt(int32_t line, const char* module, const void* resumeLabel, const void* resumeNextLabel);
void* ZQ_API zq_ErrorSetHandler(void* handler);
void* ZQ_CDECL zq_ErrorResume(void);
void* ZQ_CDECL zq_ErrorResumeNext(void);
int32_t ZQ_API zq_ErrorGetLineNum(void);
const char* ZQ_API zq_ErrorGetModName(void);
const char* ZQ_API zq_ErrorGetFuncName(void);
const char* ZQ_API zq_ErrorSetModName(const char* name);
const char* ZQ_API zq_ErrorSetFuncName(const char* name);
void ZQ_API zq_Assert(const char* file, intptr_t line, const char* func, const char* expr);
void ZQ_API zq_AssertW(const char* file, int32_t line, const char* func, const wchar_t* expr);
void ZQ_API zq_AssertWarn(const char* file, int32_t line, const char* func, const char* expr);
void ZQ_API zq_AssertWarnW(const char* file, int32_t line, const char* func, const wchar_t* expr);

/* ---- Start-up and shut-down ------------------------------------------- */

void ZQ_API zq_Init(int32_t argc, char** argv, int32_t dialect);
void ZQ_API zq_End(int32_t code) __attribute__((noreturn));
void ZQ_API zq_InitSignals(void);
uint32_t ZQ_CDECL zq_CpuDetect(void);
/* COMMAND$: argument n, or all arguments joined by blanks for n < 0. */
ZQSTRING* ZQ_API zq_Command(int32_t n);

/* GOSUB through setjmp: ctx is the procedure's stack pointer (null when no
   GOSUB is active). Push returns the jump buffer for setjmp; Return jumps
   back through it, or returns error 16 when nothing is pushed. */
void* ZQ_API zq_GosubPush(void** ctx);
int32_t ZQ_API zq_GosubPop(void** ctx);
int32_t ZQ_API zq_GosubReturn(void** ctx);
// The return point stored first in the newest buffer, popped; null with ERR 16 when none.
void* ZQ_API zq_GosubReturnAddr(void** ctx);
void ZQ_API zq_GosubExit(void** ctx);

/* DATA tables: RESTORE to a table, READ the next item into a target. */
void ZQ_API zq_DataRestore(const void* table);
void ZQ_API zq_DataReadStr(void* dst, intptr_t size, int32_t fill);
void ZQ_API zq_DataReadWstr(wchar_t* dst, intptr_t chars);
void ZQ_API zq_DataReadBool(int8_t* dst);
void ZQ_API zq_DataReadByte(int8_t* dst);
void ZQ_API zq_DataReadShort(int16_t* dst);
void ZQ_API zq_DataReadInt(int32_t* dst);
void ZQ_API zq_DataReadLongint(int64_t* dst);
void ZQ_API zq_DataReadUByte(uint8_t* dst);
void ZQ_API zq_DataReadUShort(uint16_t* dst);
void ZQ_API zq_DataReadUInt(uint32_t* dst);
void ZQ_API zq_DataReadULongint(uint64_t* dst);
void ZQ_API zq_DataReadSingle(float* dst);
void ZQ_API zq_DataReadDouble(double* dst);

/* RANDOMIZE (a seed of -1 takes one from the clock) and RND: n > 0 the next
   number, n = 0 the last one again, n < 0 reseeds from n first. */
void ZQ_API zq_Randomize(double seed, int32_t algorithm);
double ZQ_API zq_Rnd(float n);
/* FRE: bytes of free memory. */
uintptr_t ZQ_API zq_GetMemAvail(int32_t mode);

/* ---- Run-time type information --------------------------------------- */

/* The RTTI record of a type with a virtual table (slot 1 of the table). */
typedef struct ZQRTTI {
  void* stdlibvtable;
  const char* id; /* the type's back-end name */
  const struct ZQRTTI* base;
} ZQRTTI;

extern const ZQRTTI __zq_ZTS6Object;
/* IS: -1 when the object's type is the given type or derives from it. */
int32_t ZQ_API zq_IsTypeOf(const void* object, const void* rtti);

/* ---- Threads and dynamic libraries ---------------------------------- */

typedef void(ZQ_API* ZQ_THREADPROC)(void* param);

void* ZQ_API zq_ThreadCreate(ZQ_THREADPROC proc, void* param, intptr_t stackSize);
void ZQ_API zq_ThreadWait(void* thread);
/* THREADCALL: proc's arguments as (type code, address) pairs after count;
   null with ERR 1 when a code or the convention cannot be passed. */
void* zq_ThreadCall(void* proc, int32_t conv, intptr_t stackSize, int32_t count, ...);
void* ZQ_API zq_MutexCreate(void);
void ZQ_API zq_MutexDestroy(void* mutex);
void ZQ_API zq_MutexLock(void* mutex);
void ZQ_API zq_MutexUnlock(void* mutex);
void* ZQ_API zq_CondCreate(void);
void ZQ_API zq_CondDestroy(void* cond);
void ZQ_API zq_CondSignal(void* cond);
void ZQ_API zq_CondBroadcast(void* cond);
void ZQ_API zq_CondWait(void* cond, void* mutex);
void* ZQ_API zq_DylibLoad(ZQSTRING* name);
void* ZQ_API zq_DylibSymbol(void* library, ZQSTRING* symbol);
void* ZQ_API zq_DylibSymbolByOrd(void* library, int16_t ordinal);
void ZQ_API zq_DylibFree(void* library);

/* ---- String descriptors and temporaries ------------------------------- */

ZQSTRING* ZQ_API zq_StrAssign(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest);
ZQSTRING* ZQ_API zq_StrInit(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest);
ZQSTRING* ZQ_API zq_StrConcat(ZQSTRING* result, const void* a, intptr_t aSize, const void* b, intptr_t bSize);
ZQSTRING* ZQ_API zq_StrConcatAssign(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest);
ZQSTRING* ZQ_API zq_StrConcatByref(void* dst, intptr_t dstSize, const void* src, intptr_t srcSize, int32_t fillRest);
int32_t ZQ_API zq_StrCompare(const void* a, intptr_t aSize, const void* b, intptr_t bSize);
intptr_t ZQ_API zq_StrLen(const void* str, intptr_t size);
void ZQ_API zq_StrDelete(ZQSTRING* str);
int32_t ZQ_API zq_hStrDelTemp(ZQSTRING* str);
ZQSTRING* ZQ_API zq_StrAllocTempDescZ(const char* text);
ZQSTRING* ZQ_API zq_StrAllocTempDescZEx(const char* text, intptr_t length);
ZQSTRING* ZQ_API zq_StrAllocTempDescF(const void* buffer, intptr_t size);
ZQSTRING* ZQ_API zq_StrAllocTempResult(ZQSTRING* local);
/* Number of pool descriptors in use (temporaries in transit). */
int32_t ZQ_API zq_hStrTempInUse(void);

/* LSET/RSET (the destination keeps its length), SWAP of two strings. */
void ZQ_API zq_StrLset(ZQSTRING* dst, ZQSTRING* src);
void ZQ_API zq_StrRset(ZQSTRING* dst, ZQSTRING* src);
void ZQ_API zq_StrSwap(void* a, intptr_t aSize, int32_t aFixed, void* b, intptr_t bSize, int32_t bFixed);

/* ---- String functions ------------------------------------------------- */

uint32_t ZQ_API zq_ASC(ZQSTRING* s, intptr_t pos);
ZQSTRING* zq_CHR(int32_t n, ...);
ZQSTRING* ZQ_API zq_StrFill1(intptr_t n, int32_t code);
ZQSTRING* ZQ_API zq_StrFill2(intptr_t n, ZQSTRING* s);
ZQSTRING* ZQ_API zq_SPACE(intptr_t n);
ZQSTRING* ZQ_API zq_LEFT(ZQSTRING* s, intptr_t n);
ZQSTRING* ZQ_API zq_RIGHT(ZQSTRING* s, intptr_t n);
ZQSTRING* ZQ_API zq_StrMid(ZQSTRING* s, intptr_t start, intptr_t n);
/* The byte at 1-based pos as 0 to 255, -1 outside the text: equal codes mean
   equal one-character (or empty) slices, and the order is theirs too. */
int32_t ZQ_API zq_StrCharCode(ZQSTRING* s, intptr_t pos);
/* dst = MID(s, start, n) without building the slice; s may be dst. With
   init, dst holds nothing yet (a declaration). */
void ZQ_API zq_StrAssignSlice(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n, int32_t init);
/* dst &= the byte code & 255; a negative code appends nothing. */
ZQSTRING* ZQ_API zq_StrConcatAssignCode(ZQSTRING* dst, int32_t code);
ZQSTRING* ZQ_API zq_StrConcatAssignLongint(ZQSTRING* dst, int64_t n);
ZQSTRING* ZQ_API zq_StrConcatAssignULongint(ZQSTRING* dst, uint64_t n);
/* dst &= MID(s, start, n) without building the slice; s may be dst. */
ZQSTRING* ZQ_API zq_StrConcatAssignMid(ZQSTRING* dst, ZQSTRING* s, intptr_t start, intptr_t n);
/* The one-byte forms for code that calls them instead of testing inline,
   s and dst variables: dst &= MID(s, start, 1), dst = MID(s, start, 1) and
   dst &= s, each of which s may be dst. */
ZQSTRING* ZQ_API zq_StrConcatAssignMid1(ZQSTRING* dst, ZQSTRING* s, intptr_t start);
void ZQ_API zq_StrAssignMid1(ZQSTRING* dst, ZQSTRING* s, intptr_t start);
ZQSTRING* ZQ_API zq_StrConcatAssignVar(ZQSTRING* dst, ZQSTRING* s);
void ZQ_API zq_StrAssignMid(ZQSTRING* dst, intptr_t start, intptr_t n, ZQSTRING* src);
void ZQ_API zq_LEFTSELF(ZQSTRING* s, intptr_t n);
intptr_t ZQ_API zq_StrInstr(intptr_t start, ZQSTRING* s, ZQSTRING* pattern);
/* INSTR with the one-byte pattern of code & 255; a negative code is the empty pattern. */
intptr_t ZQ_API zq_StrInstrCode(intptr_t start, ZQSTRING* s, int32_t code);
/* INSTR in the length bytes of a literal, which need no descriptor. */
intptr_t ZQ_API zq_StrInstrInText(intptr_t start, const char* text, intptr_t length, ZQSTRING* pattern);
intptr_t ZQ_API zq_StrInstrCodeInText(intptr_t start, const char* text, intptr_t length, int32_t code);
intptr_t ZQ_API zq_StrInstrAny(intptr_t start, ZQSTRING* s, ZQSTRING* chars);
intptr_t ZQ_API zq_StrInstrRev(ZQSTRING* s, ZQSTRING* pattern, intptr_t start);
intptr_t ZQ_API zq_StrInstrRevAny(ZQSTRING* s, ZQSTRING* chars, intptr_t start);
ZQSTRING* ZQ_API zq_StrLcase2(ZQSTRING* s, int32_t mode);
ZQSTRING* ZQ_API zq_StrUcase2(ZQSTRING* s, int32_t mode);
ZQSTRING* ZQ_API zq_TRIM(ZQSTRING* s);
ZQSTRING* ZQ_API zq_TrimAny(ZQSTRING* s, ZQSTRING* chars);
ZQSTRING* ZQ_API zq_TrimEx(ZQSTRING* s, ZQSTRING* pattern);
ZQSTRING* ZQ_API zq_RTRIM(ZQSTRING* s);
ZQSTRING* ZQ_API zq_RTrimAny(ZQSTRING* s, ZQSTRING* chars);
ZQSTRING* ZQ_API zq_RTrimEx(ZQSTRING* s, ZQSTRING* pattern);
ZQSTRING* ZQ_API zq_LTRIM(ZQSTRING* s);
ZQSTRING* ZQ_API zq_LTrimAny(ZQSTRING* s, ZQSTRING* chars);
ZQSTRING* ZQ_API zq_LTrimEx(ZQSTRING* s, ZQSTRING* pattern);
void ZQ_API zq_MemSwap(void* a, void* b, intptr_t n);
void ZQ_API zq_MemCopyClear(void* dst, uintptr_t dstLen, const void* src, uintptr_t srcLen);

/* ---- Number texts and numeric helpers --------------------------------- */

double ZQ_API zq_VAL(ZQSTRING* s);
int32_t ZQ_API zq_VALINT(ZQSTRING* s);
uint32_t ZQ_API zq_VALUINT(ZQSTRING* s);
int64_t ZQ_API zq_VALLNG(ZQSTRING* s);
uint64_t ZQ_API zq_VALULNG(ZQSTRING* s);
int8_t ZQ_API zq_VALBOOL(ZQSTRING* s);

ZQSTRING* ZQ_API zq_IntToStr(int32_t n);
ZQSTRING* ZQ_API zq_UIntToStr(uint32_t n);
ZQSTRING* ZQ_API zq_LongintToStr(int64_t n);
ZQSTRING* ZQ_API zq_ULongintToStr(uint64_t n);
ZQSTRING* ZQ_API zq_FloatToStr(float x);
ZQSTRING* ZQ_API zq_DoubleToStr(double x);
ZQSTRING* ZQ_API zq_BoolToStr(int8_t b);
/* The classic forms: a blank before a non-negative number, no 0 before the
   decimal point, an exponent as E+nn (single) or D+nn (double). */
ZQSTRING* ZQ_API zq_IntToStrQB(int32_t n);
ZQSTRING* ZQ_API zq_UIntToStrQB(uint32_t n);
ZQSTRING* ZQ_API zq_LongintToStrQB(int64_t n);
ZQSTRING* ZQ_API zq_ULongintToStrQB(uint64_t n);
ZQSTRING* ZQ_API zq_FloatToStrQB(float x);
ZQSTRING* ZQ_API zq_DoubleToStrQB(double x);

ZQSTRING* ZQ_API zq_HEX_b(uint8_t n);
ZQSTRING* ZQ_API zq_HEX_s(uint16_t n);
ZQSTRING* ZQ_API zq_HEX_i(uint32_t n);
ZQSTRING* ZQ_API zq_HEX_l(uint64_t n);
ZQSTRING* ZQ_API zq_HEX_p(const void* p);
ZQSTRING* ZQ_API zq_HEXEx_b(uint8_t n, int32_t digits);
ZQSTRING* ZQ_API zq_HEXEx_s(uint16_t n, int32_t digits);
ZQSTRING* ZQ_API zq_HEXEx_i(uint32_t n, int32_t digits);
ZQSTRING* ZQ_API zq_HEXEx_l(uint64_t n, int32_t digits);
ZQSTRING* ZQ_API zq_HEXEx_p(const void* p, int32_t digits);
ZQSTRING* ZQ_API zq_OCT_b(uint8_t n);
ZQSTRING* ZQ_API zq_OCT_s(uint16_t n);
ZQSTRING* ZQ_API zq_OCT_i(uint32_t n);
ZQSTRING* ZQ_API zq_OCT_l(uint64_t n);
ZQSTRING* ZQ_API zq_OCT_p(const void* p);
ZQSTRING* ZQ_API zq_OCTEx_b(uint8_t n, int32_t digits);
ZQSTRING* ZQ_API zq_OCTEx_s(uint16_t n, int32_t digits);
ZQSTRING* ZQ_API zq_OCTEx_i(uint32_t n, int32_t digits);
ZQSTRING* ZQ_API zq_OCTEx_l(uint64_t n, int32_t digits);
ZQSTRING* ZQ_API zq_OCTEx_p(const void* p, int32_t digits);
ZQSTRING* ZQ_API zq_BIN_b(uint8_t n);
ZQSTRING* ZQ_API zq_BIN_s(uint16_t n);
ZQSTRING* ZQ_API zq_BIN_i(uint32_t n);
ZQSTRING* ZQ_API zq_BIN_l(uint64_t n);
ZQSTRING* ZQ_API zq_BIN_p(const void* p);
ZQSTRING* ZQ_API zq_BINEx_b(uint8_t n, int32_t digits);
ZQSTRING* ZQ_API zq_BINEx_s(uint16_t n, int32_t digits);
ZQSTRING* ZQ_API zq_BINEx_i(uint32_t n, int32_t digits);
ZQSTRING* ZQ_API zq_BINEx_l(uint64_t n, int32_t digits);
ZQSTRING* ZQ_API zq_BINEx_p(const void* p, int32_t digits);

double ZQ_API zq_CVD(ZQSTRING* s);
float ZQ_API zq_CVS(ZQSTRING* s);
int16_t ZQ_API zq_CVSHORT(ZQSTRING* s);
int32_t ZQ_API zq_CVL(ZQSTRING* s);
int64_t ZQ_API zq_CVLONGINT(ZQSTRING* s);
double ZQ_API zq_CVDFROMLONGINT(int64_t n);
float ZQ_API zq_CVSFROML(int32_t n);
int32_t ZQ_API zq_CVLFROMS(float x);
int64_t ZQ_API zq_CVLONGINTFROMD(double x);
ZQSTRING* ZQ_API zq_MKD(double x);
ZQSTRING* ZQ_API zq_MKS(float x);
ZQSTRING* ZQ_API zq_MKSHORT(int16_t n);
ZQSTRING* ZQ_API zq_MKI(intptr_t n);
ZQSTRING* ZQ_API zq_MKL(int32_t n);
ZQSTRING* ZQ_API zq_MKLONGINT(int64_t n);

float ZQ_API zq_FIXSingle(float x);
double ZQ_API zq_FIXDouble(double x);
float ZQ_API zq_FRACf(float x);
double ZQ_API zq_FRACd(double x);
int32_t ZQ_API zq_SGNi(int32_t n);
int32_t ZQ_API zq_SGNl(int64_t n);
int32_t ZQ_API zq_SGNSingle(float x);
int32_t ZQ_API zq_SGNDouble(double x);

/* ---- Wide strings ----------------------------------------------------- */

wchar_t* ZQ_API zq_WstrAlloc(intptr_t n);
wchar_t* ZQ_API zq_WstrAssign(wchar_t* dst, intptr_t dstChars, const wchar_t* src);
wchar_t* ZQ_API zq_WstrConcatAssign(wchar_t* dst, intptr_t dstChars, const wchar_t* src);
void ZQ_API zq_WstrDelete(const wchar_t* p);
wchar_t* zq_WstrChr(int32_t n, ...);
wchar_t* ZQ_API zq_WstrConcat(const wchar_t* a, const wchar_t* b);
wchar_t* ZQ_API zq_WstrConcatWA(const wchar_t* a, const void* b, intptr_t bSize);
wchar_t* ZQ_API zq_WstrConcatAW(const void* a, intptr_t aSize, const wchar_t* b);
int32_t ZQ_API zq_WstrCompare(const wchar_t* a, const wchar_t* b);
wchar_t* ZQ_API zq_WstrAssignFromA(wchar_t* dst, intptr_t dstChars, const void* src, intptr_t srcSize);
ZQSTRING* ZQ_API zq_WstrAssignToA(void* dst, intptr_t dstSize, const wchar_t* src, int32_t fillRest);
ZQSTRING* ZQ_API zq_WstrAssignToA_Init(void* dst, intptr_t dstSize, const wchar_t* src, int32_t fillRest);
wchar_t* ZQ_API zq_StrToWstr(const char* src);
ZQSTRING* ZQ_API zq_WstrToStr(const wchar_t* src);

wchar_t* ZQ_API zq_BoolToWstr(int8_t b);
wchar_t* ZQ_API zq_IntToWstr(int32_t n);
wchar_t* ZQ_API zq_UIntToWstr(uint32_t n);
wchar_t* ZQ_API zq_LongintToWstr(int64_t n);
wchar_t* ZQ_API zq_ULongintToWstr(uint64_t n);
wchar_t* ZQ_API zq_FloatToWstr(float x);
wchar_t* ZQ_API zq_DoubleToWstr(double x);
wchar_t* ZQ_API zq_WstrHex_b(uint8_t n);
wchar_t* ZQ_API zq_WstrHex_s(uint16_t n);
wchar_t* ZQ_API zq_WstrHex_i(uint32_t n);
wchar_t* ZQ_API zq_WstrHex_l(uint64_t n);
wchar_t* ZQ_API zq_WstrHex_p(const void* p);
wchar_t* ZQ_API zq_WstrHexEx_b(uint8_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrHexEx_s(uint16_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrHexEx_i(uint32_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrHexEx_l(uint64_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrHexEx_p(const void* p, int32_t digits);
wchar_t* ZQ_API zq_WstrOct_b(uint8_t n);
wchar_t* ZQ_API zq_WstrOct_s(uint16_t n);
wchar_t* ZQ_API zq_WstrOct_i(uint32_t n);
wchar_t* ZQ_API zq_WstrOct_l(uint64_t n);
wchar_t* ZQ_API zq_WstrOct_p(const void* p);
wchar_t* ZQ_API zq_WstrOctEx_b(uint8_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrOctEx_s(uint16_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrOctEx_i(uint32_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrOctEx_l(uint64_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrOctEx_p(const void* p, int32_t digits);
wchar_t* ZQ_API zq_WstrBin_b(uint8_t n);
wchar_t* ZQ_API zq_WstrBin_s(uint16_t n);
wchar_t* ZQ_API zq_WstrBin_i(uint32_t n);
wchar_t* ZQ_API zq_WstrBin_l(uint64_t n);
wchar_t* ZQ_API zq_WstrBin_p(const void* p);
wchar_t* ZQ_API zq_WstrBinEx_b(uint8_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrBinEx_s(uint16_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrBinEx_i(uint32_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrBinEx_l(uint64_t n, int32_t digits);
wchar_t* ZQ_API zq_WstrBinEx_p(const void* p, int32_t digits);

double ZQ_API zq_WstrVal(const wchar_t* s);
int8_t ZQ_API zq_WstrValBool(const wchar_t* s);
int32_t ZQ_API zq_WstrValInt(const wchar_t* s);
uint32_t ZQ_API zq_WstrValUInt(const wchar_t* s);
int64_t ZQ_API zq_WstrValLng(const wchar_t* s);
uint64_t ZQ_API zq_WstrValULng(const wchar_t* s);

intptr_t ZQ_API zq_WstrLen(const wchar_t* s);
uint32_t ZQ_API zq_WstrAsc(const wchar_t* s, intptr_t pos);
wchar_t* ZQ_API zq_WstrFill1(intptr_t n, int32_t code);
wchar_t* ZQ_API zq_WstrFill2(intptr_t n, const wchar_t* s);
wchar_t* ZQ_API zq_WstrSpace(intptr_t n);
wchar_t* ZQ_API zq_WstrLeft(const wchar_t* s, intptr_t n);
wchar_t* ZQ_API zq_WstrRight(const wchar_t* s, intptr_t n);
wchar_t* ZQ_API zq_WstrMid(const wchar_t* s, intptr_t start, intptr_t n);
void ZQ_API zq_WstrAssignMid(wchar_t* dst, intptr_t dstChars, intptr_t start, intptr_t n, const wchar_t* src);
void ZQ_API zq_WstrLset(wchar_t* dst, const wchar_t* src);
void ZQ_API zq_WstrRset(wchar_t* dst, const wchar_t* src);
intptr_t ZQ_API zq_WstrInstr(intptr_t start, const wchar_t* s, const wchar_t* pattern);
intptr_t ZQ_API zq_WstrInstrAny(intptr_t start, const wchar_t* s, const wchar_t* chars);
intptr_t ZQ_API zq_WstrInstrRev(const wchar_t* s, const wchar_t* pattern, intptr_t start);
intptr_t ZQ_API zq_WstrInstrRevAny(const wchar_t* s, const wchar_t* chars, intptr_t start);
wchar_t* ZQ_API zq_WstrLcase2(const wchar_t* s, int32_t mode);
wchar_t* ZQ_API zq_WstrUcase2(const wchar_t* s, int32_t mode);
wchar_t* ZQ_API zq_WstrTrim(const wchar_t* s);
wchar_t* ZQ_API zq_WstrTrimAny(const wchar_t* s, const wchar_t* chars);
wchar_t* ZQ_API zq_WstrTrimEx(const wchar_t* s, const wchar_t* pattern);
wchar_t* ZQ_API zq_WstrRTrim(const wchar_t* s);
wchar_t* ZQ_API zq_WstrRTrimAny(const wchar_t* s, const wchar_t* chars);
wchar_t* ZQ_API zq_WstrRTrimEx(const wchar_t* s, const wchar_t* pattern);
wchar_t* ZQ_API zq_WstrLTrim(const wchar_t* s);
wchar_t* ZQ_API zq_WstrLTrimAny(const wchar_t* s, const wchar_t* chars);
wchar_t* ZQ_API zq_WstrLTrimEx(const wchar_t* s, const wchar_t* pattern);
void ZQ_API zq_WstrSwap(wchar_t* a, intptr_t aChars, wchar_t* b, intptr_t bChars);

/* ---- Dynamic arrays --------------------------------------------------- */

/* REDIM of plain or string elements: dimension count, then one (lbound, ubound)
   pair of intptr_t values per dimension. */
int32_t ZQ_CDECL zq_ArrayRedimEx(ZQARRAY* desc, size_t elementLen, int32_t clear, int32_t isString, size_t dimensions,
                        ...);
int32_t ZQ_CDECL zq_ArrayRedimPresvEx(ZQARRAY* desc, size_t elementLen, int32_t clear, int32_t isString,
                             size_t dimensions, ...);
int32_t ZQ_CDECL zq_ArrayRedimObj(ZQARRAY* desc, size_t elementLen, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor, size_t dimensions,
                         ...);
int32_t ZQ_CDECL zq_ArrayRedimPresvObj(ZQARRAY* desc, size_t elementLen, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor,
                              size_t dimensions, ...);
int32_t ZQ_API zq_ArrayRedimTo(ZQARRAY* dst, const ZQARRAY* src, int32_t isString, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor);
void ZQ_API zq_ArrayDestructObj(ZQARRAY* desc, ZQ_ELEMPROC dtor);
void ZQ_API zq_ArrayDestructStr(ZQARRAY* desc);
int32_t ZQ_API zq_ArrayClear(ZQARRAY* desc);
int32_t ZQ_API zq_ArrayClearObj(ZQARRAY* desc, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor);
int32_t ZQ_API zq_ArrayErase(ZQARRAY* desc);
int32_t ZQ_API zq_ArrayEraseObj(ZQARRAY* desc, ZQ_ELEMPROC ctor, ZQ_ELEMPROC dtor);
void ZQ_API zq_ArrayStrErase(ZQARRAY* desc);
intptr_t ZQ_API zq_ArrayLBound(const ZQARRAY* desc, intptr_t dimension);
intptr_t ZQ_API zq_ArrayUBound(const ZQARRAY* desc, intptr_t dimension);
/* Index and pointer checks: NULL when the index is inside the bounds (the
   pointer is not null), else the address that raising error 6 (7) gives. */
// resume, resumeNext: where RESUME and RESUME NEXT go after a failed check
// (null: nowhere).
void* ZQ_API zq_ArraySngBoundChk(uintptr_t index, uintptr_t ubound, int32_t line, const char* module,
                                 const void* resume, const void* resumeNext);
void* ZQ_API zq_ArrayBoundChk(intptr_t index, intptr_t lbound, intptr_t ubound, int32_t line, const char* module,
                              const void* resume, const void* resumeNext);
void* ZQ_API zq_NullPtrChk(const void* p, int32_t line, const char* module, const void* resume,
                           const void* resumeNext);

/* ---- Date, time and FORMAT -------------------------------------------- */

/* DATE$ "mm-dd-yyyy", TIME$ "hh:mm:ss" (local time); TIMER: seconds since
   local midnight. SETDATE and SETTIME return 0 or the error number: 1 for a
   text that is no valid date or time, 8 when the clock may not be set. */
ZQSTRING* ZQ_API zq_Date(void);
ZQSTRING* ZQ_API zq_Time(void);
double ZQ_API zq_Timer(void);
int32_t ZQ_API zq_SetDate(ZQSTRING* date);
int32_t ZQ_API zq_SetTime(ZQSTRING* time);
/* FORMAT: a number or a date serial formatted by a pattern; the pattern is
   released. Error 1 and the empty string for a malformed pattern. */
ZQSTRING* ZQ_API zq_hStrFormatNumber(double value, ZQSTRING* pattern);

#ifdef __cplusplus
}
#endif

#include "zq_io.h"

#endif
