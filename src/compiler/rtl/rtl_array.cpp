// Array procedures: REDIM and REDIM PRESERVE, shape copies, ERASE, clearing
// and destruction of static arrays, LBOUND/UBOUND and the index checks. The
// runtime constructs and destroys elements itself, so their constructor and
// destructor must be cdecl and the constructor parameterless.
#include <array>

#include "ast/ast.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Builds the call nodes for the runtime's array procedures. Each table row gives a procedure's
// name, result, calling convention and parameters, and a builder picks a row by name and slot,
// then appends arguments in the row's parameter order. The element type steers the choice: a
// constructor or destructor selects an object variant, while strings and plain data use other
// procedures or flags. Diagnostics do not stop a builder, but a failed node or argument makes it
// return null.
constexpr std::array<RtlProcDef, 17> arrayTable = {{
    {"zq_ArrayRedimEx", nullptr, DT_LONG, CALLCONV_CDECL, nullptr, 0, 6, {rtlArray(DT_ANY), rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_UINTEGER)), rtlVararg(rtlConst(DT_ANY))}},
    {"zq_ArrayRedimPresvEx", nullptr, DT_LONG, CALLCONV_CDECL, nullptr, 0, 6, {rtlArray(DT_ANY), rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlConst(DT_UINTEGER)), rtlVararg(rtlConst(DT_ANY))}},
    {"zq_ArrayRedimObj", nullptr, DT_LONG, CALLCONV_CDECL, nullptr, 0, 6, {rtlArray(DT_ANY), rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlConst(DT_UINTEGER)), rtlVararg(DT_NOTYPE)}},
    {"zq_ArrayRedimPresvObj", nullptr, DT_LONG, CALLCONV_CDECL, nullptr, 0, 6, {rtlArray(DT_ANY), rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlConst(DT_UINTEGER)), rtlVararg(DT_NOTYPE)}},
    {"zq_ArrayRedimTo", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 5, {rtlArray(DT_ANY), rtlArray(DT_ANY), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ArrayDestructObj", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlArray(DT_ANY), rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ArrayDestructStr", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlArray(DT_ANY)}},
    {"zq_ArrayClear", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlArray(DT_ANY)}},
    {"zq_ArrayClearObj", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlArray(DT_ANY), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ArrayErase", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlArray(DT_ANY)}},
    {"zq_ArrayEraseObj", nullptr, DT_LONG, CALLCONV_DEFAULT, nullptr, 0, 3, {rtlArray(DT_ANY), rtlByval(rtlPtr(DT_ANY)), rtlByval(rtlPtr(DT_ANY))}},
    {"zq_ArrayStrErase", nullptr, 0, CALLCONV_DEFAULT, nullptr, 0, 1, {rtlArray(DT_ANY)}},
    {"zq_ArrayLBound", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlArray(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_ArrayUBound", nullptr, DT_INTEGER, CALLCONV_DEFAULT, nullptr, 0, 2, {rtlArray(rtlConst(DT_ANY)), rtlByval(rtlConst(DT_INTEGER))}},
    {"zq_ArraySngBoundChk", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x800, 6, {rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlConst(DT_UINTEGER)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {"zq_ArrayBoundChk", nullptr, rtlPtr(DT_ANY), CALLCONV_DEFAULT, nullptr, 0x800, 7, {rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_INTEGER)), rtlByval(rtlConst(DT_LONG)), rtlByval(rtlPtr(rtlConst(DT_ZSTRING))), rtlByval(rtlPtr(rtlConst(DT_ANY))), rtlByval(rtlPtr(rtlConst(DT_ANY)))}},
    {},
}};
// Sixteen procedures plus the empty last row, which marks the end because rtlDeclareTable gets a
// pointer and no count. Surplus rows fail to compile, but missing ones are silently filled with
// empty rows, so change the size together with the rows.
static_assert(arrayTable.size() == 16 + 1);

// Either pointer may be null on its own. Only when both are null is an element handled as a string
// or plain data.
struct CtorDtor {
  Symbol* ctor;
  Symbol* dtor;
};

bool isUdt(Dtype dtype, Symbol* subtype) { return dtypeBasePtr(dtype) == DT_STRUCT && subtype; }

CtorDtor elementCtorDtor(Dtype dtype, Symbol* subtype) {
  if (!isUdt(dtype, subtype)) return {};
  return {symUdtGetDefaultCtor(subtype), symUdtGetDtor(subtype)};
}

// Clear and erase also report a type with constructors but no default one.
CtorDtor elementCtorDtorChecked(Dtype dtype, Symbol* subtype) {
  CtorDtor cd = elementCtorDtor(dtype, subtype);
  // This reports and carries on. A type whose only constructor takes an argument, and which has no
  // destructor, gets the error, yields two nulls and then follows the plain path in the caller.
  if (isUdt(dtype, subtype) && symUdtGetCtorHead(subtype) && !cd.ctor) diagError(ERR_NO_DEFAULT_CTOR);
  return cd;
}

// A null constructor passes, and one constructor can draw several errors. isErase only selects
// which message is used.
void checkCtor(Symbol* ctor, bool checkAccess, bool isErase) {
  if (!ctor) return;
  if (checkAccess && !symCheckAccess(ctor)) diagError(ERR_DEFAULT_CTOR_ACCESS);
  if (ctor->proc.callConv != CALLCONV_CDECL) diagError(isErase ? ERR_ERASE_NON_CDECL_CTOR : ERR_REDIM_NON_CDECL_CTOR);
  // The count includes the hidden instance parameter, so a constructor declared without parameters
  // has a count of 1.
  if (ctor->proc.paramCount != 1) diagError(isErase ? ERR_ERASE_CTOR_WITH_PARAMS : ERR_REDIM_CTOR_WITH_PARAMS);
}

void checkDtor(Symbol* dtor, bool checkAccess, bool isErase) {
  if (!dtor) return;
  if (checkAccess && !symCheckAccess(dtor)) diagError(ERR_DTOR_ACCESS);
  if (dtor->proc.callConv != CALLCONV_CDECL) diagError(isErase ? ERR_ERASE_NON_CDECL_DTOR : ERR_REDIM_NON_CDECL_DTOR);
}

// A missing procedure still fills its argument position with 0, which keeps the following
// arguments aligned with the table row.
AstNode* addrOrZero(Symbol* proc) { return proc ? astBuildVarAddrOf(proc) : rtlIntConst(0); }

// The symbol's type wins over the node's. elementSubtype follows the same rule, so the type and
// subtype come from the same source.
Dtype elementType(AstNode* array) { return array->sym ? array->sym->dtype : array->dtype; }
Symbol* elementSubtype(AstNode* array) { return array->sym ? array->sym->subtype : array->subtype; }

AstNode* arrayCall(const char* name, int32_t slot, AstNode* array) {
  AstNode* call = rtlNewCall(name, slot);
  if (!call || !rtlArg(call, array)) return nullptr;
  return call;
}

}  // namespace

void rtlArrayModInit() { rtlDeclareTable(arrayTable.data()); }
void rtlArrayModEnd() {}

AstNode* rtlCallArrayClear(AstNode* array) {
  Dtype dtype = elementType(array);
  CtorDtor cd = elementCtorDtorChecked(dtype, elementSubtype(array));
  // One of the two is enough to need the object variant; the other is then passed as 0.
  if (cd.ctor || cd.dtor) {
    checkCtor(cd.ctor, true, true);
    checkDtor(cd.dtor, true, true);
    AstNode* call = arrayCall("zq_ArrayClearObj", RTL_PROC_ARRAYCLEAROBJ, array);
    if (!call || !rtlArg(call, addrOrZero(cd.ctor)) || !rtlArg(call, addrOrZero(cd.dtor))) return nullptr;
    return call;
  }
  if (dtypeBasePtr(dtype) == DT_STRING) return arrayCall("zq_ArrayDestructStr", RTL_PROC_ARRAYDESTRUCTSTR, array);
  return arrayCall("zq_ArrayClear", RTL_PROC_ARRAYCLEAR, array);
}

// Dynamic and static arrays use different procedures in each element category. The constructor
// goes only to the dynamic object variant.
AstNode* rtlCallArrayErase(AstNode* array, int isDynamic, int checkAccess) {
  Dtype dtype = elementType(array);
  CtorDtor cd = elementCtorDtorChecked(dtype, elementSubtype(array));
  if (cd.ctor || cd.dtor) {
    checkDtor(cd.dtor, checkAccess, true);
    if (isDynamic) {
      AstNode* call = arrayCall("zq_ArrayEraseObj", RTL_PROC_ARRAYERASEOBJ, array);
      if (!call || !rtlArg(call, addrOrZero(cd.ctor)) || !rtlArg(call, addrOrZero(cd.dtor))) return nullptr;
      return call;
    }
    // A type with a constructor but no destructor also gets here when the array is static, and
    // passes 0 as the destructor.
    AstNode* call = arrayCall("zq_ArrayDestructObj", RTL_PROC_ARRAYDESTRUCTOBJ, array);
    if (!call || !rtlArg(call, addrOrZero(cd.dtor))) return nullptr;
    return call;
  }
  if (dtypeBasePtr(dtype) == DT_STRING)
    return isDynamic ? arrayCall("zq_ArrayStrErase", RTL_PROC_ARRAYSTRERASE, array)
                     : arrayCall("zq_ArrayDestructStr", RTL_PROC_ARRAYDESTRUCTSTR, array);
  // Null here means that a static array of plain elements needs no call. Callers get the same
  // value when building a call fails.
  return isDynamic ? arrayCall("zq_ArrayErase", RTL_PROC_ARRAYERASE, array) : nullptr;
}

// bounds must hold two nodes per dimension. With two dimensions the call carries five fixed
// arguments and four bounds, nine in all.
AstNode* rtlCallArrayRedim(AstNode* array, int64_t dimCount, AstNode* const* bounds, int preserve, int clear) {
  Symbol* sym = array->sym;
  Dtype dtype = elementType(array);
  CtorDtor cd = elementCtorDtor(dtype, elementSubtype(array));
  bool obj = cd.ctor || cd.dtor;
  AstNode* call;
  if (obj)
    call = preserve ? rtlNewCall("zq_ArrayRedimPresvObj", RTL_PROC_ARRAYREDIMPRESVOBJ)
                    : rtlNewCall("zq_ArrayRedimObj", RTL_PROC_ARRAYREDIMOBJ);
  else
    call = preserve ? rtlNewCall("zq_ArrayRedimPresvEx", RTL_PROC_ARRAYREDIMPRESVEX)
                    : rtlNewCall("zq_ArrayRedimEx", RTL_PROC_ARRAYREDIMEX);
  if (!call || !rtlArg(call, array) || !rtlArg(call, rtlIntConst(sym ? sym->length : 0))) return nullptr;
  // The object and plain variants share every position except the third and fourth: constructor
  // and destructor addresses here, clear and string flags below. The clear argument therefore has
  // no effect on object elements.
  if (obj) {
    checkCtor(cd.ctor, true, false);
    checkDtor(cd.dtor, true, false);
    if (!rtlArg(call, addrOrZero(cd.ctor)) || !rtlArg(call, addrOrZero(cd.dtor))) return nullptr;
  } else {
    if (!rtlArg(call, rtlIntConst(clear ? -1 : 0)) ||
        !rtlArg(call, rtlIntConst(dtypeBasePtr(dtype) == DT_STRING ? -1 : 0)))
      return nullptr;
  }
  // The count must come before the bounds, since a variadic callee cannot tell by itself how many
  // arguments follow.
  if (!rtlArg(call, rtlIntConst(dimCount))) return nullptr;
  for (int64_t i = 0; i < dimCount * 2; i++) {
    AstNode* bound = bounds[i];
    // The variadic tail declares no integer type for the bounds, so each is brought to DT_INTEGER
    // here. Otherwise a narrower bound could be passed at the wrong width.
    if (dtypeBasePtr(bound->dtype) != DT_INTEGER) {
      bound = astNewConv(DT_INTEGER, nullptr, bound, 0, nullptr);
      if (!bound) return nullptr;
    }
    if (!rtlArg(call, bound)) return nullptr;
  }
  return rtlErrorCheck(call);
}

// One procedure serves all element kinds, so the string flag and both addresses are always passed,
// with zeros where they do not apply. The element type comes from the caller, and access to the
// constructor and destructor is not checked here.
AstNode* rtlCallArrayRedimTo(AstNode* dst, AstNode* src, Dtype elementType, Symbol* elementSubtype) {
  CtorDtor cd = elementCtorDtor(elementType, elementSubtype);
  checkCtor(cd.ctor, false, false);
  checkDtor(cd.dtor, false, false);
  AstNode* call = rtlNewCall("zq_ArrayRedimTo", RTL_PROC_ARRAYREDIMTO);
  if (!call || !rtlArg(call, dst) || !rtlArg(call, src) ||
      !rtlArg(call, rtlIntConst(dtypeBasePtr(elementType) == DT_STRING ? -1 : 0)) ||
      !rtlArg(call, addrOrZero(cd.ctor)) || !rtlArg(call, addrOrZero(cd.dtor)))
    return nullptr;
  return rtlErrorCheck(call);
}

AstNode* rtlCallArrayBound(AstNode* array, AstNode* dim, int isLower) {
  AstNode* call = isLower ? rtlNewCall("zq_ArrayLBound", RTL_PROC_ARRAYLBOUND)
                          : rtlNewCall("zq_ArrayUBound", RTL_PROC_ARRAYUBOUND);
  if (!call || !rtlArg(call, array) || !rtlArg(call, dim)) return nullptr;
  return call;
}

AstNode* rtlCallArrayBoundChk(AstNode* index, AstNode* lower, AstNode* upper, int64_t line, const char* module) {
  // A null lower bound selects the shorter procedure, which takes only the upper bound. Its index
  // and upper parameters are unsigned, so an index of -1 arrives as the largest unsigned value.
  AstNode* call = lower ? rtlNewCall("zq_ArrayBoundChk", RTL_PROC_ARRAYBOUNDCHK)
                        : rtlNewCall("zq_ArraySngBoundChk", RTL_PROC_ARRAYSNGBOUNDCHK);
  if (!call) return nullptr;
  AstNode* idx = astNewConv(DT_INTEGER, nullptr, index, AST_CONVOPT_NOCONSTWARN, nullptr);
  if (!rtlArg(call, idx)) return nullptr;
  if (lower && !rtlArg(call, lower, DT_INTEGER)) return nullptr;
  // In the single-bound form index, upper, line and module fill four of six parameters, and
  // rtlArgResumePoints supplies the last two. With a lower bound it is five of seven.
  if (!rtlArg(call, upper, DT_INTEGER) || !rtlArg(call, rtlIntConst(line)) ||
      !rtlArg(call, astNewStrLiteral(module)) || !rtlArgResumePoints(call))
    return nullptr;
  return call;
}
