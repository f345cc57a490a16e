// Runtime-procedure declarations: the static tables that declare every
// runtime-library procedure generated code may call, their registration per
// module, lookup by fixed slot, and the builders of runtime calls. The
// declared symbols belong to the module's symbol table; the lookup cache only
// points at them and is emptied by rtlEnd.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/list.h"
#include "symbols/sym.h"

struct AstNode;

// ---------------------------------------------------------------------------
// rtl_core.cpp: declaration records, the table walker, lookup and helpers

// One parameter slot. A procedure-pointer parameter is followed by the slots
// of its prototype's parameters and one slot holding the prototype's result.
struct RtlParamDef {
  Dtype dtype;       // DT_NOTYPE declares `any ptr`
  int64_t mode;      // ParamMode; 0 only in a prototype's result slot
  int64_t optional;  // -1: `defaultValue` applies
  int64_t defaultValue;
};

inline constexpr int RTL_MAXPARAMS = 16;

struct RtlProcDef {
  const char* name;   // null ends a table
  const char* alias;  // link name, or null for the name itself
  Dtype result;       // 0: no result
  int64_t callConv;   // CallingConvention, -1 the target's default
  RtlCallbackFn callback;
  int64_t flags;      // RtlProcFlags
  int64_t paramCount;
  std::array<RtlParamDef, RTL_MAXPARAMS> params;
};

enum RtlProcFlags : int64_t {
  RTL_OVERLOADED = 0x1,
  RTL_ERRORCHECK = 0x2,    // the result is a runtime error code
  RTL_MT = 0x4,            // only where the dialect has threads
  RTL_DOLLAR = 0x40,       // also accepted with a '$' suffix
  RTL_QBUNDERSCORE = 0x80, // "__" + name in the qb dialect
  RTL_QBONLY = 0x100,
  RTL_NOTZQ = 0x200,       // every dialect but the default one
  RTL_ZQONLY = 0x400,
  RTL_NOSIDEEFFECTS = 0x800,
  RTL_X86ONLY = 0x4000,    // only for the 32-bit x86 family
};

// Type words of the tables: `const T` and `T ptr`.
constexpr Dtype rtlConst(Dtype d) { return d | (Dtype(1) << DT_CONST_SHIFT); }
constexpr Dtype rtlPtr(Dtype d) { return dtypeAddrOf(d); }

constexpr RtlParamDef rtlByval(Dtype d) { return {d, PARAM_BYVAL, 0, 0}; }
constexpr RtlParamDef rtlByref(Dtype d) { return {d, PARAM_BYREF, 0, 0}; }
constexpr RtlParamDef rtlArray(Dtype d) { return {d, PARAM_BYDESC, 0, 0}; }
constexpr RtlParamDef rtlVararg(Dtype d) { return {d, PARAM_VARARG, 0, 0}; }
constexpr RtlParamDef rtlByvalOpt(Dtype d, int64_t v) { return {d, PARAM_BYVAL, -1, v}; }
constexpr RtlParamDef rtlByrefOpt(Dtype d, int64_t v) { return {d, PARAM_BYREF, -1, v}; }
// A procedure-pointer parameter whose prototype has `count` parameters.
constexpr RtlParamDef rtlProcPtr(int64_t count) { return {rtlPtr(DT_FUNCTION), PARAM_BYVAL, -1, count}; }
constexpr RtlParamDef rtlProtoResult(Dtype d) { return {d, PARAM_NONE, 0, 0}; }

// Lookup slots, fixed per runtime procedure.
enum RtlProcId : int32_t {
  RTL_PROC_STRINIT = 0,
  RTL_PROC_STRDELETE = 1,
  RTL_PROC_HSTRDELTEMP = 2,
  RTL_PROC_STRASSIGN = 3,
  RTL_PROC_STRCONCAT = 4,
  RTL_PROC_STRCONCATBYREF = 5,
  RTL_PROC_STRCOMPARE = 6,
  RTL_PROC_STRCONCATASSIGN = 7,
  RTL_PROC_STRALLOCTEMPRESULT = 8,
  RTL_PROC_STRALLOCTEMPDESCF = 9,
  RTL_PROC_STRALLOCTEMPDESCZ = 10,
  RTL_PROC_STRALLOCTEMPDESCZEX = 11,
  RTL_PROC_BOOLTOSTR = 12,
  RTL_PROC_INTTOSTR = 13,
  RTL_PROC_UINTTOSTR = 14,
  RTL_PROC_LONGINTTOSTR = 15,
  RTL_PROC_ULONGINTTOSTR = 16,
  RTL_PROC_FLOATTOSTR = 17,
  RTL_PROC_DOUBLETOSTR = 18,
  RTL_PROC_WSTRTOSTR = 19,
  RTL_PROC_INTTOSTRQB = 20,
  RTL_PROC_UINTTOSTRQB = 21,
  RTL_PROC_LONGINTTOSTRQB = 22,
  RTL_PROC_ULONGINTTOSTRQB = 23,
  RTL_PROC_FLOATTOSTRQB = 24,
  RTL_PROC_DOUBLETOSTRQB = 25,
  RTL_PROC_VALBOOL = 26,
  RTL_PROC_VALINT = 27,
  RTL_PROC_VALUINT = 28,
  RTL_PROC_VALLNG = 29,
  RTL_PROC_VALULNG = 30,
  RTL_PROC_VAL = 31,
  RTL_PROC_MKD = 32,
  RTL_PROC_MKS = 33,
  RTL_PROC_MKI = 34,
  RTL_PROC_MKL = 35,
  RTL_PROC_MKSHORT = 36,
  RTL_PROC_MKLONGINT = 37,
  RTL_PROC_CVD = 38,
  RTL_PROC_CVS = 39,
  RTL_PROC_CVL = 40,
  RTL_PROC_CVSHORT = 41,
  RTL_PROC_CVLONGINT = 42,
  RTL_PROC_CVDFROMLONGINT = 43,
  RTL_PROC_CVSFROML = 44,
  RTL_PROC_CVLFROMS = 45,
  RTL_PROC_CVLONGINTFROMD = 46,
  RTL_PROC_STRMID = 47,
  RTL_PROC_STRASSIGNMID = 48,
  RTL_PROC_STRFILL1 = 49,
  RTL_PROC_STRFILL2 = 50,
  RTL_PROC_STRLEN = 51,
  RTL_PROC_STRLSET = 52,
  RTL_PROC_STRRSET = 53,
  RTL_PROC_ASC = 54,
  RTL_PROC_CHR = 55,
  RTL_PROC_STRINSTR = 56,
  RTL_PROC_STRINSTRANY = 57,
  RTL_PROC_STRINSTRREV = 58,
  RTL_PROC_STRINSTRREVANY = 59,
  RTL_PROC_TRIM = 60,
  RTL_PROC_TRIMANY = 61,
  RTL_PROC_TRIMEX = 62,
  RTL_PROC_RTRIM = 63,
  RTL_PROC_RTRIMANY = 64,
  RTL_PROC_RTRIMEX = 65,
  RTL_PROC_LTRIM = 66,
  RTL_PROC_LTRIMANY = 67,
  RTL_PROC_LTRIMEX = 68,
  RTL_PROC_STRLCASE2 = 69,
  RTL_PROC_STRUCASE2 = 70,
  RTL_PROC_STRSWAP = 71,
  RTL_PROC_WSTRALLOC = 72,
  RTL_PROC_WSTRDELETE = 73,
  RTL_PROC_WSTRASSIGN = 74,
  RTL_PROC_WSTRASSIGNFROMA = 75,
  RTL_PROC_WSTRASSIGNTOA = 76,
  RTL_PROC_WSTRASSIGNTOA_INIT = 77,
  RTL_PROC_WSTRCONCAT = 78,
  RTL_PROC_WSTRCONCATWA = 79,
  RTL_PROC_WSTRCONCATAW = 80,
  RTL_PROC_WSTRCOMPARE = 81,
  RTL_PROC_WSTRCONCATASSIGN = 82,
  RTL_PROC_BOOLTOWSTR = 83,
  RTL_PROC_INTTOWSTR = 84,
  RTL_PROC_UINTTOWSTR = 85,
  RTL_PROC_LONGINTTOWSTR = 86,
  RTL_PROC_ULONGINTTOWSTR = 87,
  RTL_PROC_FLOATTOWSTR = 88,
  RTL_PROC_DOUBLETOWSTR = 89,
  RTL_PROC_STRTOWSTR = 90,
  RTL_PROC_WSTRMID = 91,
  RTL_PROC_WSTRASSIGNMID = 92,
  RTL_PROC_WSTRFILL1 = 93,
  RTL_PROC_WSTRFILL2 = 94,
  RTL_PROC_WSTRLEN = 95,
  RTL_PROC_WSTRLSET = 96,
  RTL_PROC_WSTRRSET = 97,
  RTL_PROC_WSTRASC = 98,
  RTL_PROC_WSTRCHR = 99,
  RTL_PROC_WSTRINSTR = 100,
  RTL_PROC_WSTRINSTRANY = 101,
  RTL_PROC_WSTRINSTRREV = 102,
  RTL_PROC_WSTRINSTRREVANY = 103,
  RTL_PROC_WSTRTRIM = 104,
  RTL_PROC_WSTRTRIMANY = 105,
  RTL_PROC_WSTRTRIMEX = 106,
  RTL_PROC_WSTRRTRIM = 107,
  RTL_PROC_WSTRRTRIMANY = 108,
  RTL_PROC_WSTRRTRIMEX = 109,
  RTL_PROC_WSTRLTRIM = 110,
  RTL_PROC_WSTRLTRIMANY = 111,
  RTL_PROC_WSTRLTRIMEX = 112,
  RTL_PROC_WSTRLCASE2 = 113,
  RTL_PROC_WSTRUCASE2 = 114,
  RTL_PROC_WSTRSWAP = 115,
  RTL_PROC_DIVDI3 = 116,
  RTL_PROC_UDIVDI3 = 117,
  RTL_PROC_MODDI3 = 118,
  RTL_PROC_UMODDI3 = 119,
  RTL_PROC_FIXUNSDFDI = 120,
  RTL_PROC_ARRAYDESTRUCTOBJ = 121,
  RTL_PROC_ARRAYDESTRUCTSTR = 122,
  RTL_PROC_ARRAYCLEAR = 123,
  RTL_PROC_ARRAYCLEAROBJ = 124,
  RTL_PROC_ARRAYERASE = 125,
  RTL_PROC_ARRAYERASEOBJ = 126,
  RTL_PROC_ARRAYSTRERASE = 127,
  RTL_PROC_ARRAYREDIMEX = 128,
  RTL_PROC_ARRAYREDIMOBJ = 129,
  RTL_PROC_ARRAYREDIMPRESVEX = 130,
  RTL_PROC_ARRAYREDIMPRESVOBJ = 131,
  RTL_PROC_ARRAYREDIMTO = 132,
  RTL_PROC_ARRAYLBOUND = 133,
  RTL_PROC_ARRAYUBOUND = 134,
  RTL_PROC_ARRAYSNGBOUNDCHK = 135,
  RTL_PROC_ARRAYBOUNDCHK = 136,
  RTL_PROC_NULLPTRCHK = 137,
  RTL_PROC_ISTYPEOF = 138,
  RTL_PROC_CPUDETECT = 139,
  RTL_PROC_INIT = 140,
  RTL_PROC_INITSIGNALS = 141,
  RTL_PROC_MAIN = 142,
  RTL_PROC_END = 143,
  RTL_PROC_ATEXIT = 144,
  RTL_PROC_POW = 159,
  RTL_PROC_PRINTVOID = 160,
  RTL_PROC_PRINTBOOL = 161,
  RTL_PROC_PRINTBYTE = 162,
  RTL_PROC_PRINTUBYTE = 163,
  RTL_PROC_PRINTSHORT = 164,
  RTL_PROC_PRINTUSHORT = 165,
  RTL_PROC_PRINTINT = 166,
  RTL_PROC_PRINTUINT = 167,
  RTL_PROC_PRINTLONGINT = 168,
  RTL_PROC_PRINTULONGINT = 169,
  RTL_PROC_PRINTSINGLE = 170,
  RTL_PROC_PRINTDOUBLE = 171,
  RTL_PROC_PRINTSTRING = 172,
  RTL_PROC_PRINTWSTR = 173,
  RTL_PROC_LPRINTVOID = 174,
  RTL_PROC_LPRINTBOOL = 175,
  RTL_PROC_LPRINTBYTE = 176,
  RTL_PROC_LPRINTUBYTE = 177,
  RTL_PROC_LPRINTSHORT = 178,
  RTL_PROC_LPRINTUSHORT = 179,
  RTL_PROC_LPRINTINT = 180,
  RTL_PROC_LPRINTUINT = 181,
  RTL_PROC_LPRINTLONGINT = 182,
  RTL_PROC_LPRINTULONGINT = 183,
  RTL_PROC_LPRINTSINGLE = 184,
  RTL_PROC_LPRINTDOUBLE = 185,
  RTL_PROC_LPRINTSTRING = 186,
  RTL_PROC_LPRINTWSTR = 187,
  RTL_PROC_PRINTSPC = 188,
  RTL_PROC_PRINTTAB = 189,
  RTL_PROC_WRITEVOID = 190,
  RTL_PROC_WRITEBOOL = 191,
  RTL_PROC_WRITEBYTE = 192,
  RTL_PROC_WRITEUBYTE = 193,
  RTL_PROC_WRITESHORT = 194,
  RTL_PROC_WRITEUSHORT = 195,
  RTL_PROC_WRITEINT = 196,
  RTL_PROC_WRITEUINT = 197,
  RTL_PROC_WRITELONGINT = 198,
  RTL_PROC_WRITEULONGINT = 199,
  RTL_PROC_WRITESINGLE = 200,
  RTL_PROC_WRITEDOUBLE = 201,
  RTL_PROC_WRITESTRING = 202,
  RTL_PROC_WRITEWSTR = 203,
  RTL_PROC_PRINTUSINGINIT = 204,
  RTL_PROC_PRINTUSINGSTR = 205,
  RTL_PROC_PRINTUSINGWSTR = 206,
  RTL_PROC_PRINTUSINGSINGLE = 207,
  RTL_PROC_PRINTUSINGDOUBLE = 208,
  RTL_PROC_PRINTUSINGLONGINT = 209,
  RTL_PROC_PRINTUSINGULONGINT = 210,
  RTL_PROC_PRINTUSINGBOOLEAN = 211,
  RTL_PROC_PRINTUSINGEND = 212,
  RTL_PROC_LPRINTUSINGINIT = 213,
  RTL_PROC_MEMSWAP = 219,
  RTL_PROC_MEMCOPYCLEAR = 220,
  RTL_PROC_ALLOCATE = 222,
  RTL_PROC_DEALLOCATE = 223,
  RTL_PROC_ERRORTHROWAT = 292,
  RTL_PROC_ERRORTHROWEX = 293,
  RTL_PROC_ERRORSETHANDLER = 294,
  RTL_PROC_ERRORGETNUM = 295,
  RTL_PROC_ERRORSETNUM = 296,
  RTL_PROC_ERRORRESUME = 297,
  RTL_PROC_ERRORRESUMENEXT = 298,
  RTL_PROC_ERRORSETMODNAME = 299,
  RTL_PROC_ERRORSETFUNCNAME = 300,
  RTL_PROC_MCOUNT = 334,
  RTL_PROC_MONSTARTUP = 335,
  RTL_PROC_MATH_SGN = 341,
  RTL_PROC_MATH_ASIN = 342,
  RTL_PROC_MATH_ACOS = 343,
  RTL_PROC_MATH_TAN = 344,
  RTL_PROC_MATH_ATAN = 345,
  RTL_PROC_MATH_ABS = 346,
  RTL_PROC_MATH_FIX = 347,
  RTL_PROC_MATH_FRAC = 348,
  RTL_PROC_MATH_ATAN2 = 349,
  RTL_PROC_THREADCALL = 366,
  RTL_PROC_STRCHARCODE = 368,
  RTL_PROC_STRCONCATASSIGNMID = 369,
  RTL_PROC_STRINSTRCODE = 370,
  RTL_PROC_STRASSIGNSLICE = 371,
  RTL_PROC_STRINSTRINTEXT = 372,
  RTL_PROC_STRINSTRCODEINTEXT = 373,
  RTL_PROC_STRCONCATASSIGNCODE = 374,
  RTL_PROC_STRCONCATASSIGNMID1 = 375,
  RTL_PROC_STRASSIGNMID1 = 376,
  RTL_PROC_STRCONCATASSIGNVAR = 377,
  RTL_PROC_STRCONCATASSIGNLONGINT = 378,
  RTL_PROC_STRCONCATASSIGNULONGINT = 379,
  RTL_PROC_ERRORNOMEMORY = 380,
  RTL_PROC_WIDTHDEV = 290,
};
inline constexpr int RTL_PROCS = 381;

void rtlInit();
void rtlEnd();
// Hands rtlInit and rtlEnd to the driver's module begin and end.
void rtlInstallHooks();
// True for a link name that is the C library's or the toolchain's own
// function (malloc, pow, atexit, __divdi3 ...): a back end that writes
// declarations must not give it a prototype of its own.
bool rtlIsCLibraryName(std::string_view linkName);
void rtlDeclareTable(const RtlProcDef* table);
[[nodiscard]] Symbol* rtlLookupProc(const char* name, int32_t slot);
[[nodiscard]] AstNode* rtlCallOverloaded(Symbol* proc, AstNode* first, AstNode* second);
int64_t rtlCalcStrLen(AstNode* expr, Dtype dtype);
int64_t rtlCalcExprLen(AstNode* expr);

// The common steps of a builder: the CALL of a slot's procedure (null when
// it is not declared), and one argument (false when it was refused).
[[nodiscard]] AstNode* rtlNewCall(const char* name, int32_t slot);
[[nodiscard]] bool rtlArg(AstNode* call, AstNode* arg, Dtype dtype = DT_NOTYPE, int64_t mode = -1);
AstNode* rtlIntConst(int64_t value);
AstNode* rtlUintConst(uint64_t value);
// Integer, uinteger and enum follow the target's pointer size.
int64_t rtlIntTypeSize(Dtype d);

// Once-per-pass marker of a build callback: the work runs at most once per
// value of the run's restart count.
struct RtlOnceMarker {
  int64_t restartCount;
  int64_t done;
};
// True when the work is due now (and marks it done).
bool rtlOnceDue(RtlOnceMarker& marker);

// ---------------------------------------------------------------------------
// Families: each declares its tables per module.

void rtlArrayModInit();
void rtlArrayModEnd();
void rtlErrorModInit();
void rtlErrorModEnd();
void rtlMacroModInit();  // the built-in function-like macros
void rtlMacroModEnd();
void rtlMathModInit();
void rtlMathModEnd();
void rtlMemModInit();
void rtlMemModEnd();
void rtlPrintModInit();
void rtlPrintModEnd();
void rtlProfileModInit();
void rtlProfileModEnd();
void rtlStringModInit();
void rtlStringModEnd();
void rtlSystemModInit();
void rtlSystemModEnd();
void rtlTypeTestModInit();
void rtlTypeTestModEnd();

// ---------------------------------------------------------------------------
// rtl_array.cpp: REDIM, ERASE, bounds and bound checks

AstNode* rtlCallArrayClear(AstNode* array);
AstNode* rtlCallArrayErase(AstNode* array, int isDynamic, int checkAccess);
// bounds: lower and upper bound per dimension, in dimension order.
AstNode* rtlCallArrayRedim(AstNode* array, int64_t dimCount, AstNode* const* bounds, int preserve, int clear);
AstNode* rtlCallArrayRedimTo(AstNode* dst, AstNode* src, Dtype elementType, Symbol* elementSubtype);
AstNode* rtlCallArrayBound(AstNode* array, AstNode* dim, int isLower);
AstNode* rtlCallArrayBoundChk(AstNode* index, AstNode* lower, AstNode* upper, int64_t line, const char* module);

// ---------------------------------------------------------------------------
// rtl_error.cpp: error handling and the error check of runtime calls

AstNode* rtlErrorCheck(AstNode* call);
// The resume and resume-next addresses of a run-time check: the start and
// the end of its statement, or 0 where RESUME cannot follow.
bool rtlArgResumePoints(AstNode* call);
// The check that follows a statement making strings under error checking: a
// result that could not be allocated is the statement's error 4.
AstNode* rtlNoMemoryCheck();
// A call that only describes text that exists (a temporary descriptor of a
// literal or a fixed-length string): it allocates nothing.
bool rtlIsTempDescCall(const AstNode* call);
void rtlCallErrorThrow(AstNode* number, int64_t line, const char* module);
void rtlCallErrorSetHandler(AstNode* address, int isLocal);
AstNode* rtlCallErrorGetNum();
void rtlCallErrorSetNum(AstNode* number);
void rtlCallErrorResume(int isNext);
AstNode* rtlCallErrorSetModName(Symbol* proc, AstNode* name);
AstNode* rtlCallErrorSetFuncName(Symbol* proc, AstNode* name);

// ---------------------------------------------------------------------------
// rtl_math.cpp: power, 64-bit division helpers, intrinsics, RND

int rtlCbRandomizeLibs(Symbol* proc);
AstNode* rtlCallPow(AstNode* base, AstNode* exponent);
AstNode* rtlCallInt64Div(Dtype resultType, AstNode* left, Dtype leftType, AstNode* right, Dtype rightType);
AstNode* rtlCallInt64Mod(Dtype resultType, AstNode* left, Dtype leftType, AstNode* right, Dtype rightType);
AstNode* rtlCallMathFn(int64_t op, AstNode* operand);
AstNode* rtlCallAtan2(int64_t op, AstNode* y, AstNode* x);

// ---------------------------------------------------------------------------
// rtl_mem.cpp: memory blocks, allocation and the null-pointer check

AstNode* rtlCallNullPtrChk(AstNode* pointer, int64_t line, const char* module);
int rtlCallMemSwap(AstNode* a, AstNode* b);
int rtlCallMemCopyClear(AstNode* dst, int64_t dstLen, AstNode* src, int64_t srcLen);
AstNode* rtlCallAllocate(int64_t op, AstNode* size, Dtype dtype, Symbol* subtype);
AstNode* rtlCallDeallocate(int64_t op, AstNode* pointer, Dtype dtype, Symbol* subtype);

// ---------------------------------------------------------------------------
// rtl_print.cpp: PRINT, LPRINT, WRITE and PRINT USING

int rtlCbLprintLibs(Symbol* proc);
// checkFile: the first call of a statement to a file number, which checks
// that the number is open.
int rtlCallPrint(AstNode* fileNum, int commaFollows, int semicolonFollows, AstNode* item, int isLprint,
                 bool checkFile = false);
int rtlCallWrite(AstNode* fileNum, int commaFollows, AstNode* item, bool checkFile = false);
int rtlCallPrintSpcTab(AstNode* fileNum, AstNode* count, int isTab, int isLprint, bool checkFile = false);
int rtlCallPrintUsingInit(AstNode* format, int isLprint);
int rtlCallPrintUsing(AstNode* fileNum, AstNode* item, int commaFollows, int semicolonFollows, int isLprint,
                      bool checkFile = false);
int rtlCallPrintUsingEnd(AstNode* fileNum, int isLprint, bool checkFile = false);
AstNode* rtlCallWidthDev(AstNode* device, AstNode* width, int isFunction);

// ---------------------------------------------------------------------------
// rtl_string.cpp: strings, their temporaries and conversions

AstNode* rtlCallStrCompare(AstNode* a, Dtype aType, AstNode* b, Dtype bType);
AstNode* rtlCallWstrCompare(AstNode* a, AstNode* b);
AstNode* rtlCallStrConcat(AstNode* a, Dtype aType, AstNode* b, Dtype bType);
AstNode* rtlCallWstrConcat(AstNode* a, Dtype aType, AstNode* b, Dtype bType);
AstNode* rtlCallStrConcatAssign(AstNode* dst, AstNode* src, int byRef);
AstNode* rtlCallWstrConcatAssign(AstNode* dst, AstNode* src);
AstNode* rtlCallStrAssign(AstNode* dst, AstNode* src, int init);
AstNode* rtlCallWstrAssign(AstNode* dst, AstNode* src, int init);
AstNode* rtlCallWstrAssignFromA(AstNode* dst, AstNode* src, Dtype srcType);
AstNode* rtlCallWstrAssignToA(AstNode* dst, Dtype dstType, AstNode* src, int init);
AstNode* rtlCallStrDelete(AstNode* operand);
AstNode* rtlCallStrAllocTempResult(AstNode* operand);
AstNode* rtlCallStrAllocTempDesc(AstNode* operand);
AstNode* rtlCallWstrAlloc(AstNode* length);
AstNode* rtlCallWstrToStr(AstNode* operand);
AstNode* rtlCallStrToWstr(AstNode* operand);
AstNode* rtlCallToStr(AstNode* operand, int qbForm);
AstNode* rtlCallToWstr(AstNode* operand);
AstNode* rtlCallVal(AstNode* operand, Dtype target);
AstNode* rtlCallStrMid(AstNode* text, AstNode* start, AstNode* length);
AstNode* rtlCallStrAssignMid(AstNode* dst, AstNode* start, AstNode* length, AstNode* src);
int rtlCallStrLRset(AstNode* dst, AstNode* src, int isRset);
AstNode* rtlCallStrFill(AstNode* count, AstNode* character);
AstNode* rtlCallWstrFill(AstNode* count, AstNode* character);
AstNode* rtlCallStrLen(AstNode* operand);
AstNode* rtlCallWstrLen(AstNode* operand);
AstNode* rtlCallAsc(AstNode* text, AstNode* position);
// ASC of the first character of MID(v, p, n) or LEFT(v, n), v a string
// variable and n a constant (exactly 1 when oneChar): the same code read
// from v in place, without building the slice. Null, the slice untouched,
// for any other tree; otherwise the slice is consumed.
[[nodiscard]] AstNode* rtlCallAscOfSlice(AstNode* slice, bool oneChar);
// The code of the character of MID(v, p, 1) or LEFT(v, 1), v a string
// variable, read in place: 0 to 255, or -1 when the slice is empty, so that
// codes compare as the one-character strings do. Null, the slice untouched,
// for any other tree; otherwise the slice is consumed.
[[nodiscard]] AstNode* rtlCallCharCodeOfSlice(AstNode* slice);
bool rtlIsCharSlice(AstNode* e);
AstNode* rtlCallChr(int64_t count, AstNode* const* operands, int isWide);
AstNode* rtlCallInstr(AstNode* start, AstNode* text, AstNode* pattern, int isAny);
AstNode* rtlCallInstrRev(AstNode* start, AstNode* text, AstNode* pattern, int isAny);
AstNode* rtlCallTrim(AstNode* text, AstNode* pattern, int isAny);
AstNode* rtlCallRTrim(AstNode* text, AstNode* pattern, int isAny);
AstNode* rtlCallLTrim(AstNode* text, AstNode* pattern, int isAny);
AstNode* rtlCallCaseConv(AstNode* text, AstNode* mode, int isLower);
int rtlCallStrSwap(AstNode* a, AstNode* b);
int rtlCallWstrSwap(AstNode* a, AstNode* b);

// ---------------------------------------------------------------------------
// rtl_system.cpp: program start-up and end, the CPU check, threads

int rtlCbThreadsUsed(Symbol* proc);
int rtlCbThreadCallLibs(Symbol* proc);
AstNode* rtlCallInit(AstNode* argc, AstNode* argv);
int rtlCallEnd(AstNode* exitCode);
AstNode* rtlCallAtExit(AstNode* address);
int rtlCallCpuCheck();

// ---------------------------------------------------------------------------
// rtl_profile.cpp: profiling and the type test

AstNode* rtlCallProfileMcount();
void rtlCallProfileMonstartup();
AstNode* rtlCallIsTypeOf(AstNode* object, AstNode* rtti);

// ---------------------------------------------------------------------------
// rtl_pending.cpp: a tree-layer service these modules call that is not in
// the build yet; the stand-in is a weak definition the owner's replaces.

AstNode* astBuildVarAddrOf(Symbol* sym);

// ---------------------------------------------------------------------------
// rtl_gosub.cpp: the GOSUB stack and setjmp, declared where GOSUB exists

inline constexpr int32_t RTL_PROC_GOSUBPUSH = 336, RTL_PROC_GOSUBPOP = 337, RTL_PROC_GOSUBRETURN = 338,
                         RTL_PROC_GOSUBEXIT = 339, RTL_PROC_SETJMP = 340,
                         RTL_PROC_GOSUBRETURNADDR = 367;
void rtlGosubModInit();
void rtlGosubModEnd();
AstNode* rtlCallGosubPush(AstNode* context);
AstNode* rtlCallGosubPop(AstNode* context);
int rtlCallGosubReturn(AstNode* context);
AstNode* rtlCallGosubExit(AstNode* context);
AstNode* rtlCallGosubReturnAddr(AstNode* context);
AstNode* rtlCallSetJmp(AstNode* buffer);

// ---------------------------------------------------------------------------
// rtl_console.cpp: viewport, WIDTH, COLOR, screen pages and SCREEN()

inline constexpr int32_t RTL_PROC_CONSOLEVIEW = 214, RTL_PROC_READXY = 215, RTL_PROC_COLOR = 216,
                         RTL_PROC_PAGESET = 217, RTL_PROC_WIDTH = 289, RTL_PROC_WIDTHFILE = 291;
void rtlConsoleModInit();
void rtlConsoleModEnd();
// A null operand takes the runtime's default; the statement forms append the call.
AstNode* rtlCallConsoleView(AstNode* top, AstNode* bottom);
AstNode* rtlCallWidth(AstNode* columns, AstNode* rows, int isFunction);
AstNode* rtlCallWidthFile(AstNode* fileNum, AstNode* width, int isFunction);
AstNode* rtlCallColor(AstNode* foreground, AstNode* background, int isFunction);
AstNode* rtlCallPageSet(AstNode* active, AstNode* visible, int isFunction);
AstNode* rtlCallReadXY(AstNode* row, AstNode* column, AstNode* flag);

// ---------------------------------------------------------------------------
// rtl_data.cpp: READ and RESTORE

inline constexpr int32_t RTL_PROC_DATARESTORE = 145, RTL_PROC_DATAREADSTR = 146, RTL_PROC_DATAREADWSTR = 147,
                         RTL_PROC_DATAREADBOOL = 148, RTL_PROC_DATAREADBYTE = 149, RTL_PROC_DATAREADSHORT = 150,
                         RTL_PROC_DATAREADINT = 151, RTL_PROC_DATAREADLONGINT = 152, RTL_PROC_DATAREADUBYTE = 153,
                         RTL_PROC_DATAREADUSHORT = 154, RTL_PROC_DATAREADUINT = 155,
                         RTL_PROC_DATAREADULONGINT = 156, RTL_PROC_DATAREADSINGLE = 157,
                         RTL_PROC_DATAREADDOUBLE = 158;
void rtlDataModInit();
void rtlDataModEnd();
// Appends the typed read; 0 when no reader fits the target or it is refused.
int rtlCallDataRead(AstNode* target);
// label null: the module's first table (an empty one made when there is
// none). after null appends the call, else it goes after that statement.
int rtlCallDataRestore(Symbol* label, AstNode* after);

// ---------------------------------------------------------------------------
// rtl_input.cpp: INPUT and LINE INPUT from the console or a file number

inline constexpr int32_t RTL_PROC_FILELINEINPUT = 265, RTL_PROC_FILELINEINPUTWSTR = 266, RTL_PROC_LINEINPUT = 267,
                         RTL_PROC_LINEINPUTWSTR = 268, RTL_PROC_FILEINPUT = 269, RTL_PROC_CONSOLEINPUT = 270,
                         RTL_PROC_INPUTBOOL = 271, RTL_PROC_INPUTBYTE = 272, RTL_PROC_INPUTUBYTE = 273,
                         RTL_PROC_INPUTSHORT = 274, RTL_PROC_INPUTUSHORT = 275, RTL_PROC_INPUTINT = 276,
                         RTL_PROC_INPUTUINT = 277, RTL_PROC_INPUTLONGINT = 278, RTL_PROC_INPUTULONGINT = 279,
                         RTL_PROC_INPUTSINGLE = 280, RTL_PROC_INPUTDOUBLE = 281, RTL_PROC_INPUTSTRING = 282,
                         RTL_PROC_INPUTWSTR = 283;
void rtlFileModInit();
void rtlFileModEnd();
// The start of an INPUT: a file number, or the console prompt (null: none).
int rtlCallFileInput(int isFile, AstNode* source, int addQuestion, int addNewline);
// first: the file number or the prompt; length: the size of a target whose
// size is unknown, or null.
int rtlCallFileLineInput(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                         int addNewline);
int rtlCallFileLineInputWstr(int isFile, AstNode* first, AstNode* dst, AstNode* length, int addQuestion,
                             int addNewline);
// One INPUT target; ERR_INVALID_DATA_TYPES for a type without a reader.
int rtlCallInputValue(AstNode* dst);

// ---------------------------------------------------------------------------
// rtl_file.cpp: OPEN, CLOSE, SEEK, GET/PUT, INPUT(), LOCK, NAME and the
// file functions called by name; declared by the file family's initialiser.

inline constexpr int32_t RTL_PROC_FILEOPEN = 224, RTL_PROC_FILEOPENENCOD = 225, RTL_PROC_FILEOPENSHORT = 226,
                         RTL_PROC_FILEOPENCONS = 227, RTL_PROC_FILEOPENERR = 228, RTL_PROC_FILEOPENPIPE = 229,
                         RTL_PROC_FILEOPENSCRN = 230, RTL_PROC_FILEOPENLPT = 231, RTL_PROC_FILEOPENCOM = 232,
                         RTL_PROC_FILEOPENQB = 233, RTL_PROC_FILECLOSE = 234, RTL_PROC_FILECLOSEALL = 235,
                         RTL_PROC_FILEPUT = 236, RTL_PROC_FILEPUTLARGE = 237, RTL_PROC_FILEPUTSTR = 238,
                         RTL_PROC_FILEPUTSTRLARGE = 239, RTL_PROC_FILEPUTARRAY = 242,
                         RTL_PROC_FILEPUTARRAYLARGE = 243, RTL_PROC_FILEGET = 244, RTL_PROC_FILEGETLARGE = 245,
                         RTL_PROC_FILEGETSTR = 246, RTL_PROC_FILEGETSTRLARGE = 247, RTL_PROC_FILEGETWSTR = 248,
                         RTL_PROC_FILEGETWSTRLARGE = 249, RTL_PROC_FILEGETARRAY = 250,
                         RTL_PROC_FILEGETARRAYLARGE = 251, RTL_PROC_FILEGETIOB = 252,
                         RTL_PROC_FILEGETLARGEIOB = 253, RTL_PROC_FILEGETSTRIOB = 254,
                         RTL_PROC_FILEGETSTRLARGEIOB = 255, RTL_PROC_FILEGETWSTRIOB = 256,
                         RTL_PROC_FILEGETWSTRLARGEIOB = 257, RTL_PROC_FILEGETARRAYIOB = 258,
                         RTL_PROC_FILEGETARRAYLARGEIOB = 259, RTL_PROC_FILETELL = 260, RTL_PROC_FILESEEK = 261,
                         RTL_PROC_FILESEEKLARGE = 262, RTL_PROC_FILESTRINPUT = 263, RTL_PROC_FILEWSTRINPUT = 264,
                         RTL_PROC_FILELOCK = 284, RTL_PROC_FILELOCKLARGE = 285, RTL_PROC_FILEUNLOCK = 286,
                         RTL_PROC_FILEUNLOCKLARGE = 287, RTL_PROC_FILERENAME = 288;
void rtlFileOpsModInit();
// kind: 0 a file, 1 CONS, 2 ERR, 3 PIPE, 4 SCRN, 5 LPT, 6 COM, 7 the qb dialect's OPEN.
// The statement forms (isFunction 0) append the error-checked call; every
// builder returns the call, or null when an operand is refused.
AstNode* rtlCallFileOpen(AstNode* name, AstNode* mode, AstNode* access, AstNode* lock, AstNode* fileNum,
                         AstNode* recLen, AstNode* encoding, int isFunction, int kind);
AstNode* rtlCallFileOpenShort(AstNode* name, AstNode* modeText, AstNode* accessText, AstNode* lockText,
                              AstNode* fileNum, AstNode* recLen, int isFunction);
// fileNum null: close every file.
AstNode* rtlCallFileClose(AstNode* fileNum, int isFunction);
int rtlCallFileSeek(AstNode* fileNum, AstNode* position);
AstNode* rtlCallFileTell(AstNode* fileNum);
// position null: the current one; count null: one element.
AstNode* rtlCallFilePut(AstNode* fileNum, AstNode* position, AstNode* source, AstNode* count, int isFunction);
AstNode* rtlCallFilePutArray(AstNode* fileNum, AstNode* position, AstNode* array, int isFunction);
AstNode* rtlCallFileGet(AstNode* fileNum, AstNode* position, AstNode* target, AstNode* count, AstNode* bytesRead,
                        int isFunction);
AstNode* rtlCallFileGetArray(AstNode* fileNum, AstNode* position, AstNode* array, AstNode* bytesRead,
                             int isFunction);
// keyword: the INPUT or WINPUT token; fileNum null reads the console.
AstNode* rtlCallFileStrInput(AstNode* count, AstNode* fileNum, int32_t keyword);
int rtlCallFileLock(int isLock, AstNode* fileNum, AstNode* first, AstNode* last);
AstNode* rtlCallFileRename(AstNode* newName, AstNode* oldName, int isFunction);

// ---------------------------------------------------------------------------
// rtl_gfx.cpp: the graphics library, its PUT blend helpers and port I/O

inline constexpr int32_t RTL_PROC_GFXPSET = 301, RTL_PROC_GFXPOINT = 302, RTL_PROC_GFXLINE = 303,
                         RTL_PROC_GFXELLIPSE = 304, RTL_PROC_GFXPAINT = 305, RTL_PROC_GFXDRAW = 306,
                         RTL_PROC_GFXDRAWSTRING = 307, RTL_PROC_GFXVIEW = 308, RTL_PROC_GFXWINDOW = 309,
                         RTL_PROC_GFXPALETTE = 310, RTL_PROC_GFXPALETTEUSING = 311,
                         RTL_PROC_GFXPALETTEUSING64 = 312, RTL_PROC_GFXPALETTEGET = 313,
                         RTL_PROC_GFXPALETTEGET64 = 314, RTL_PROC_GFXPALETTEGETUSING = 315,
                         RTL_PROC_GFXPALETTEGETUSING64 = 316, RTL_PROC_GFXPUT = 317, RTL_PROC_GFXPUTTRANS = 318,
                         RTL_PROC_GFXPUTPSET = 319, RTL_PROC_GFXPUTPRESET = 320, RTL_PROC_GFXPUTAND = 321,
                         RTL_PROC_GFXPUTOR = 322, RTL_PROC_GFXPUTXOR = 323, RTL_PROC_GFXPUTALPHA = 324,
                         RTL_PROC_GFXPUTBLEND = 325, RTL_PROC_GFXPUTADD = 326, RTL_PROC_GFXPUTCUSTOM = 327,
                         RTL_PROC_GFXGET = 328, RTL_PROC_GFXGETQB = 329, RTL_PROC_GFXSCREEN = 330,
                         RTL_PROC_GFXSCREENQB = 331, RTL_PROC_GFXIMAGECREATE = 332,
                         RTL_PROC_GFXIMAGECREATEQB = 333;
void rtlGfxModInit();
void rtlGfxModEnd();
int rtlCbGfxUsed(Symbol* proc);
int rtlCbPortIoLibs(Symbol* proc);
// The address of a PUT mode's blend helper (an unknown mode: the custom one).
AstNode* rtlGfxPutHelper(int64_t mode);
// Statement builders append their call and return -1, or 0 when an argument
// is refused; a null operand takes the declared default. Flags as the
// statement parsers compute them.
int rtlCallGfxPset(AstNode* target, AstNode* x, AstNode* y, AstNode* color, int64_t flags, int isPreset);
AstNode* rtlCallGfxPoint(AstNode* target, AstNode* x, AstNode* y);
// mode: 0 a line, 1 a box, 2 a filled box.
int rtlCallGfxLine(AstNode* target, AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* color,
                   int64_t mode, AstNode* style, int64_t flags);
int rtlCallGfxEllipse(AstNode* target, AstNode* x, AstNode* y, AstNode* radius, AstNode* color, AstNode* aspect,
                      AstNode* start, AstNode* end, int fill, int64_t flags);
// A paint operand of a string type is a tile pattern, else a colour.
int rtlCallGfxPaint(AstNode* target, AstNode* x, AstNode* y, AstNode* paint, AstNode* border, int64_t flags);
int rtlCallGfxDraw(AstNode* target, AstNode* commands);
int rtlCallGfxDrawString(AstNode* target, AstNode* x, AstNode* y, AstNode* text, AstNode* color, AstNode* font,
                         int64_t flags, int64_t mode, AstNode* alpha, AstNode* blender, AstNode* param);
int rtlCallGfxView(AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* fill, AstNode* border,
                   int64_t flags);
int rtlCallGfxWindow(AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, int64_t flags);
int rtlCallGfxPalette(AstNode* index, AstNode* color, AstNode* green, AstNode* blue, int isGet);
int rtlCallGfxPaletteUsing(AstNode* array, int isGet, int is64);
int rtlCallGfxPut(AstNode* target, AstNode* x, AstNode* y, AstNode* source, AstNode* x1, AstNode* y1, AstNode* x2,
                  AstNode* y2, int64_t mode, AstNode* alpha, AstNode* blender, AstNode* param, int64_t flags);
int rtlCallGfxGet(AstNode* source, AstNode* x1, AstNode* y1, AstNode* x2, AstNode* y2, AstNode* dest,
                  int64_t flags, AstNode* array);
int rtlCallGfxScreen(AstNode* mode, AstNode* depth, AstNode* pages, AstNode* flags, AstNode* refresh);
int rtlCallGfxScreenQB(AstNode* mode, AstNode* active, AstNode* visible);
AstNode* rtlCallGfxImageCreate(AstNode* width, AstNode* height, AstNode* color, AstNode* depth, int64_t flags);
