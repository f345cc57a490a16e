// Memory procedures: the null-pointer check, SWAP of memory blocks, the
// clearing copy of LSET/RSET on types, and the C library's allocation and
// block functions under the language's names.
#include <array>

#include "ast/ast.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Builds calls for pointer checks, block operations and heap use. The swap and the clearing copy
// are appended as statements and report -1 or 0, while the other builders return a call node or
// null. Allocation and release first ask memberOperator for an operator of the type itself and
// fall back to the C heap procedure. Some rows supply defaults for the C functions: callocate(40)
// becomes calloc(40, 1).
constexpr std::array<RtlProcDef, 12> memTable = {{
    {"zq_NullPtrChk", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x800, 5, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"zq_MemSwap", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlByref(DT_ANY), rtlByref(DT_ANY), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_MemCopyClear", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 4, {rtlByref(DT_ANY), rtlByval(rtlConst(DT_UINTEGER)), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_UINTEGER))}},
    {"fre", "zq_GetMemAvail", DT_UINTEGER, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlByvalOpt(rtlConst(DT_LONG), 0)}},
    {"allocate", "malloc", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0x80, 1, {rtlByval(rtlConst(DT_UINTEGER))}},
    {"callocate", "calloc", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0x80, 2, {rtlByval(rtlConst(DT_UINTEGER)), rtlByvalOpt(rtlConst(DT_UINTEGER), 1)}},
    {"reallocate", "realloc", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0x80, 2, {rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlConst(DT_UINTEGER))}},
    {"deallocate", "free", 0, CALLCONV_CDECL, nullptr, 0x80, 1, {rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"clear", "memset", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 3, {rtlByref(DT_ANY), rtlByvalOpt(rtlConst(DT_LONG), 0), rtlByval(rtlConst(DT_UINTEGER))}},
    {"zq_MemMove", "memmove", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 3, {rtlByref(DT_ANY), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_UINTEGER))}},
    {"zq_MemCopy", "memcpy", rtlPtr(DT_ANY), CALLCONV_CDECL, nullptr, 0, 3, {rtlByref(DT_ANY), rtlByref(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_UINTEGER))}},
    {},
}};
static_assert(memTable.size() == 11 + 1);

// The type's own operator (self form of op) when it has an accessible one.
Symbol* memberOperator(int64_t op, Dtype dtype, Symbol* subtype) {
  // Null here is no error: it sends the caller to the general heap procedure, as happens for every
  // type that is not a struct.
  if (dtypeBasePtr(dtype) != DT_STRUCT || !subtype) return nullptr;
  Symbol* overload = symGetOpOverloads(subtype, int(AstOpTable[op].pairedOp));
  // An operator that may not be accessed is reported but still returned, so the caller does not
  // fall back to the general procedure.
  if (overload && !symCheckAccess(overload)) diagError(ERR_ILLEGAL_MEMBER_ACCESS);
  return overload;
}

// Accepts a null procedure, so the callers can pass on a lookup result without testing it.
AstNode* oneArgCall(Symbol* proc, AstNode* arg) {
  if (!proc) return nullptr;
  AstNode* call = astNewCall(proc, nullptr);
  if (!rtlArg(call, arg)) return nullptr;
  return call;
}

}  // namespace

void rtlMemModInit() { rtlDeclareTable(memTable.data()); }
void rtlMemModEnd() {}

// The call yields an untyped pointer, whatever type the checked pointer had.
AstNode* rtlCallNullPtrChk(AstNode* pointer, int64_t line, const char* module) {
  AstNode* call = rtlNewCall("zq_NullPtrChk", RTL_PROC_NULLPTRCHK);
  if (!call) return nullptr;
  // The check accepts pointers to const data too, so the conversion to a plain any pointer
  // suppresses the const warning.
  AstNode* p = astNewConv(rtlPtr(DT_ANY), nullptr, pointer, AST_CONVOPT_NOCONSTWARN, nullptr);
  // Five parameters are declared: the pointer, line and module name are given here, and
  // rtlArgResumePoints supplies the remaining two.
  if (!rtlArg(call, p, rtlPtr(DT_ANY)) || !rtlArg(call, rtlIntConst(line)) ||
      !rtlArg(call, astNewStrLiteral(module)) || !rtlArgResumePoints(call))
    return nullptr;
  return call;
}

int rtlCallMemSwap(AstNode* a, AstNode* b) {
  AstNode* call = rtlNewCall("zq_MemSwap", RTL_PROC_MEMSWAP);
  // The length comes from the first operand only, so the second must be at least as large.
  int64_t len = rtlCalcExprLen(a);
  if (!call || !rtlArg(call, a) || !rtlArg(call, b) || !rtlArg(call, rtlIntConst(len))) return 0;
  astAppendStatement(call);
  return -1;
}

// Both lengths are passed because the two blocks may differ in size.
int rtlCallMemCopyClear(AstNode* dst, int64_t dstLen, AstNode* src, int64_t srcLen) {
  AstNode* call = rtlNewCall("zq_MemCopyClear", RTL_PROC_MEMCOPYCLEAR);
  if (!call || !rtlArg(call, dst) || !rtlArg(call, rtlIntConst(dstLen)) || !rtlArg(call, src) ||
      !rtlArg(call, rtlIntConst(srcLen)))
    return 0;
  astAppendStatement(call);
  return -1;
}

// The size is in bytes, as malloc expects, and the operator code must be the one for allocation,
// since memberOperator uses it to find the overload.
AstNode* rtlCallAllocate(int64_t op, AstNode* size, Dtype dtype, Symbol* subtype) {
  Symbol* proc = memberOperator(op, dtype, subtype);
  if (!proc) proc = rtlLookupProc("allocate", RTL_PROC_ALLOCATE);
  return oneArgCall(proc, size);
}

// Mirrors rtlCallAllocate. Both need the same type and subtype for one object, so that memory
// obtained from a type's own operator is not handed to free.
AstNode* rtlCallDeallocate(int64_t op, AstNode* pointer, Dtype dtype, Symbol* subtype) {
  Symbol* proc = memberOperator(op, dtype, subtype);
  if (!proc) proc = rtlLookupProc("deallocate", RTL_PROC_DEALLOCATE);
  return oneArgCall(proc, pointer);
}
