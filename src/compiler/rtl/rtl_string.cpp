// String procedures and their builders: assignment, concatenation,
// comparison, freeing and temporaries, number/text conversions, MID, LSET,
// RSET, STRING, LEN, ASC, CHR, INSTR, TRIM, case conversion and SWAP. Every
// string operand travels with its size word (-1 descriptor, N buffer bytes,
// 0 unknown), and UCASE/LCASE of a literal fold at compile time.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "rtl/rtl.h"

namespace {

// Builds the calls behind string operations, and for some one-byte cases a tree that does the work
// inline and keeps the call for the rest. The table is declared by rtlStringModInit; a builder
// takes a procedure by name and slot, passes the arguments in the order of its row and returns the
// call, or null when a step failed. Assignment, append and INSTR first look for slices, single
// codes and integer texts, then fall back to the general procedure. Passing a node gives it away,
// so types, flags and sizes are read beforehand and trees needed twice are cloned.
constexpr std::array<RtlProcDef, 202> stringTable = {{
    {"zq_StrInit", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByvalOpt(rtlConst(DT_LONG), 1)}},
    {"zq_WstrAssignToA_Init", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrAssign", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByvalOpt(rtlConst(DT_LONG), 1)}},
    {"zq_WstrAssign", nullptr, rtlPtr(DT_WSTRING), CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_WstrAssignFromA", nullptr, rtlPtr(DT_WSTRING), CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrAssignToA", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_StrDelete", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_hStrDelTemp", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrDelete", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrConcat", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrConcatByref", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByvalOpt(rtlConst(DT_LONG), 1)}},
    {"zq_WstrConcat", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_WstrConcatWA", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrConcatAW", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrCompare", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrCompare", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrConcatAssign", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER)), rtlByvalOpt(rtlConst(DT_LONG), 1)}},
    {"zq_WstrConcatAssign", nullptr, rtlPtr(DT_WSTRING), CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrAllocTempResult", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_StrAllocTempDescF", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrAllocTempDescZ", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_StrAllocTempDescZEx", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrAlloc", nullptr, rtlPtr(DT_WSTRING), CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_BoolToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_BOOLEAN))}},
    {"zq_IntToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_IntToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_BoolToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_BOOLEAN))}},
    {"zq_IntToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_UIntToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"zq_UIntToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"zq_UIntToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"zq_LongintToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONGINT))}},
    {"zq_LongintToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_LONGINT))}},
    {"zq_LongintToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONGINT))}},
    {"zq_ULongintToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"zq_ULongintToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"zq_ULongintToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"zq_FloatToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_SINGLE))}},
    {"zq_FloatToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_SINGLE))}},
    {"zq_FloatToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_SINGLE))}},
    {"zq_DoubleToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_DOUBLE))}},
    {"zq_DoubleToStrQB", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x100, 1, {rtlByval(rtlConst(DT_DOUBLE))}},
    {"zq_DoubleToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_DOUBLE))}},
    {"zq_WstrToStr", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrToWstr", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_ZSTRING)))}},
    {"zq_StrMid", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrCharCode", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrConcatAssignMid", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrAssignSlice", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_StrInstrCode", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_StrConcatAssignCode", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_STRING), rtlByval(rtlConst(DT_LONG))}},
    {"zq_StrConcatAssignMid1", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrAssignMid1", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrConcatAssignVar", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING))}},
    {"zq_StrConcatAssignLongint", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_STRING), rtlByval(rtlConst(DT_LONGINT))}},
    {"zq_StrConcatAssignULongint", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_STRING), rtlByval(rtlConst(DT_ULONGINT))}},
    {"zq_StrInstrInText", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_StrInstrCodeInText", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WstrMid", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrAssignMid", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(DT_STRING), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrAssignMid", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrFill1", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WstrFill1", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_StrFill2", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrFill2", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrLen", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrLen", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrLset", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrLset", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrRset", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0x1, 2, {rtlByref(DT_STRING), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrRset", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_ASC", nullptr, DT_ULONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_INTEGER), 0)}},
    {"zq_WstrAsc", nullptr, DT_ULONG, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByvalOpt(rtlConst(DT_INTEGER), 0)}},
    {"zq_CHR", nullptr, DT_STRING, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(rtlConst(DT_LONG)), rtlVararg(DT_NOTYPE)}},
    {"zq_WstrChr", nullptr, DT_WSTRING, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(rtlConst(DT_LONG)), rtlVararg(DT_NOTYPE)}},
    {"zq_StrInstr", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrInstr", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrInstrAny", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_INTEGER)), rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrInstrAny", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrInstrRev", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrInstrRev", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrInstrRevAny", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_WstrInstrRevAny", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_TRIM", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrTrim", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_TrimAny", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrTrimAny", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_TrimEx", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrTrimEx", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_RTRIM", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrRTrim", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_RTrimAny", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrRTrimAny", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_RTrimEx", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrRTrimEx", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_LTRIM", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrLTrim", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_LTrimAny", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrLTrimAny", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_LTrimEx", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByref(rtlConst(DT_STRING))}},
    {"zq_WstrLTrimEx", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByval(rtlPtr(rtlConst(DT_WSTRING))), rtlByval(rtlPtr(rtlConst(DT_WSTRING)))}},
    {"zq_StrSwap", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 6, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG)), rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG))}},
    {"zq_WstrSwap", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlPtr(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"val", "zq_VAL", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"val", "zq_WstrVal", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"zq_VALBOOL", nullptr, DT_BOOLEAN, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_VALBOOL", "zq_WstrValBool", DT_BOOLEAN, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"valint", "zq_VALINT", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"valint", "zq_WstrValInt", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"valuint", "zq_VALUINT", DT_ULONG, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"valuint", "zq_WstrValUInt", DT_ULONG, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"vallng", "zq_VALLNG", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"vallng", "zq_WstrValLng", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"valulng", "zq_VALULNG", DT_ULONGINT, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"valulng", "zq_WstrValULng", DT_ULONGINT, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByref(rtlConst(DT_WSTRING))}},
    {"hex", "zq_HEX_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"hex", "zq_HEX_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"hex", "zq_HEX_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"hex", "zq_HEX_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"hex", "zq_HEX_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"hex", "zq_HEXEx_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"hex", "zq_HEXEx_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"hex", "zq_HEXEx_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"hex", "zq_HEXEx_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"hex", "zq_HEXEx_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"whex", "zq_WstrHex_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"whex", "zq_WstrHex_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"whex", "zq_WstrHex_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"whex", "zq_WstrHex_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"whex", "zq_WstrHex_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"whex", "zq_WstrHexEx_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"whex", "zq_WstrHexEx_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"whex", "zq_WstrHexEx_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"whex", "zq_WstrHexEx_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"whex", "zq_WstrHexEx_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"oct", "zq_OCT_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"oct", "zq_OCT_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"oct", "zq_OCT_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"oct", "zq_OCT_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"oct", "zq_OCT_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"oct", "zq_OCTEx_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"oct", "zq_OCTEx_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"oct", "zq_OCTEx_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"oct", "zq_OCTEx_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"oct", "zq_OCTEx_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"woct", "zq_WstrOct_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"woct", "zq_WstrOct_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"woct", "zq_WstrOct_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"woct", "zq_WstrOct_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"woct", "zq_WstrOct_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"woct", "zq_WstrOctEx_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"woct", "zq_WstrOctEx_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"woct", "zq_WstrOctEx_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"woct", "zq_WstrOctEx_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"woct", "zq_WstrOctEx_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"bin", "zq_BIN_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"bin", "zq_BIN_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"bin", "zq_BIN_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"bin", "zq_BIN_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"bin", "zq_BIN_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"bin", "zq_BINEx_b", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"bin", "zq_BINEx_s", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"bin", "zq_BINEx_i", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"bin", "zq_BINEx_l", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"bin", "zq_BINEx_p", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"wbin", "zq_WstrBin_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_UBYTE))}},
    {"wbin", "zq_WstrBin_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_USHORT))}},
    {"wbin", "zq_WstrBin_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONG))}},
    {"wbin", "zq_WstrBin_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlConst(DT_ULONGINT))}},
    {"wbin", "zq_WstrBin_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"wbin", "zq_WstrBinEx_b", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_UBYTE)), rtlByval(rtlConst(DT_LONG))}},
    {"wbin", "zq_WstrBinEx_s", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_USHORT)), rtlByval(rtlConst(DT_LONG))}},
    {"wbin", "zq_WstrBinEx_i", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONG)), rtlByval(rtlConst(DT_LONG))}},
    {"wbin", "zq_WstrBinEx_l", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlConst(DT_ULONGINT)), rtlByval(rtlConst(DT_LONG))}},
    {"wbin", "zq_WstrBinEx_p", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG))}},
    {"zq_MKD", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_DOUBLE))}},
    {"zq_MKS", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_SINGLE))}},
    {"zq_MKSHORT", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_SHORT))}},
    {"zq_MKI", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_MKL", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_MKLONGINT", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_LONGINT))}},
    {"left", "zq_LEFT", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"left", "zq_WstrLeft", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByref(rtlConst(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_LeftSelf", "zq_LEFTSELF", 0, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"right", "zq_RIGHT", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x41, 2, {rtlByref(rtlConst(DT_STRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"right", "zq_WstrRight", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x81, 2, {rtlByref(rtlConst(DT_WSTRING)), rtlByval(rtlConst(DT_INTEGER))}},
    {"space", "zq_SPACE", DT_STRING, CALLCONV_DEFAULT, nullptr, 0x40, 1, {rtlByval(rtlConst(DT_INTEGER))}},
    {"wspace", "zq_WstrSpace", DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_StrLcase2", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"zq_WstrLcase2", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_WSTRING)), rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"zq_StrUcase2", nullptr, DT_STRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_STRING)), rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"zq_WstrUcase2", nullptr, DT_WSTRING, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlByref(rtlConst(DT_WSTRING)), rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"zq_CVD", "zq_CVD", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_CVS", "zq_CVS", DT_SINGLE, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_CVSHORT", "zq_CVSHORT", DT_SHORT, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_CVL", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_CVLONGINT", "zq_CVLONGINT", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByref(rtlConst(DT_STRING))}},
    {"zq_CVDFROMLONGINT", "zq_CVDFROMLONGINT", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_LONGINT))}},
    {"zq_CVSFROML", "zq_CVSFROML", DT_SINGLE, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_LONG))}},
    {"zq_CVLFROMS", "zq_CVLFROMS", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_SINGLE))}},
    {"zq_CVLONGINTFROMD", "zq_CVLONGINTFROMD", DT_LONGINT, CALLCONV_DEFAULT, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_DOUBLE))}},
    {},
}};
// The last row is empty and marks the end for rtlDeclareTable. Rows, array size and this sum
// change together: a row too many does not compile, and a row too few leaves a second empty one at
// the end.
static_assert(stringTable.size() == 201 + 1);

// dtypeBasePtr keeps pointer levels, so this is true for a WSTRING itself and false for a pointer
// to one.
bool isWide(const AstNode* e) { return dtypeBasePtr(e->dtype) == DT_WSTRING; }
// Takes the type apart from the node, so a caller can have the size word computed for another type
// than the node's own.
AstNode* sizeOf(AstNode* e, Dtype d) { return rtlIntConst(rtlCalcStrLen(e, d)); }
// A narrow literal that holds a zero byte before its end.
bool holdsZeroByte(const Symbol* lit) {
  // Wide literals are not tested, so argAndSize passes them on as they are.
  if (dtypeBasePtr(lit->dtype) != DT_ZSTRING) return false;
  intptr_t length = 0;
  // The text is unescaped first: a zero byte written as an escape does not show as one in the
  // stored form.
  const char* bytes = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
  // strlen stops at the first zero byte while length counts them all. For the three bytes a, 0, b
  // it compares 1 with 3 and answers true; for ab it compares 2 with 2 and answers false.
  return std::strlen(bytes) < static_cast<size_t>(length);
}

AstNode* tempDescOf(AstNode* operand, const Symbol* lit);

// An argument and its length after it. The length is read first: passing the
// argument may free its node. A literal holding a zero byte goes as a
// descriptor of its whole length, since its text would end at that byte.
bool argAndSize(AstNode* call, AstNode* e, Dtype argType, Dtype sizeType) {
  // The swap has to happen before the size is computed, so that argument and size describe the
  // same thing: the descriptor goes with the size word of a STRING, -1, and not with the literal's
  // byte count.
  if (Symbol* lit = astGetLiteralSymbol(e); lit && holdsZeroByte(lit)) {
    e = tempDescOf(e, lit);
    if (!e) return false;
    // DT_NOTYPE means that the caller forces no type on the argument; that choice is kept, and
    // only a forced type becomes STRING.
    if (argType != DT_NOTYPE) argType = DT_STRING;
    sizeType = DT_STRING;
  }
  AstNode* size = sizeOf(e, sizeType);
  return rtlArg(call, e, argType) && rtlArg(call, size);
}
// -1 when the target is a fixed-length string, else 0. Callers compute it before they pass dst,
// since the node may be gone afterwards.
AstNode* fixedFlag(const AstNode* dst) { return rtlIntConst(dtypeBasePtr(dst->dtype) == DT_FIXSTR ? -1 : 0); }

// The three callN helpers cover procedures whose arguments need no size words. Arguments are
// passed from left to right in the order of the table row, and a failed lookup or a refused
// argument gives null.
AstNode* call1(const char* name, int32_t slot, AstNode* a) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, a)) return nullptr;
  return call;
}

AstNode* call2(const char* name, int32_t slot, AstNode* a, AstNode* b) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, a) || !rtlArg(call, b)) return nullptr;
  return call;
}

AstNode* call3(const char* name, int32_t slot, AstNode* a, AstNode* b, AstNode* c) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, a) || !rtlArg(call, b) || !rtlArg(call, c)) return nullptr;
  return call;
}

// The string that a by-reference argument passes, as the call holds it:
// a variable, element, field or dereference of type STRING under its
// address and a pointer conversion, or a pointer variable to one (a BYREF
// parameter; *viaPointer is then set). Null for anything else (a temporary,
// a fixed-length or zero-terminated string).
AstNode** stringArgSlot(AstNode* arg, bool* viaPointer) {
  *viaPointer = false;
  // Works with the address of the link and not with the node, so that takeSlice can later lift the
  // string out and leave null in its place.
  AstNode** at = &arg->left;
  // A string variable s passed by reference typically looks like CONV(ADDROF(VAR s)). The walk
  // ends at the link inside ADDROF, which holds VAR s.
  if (*at && (*at)->cls == AST_NODECLASS_CONV && (*at)->left) {
    AstNode* inner = (*at)->left;
    if (inner->cls == AST_NODECLASS_ADDROF) {
      at = &inner->left;
    } else if (inner->cls == AST_NODECLASS_VAR && dtypeBasePtr(inner->dtype) == dtypeAddrOf(DT_STRING)) {
      *viaPointer = true;
      // The link returned here holds the pointer variable and not the string. Whoever takes it
      // must put a dereference around it, as takeSlice does.
      return &(*at)->left;
    }
  } else if (*at && (*at)->cls == AST_NODECLASS_ADDROF) {
    // The same address without a conversion over it.
    at = &(*at)->left;
  }
  const AstNode* e = *at;
  // The type must be exactly STRING and the node one that names existing storage; the result of a
  // call, for example, is refused because it is a temporary.
  bool plain = e &&
               (e->cls == AST_NODECLASS_VAR || e->cls == AST_NODECLASS_IDX || e->cls == AST_NODECLASS_FIELD ||
                e->cls == AST_NODECLASS_DEREF) &&
               dtypeBasePtr(e->dtype) == DT_STRING;
  return plain ? at : nullptr;
}

// MID(v, start, n) or LEFT(v, n) of a string variable, as a call node.
struct Slice {
  // True for MID and false for LEFT, which has no start argument.
  bool mid = false;
  // The call chains its arguments from the last to the first. For MID(v, p, n) the entries are n,
  // p, v; for LEFT(v, n) they are n, v. So the length is at index 0 in both, and the text at count
  // - 1.
  AstNode* args[3] = {};  // ARG nodes, last parameter first
  int count = 0;
  // Points into the call's own tree, so it is valid only until the call is deleted or changed.
  AstNode** text = nullptr;
  bool viaPointer = false;
  // length below has a meaning only when this is true; a length known only at run time leaves it
  // at 0.
  bool constLength = false;
  int64_t length = 0;
};

// Recognises a slice without changing the tree, so a caller may test and still use the call as it
// was. out is written only on success.
bool sliceOf(AstNode* call, Slice* out) {
  // A call that carries more than its arguments, such as copy-backs or a result temporary, is
  // refused: takeSlice deletes the call node, and that extra work would go with it.
  if (!call || call->cls != AST_NODECLASS_CALL || !call->sym || call->left || astCallCopyBacks(call) ||
      astCallResultTemp(call))
    return false;
  Symbol* proc = call->sym;
  Slice sl;
  sl.mid = proc == rtlLookupProc("zq_StrMid", RTL_PROC_STRMID);
  // LEFT is an overloaded name whose narrow and wide rows differ in link name, so the alias tells
  // them apart and only the narrow one is accepted.
  bool left = !sl.mid && proc->alias && std::string_view(proc->alias) == "zq_LEFT";
  if (!sl.mid && !left) return false;
  for (AstNode* a = call->right; a; a = a->right) {
    // A fourth argument, a node that is not an argument or an empty one ends the match before args
    // could overflow.
    if (sl.count == 3 || a->cls != AST_NODECLASS_ARG || !a->left) return false;
    sl.args[sl.count++] = a;
  }
  if (sl.count != (sl.mid ? 3 : 2)) return false;
  // The text is the first parameter and hence the last entry: index 2 for MID and 1 for LEFT.
  sl.text = stringArgSlot(sl.args[sl.count - 1], &sl.viaPointer);
  if (!sl.text) return false;
  const AstNode* length = sl.args[0]->left;
  sl.constLength = length->cls == AST_NODECLASS_CONST;
  // The value may be negative here; each caller decides which lengths it accepts.
  if (sl.constLength) sl.length = astConstGetInt(const_cast<AstNode*>(length));
  *out = sl;
  return true;
}

// Takes the text and the start (1 for LEFT) out of the slice and deletes the
// call; the length too when asked for.
AstNode* takeSlice(AstNode* call, Slice& sl, AstNode** text, AstNode** length) {
  *text = *sl.text;
  *sl.text = nullptr;
  // For a BYREF parameter the link held the pointer variable; the dereference makes it a STRING
  // again, as the callers expect.
  if (sl.viaPointer) *text = astNewDeref(*text, DT_STRING, nullptr, 0);
  // LEFT starts at the first character. For MID this constant is thrown away again and the call's
  // own start is used.
  AstNode* start = rtlIntConst(1);
  if (sl.mid) {
    astDeleteTree(start);
    start = sl.args[1]->left;
    // A part that is kept is unhooked from the call first, or it would be deleted together with it
    // below.
    sl.args[1]->left = nullptr;
  }
  // With a null length the argument stays in the call and is deleted with it. The callers that do
  // so already know its value.
  if (length) {
    *length = sl.args[0]->left;
    sl.args[0]->left = nullptr;
  }
  // From here on the slice is gone and sl.text and sl.args point to nothing, so a caller cannot
  // fall back to the general form any more.
  astDeleteTree(call);
  return start;
}

// rtlNewCall needs name and slot together; keeping them in one value stops them from drifting
// apart in the tables below.
struct Proc {
  const char* name;
  int32_t slot;
};

// Number to text of one integer or float type: index 0 plain, 1 qb form, 2 wide.
struct ToText {
  Proc forms[3];
};
// Booleans have no separate QB procedure, so the plain one stands in both narrow places and toText
// can index without a special case.
constexpr ToText boolText = {{{"zq_BoolToStr", RTL_PROC_BOOLTOSTR}, {"zq_BoolToStr", RTL_PROC_BOOLTOSTR},
                              {"zq_BoolToWstr", RTL_PROC_BOOLTOWSTR}}};
constexpr ToText intText = {{{"zq_IntToStr", RTL_PROC_INTTOSTR}, {"zq_IntToStrQB", RTL_PROC_INTTOSTRQB},
                             {"zq_IntToWstr", RTL_PROC_INTTOWSTR}}};
constexpr ToText uintText = {{{"zq_UIntToStr", RTL_PROC_UINTTOSTR}, {"zq_UIntToStrQB", RTL_PROC_UINTTOSTRQB},
                              {"zq_UIntToWstr", RTL_PROC_UINTTOWSTR}}};
constexpr ToText longintText = {{{"zq_LongintToStr", RTL_PROC_LONGINTTOSTR},
                                 {"zq_LongintToStrQB", RTL_PROC_LONGINTTOSTRQB},
                                 {"zq_LongintToWstr", RTL_PROC_LONGINTTOWSTR}}};
constexpr ToText ulongintText = {{{"zq_ULongintToStr", RTL_PROC_ULONGINTTOSTR},
                                  {"zq_ULongintToStrQB", RTL_PROC_ULONGINTTOSTRQB},
                                  {"zq_ULongintToWstr", RTL_PROC_ULONGINTTOWSTR}}};
constexpr ToText floatText = {{{"zq_FloatToStr", RTL_PROC_FLOATTOSTR}, {"zq_FloatToStrQB", RTL_PROC_FLOATTOSTRQB},
                               {"zq_FloatToWstr", RTL_PROC_FLOATTOWSTR}}};
constexpr ToText doubleText = {{{"zq_DoubleToStr", RTL_PROC_DOUBLETOSTR},
                                {"zq_DoubleToStrQB", RTL_PROC_DOUBLETOSTRQB},
                                {"zq_DoubleToWstr", RTL_PROC_DOUBLETOWSTR}}};

// Picks the conversion row for an integer, boolean, enum or pointer type by width and sign.
const ToText& integerText(Dtype d) {
  // Comes first, since a boolean would otherwise be sorted as an ordinary integer of its size.
  if (dtypeBase(d) == DT_BOOLEAN && !dtypeIsPtr(d)) return boolText;
  // A pointer is unsigned whatever it points to, and an enum is signed without a lookup.
  bool isSigned = !dtypeIsPtr(d) && (dtypeBase(d) == DT_ENUM || symTypeInfo(d).isSigned);
  int64_t size = dtypeIsPtr(d) ? symPointerSize() : rtlIntTypeSize(d);
  // Only eight-byte values take the 64-bit procedures; narrower ones share the 32-bit pair. A
  // USHORT has size 2 and no sign, so it is converted by zq_UIntToStr.
  if (size == 8) return isSigned ? longintText : ulongintText;
  return isSigned ? intText : uintText;
}

// Narrow text of a wide literal: code units 0-255 map to their byte.
std::string narrowed(const char16_t* text, int64_t count) {
  std::string out;
  // The unit 0x00E9 becomes the byte E9, while 0x20AC does not fit and becomes a question mark.
  for (int64_t i = 0; i < count; i++) out += text[i] < 256 ? char(text[i]) : '?';
  return out;
}

// Gives a folded literal back as a variable node of the literal's own type; a null symbol passes
// through as null.
AstNode* litVar(Symbol* lit) { return lit ? astNewVar(lit, 0, lit->dtype, lit->subtype) : nullptr; }

// Converts an expression to narrow or wide text in the cheapest way that applies: a constant is
// folded to a literal, a literal is converted at compile time, text already of the right width is
// returned as it is, and the rest becomes a runtime call. qbForm counts only for narrow results.
AstNode* toText(AstNode* e, int qbForm, bool wide) {
  if (e->cls == AST_NODECLASS_CONST) {
    if (wide) {
      return astNewWstrLiteral(astConstToWstr(e));
    }
    // The folded text is the one the runtime routine would make.
    std::string text = qbForm ? astConstToStrQB(e) : astConstToStr(e);
    return astNewStrLiteral(text.c_str());
  }
  Symbol* lit = astGetLiteralSymbol(e);
  // Literals are converted here only when a wide character has two bytes, because the code reads
  // and builds wide text as char16_t.
  if (lit && symWcharSize() == 2) {
    if (!wide && isWide(e)) {
      // The stored length is in bytes and includes the terminator. Three wide characters give 8
      // bytes, and 8 / 2 - 1 is 3.
      int64_t count = lit->length / symWcharSize() - 1;
      intptr_t len = 0;
      const char16_t* raw = wstrUnescapeLiteral(static_cast<const char16_t*>(lit->var.litText), &len);
      return litVar(symAllocStrConst(narrowed(raw, count), count));
    }
    if (wide && dtypeBasePtr(e->dtype) == DT_ZSTRING) {
      int64_t count = lit->length - 1;
      intptr_t len = 0;
      const char* raw = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &len);
      std::u16string w;
      // The step through unsigned char prevents sign extension: byte E9 becomes 0x00E9 and not
      // 0xFFE9 where char is signed.
      for (int64_t i = 0; i < count; i++) w += char16_t(static_cast<unsigned char>(raw[i]));
      return litVar(symAllocWstrConst(w, count));
    }
  }
  // A record that can be cast to a string is replaced here, so the type is read after this line.
  astTryUdtStrCast(&e);
  Dtype d = e->dtype;
  const ToText* form = nullptr;
  switch (symTypeInfo(d).dclass) {
    case DATACLASS_INTEGER:
      // A pointer is shown as its unsigned value. d is read again because the choice of procedure
      // below must follow the converted node.
      if (dtypeIsPtr(d)) {
        e = astNewConv(DT_UINTEGER, nullptr, e, 0, nullptr);
        if (!e) return nullptr;
        d = e->dtype;
      }
      // ZSTRING and WSTRING come under the integer class, so they must be taken out before
      // integerText would treat them as character-sized numbers.
      if (dtypeBase(d) == DT_ZSTRING) return wide ? rtlCallStrToWstr(e) : e;
      if (dtypeBase(d) == DT_WSTRING) return wide ? e : rtlCallWstrToStr(e);
      form = &integerText(d);
      break;
    case DATACLASS_FLOAT: form = dtypeBase(d) == DT_SINGLE ? &floatText : &doubleText; break;
    case DATACLASS_STRING: return wide ? rtlCallStrToWstr(e) : e;
    case DATACLASS_UDT:
      // Records that reach this point are left to the conversion operators: a wide result is asked
      // for as a pointer to WSTRING, a narrow one as a STRING.
      return astNewConv(wide ? rtlPtr(DT_WSTRING) : Dtype(DT_STRING), nullptr, e, 0, nullptr);
    default: return nullptr;
  }
  // Wide wins over the QB form, since a row has no wide QB entry.
  const Proc& p = form->forms[wide ? 2 : (qbForm ? 1 : 0)];
  return call1(p.name, p.slot, e);
}

// A row holds three narrow entries and then three wide ones, each in the order any, plain, with
// pattern. A wide text with a pattern and no ANY gives 3 + 2, the entry zq_WstrTrimEx in the TRIM
// row. ANY is tested before the pattern, which it also has.
const Proc* trimProc(const std::array<Proc, 6>& row, AstNode* text, AstNode* pattern, int isAny) {
  int col = isAny ? 0 : (pattern ? 2 : 1);
  return &row[(isWide(text) ? 3 : 0) + col];
}

AstNode* trimCall(const std::array<Proc, 6>& row, AstNode* text, AstNode* pattern, int isAny) {
  // The casts come before trimProc, because the width of the cast text decides which half of the
  // row is used.
  astTryUdtStrCast(&text);
  if (pattern) astTryUdtStrCast(&pattern);
  const Proc* p = trimProc(row, text, pattern, isAny);
  AstNode* call = rtlNewCall(p->name, p->slot);
  if (!call || !rtlArg(call, text)) return nullptr;
  // The plain form has one parameter; the other two take the pattern as their second.
  if ((pattern || isAny) && !rtlArg(call, pattern)) return nullptr;
  return call;
}

// The order of the entries in this row and the two below is the contract with trimProc, which
// computes the index and does not look at the names.
constexpr std::array<Proc, 6> trimRow = {{{"zq_TrimAny", RTL_PROC_TRIMANY},
                                          {"zq_TRIM", RTL_PROC_TRIM},
                                          {"zq_TrimEx", RTL_PROC_TRIMEX},
                                          {"zq_WstrTrimAny", RTL_PROC_WSTRTRIMANY},
                                          {"zq_WstrTrim", RTL_PROC_WSTRTRIM},
                                          {"zq_WstrTrimEx", RTL_PROC_WSTRTRIMEX}}};
constexpr std::array<Proc, 6> rtrimRow = {{{"zq_RTrimAny", RTL_PROC_RTRIMANY},
                                           {"zq_RTRIM", RTL_PROC_RTRIM},
                                           {"zq_RTrimEx", RTL_PROC_RTRIMEX},
                                           {"zq_WstrRTrimAny", RTL_PROC_WSTRRTRIMANY},
                                           {"zq_WstrRTrim", RTL_PROC_WSTRRTRIM},
                                           {"zq_WstrRTrimEx", RTL_PROC_WSTRRTRIMEX}}};
constexpr std::array<Proc, 6> ltrimRow = {{{"zq_LTrimAny", RTL_PROC_LTRIMANY},
                                           {"zq_LTRIM", RTL_PROC_LTRIM},
                                           {"zq_LTrimEx", RTL_PROC_LTRIMEX},
                                           {"zq_WstrLTrimAny", RTL_PROC_WSTRLTRIMANY},
                                           {"zq_WstrLTrim", RTL_PROC_WSTRLTRIM},
                                           {"zq_WstrLTrimEx", RTL_PROC_WSTRLTRIMEX}}};

// Upper and lower case of an ASCII letter are 32 apart: a is 97 and A is 65. Characters outside
// the two letter ranges come back unchanged.
char16_t foldChar(char16_t c, bool lower) {
  if (lower && c >= 'A' && c <= 'Z') return char16_t(c + 32);
  if (!lower && c >= 'a' && c <= 'z') return char16_t(c - 32);
  return c;
}

// UCASE/LCASE of a literal without escapes or NULs, ASCII letters only.
Symbol* foldCaseLiteral(Symbol* lit, bool lower) {
  if (dtypeBasePtr(lit->dtype) == DT_WSTRING) {
    // Number of characters without the terminator, from a length in bytes.
    int64_t n = lit->length / symWcharSize() - 1;
    const auto* stored = static_cast<const char16_t*>(lit->var.litText);
    // A stored text whose length differs from n holds an escape or a zero character. Null then
    // leaves the literal to the runtime call in rtlCallCaseConv.
    if (!stored || int64_t(std::char_traits<char16_t>::length(stored)) != n) return nullptr;
    intptr_t len = 0;
    const char16_t* raw = wstrUnescapeLiteral(stored, &len);
    std::u16string out(raw, size_t(n));
    for (char16_t& c : out) c = foldChar(c, lower);
    return symAllocWstrConst(out, n);
  }
  int64_t n = lit->length - 1;
  const auto* stored = static_cast<const char*>(lit->var.litText);
  // The same test for narrow text, where the stored length is one more than the character count.
  if (!stored || int64_t(std::strlen(stored)) != n) return nullptr;
  intptr_t len = 0;
  const char* raw = zstrUnescapeLiteral(stored, &len);
  std::string out(raw, size_t(n));
  // Going through unsigned char keeps bytes of 128 and above out of negative values; foldChar
  // returns them as they are.
  for (char& c : out) c = char(foldChar(char16_t(static_cast<unsigned char>(c)), lower));
  return symAllocStrConst(out, n);
}

}  // namespace

void rtlStringModInit() { rtlDeclareTable(stringTable.data()); }
void rtlStringModEnd() {}

// Each operand is followed by its size word, and the given types serve both for the argument and
// for its size. The sign or zero of the LONG result is left for the caller to compare.
AstNode* rtlCallStrCompare(AstNode* a, Dtype aType, AstNode* b, Dtype bType) {
  AstNode* call = rtlNewCall("zq_StrCompare", RTL_PROC_STRCOMPARE);
  if (!call || !argAndSize(call, a, aType, aType) || !argAndSize(call, b, bType, bType))
    return nullptr;
  return call;
}

AstNode* rtlCallWstrCompare(AstNode* a, AstNode* b) { return call2("zq_WstrCompare", RTL_PROC_WSTRCOMPARE, a, b); }

AstNode* rtlCallStrConcat(AstNode* a, Dtype aType, AstNode* b, Dtype bType) {
  AstNode* call = rtlNewCall("zq_StrConcat", RTL_PROC_STRCONCAT);
  if (!call) return nullptr;
  // The runtime writes the joined text into this temporary, which is the call's first argument.
  Symbol* temp = symAddTempVar(DT_STRING, nullptr);
  // The clear and the link's result need a node each: a tree node has one owner.
  AstNode* cleared = astBuildVarClear(astNewVar(temp, 0, DT_STRING, nullptr));
  // The link clears the temporary and then yields it, so each evaluation of the expression starts
  // with an empty destination, also inside a loop.
  AstNode* dst = astNewLink(cleared, astNewVar(temp, 0, DT_STRING, nullptr), 2);
  if (!rtlArg(call, dst) || !argAndSize(call, a, aType, aType) || !argAndSize(call, b, bType, bType))
    return nullptr;
  return call;
}

// At least one operand must be wide. Equal types are taken to mean two wide ones, and if a is not
// wide then b is assumed to be.
AstNode* rtlCallWstrConcat(AstNode* a, Dtype aType, AstNode* b, Dtype bType) {
  bool aWide = dtypeBasePtr(aType) == DT_WSTRING;
  bool bWide = dtypeBasePtr(bType) == DT_WSTRING;
  if (dtypeBasePtr(aType) == dtypeBasePtr(bType)) return call2("zq_WstrConcat", RTL_PROC_WSTRCONCAT, a, b);
  // Only the narrow operand gets a size word; the wide one is passed as a bare pointer. The names
  // say which side is which: WA is wide then narrow, AW the reverse.
  if (aWide && !bWide) {
    AstNode* call = rtlNewCall("zq_WstrConcatWA", RTL_PROC_WSTRCONCATWA);
    if (!call || !rtlArg(call, a) || !argAndSize(call, b, bType, bType)) return nullptr;
    return call;
  }
  AstNode* call = rtlNewCall("zq_WstrConcatAW", RTL_PROC_WSTRCONCATAW);
  if (!call || !argAndSize(call, a, aType, aType) || !rtlArg(call, b)) return nullptr;
  return call;
}

namespace {

// A pattern of at most one byte as its code (-1 for none), consumed: a
// literal of one character or none, CHR of one code, or a one-character
// slice of a string variable (with slices). Null, the pattern untouched,
// for any other.
AstNode* charCodeOf(AstNode* pattern, bool slices = true) {
  if (Symbol* lit = astGetLiteralSymbol(pattern)) {
    // A wide literal is refused, because the procedures that take a code here work on narrow
    // strings.
    if (dtypeBasePtr(lit->dtype) != DT_ZSTRING) return nullptr;
    intptr_t length = 0;
    const char* bytes = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
    // The length is that of the unescaped text, so an escape that stands for one byte is accepted.
    if (length > 1) return nullptr;
    astDeleteTree(pattern);
    // The literal A gives 65 and an empty one -1. The cast keeps a byte of 128 or more from being
    // mistaken for that -1.
    return rtlIntConst(length == 1 ? static_cast<unsigned char>(bytes[0]) : -1);
  }
  // zq_CHR gets the number of codes as its first argument, so two arguments mean exactly one code.
  // The chain starts with the last argument, which makes pattern->right the code.
  if (pattern->cls == AST_NODECLASS_CALL && pattern->sym == rtlLookupProc("zq_CHR", RTL_PROC_CHR) &&
      !pattern->left && astCallArgCount(pattern) == 2 && pattern->right && pattern->right->left) {
    AstNode* code = pattern->right->left;
    pattern->right->left = nullptr;
    astDeleteTree(pattern);
    // The mask repeats what CHR does with its code: 321 gives 65, the same byte that the string
    // would have held.
    return astNewBop(AST_OP_AND, code, rtlIntConst(0xFF), nullptr, AST_OPOPT_ALLOCRES);
  }
  // Callers that have dealt with slices themselves pass false, so that such a pattern stays whole.
  return slices ? rtlCallCharCodeOfSlice(pattern) : nullptr;
}

// A MID or LEFT of a string variable stored into the string dst goes to a
// routine reading it from the variable in place: (dst, text, start, length).
// False when src is no such slice; *call is then untouched, else the call or
// null on an error.
bool sliceIntoString(AstNode* dst, AstNode* src, const char* name, int32_t proc, AstNode** call) {
  // Takes a MID with any length but a LEFT only with a constant length of 0 or more. The target
  // must be a STRING, since these procedures have no size word for it.
  Slice sl;
  if (dtypeBasePtr(dst->dtype) != DT_STRING || !sliceOf(src, &sl) || !(sl.mid || (sl.constLength && sl.length >= 0)))
    return false;
  AstNode* text = nullptr;
  AstNode* length = nullptr;
  // From here src is consumed, which is why the function answers true even if the call cannot be
  // built: the caller must then give up and not try the general form with a deleted tree.
  AstNode* start = takeSlice(src, sl, &text, &length);
  AstNode* c = rtlNewCall(name, proc);
  *call = c && rtlArg(c, dst) && rtlArg(c, text) && rtlArg(c, start) && rtlArg(c, length) ? c : nullptr;
  return true;
}

// A string variable or a dereference of a pointer variable (a BYREF
// parameter): a tree that may be read again, for the descriptor's words.
bool rereadable(const AstNode* e) {
  // The inline code reads a descriptor's words several times and in separate statements, so the
  // tree must have no side effect and cost next to nothing to repeat.
  if (!e || dtypeBasePtr(e->dtype) != DT_STRING) return false;
  // Imported variables and parameters passed by reference or descriptor are refused, since
  // descWord addresses the words directly from the symbol.
  if (e->cls == AST_NODECLASS_VAR)
    return e->sym && !(e->sym->attrib & (SYM_ATTRIB_IMPORT | SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_PARAMVAR_BYDESC));
  // A BYREF parameter is accepted in this shape, with its pointer held in a plain variable.
  return e->cls == AST_NODECLASS_DEREF && e->left && e->left->cls == AST_NODECLASS_VAR && e->left->sym &&
         !(e->left->sym->attrib & SYM_ATTRIB_IMPORT);
}

// Word k (0 text, 1 length, 2 capacity) of the descriptor that e names.
AstNode* descWord(const AstNode* e, int k) {
  // The words lie one pointer size apart, counted from the node's own offset. With 8-byte pointers
  // the text is at 0, the length at 8 and the capacity at 16; with 4-byte pointers at 0, 4 and 8.
  // The layout has to agree with the runtime's descriptor.
  int64_t at = e->w1.i + k * symPointerSize();
  if (e->cls == AST_NODECLASS_VAR) return astNewVar(e->sym, at, DT_INTEGER, nullptr);
  // The pointer tree is cloned, so e keeps its own and can be asked for further words.
  return astNewDeref(astCloneTree(e->left), DT_INTEGER, nullptr, at);
}

// address is an integer expression. It is converted to a pointer to dtype and dereferenced, which
// gives a node that can be read or assigned to.
AstNode* byteAt(AstNode* address, Dtype dtype) {
  return astNewDeref(astNewConv(rtlPtr(dtype), nullptr, address, 0, nullptr), dtype, nullptr, 0);
}

// The branch is taken when the comparison holds, so the tests below are written as the conditions
// for leaving the fast path.
AstNode* jumpIf(int64_t op, AstNode* a, AstNode* b, Symbol* label) {
  return astBuildCondBranch(astNewBop(op, a, b, nullptr, AST_OPOPT_ALLOCRES), label, -1, -1);
}

// Makes a new node at every use, because a node cannot hang in two places of the tree.
AstNode* intTemp(Symbol* t) { return astNewVar(t, 0, DT_INTEGER, nullptr); }

// The byte at address from appended to dst with room, after head's tests
// (each jumping to slow); call, the runtime's append, at slow. The byte is
// read before dst changes, so it may lie in dst itself.
AstNode* appendByteOrCall(AstNode* head, const AstNode* dst, AstNode* from, Symbol* slow, AstNode* call) {
  // Builds a sequence with two ways through it. If the tests pass, the byte is stored and control
  // jumps to done; if one fails, control goes to slow, where the runtime does the whole append.
  // Nothing of dst is changed before the last test, so the slow path always finds it as it was. A
  // null call makes the whole tree null.
  if (!call) return nullptr;
  Symbol* len = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* byte = symAddTempVar(DT_UBYTE, nullptr);
  Symbol* done = symAddLabelAnon();
  // The length is kept in a temporary, which is raised below and stored back at the end.
  AstNode* t = astNewLink(head, astNewAssign(intTemp(len), descWord(dst, 1), 0), 0);
  // A negative length word is not a plain count, so such a descriptor is left to the runtime.
  t = astNewLink(t, jumpIf(AST_OP_LT, intTemp(len), rtlIntConst(0), slow), 0);
  // Room means length below capacity. Length 5 and capacity 8 pass; an empty string without a
  // buffer has 0 and 0 and goes to the runtime, which can allocate.
  t = astNewLink(t, jumpIf(AST_OP_GE, intTemp(len), descWord(dst, 2), slow), 0);
  t = astNewLink(t, astNewAssign(astNewVar(byte, 0, DT_UBYTE, nullptr), byteAt(from, DT_UBYTE), 0), 0);
  // The new byte goes right behind the text, over the old terminator.
  AstNode* to = astNewBop(AST_OP_ADD, descWord(dst, 0), intTemp(len), nullptr, AST_OPOPT_ALLOCRES);
  t = astNewLink(t, astNewAssign(byteAt(to, DT_UBYTE), astNewVar(byte, 0, DT_UBYTE, nullptr), 0), 0);
  AstNode* more = astNewBop(AST_OP_ADD, intTemp(len), rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES);
  t = astNewLink(t, astNewAssign(intTemp(len), more, 0), 0);
  AstNode* end = astNewBop(AST_OP_ADD, descWord(dst, 0), intTemp(len), nullptr, AST_OPOPT_ALLOCRES);
  // The terminator goes one place further. At length 7 and capacity 8 the byte lands at index 7
  // and the zero at 8, so the capacity does not count the terminator and the buffer must have a
  // byte beyond it.
  t = astNewLink(t, astNewAssign(byteAt(end, DT_UBYTE), astNewConstInt(0, DT_UBYTE, nullptr), 0), 0);
  // The length word is the last one written; text pointer and capacity stay the same on this path.
  t = astNewLink(t, astNewAssign(descWord(dst, 1), intTemp(len), 0), 0);
  // Skips the runtime call, which would append the byte a second time.
  t = astNewLink(t, astNewBranch(AST_OP_JMP, done, nullptr), 0);
  t = astNewLink(t, astNewLabel(slow, -1), 0);
  t = astNewLink(t, call, 0);
  return astNewLink(t, astNewLabel(done, -1), 0);
}

// dst &= MID(text, start, 1) of two rereadable strings, inline for a
// position inside the text.
AstNode* inlineCharAppend(AstNode* dst, AstNode* text, AstNode* start) {
  // Holds the zero-based position. start is evaluated once into it, and both paths use the
  // temporary, so a start with side effects has them only once.
  Symbol* pos = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* slow = symAddLabelAnon();
  AstNode* first = astNewConv(DT_INTEGER, nullptr, start, 0, nullptr);
  AstNode* head = astNewAssign(intTemp(pos), astNewBop(AST_OP_SUB, first, rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES), 0);
  // Positions before the text or behind its end are for the runtime to judge. With a text of
  // length 5, start 3 gives pos 2 and passes, while start 6 gives 5 and goes to slow.
  head = astNewLink(head, jumpIf(AST_OP_LT, intTemp(pos), rtlIntConst(0), slow), 0);
  head = astNewLink(head, jumpIf(AST_OP_GE, intTemp(pos), descWord(text, 1), slow), 0);
  AstNode* from = astNewBop(AST_OP_ADD, descWord(text, 0), intTemp(pos), nullptr, AST_OPOPT_ALLOCRES);
  AstNode* call = rtlNewCall("zq_StrConcatAssignMid", RTL_PROC_STRCONCATASSIGNMID);
  // Turns the position back into the one-based start that the runtime takes.
  AstNode* again = astNewBop(AST_OP_ADD, intTemp(pos), rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES);
  // Clones are passed because dst and text are still read for their descriptor words. The
  // originals are deleted at the end.
  if (!call || !rtlArg(call, astCloneTree(dst)) || !rtlArg(call, astCloneTree(text)) || !rtlArg(call, again) ||
      !rtlArg(call, rtlIntConst(1)))
    call = nullptr;
  AstNode* t = appendByteOrCall(head, dst, from, slow, call);
  astDeleteTree(dst);
  astDeleteTree(text);
  return t;
}

// dst &= src of two rereadable strings, inline for a src of one byte; call
// is the runtime's append of them.
AstNode* inlineStrAppend(const AstNode* dst, const AstNode* src, AstNode* call) {
  // Only a length word of exactly 1 stays on the fast path. An empty or longer src, or a
  // descriptor with a negative length, goes to the runtime's append.
  Symbol* slow = symAddLabelAnon();
  AstNode* head = jumpIf(AST_OP_NE, descWord(src, 1), rtlIntConst(1), slow);
  return appendByteOrCall(head, dst, descWord(src, 0), slow, call);
}

// The largest buffer the runtime keeps for a text of one byte: capacity for
// one granule and an eighth, and no more than an eighth beyond that.
constexpr int64_t kKeptForOneByte = 41;

// dst = MID(text, start, 1) of two rereadable strings, inline for a position
// inside the text and a buffer of dst that the runtime would keep for one
// byte; the byte is read before dst changes, so text may be dst.
AstNode* inlineCharAssign(AstNode* dst, AstNode* text, AstNode* start) {
  // Same position scheme as in inlineCharAppend: zero-based, evaluated once and turned back for
  // the slow call.
  Symbol* pos = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* byte = symAddTempVar(DT_UBYTE, nullptr);
  Symbol* slow = symAddLabelAnon();
  Symbol* done = symAddLabelAnon();
  AstNode* first = astNewConv(DT_INTEGER, nullptr, start, 0, nullptr);
  AstNode* t = astNewAssign(intTemp(pos), astNewBop(AST_OP_SUB, first, rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES), 0);
  t = astNewLink(t, jumpIf(AST_OP_LT, intTemp(pos), rtlIntConst(0), slow), 0);
  t = astNewLink(t, jumpIf(AST_OP_GE, intTemp(pos), descWord(text, 1), slow), 0);
  // Without a buffer there is nowhere to store the byte, so the runtime has to allocate one.
  t = astNewLink(t, jumpIf(AST_OP_EQ, descWord(dst, 0), rtlIntConst(0), slow), 0);
  // Together with the next test this accepts capacities from 1 to 41. A larger buffer goes to the
  // runtime, which would not keep it for a one-byte text; staying inline would leave the memory
  // tied up.
  t = astNewLink(t, jumpIf(AST_OP_LT, descWord(dst, 2), rtlIntConst(1), slow), 0);
  t = astNewLink(t, jumpIf(AST_OP_GT, descWord(dst, 2), rtlIntConst(kKeptForOneByte), slow), 0);
  AstNode* from = astNewBop(AST_OP_ADD, descWord(text, 0), intTemp(pos), nullptr, AST_OPOPT_ALLOCRES);
  // Saved in a temporary before the first store: with s = MID(s, 3, 1) the store at index 0
  // changes the very text that is being read.
  t = astNewLink(t, astNewAssign(astNewVar(byte, 0, DT_UBYTE, nullptr), byteAt(from, DT_UBYTE), 0), 0);
  t = astNewLink(t, astNewAssign(byteAt(descWord(dst, 0), DT_UBYTE), astNewVar(byte, 0, DT_UBYTE, nullptr), 0), 0);
  // The result is the byte at index 0, a zero at index 1 and a length word of 1.
  AstNode* end = astNewBop(AST_OP_ADD, descWord(dst, 0), rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES);
  t = astNewLink(t, astNewAssign(byteAt(end, DT_UBYTE), astNewConstInt(0, DT_UBYTE, nullptr), 0), 0);
  t = astNewLink(t, astNewAssign(descWord(dst, 1), rtlIntConst(1), 0), 0);
  t = astNewLink(t, astNewBranch(AST_OP_JMP, done, nullptr), 0);
  t = astNewLink(t, astNewLabel(slow, -1), 0);
  AstNode* call = rtlNewCall("zq_StrAssignSlice", RTL_PROC_STRASSIGNSLICE);
  AstNode* again = astNewBop(AST_OP_ADD, intTemp(pos), rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES);
  // dst and text can be given away here without cloning, as the descriptor words above have nodes
  // of their own. The two constants are the slice length 1 and the init flag 0; the caller does
  // not come here for an initialisation.
  if (!call || !rtlArg(call, dst) || !rtlArg(call, text) || !rtlArg(call, again) || !rtlArg(call, rtlIntConst(1)) ||
      !rtlArg(call, rtlIntConst(0)))
    return nullptr;
  t = astNewLink(t, call, 0);
  return astNewLink(t, astNewLabel(done, -1), 0);
}

AstNode* appendCall(AstNode* dst, AstNode* src, int byRef);

// dst &= STR(n) of an integer n as one call taking n; null, src untouched,
// for any other src.
AstNode* integerAppend(AstNode* dst, AstNode* src) {
  // Accepts only a bare call with a single argument, since the call node is deleted and anything
  // else on it would be lost.
  if (src->cls != AST_NODECLASS_CALL || !src->sym || src->left || astCallArgCount(src) != 1 || !src->right ||
      !src->right->left)
    return nullptr;
  // Both widths go to one procedure, whose LONGINT parameter holds a LONG as well. The QB
  // conversions have other symbols, do not match, and so keep their own text form.
  bool isSigned = src->sym == rtlLookupProc("zq_LongintToStr", RTL_PROC_LONGINTTOSTR) ||
                  src->sym == rtlLookupProc("zq_IntToStr", RTL_PROC_INTTOSTR);
  bool isUnsigned = src->sym == rtlLookupProc("zq_ULongintToStr", RTL_PROC_ULONGINTTOSTR) ||
                    src->sym == rtlLookupProc("zq_UIntToStr", RTL_PROC_UINTTOSTR);
  if (!isSigned && !isUnsigned) return nullptr;
  // The number is taken out before the conversion call is deleted. From here src is consumed, and
  // a null result is an error and no longer a refusal.
  AstNode* n = src->right->left;
  src->right->left = nullptr;
  astDeleteTree(src);
  return isSigned ? call2("zq_StrConcatAssignLongint", RTL_PROC_STRCONCATASSIGNLONGINT, dst, n)
                  : call2("zq_StrConcatAssignULongint", RTL_PROC_STRCONCATASSIGNULONGINT, dst, n);
}

// Unoptimised LLVM code, and the assembly back ends' at every level, keep
// each value of an inline test in memory: there a call to the runtime's
// one-byte form, optimised once, runs faster (measured on the
// string-building benchmark). Optimised C and LLVM fold the inline tests;
// unoptimised C without debug information declares the tests' temporaries
// register, and the inline form runs faster there too.
bool oneByteCalls() {
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  // The assembly back ends answer before the optimisation level is looked at, because it makes no
  // difference for them.
  if (backend == CFG_BACKEND_GAS || backend == CFG_BACKEND_GAS64) return true;
  if (cfgGetOption(CFG_OPT_OPTLEVEL) >= 1) return false;
  // Reached at level 0 only. The C back end then uses calls when debug information is on and
  // inline code when it is off; any other back end that gets here uses calls.
  return backend != CFG_BACKEND_GCC || cfgGetOption(CFG_OPT_DEBUGINFO) != 0;
}

}  // namespace

// Tries the special forms from the narrowest to the widest and ends with the general append. The
// order matters: a one-character MID also fits the general slice test, so it must be looked at
// before that. Each recogniser leaves src alone when it refuses, and once one has accepted, its
// result is final, null included.
AstNode* rtlCallStrConcatAssign(AstNode* dst, AstNode* src, int byRef) {
  // s &= MID(v, p, 1) of plain variables: the byte inline while there is room.
  if (Slice sl; rereadable(dst) && sliceOf(src, &sl) && sl.mid && sl.constLength && sl.length == 1 &&
                (sl.viaPointer ? !((*sl.text)->sym->attrib & SYM_ATTRIB_IMPORT) : rereadable(*sl.text))) {
    AstNode* text = nullptr;
    // No length is asked for, since it is known to be 1 and is deleted with the slice.
    AstNode* start = takeSlice(src, sl, &text, nullptr);
    if (oneByteCalls()) return call3("zq_StrConcatAssignMid1", RTL_PROC_STRCONCATASSIGNMID1, dst, text, start);
    return inlineCharAppend(dst, text, start);
  }
  // s &= MID(v, p, n) or LEFT(v, n): the slice is appended from v in place.
  if (AstNode* call = nullptr; sliceIntoString(dst, src, "zq_StrConcatAssignMid", RTL_PROC_STRCONCATASSIGNMID, &call))
    return call;
  // s &= CHR(n) or a literal of one character: the byte is appended as a code.
  if (dtypeBasePtr(dst->dtype) == DT_STRING)
    if (AstNode* code = charCodeOf(src, false)) return call2("zq_StrConcatAssignCode", RTL_PROC_STRCONCATASSIGNCODE, dst, code);
  // s &= STR(n) of an integer: the digits are appended, no text made between.
  if (dtypeBasePtr(dst->dtype) == DT_STRING)
    if (AstNode* call = integerAppend(dst, src)) return call;
  // s &= v of plain variables: a byte inline while s has room.
  if (rereadable(dst) && rereadable(src)) {
    // zq_StrConcatAssignVar is an alternative for the plain append only; a byRef append keeps its
    // own procedure.
    if (!byRef && oneByteCalls()) return call2("zq_StrConcatAssignVar", RTL_PROC_STRCONCATASSIGNVAR, dst, src);
    // appendCall gives dst and src away, so the inline part reads the descriptors through copies.
    // The copies are deleted afterwards because descWord makes its own nodes from them.
    AstNode* d = astCloneTree(dst);
    AstNode* v = astCloneTree(src);
    AstNode* call = appendCall(dst, src, byRef);
    AstNode* t = inlineStrAppend(d, v, call);
    astDeleteTree(d);
    astDeleteTree(v);
    return t;
  }
  return appendCall(dst, src, byRef);
}

namespace {

// The general append, for targets of any narrow string type: each side travels with its size word,
// and the flag tells the runtime whether the target has a fixed length.
AstNode* appendCall(AstNode* dst, AstNode* src, int byRef) {
  AstNode* call = byRef ? rtlNewCall("zq_StrConcatByref", RTL_PROC_STRCONCATBYREF)
                        : rtlNewCall("zq_StrConcatAssign", RTL_PROC_STRCONCATASSIGN);
  if (!call) return nullptr;
  // Types and flag are read before any argument is passed, as passing dst may free it.
  Dtype dt = dst->dtype, st = src->dtype;
  AstNode* flag = fixedFlag(dst);
  if (!argAndSize(call, dst, dt, dt) || !argAndSize(call, src, st, st) || !rtlArg(call, flag))
    return nullptr;
  return call;
}

}  // namespace

AstNode* rtlCallWstrConcatAssign(AstNode* dst, AstNode* src) {
  AstNode* call = rtlNewCall("zq_WstrConcatAssign", RTL_PROC_WSTRCONCATASSIGN);
  // The size word describes the target's buffer; the wide source is passed without one.
  if (!call || !argAndSize(call, dst, DT_NOTYPE, DT_WSTRING) || !rtlArg(call, src)) return nullptr;
  return call;
}

// Mixed widths leave at once, and the rest deals with narrow text. init marks a target that is
// being given its first value: it excludes the inline one-character form, which reads and reuses
// the target's descriptor, and it selects zq_StrInit or the init flag of the slice procedure.
AstNode* rtlCallStrAssign(AstNode* dst, AstNode* src, int init) {
  if (isWide(src)) return rtlCallWstrAssignToA(dst, dst->dtype, src, init);
  if (isWide(dst)) return rtlCallWstrAssignFromA(dst, src, src->dtype);
  // s = MID(v, p, 1) of plain variables: the byte inline while s has a buffer for it.
  if (Slice sl; !init && rereadable(dst) && sliceOf(src, &sl) && sl.mid && sl.constLength && sl.length == 1 &&
                (sl.viaPointer ? !((*sl.text)->sym->attrib & SYM_ATTRIB_IMPORT) : rereadable(*sl.text))) {
    AstNode* text = nullptr;
    // As in rtlCallStrConcatAssign, the length is known to be 1 and goes away with the slice.
    AstNode* start = takeSlice(src, sl, &text, nullptr);
    // The same choice between a one-byte procedure and inline code as for appending.
    if (oneByteCalls()) {
      AstNode* call = call3("zq_StrAssignMid1", RTL_PROC_STRASSIGNMID1, dst, text, start);
      if (call) astSetType(call, 0, nullptr);
      return call;
    }
    return inlineCharAssign(dst, text, start);
  }
  // s = MID(v, p, n) or LEFT(v, n): the slice is copied from v in place.
  if (AstNode* call = nullptr; sliceIntoString(dst, src, "zq_StrAssignSlice", RTL_PROC_STRASSIGNSLICE, &call))
    return call && rtlArg(call, rtlIntConst(init ? -1 : 0)) ? call : nullptr;
  AstNode* call = init ? rtlNewCall("zq_StrInit", RTL_PROC_STRINIT) : rtlNewCall("zq_StrAssign", RTL_PROC_STRASSIGN);
  if (!call) return nullptr;
  Dtype dt = dst->dtype, st = src->dtype;
  AstNode* flag = fixedFlag(dst);
  // The source is passed without a forced type, but its size word still follows from the type it
  // had.
  if (!argAndSize(call, dst, dt, dt) || !argAndSize(call, src, DT_NOTYPE, st) || !rtlArg(call, flag))
    return nullptr;
  // The procedure is declared to return a STRING. With the type taken away the node is a plain
  // statement, with no string result for anyone to use or release.
  astSetType(call, 0, nullptr);
  return call;
}

// Different types mean that one side is narrow, and the wide side picks the direction. Between two
// wide strings init makes no difference: the target is a buffer of known size that is simply
// written over.
AstNode* rtlCallWstrAssign(AstNode* dst, AstNode* src, int init) {
  if (dtypeBasePtr(dst->dtype) != dtypeBasePtr(src->dtype)) {
    if (isWide(dst)) return rtlCallWstrAssignFromA(dst, src, src->dtype);
    return rtlCallWstrAssignToA(dst, dst->dtype, src, init);
  }
  AstNode* call = rtlNewCall("zq_WstrAssign", RTL_PROC_WSTRASSIGN);
  if (!call || !argAndSize(call, dst, DT_NOTYPE, dst->dtype) || !rtlArg(call, src)) return nullptr;
  return call;
}

// Both sides have a size word here: the target's for its buffer, the source's because a narrow
// string can be a descriptor, a fixed buffer or zero-terminated.
AstNode* rtlCallWstrAssignFromA(AstNode* dst, AstNode* src, Dtype srcType) {
  AstNode* call = rtlNewCall("zq_WstrAssignFromA", RTL_PROC_WSTRASSIGNFROMA);
  if (!call || !argAndSize(call, dst, DT_NOTYPE, DT_WSTRING) || !argAndSize(call, src, DT_NOTYPE, srcType))
    return nullptr;
  return call;
}

// dstType is separate from dst, so the caller decides how the target's size word is computed. The
// flag still follows from the node's own type.
AstNode* rtlCallWstrAssignToA(AstNode* dst, Dtype dstType, AstNode* src, int init) {
  AstNode* call = init ? rtlNewCall("zq_WstrAssignToA_Init", RTL_PROC_WSTRASSIGNTOA_INIT)
                       : rtlNewCall("zq_WstrAssignToA", RTL_PROC_WSTRASSIGNTOA);
  if (!call) return nullptr;
  // Computed before dst is passed, like the flag in the other builders.
  AstNode* flag = fixedFlag(dst);
  if (!argAndSize(call, dst, DT_NOTYPE, dstType) || !rtlArg(call, src) || !rtlArg(call, flag))
    return nullptr;
  return call;
}

// Chooses how a string is released. A wide string held through a pointer goes to zq_WstrDelete,
// the result of a call to the procedure for temporary descriptors, and other operands to
// zq_StrDelete.
AstNode* rtlCallStrDelete(AstNode* operand) {
  Dtype d = operand->dtype;
  if (dtypeBasePtr(d) == rtlPtr(DT_WSTRING)) return call1("zq_WstrDelete", RTL_PROC_WSTRDELETE, operand);
  AstNode* call = operand->cls == AST_NODECLASS_CALL ? rtlNewCall("zq_hStrDelTemp", RTL_PROC_HSTRDELTEMP)
                                                       : rtlNewCall("zq_StrDelete", RTL_PROC_STRDELETE);
  // The operand is passed with the type that it had on entry.
  if (!call || !rtlArg(call, operand, d)) return nullptr;
  return call;
}

// The operand is passed as a STRING whatever type its node has.
AstNode* rtlCallStrAllocTempResult(AstNode* operand) {
  AstNode* call = rtlNewCall("zq_StrAllocTempResult", RTL_PROC_STRALLOCTEMPRESULT);
  if (!call || !rtlArg(call, operand, DT_STRING)) return nullptr;
  return call;
}

namespace {

AstNode* tempDescOf(AstNode* operand, const Symbol* lit) {
  // The length is passed explicitly, so the runtime need not look for a terminator. A literal of
  // the bytes a, 0, b has length 4 with its terminator, and 3 is passed; a search for the first
  // zero byte would stop after 1.
  AstNode* call = rtlNewCall("zq_StrAllocTempDescZEx", RTL_PROC_STRALLOCTEMPDESCZEX);
  if (!call || !rtlArg(call, operand) || !rtlArg(call, rtlIntConst(lit->length - 1))) return nullptr;
  return call;
}

}  // namespace

// Makes a temporary descriptor for text that has none. A fixed-length string brings its buffer
// size, a literal its known length, and other text only its address, so that its end is found by
// its terminator. rtlIsTempDescCall must know each procedure used here.
AstNode* rtlCallStrAllocTempDesc(AstNode* operand) {
  if (dtypeBasePtr(operand->dtype) == DT_FIXSTR) {
    AstNode* call = rtlNewCall("zq_StrAllocTempDescF", RTL_PROC_STRALLOCTEMPDESCF);
    if (!call || !argAndSize(call, operand, DT_NOTYPE, operand->dtype)) return nullptr;
    return call;
  }
  if (Symbol* lit = astGetLiteralSymbol(operand)) return tempDescOf(operand, lit);
  return call1("zq_StrAllocTempDescZ", RTL_PROC_STRALLOCTEMPDESCZ, operand);
}

AstNode* rtlCallWstrAlloc(AstNode* length) { return call1("zq_WstrAlloc", RTL_PROC_WSTRALLOC, length); }
AstNode* rtlCallWstrToStr(AstNode* operand) { return call1("zq_WstrToStr", RTL_PROC_WSTRTOSTR, operand); }
AstNode* rtlCallStrToWstr(AstNode* operand) { return call1("zq_StrToWstr", RTL_PROC_STRTOWSTR, operand); }

AstNode* rtlCallToStr(AstNode* operand, int qbForm) { return toText(operand, qbForm, false); }
// Wide text has no QB form, so the form is fixed at 0.
AstNode* rtlCallToWstr(AstNode* operand) { return toText(operand, 0, true); }

// Parses text into the target type in two steps: the procedure for the nearest of a few result
// types, then a conversion to the exact target. For USHORT that is valuint, which returns a ULONG,
// and then a conversion to USHORT. Null for a target that text cannot be parsed into.
AstNode* rtlCallVal(AstNode* operand, Dtype target) {
  const char* name = nullptr;
  int32_t slot = 0;
  Dtype t = dtypeBasePtr(target);
  switch (t) {
    case DT_BOOLEAN: name = "zq_VALBOOL", slot = RTL_PROC_VALBOOL; break;
    // SINGLE has no procedure of its own; the DOUBLE result is converted at the end.
    case DT_SINGLE:
    case DT_DOUBLE: name = "val", slot = RTL_PROC_VAL; break;
    case DT_BYTE:
    case DT_UBYTE:
    case DT_SHORT:
    case DT_USHORT:
    case DT_INTEGER:
    case DT_UINTEGER:
    case DT_ENUM:
    case DT_LONG:
    case DT_ULONG:
    case DT_LONGINT:
    case DT_ULONGINT: {
      bool isSigned = t == DT_ENUM || symTypeInfo(t).isSigned;
      // Eight-byte targets need the 64-bit procedures; narrower ones use the LONG or ULONG result.
      if (rtlIntTypeSize(t) == 8)
        name = isSigned ? "vallng" : "valulng", slot = isSigned ? RTL_PROC_VALLNG : RTL_PROC_VALULNG;
      else
        name = isSigned ? "valint" : "valuint", slot = isSigned ? RTL_PROC_VALINT : RTL_PROC_VALUINT;
      break;
    }
    // A record is built from the text by its own conversion, without a VAL procedure.
    case DT_STRUCT: return astNewConv(target, nullptr, operand, 0, nullptr);
    default: return nullptr;
  }
  // The name stands for a narrow and a wide procedure, so this is only the head of an overload
  // set.
  Symbol* proc = rtlLookupProc(name, slot);
  if (!proc) return nullptr;
  CallArg arg{operand, -1, nullptr};
  CallArgList args{&arg, &arg, 1};
  int err = 0;
  // The operand's type decides between the two. No match gives null, as does an error in the
  // argument.
  Symbol* best = symFindBestOverload(proc, 1, &args, &err, 0);
  if (!best) return nullptr;
  AstNode* call = astNewCall(best, nullptr);
  if (!rtlArg(call, operand)) return nullptr;
  return astNewConv(target, nullptr, call, 0, nullptr);
}

// The cast comes first so that a record's string decides the width. The narrow call made here is
// the form that sliceOf recognises later.
AstNode* rtlCallStrMid(AstNode* text, AstNode* start, AstNode* length) {
  astTryUdtStrCast(&text);
  if (isWide(text)) return call3("zq_WstrMid", RTL_PROC_WSTRMID, text, start, length);
  return call3("zq_StrMid", RTL_PROC_STRMID, text, start, length);
}

// The call is appended as a statement and also returned, so the result serves as a success mark
// and must not be appended again.
AstNode* rtlCallStrAssignMid(AstNode* dst, AstNode* start, AstNode* length, AstNode* src) {
  astTryUdtStrCast(&dst);
  AstNode* call;
  if (isWide(dst)) {
    call = rtlNewCall("zq_WstrAssignMid", RTL_PROC_WSTRASSIGNMID);
    // The wide target is a bare pointer, so the size of its buffer has to follow it. The narrow
    // one goes as a STRING, whose descriptor has the length.
    if (!call || !argAndSize(call, dst, DT_NOTYPE, dst->dtype) || !rtlArg(call, start) ||
        !rtlArg(call, length) || !rtlArg(call, src))
      return nullptr;
  } else {
    call = rtlNewCall("zq_StrAssignMid", RTL_PROC_STRASSIGNMID);
    if (!call || !rtlArg(call, dst) || !rtlArg(call, start) || !rtlArg(call, length) || !rtlArg(call, src))
      return nullptr;
  }
  astAppendStatement(call);
  return call;
}

// The target's width alone chooses the procedure. Returns -1 once the statement is appended and 0
// when the call could not be built.
int rtlCallStrLRset(AstNode* dst, AstNode* src, int isRset) {
  AstNode* call;
  if (isWide(dst))
    call = isRset ? rtlNewCall("zq_WstrRset", RTL_PROC_WSTRRSET) : rtlNewCall("zq_WstrLset", RTL_PROC_WSTRLSET);
  else
    call = isRset ? rtlNewCall("zq_StrRset", RTL_PROC_STRRSET) : rtlNewCall("zq_StrLset", RTL_PROC_STRLSET);
  if (!call || !rtlArg(call, dst) || !rtlArg(call, src)) return 0;
  astAppendStatement(call);
  return -1;
}

AstNode* rtlCallStrFill(AstNode* count, AstNode* character) {
  Dtype c = dtypeBasePtr(character->dtype);
  // Text as the second operand goes to the procedure that takes a string; a number goes to the one
  // that takes a character code.
  if (c == DT_ZSTRING || c == DT_STRING || c == DT_FIXSTR)
    return call2("zq_StrFill2", RTL_PROC_STRFILL2, count, character);
  return call2("zq_StrFill1", RTL_PROC_STRFILL1, count, character);
}

AstNode* rtlCallWstrFill(AstNode* count, AstNode* character) {
  // The wide counterpart: only a wide string selects the string form.
  if (isWide(character)) return call2("zq_WstrFill2", RTL_PROC_WSTRFILL2, count, character);
  return call2("zq_WstrFill1", RTL_PROC_WSTRFILL1, count, character);
}

AstNode* rtlCallStrLen(AstNode* operand) {
  AstNode* call = rtlNewCall("zq_StrLen", RTL_PROC_STRLEN);
  Dtype d = operand->dtype;
  // Read before the operand is passed. The operand goes as a STRING whatever it is, and this size
  // word tells the runtime what it really points to.
  AstNode* size = sizeOf(operand, d);
  if (!call || !rtlArg(call, operand, DT_STRING) || !rtlArg(call, size)) return nullptr;
  return call;
}

AstNode* rtlCallWstrLen(AstNode* operand) { return call1("zq_WstrLen", RTL_PROC_WSTRLEN, operand); }

// ASC of a slice is ASC of the whole string at the slice's start, with no text made between:
// ASC(MID(s, 4, 3)) becomes zq_ASC(s, 4), and ASC(LEFT(s, 2)) becomes zq_ASC(s, 1). Null leaves
// the slice untouched.
AstNode* rtlCallAscOfSlice(AstNode* slice, bool oneChar) {
  Slice sl;
  if (!sliceOf(slice, &sl) || !sl.constLength) return nullptr;
  // Only the first character matters, so the length must merely be known not to give an empty
  // slice: any constant but 0 for MID, at least 1 for LEFT. With oneChar it must be exactly 1.
  if (oneChar ? sl.length != 1 : (sl.mid ? sl.length == 0 : sl.length < 1)) return nullptr;
  AstNode* text = nullptr;
  AstNode* position = takeSlice(slice, sl, &text, nullptr);
  return rtlCallAsc(text, position);
}

// A pure test: the tree stays as it was, so it can be asked before deciding what to build.
bool rtlIsCharSlice(AstNode* e) {
  Slice sl;
  return sliceOf(e, &sl) && sl.constLength && sl.length == 1;
}

// Reads one character of a string variable as a code through zq_StrCharCode. On null the slice is
// still whole; after a match it has been consumed.
AstNode* rtlCallCharCodeOfSlice(AstNode* slice) {
  Slice sl;
  if (!sliceOf(slice, &sl) || !sl.constLength || sl.length != 1) return nullptr;
  AstNode* text = nullptr;
  AstNode* position = takeSlice(slice, sl, &text, nullptr);
  return call2("zq_StrCharCode", RTL_PROC_STRCHARCODE, text, position);
}

AstNode* rtlCallAsc(AstNode* text, AstNode* position) {
  astTryUdtStrCast(&text);
  // Without a position the first character is meant.
  if (!position) position = rtlIntConst(1);
  if (isWide(text)) return call2("zq_WstrAsc", RTL_PROC_WSTRASC, text, position);
  return call2("zq_ASC", RTL_PROC_ASC, text, position);
}

AstNode* rtlCallChr(int64_t count, AstNode* const* operands, int isWide) {
  AstNode* call = isWide ? rtlNewCall("zq_WstrChr", RTL_PROC_WSTRCHR) : rtlNewCall("zq_CHR", RTL_PROC_CHR);
  // The procedures take a variable number of arguments, so the count goes first and is their only
  // way to know how many codes follow. charCodeOf relies on this when it looks for a call with two
  // arguments.
  if (!call || !rtlArg(call, rtlIntConst(count))) return nullptr;
  for (int64_t i = 0; i < count; i++) {
    AstNode* e = operands[i];
    Dtype d = dtypeBasePtr(e->dtype);
    // Codes come as any number (classic programs pass SINGLEs); text and records do not.
    int dclass = symTypeInfo(e->dtype).dclass;
    // ZSTRING and WSTRING have to be named, because their data class is the integer one and would
    // let them pass.
    if ((dclass != DATACLASS_INTEGER && dclass != DATACLASS_FLOAT) || d == DT_ZSTRING || d == DT_WSTRING) {
      // Parameters are numbered from 1 in the message, so operand 0 is reported as parameter 1.
      std::string at = "at parameter: " + std::to_string(i + 1);
      diagErrorEx(ERR_TYPE_MISMATCH_AT_PARAM, at.c_str(), 0, DIAG_COMMA, nullptr);
      return nullptr;
    }
    // A variable argument has no declared type to convert to, so each code is brought to INTEGER
    // here and they all have the width that the runtime reads.
    if (d != DT_INTEGER) {
      e = astNewConv(DT_INTEGER, nullptr, e, 0, nullptr);
      if (!e) return nullptr;
    }
    if (!rtlArg(call, e, DT_INTEGER)) return nullptr;
  }
  return call;
}

namespace {

// For every byte code, the digit of its first position in set ('0' for
// none): a byte's position is one load, with no range test to pass.
std::string positionTable(const std::string& set) {
  // One entry for each of the 256 byte values, so no byte can index outside the table. Digits are
  // used instead of raw numbers, which keeps zero bytes out of the literal made from it.
  std::string table(256, '0');
  // Runs from the end so that the first of several equal characters is written last and stays. For
  // the set aba, a is first given 3, then b gets 2 and a is overwritten with 1. Both callers limit
  // the set to 8 characters, so one digit is enough.
  for (size_t i = set.size(); i-- > 0;) table[static_cast<unsigned char>(set[i])] = char('1' + i);
  return table;
}

// INSTR(lit, v) of a literal of at most 8 bytes and a plain variable: for a
// v of one byte, its position read from a table of the literal's positions
// by byte code; else the runtime's search. Null, nothing consumed, for any
// other form.
AstNode* inlineInstrInText(AstNode* start, AstNode* text, Symbol* lit, AstNode* pattern) {
  intptr_t length = 0;
  const char* bytes = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
  // The table answers only a search that starts at 1, hence the constant start. Comparing the
  // unescaped length with the symbol's length makes sure that both describe the same bytes.
  if (!rereadable(pattern) || !start || start->cls != AST_NODECLASS_CONST || astConstGetInt(start) != 1 ||
      length < 1 || length > 8 || length != lit->length - 1)
    return nullptr;
  std::string table = positionTable(std::string(bytes, size_t(length)));
  // The table becomes a string constant of the program, of 256 characters.
  Symbol* digits = symAllocStrConst(table, int64_t(table.size()));
  if (!digits) return nullptr;
  // Reads the pattern's first byte, which is valid only when it has one. The condition at the end
  // guards it.
  AstNode* code = astNewConv(DT_INTEGER, nullptr, byteAt(descWord(pattern, 0), DT_UBYTE), 0, nullptr);
  AstNode* base = astNewConv(DT_INTEGER, nullptr, astNewAddrOf(astNewVar(digits, 0, DT_ZSTRING, nullptr)), 0, nullptr);
  AstNode* at = astNewBop(AST_OP_ADD, base, code, nullptr, AST_OPOPT_ALLOCRES);
  AstNode* digit = astNewConv(DT_INTEGER, nullptr, byteAt(at, DT_UBYTE), 0, nullptr);
  // Turns the digit into a number. For a search in abc, the byte c has code 99, the table holds
  // the digit 3 there, and the result is 3; a byte that is not in the literal gives 0, the answer
  // for not found.
  AstNode* fast = astNewBop(AST_OP_SUB, digit, rtlIntConst('0'), nullptr, AST_OPOPT_ALLOCRES);
  AstNode* call = rtlNewCall("zq_StrInstrInText", RTL_PROC_STRINSTRINTEXT);
  // The one-byte test reads the length word, so an empty or longer pattern takes the runtime call.
  AstNode* oneByte = astNewBop(AST_OP_EQ, descWord(pattern, 1), rtlIntConst(1), nullptr, AST_OPOPT_ALLOCRES);
  if (!call || !rtlArg(call, start) || !rtlArg(call, text) || !rtlArg(call, rtlIntConst(lit->length - 1)) ||
      !rtlArg(call, pattern))
    return nullptr;
  // Only the chosen branch may be evaluated: for an empty pattern the text pointer behind fast
  // need not point to anything.
  return astNewIif(oneByte, fast, 0, call, 0);
}

// INSTR(lit, CHR(code)) of a literal of at most 8 bytes: CHR keeps the low
// byte of its code, so the position is one load from the table, with no call.
// Null, nothing consumed, for any other form.
AstNode* instrChrInText(AstNode* start, AstNode* text, Symbol* lit, AstNode* pattern) {
  intptr_t length = 0;
  const char* bytes = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &length);
  // Same conditions on start and literal as above, and in addition the pattern must be CHR with
  // exactly one code, which means two arguments with the count.
  if (!start || start->cls != AST_NODECLASS_CONST || astConstGetInt(start) != 1 || length < 1 || length > 8 ||
      length != lit->length - 1 || pattern->cls != AST_NODECLASS_CALL ||
      pattern->sym != rtlLookupProc("zq_CHR", RTL_PROC_CHR) || pattern->left || astCallArgCount(pattern) != 2)
    return nullptr;
  Symbol* digits = symAllocStrConst(positionTable(std::string(bytes, size_t(length))), 256);
  if (!digits) return nullptr;
  // charCodeOf masks the code with 0xFF, so the index stays from 0 to 255 and inside the table. It
  // also consumes the pattern, which is why the table is made first.
  AstNode* code = astNewConv(DT_INTEGER, nullptr, charCodeOf(pattern, false), 0, nullptr);
  // The table already holds the whole answer, so neither the start nor the searched literal
  // appears in the result.
  astDeleteTree(start);
  astDeleteTree(text);
  AstNode* base = astNewConv(DT_INTEGER, nullptr, astNewAddrOf(astNewVar(digits, 0, DT_ZSTRING, nullptr)), 0, nullptr);
  AstNode* at = astNewBop(AST_OP_ADD, base, code, nullptr, AST_OPOPT_ALLOCRES);
  AstNode* digit = astNewConv(DT_INTEGER, nullptr, byteAt(at, DT_UBYTE), 0, nullptr);
  return astNewBop(AST_OP_SUB, digit, rtlIntConst('0'), nullptr, AST_OPOPT_ALLOCRES);
}

}  // namespace

// Wide text goes straight to its own procedures. For a narrow literal the two table forms are
// tried first, then a search by code, then one by string; for other narrow text only the last two
// apply. ANY uses its own procedures throughout, since its pattern is a set of characters.
AstNode* rtlCallInstr(AstNode* start, AstNode* text, AstNode* pattern, int isAny) {
  astTryUdtStrCast(&text);
  if (pattern) astTryUdtStrCast(&pattern);
  if (isWide(text))
    return isAny ? call3("zq_WstrInstrAny", RTL_PROC_WSTRINSTRANY, start, text, pattern)
                 : call3("zq_WstrInstr", RTL_PROC_WSTRINSTR, start, text, pattern);
  if (Symbol* lit = astGetLiteralSymbol(text); !isAny && lit && dtypeBasePtr(lit->dtype) == DT_ZSTRING) {
    // Both attempts leave their arguments alone when they refuse the form, so the next one can
    // still use them.
    if (AstNode* found = inlineInstrInText(start, text, lit, pattern)) return found;
    if (AstNode* found = instrChrInText(start, text, lit, pattern)) return found;
    // A literal to search is read where it lies, without a descriptor.
    AstNode* code = charCodeOf(pattern);
    // A pattern known to be at most one byte has become a code by now and the pattern tree is
    // gone; otherwise code is null and the pattern is passed whole.
    AstNode* call = code ? rtlNewCall("zq_StrInstrCodeInText", RTL_PROC_STRINSTRCODEINTEXT)
                         : rtlNewCall("zq_StrInstrInText", RTL_PROC_STRINSTRINTEXT);
    // The length excludes the terminator and is passed explicitly, so a zero byte inside the
    // literal does not end the search.
    if (!call || !rtlArg(call, start) || !rtlArg(call, text) || !rtlArg(call, rtlIntConst(lit->length - 1)) ||
        !rtlArg(call, code ? code : pattern))
      return nullptr;
    return call;
  }
  if (!isAny)
    if (AstNode* code = charCodeOf(pattern)) return call3("zq_StrInstrCode", RTL_PROC_STRINSTRCODE, start, text, code);
  return isAny ? call3("zq_StrInstrAny", RTL_PROC_STRINSTRANY, start, text, pattern)
               : call3("zq_StrInstr", RTL_PROC_STRINSTR, start, text, pattern);
}

// The procedures take the start last, unlike those of INSTR, so the arguments are reordered here.
AstNode* rtlCallInstrRev(AstNode* start, AstNode* text, AstNode* pattern, int isAny) {
  astTryUdtStrCast(&text);
  if (pattern) astTryUdtStrCast(&pattern);
  if (isWide(text))
    return isAny ? call3("zq_WstrInstrRevAny", RTL_PROC_WSTRINSTRREVANY, text, pattern, start)
                 : call3("zq_WstrInstrRev", RTL_PROC_WSTRINSTRREV, text, pattern, start);
  return isAny ? call3("zq_StrInstrRevAny", RTL_PROC_STRINSTRREVANY, text, pattern, start)
               : call3("zq_StrInstrRev", RTL_PROC_STRINSTRREV, text, pattern, start);
}

AstNode* rtlCallTrim(AstNode* text, AstNode* pattern, int isAny) { return trimCall(trimRow, text, pattern, isAny); }
AstNode* rtlCallRTrim(AstNode* text, AstNode* pattern, int isAny) { return trimCall(rtrimRow, text, pattern, isAny); }
AstNode* rtlCallLTrim(AstNode* text, AstNode* pattern, int isAny) { return trimCall(ltrimRow, text, pattern, isAny); }

// A null mode cannot be folded, so the literal path asks for it first.
AstNode* rtlCallCaseConv(AstNode* text, AstNode* mode, int isLower) {
  Symbol* lit = astGetLiteralSymbol(text);
  // Folding covers mode 1 only, because foldCaseLiteral changes nothing but ASCII letters. For
  // other modes the result is left to the runtime.
  if (mode && lit && mode->cls == AST_NODECLASS_CONST && astConstGetInt(mode) == 1) {
    // Null from the folding is no error: the literal has an escape or a zero character, is
    // unchanged, and goes on to the call below.
    if (Symbol* folded = foldCaseLiteral(lit, isLower != 0)) return litVar(folded);
  }
  astTryUdtStrCast(&text);
  AstNode* call;
  if (isWide(text))
    call = isLower ? rtlNewCall("zq_WstrLcase2", RTL_PROC_WSTRLCASE2) : rtlNewCall("zq_WstrUcase2", RTL_PROC_WSTRUCASE2);
  else
    call = isLower ? rtlNewCall("zq_StrLcase2", RTL_PROC_STRLCASE2) : rtlNewCall("zq_StrUcase2", RTL_PROC_STRUCASE2);
  if (!call || !rtlArg(call, text) || !rtlArg(call, mode)) return nullptr;
  return call;
}

// Each operand takes three places, the string, its size word and its fixed-length flag, first for
// a and then for b.
int rtlCallStrSwap(AstNode* a, AstNode* b) {
  AstNode* call = rtlNewCall("zq_StrSwap", RTL_PROC_STRSWAP);
  if (!call) return 0;
  // Everything that depends on the nodes is collected before the first argument is passed, as a
  // and b may be freed by that.
  Dtype at = a->dtype, bt = b->dtype;
  AstNode* af = fixedFlag(a);
  AstNode* bf = fixedFlag(b);
  AstNode* as = sizeOf(a, at);
  AstNode* bs = sizeOf(b, bt);
  // The operands are passed as STRING; size word and flag tell the runtime what each of them
  // really is.
  if (!rtlArg(call, a, DT_STRING) || !rtlArg(call, as) || !rtlArg(call, af) || !rtlArg(call, b, DT_STRING) ||
      !rtlArg(call, bs) || !rtlArg(call, bf))
    return 0;
  astAppendStatement(call);
  return -1;
}

int rtlCallWstrSwap(AstNode* a, AstNode* b) {
  AstNode* call = rtlNewCall("zq_WstrSwap", RTL_PROC_WSTRSWAP);
  if (!call) return 0;
  // Both sizes are read before a is passed. There is no flag here: wide strings are buffers
  // described by their size alone.
  AstNode* as = sizeOf(a, a->dtype);
  AstNode* bs = sizeOf(b, b->dtype);
  if (!rtlArg(call, a) || !rtlArg(call, as) || !rtlArg(call, b) || !rtlArg(call, bs)) return 0;
  astAppendStatement(call);
  return -1;
}

// Recognises a call that makes a temporary descriptor by its symbol, so it holds however the call
// was built. The list has to match the procedures that rtlCallStrAllocTempDesc and tempDescOf use.
bool rtlIsTempDescCall(const AstNode* call) {
  if (call->cls != AST_NODECLASS_CALL || !call->sym) return false;
  return call->sym == rtlLookupProc("zq_StrAllocTempDescZEx", RTL_PROC_STRALLOCTEMPDESCZEX) ||
         call->sym == rtlLookupProc("zq_StrAllocTempDescZ", RTL_PROC_STRALLOCTEMPDESCZ) ||
         call->sym == rtlLookupProc("zq_StrAllocTempDescF", RTL_PROC_STRALLOCTEMPDESCF);
}
