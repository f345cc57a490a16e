// Math procedures: the toolchain's 64-bit division helpers, POW, RANDOMIZE
// and RND, and the intrinsics a back end may not compute inline, declared
// under names in braces so that no source identifier can reach them.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "rtl/rtl.h"

namespace {

// Declares the math procedures and builds calls to them, returned as expression nodes or as null
// on failure. Division helpers and POW have one prototype per name, so their builders look it up
// and attach the operands directly. A braced name covers several rows that differ in operand type,
// and rtlCallOverloaded chooses among them from the operands given. The randomize and rnd rows
// also carry a callback that adds a library some targets need.
constexpr std::array<RtlProcDef, 31> mathTable = {{
    {"zq___divdi3", "__divdi3", DT_LONGINT, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(DT_LONGINT), rtlByval(DT_LONGINT)}},
    {"zq___udivdi3", "__udivdi3", DT_ULONGINT, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(DT_ULONGINT), rtlByval(DT_ULONGINT)}},
    {"zq___moddi3", "__moddi3", DT_LONGINT, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(DT_LONGINT), rtlByval(DT_LONGINT)}},
    {"zq___umoddi3", "__umoddi3", DT_ULONGINT, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(DT_ULONGINT), rtlByval(DT_ULONGINT)}},
    {"zq___fixunsdfdi", "__fixunsdfdi", DT_ULONGINT, CALLCONV_CDECL, nullptr, 0, 1, {rtlByval(DT_DOUBLE)}},
    {"zq_Pow", "pow", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0, 2, {rtlByval(DT_DOUBLE), rtlByval(DT_DOUBLE)}},
    {"randomize", "zq_Randomize", 0, CALLCONV_DEFAULT, rtlCbRandomizeLibs, 0, 2, {rtlByvalOpt(DT_DOUBLE, -1), rtlByvalOpt(DT_LONG, 0)}},
    {"rnd", "zq_Rnd", DT_DOUBLE, CALLCONV_DEFAULT, rtlCbRandomizeLibs, 0, 1, {rtlByvalOpt(DT_SINGLE, 1)}},
    {"{asin}", "asinf", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{asin}", "asin", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{acos}", "acosf", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{acos}", "acos", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{tan}", "tanf", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{tan}", "tan", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{atan}", "atanf", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{atan}", "atan", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{abs}", "abs", DT_LONG, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_LONG)}},
    {"{abs}", "llabs", DT_LONGINT, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_LONGINT)}},
    {"{abs}", "fabsf", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{abs}", "fabs", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{sgn}", "zq_SGNi", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_LONG)}},
    {"{sgn}", "zq_SGNl", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_LONGINT)}},
    {"{sgn}", "zq_SGNSingle", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{sgn}", "zq_SGNDouble", DT_LONG, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{fix}", "zq_FIXSingle", DT_SINGLE, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{fix}", "zq_FIXDouble", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{frac}", "zq_FRACf", DT_SINGLE, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_SINGLE)}},
    {"{frac}", "zq_FRACd", DT_DOUBLE, CALLCONV_DEFAULT, nullptr, 0x1, 1, {rtlByval(DT_DOUBLE)}},
    {"{atan2}", "atan2f", DT_SINGLE, CALLCONV_CDECL, nullptr, 0x1, 2, {rtlByval(DT_SINGLE), rtlByval(DT_SINGLE)}},
    {"{atan2}", "atan2", DT_DOUBLE, CALLCONV_CDECL, nullptr, 0x1, 2, {rtlByval(DT_DOUBLE), rtlByval(DT_DOUBLE)}},
    {},
}};
// Thirty procedures plus the empty row that ends the table; adding a row changes both this and the
// array size.
static_assert(mathTable.size() == 30 + 1);

// Shared by the randomize and rnd rows, so a program that uses both does not go through the
// library step twice.
RtlOnceMarker randomizeMarker;

// Common to division and remainder. Operand types are passed along explicitly, so rtlArg does not
// have to take them from the nodes.
AstNode* int64Call(bool isSigned, const char* sname, int32_t sslot, const char* uname, int32_t uslot, AstNode* left,
                   Dtype leftType, AstNode* right, Dtype rightType) {
  AstNode* call = isSigned ? rtlNewCall(sname, sslot) : rtlNewCall(uname, uslot);
  if (!call || !rtlArg(call, left, leftType) || !rtlArg(call, right, rightType)) return nullptr;
  return call;
}

struct MathFn {
  int64_t op;
  const char* name;
  int32_t slot;
};
// Holds the operators with one operand. ATAN2 needs two and has its own builder. An operator
// missing here makes rtlCallMathFn return null.
constexpr std::array<MathFn, 8> mathFns = {{
    {AST_OP_ABS, "{abs}", RTL_PROC_MATH_ABS},
    {AST_OP_SGN, "{sgn}", RTL_PROC_MATH_SGN},
    {AST_OP_ASIN, "{asin}", RTL_PROC_MATH_ASIN},
    {AST_OP_ACOS, "{acos}", RTL_PROC_MATH_ACOS},
    {AST_OP_TAN, "{tan}", RTL_PROC_MATH_TAN},
    {AST_OP_ATAN, "{atan}", RTL_PROC_MATH_ATAN},
    {AST_OP_FIX, "{fix}", RTL_PROC_MATH_FIX},
    {AST_OP_FRAC, "{frac}", RTL_PROC_MATH_FRAC},
}};

}  // namespace

void rtlMathModInit() { rtlDeclareTable(mathTable.data()); }
void rtlMathModEnd() {}

// Returns -1 on every path, including when the step is not due or the target needs nothing, so the
// callback never signals failure.
int rtlCbRandomizeLibs(Symbol*) {
  if (!rtlOnceDue(randomizeMarker)) return -1;
  int64_t target = cfgGetOption(CFG_OPT_TARGET);
  if (target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN) cfgAddLibrary("advapi32");
  return -1;
}

// There is only a DOUBLE prototype for pow, with no SINGLE variant to choose from as the braced
// functions have.
AstNode* rtlCallPow(AstNode* base, AstNode* exponent) {
  AstNode* call = rtlNewCall("zq_Pow", RTL_PROC_POW);
  if (!call || !rtlArg(call, base) || !rtlArg(call, exponent)) return nullptr;
  return call;
}

// The result type alone decides the sign; anything other than LONGINT takes the unsigned helper.
// The choice changes the answer: the bits of -6 divided by 3 give -2 signed, but
// 6148914691236517203 unsigned.
AstNode* rtlCallInt64Div(Dtype resultType, AstNode* left, Dtype leftType, AstNode* right, Dtype rightType) {
  return int64Call(dtypeBasePtr(resultType) == DT_LONGINT, "zq___divdi3", RTL_PROC_DIVDI3, "zq___udivdi3",
                   RTL_PROC_UDIVDI3, left, leftType, right, rightType);
}

// Selects by result type as rtlCallInt64Div does, and the two must agree for quotient and
// remainder to match. For the bits of -7 and a divisor of 3, the signed helper gives -1 and the
// unsigned one 0.
AstNode* rtlCallInt64Mod(Dtype resultType, AstNode* left, Dtype leftType, AstNode* right, Dtype rightType) {
  return int64Call(dtypeBasePtr(resultType) == DT_LONGINT, "zq___moddi3", RTL_PROC_MODDI3, "zq___umoddi3",
                   RTL_PROC_UMODDI3, left, leftType, right, rightType);
}

// Null can mean an operator outside mathFns or a failed lookup, and the caller cannot tell which.
AstNode* rtlCallMathFn(int64_t op, AstNode* operand) {
  for (const MathFn& fn : mathFns) {
    if (fn.op != op) continue;
    Symbol* proc = rtlLookupProc(fn.name, fn.slot);
    // The null stands for the absent second operand, as the overload choice is shared with
    // two-operand functions.
    return proc ? rtlCallOverloaded(proc, operand, nullptr) : nullptr;
  }
  return nullptr;
}

// The operands keep the C order, y before x. Swapping them changes the angle: atan2(1, 0) is a
// quarter turn, atan2(0, 1) is zero.
AstNode* rtlCallAtan2(int64_t op, AstNode* y, AstNode* x) {
  if (op != AST_OP_ATAN2) return nullptr;
  Symbol* proc = rtlLookupProc("{atan2}", RTL_PROC_MATH_ATAN2);
  return proc ? rtlCallOverloaded(proc, y, x) : nullptr;
}
