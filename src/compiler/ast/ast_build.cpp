// Ready-made trees that many builders share: assignments to variables,
// counters and counted loops, dereferences and accesses at an offset, calls
// of procedures with a few arguments, destruction of variables, and the
// compile-time array bounds.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Composes larger trees from the basic node constructors and chains them with astNewLink in the
// order they must run. Builders that extend a tree take its current root and return the new one,
// so the caller must keep the result. Constructor calls are built in two steps: first with a null
// pointer in the object's place, then completed by astAddCallArg once the target is known. Null
// usually reports a failure, but from the destructor builders it can also mean that there is
// nothing to destroy, and from the bound folding that the bound must be found at run time.
AstNode* varOf(Symbol* sym) { return astNewVar(sym, 0, DT_NOTYPE, nullptr); }
AstNode* intConst(int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); }

}  // namespace

AstNode* astBuildVarAssignInt(Symbol* sym, int64_t value, int64_t options) {
  return astNewAssign(varOf(sym), intConst(value), options);
}

AstNode* astBuildVarAssign(Symbol* sym, AstNode* expr, int64_t options) {
  return astNewAssign(varOf(sym), expr, options);
}

AstNode* astBuildVarDeref(Symbol* sym) { return astNewDeref(varOf(sym), DT_NOTYPE, nullptr, 0); }

AstNode* astBuildPtrVarDeref(Symbol* sym) { return astBuildVarDeref(sym); }

// The sign picks the operator, so the constant is never negative: -1 becomes a subtraction of 1. A
// pointer variable is stepped with pointer arithmetic, by elements and not by bytes.
AstNode* astBuildVarInc(Symbol* sym, int64_t n) {
  int64_t options = AST_OPOPT_ALLOCRES;
  if (dtypeIsPtr(sym->dtype)) options |= AST_OPOPT_LPTRARITH;
  AstWord none;
  none.ptr = nullptr;
  if (n > 0) return astNewSelfOp(AST_OP_ADD_SELF, varOf(sym), intConst(n), none, options);
  return astNewSelfOp(AST_OP_SUB_SELF, varOf(sym), intConst(-n), none, options);
}

AstNode* astNewNullPtrOfType(Symbol* udt) {
  return astNewConstInt(0, DT_STRUCT + DT_PTR_STEP, udt);
}

// Reads memory at a byte offset from expr under a new type: the address is taken, moved, converted
// to a pointer to that type and dereferenced. Without an offset this just reinterprets the same
// place.
AstNode* astBuildOffsetAccess(AstNode* expr, AstNode* offset, Dtype dtype, Symbol* subtype, Symbol* field) {
  AstNode* addr = astNewAddrOf(expr, AST_OP_ADDROF);
  // The offset is in bytes: added to the address as a number.
  if (offset && addr) addr = astNewConv(DT_INTEGER, nullptr, addr, AST_CONVOPT_NOPTRCHECK, nullptr);
  if (offset && addr) addr = astNewBop(AST_OP_ADD, addr, offset, nullptr, AST_OPOPT_ALLOCRES);
  addr = astNewConv(dtypeAddrOf(dtype), subtype, addr, AST_CONVOPT_NOPTRCHECK | AST_CONVOPT_NOCONSTWARN, nullptr);
  if (!addr) return nullptr;
  AstNode* access = astNewDeref(addr, dtype, subtype, 0);
  // The field node is added just for a real field symbol; for another symbol the plain dereference
  // is the result.
  if (field && field->symClass == SYM_FIELD) access = astNewField(access, field);
  return access;
}

AstNode* astBuildFieldAccess(AstNode* expr, int64_t offset, Dtype dtype, Symbol* subtype, Symbol* field) {
  return astBuildOffsetAccess(expr, offset ? intConst(offset) : nullptr, dtype, subtype, field);
}

AstNode* astBuildSymbolAccess(Symbol* sym, Symbol* field, int64_t offset) {
  AstNode* base = varOf(sym);
  // Such a variable holds the address of the data, so it must be followed before an offset is
  // added.
  if (sym->attrib & (SYM_ATTRIB_IMPORT | SYM_ATTRIB_PARAMVAR_BYREF))
    base = astNewDeref(base, DT_NOTYPE, nullptr, 0);
  // The field's own offset is added to the caller's: 8 with a field at 4 reads 12 bytes past the
  // start.
  if (field) return astBuildFieldAccess(base, offset + field->offset, field->dtype, field->subtype, field);
  return astBuildFieldAccess(base, offset, sym->dtype, sym->subtype, nullptr);
}

// ---- loops -------------------------------------------------------------------

AstNode* astBuildAssignThenLabel(AstNode* tree, Symbol* counter, Symbol* label, int64_t value, int64_t flush) {
  // The assignment stands before the label, so a jump back to the label does not reset the
  // counter.
  tree = astNewLink(tree, astBuildVarAssignInt(counter, value, 0), 0);
  return astNewLink(tree, astNewLabel(label, flush), 0);
}

// Closes a loop begun by astBuildAssignThenLabel. The test comes after the body, which therefore
// runs at least once: from 0 with a limit of 3 it runs for 0, 1 and 2. The test is for equality,
// so the counter must land exactly on the limit.
AstNode* astBuildIncAndBranch(AstNode* tree, Symbol* counter, Symbol* label, AstNode* limit) {
  tree = astNewLink(tree, astBuildVarInc(counter, 1), 0);
  AstNode* done = astNewBop(AST_OP_EQ, varOf(counter), limit, nullptr, AST_OPOPT_ALLOCRES);
  return astNewLink(tree, astBuildCondBranch(done, label, 0, -1), 0);
}

// The counter runs down to zero, with the test at the top: a count of 3 runs the body with 3, 2
// and 1, and a count of 0 skips it. The count expression is evaluated once, before the label.
AstNode* astBuildCountedLoopHead(AstNode* tree, Symbol* counter, Symbol* loopLabel, Symbol* exitLabel,
                                 AstNode* count, int64_t flush) {
  tree = astNewLink(tree, astBuildVarAssign(counter, count, 0), 0);
  tree = astNewLink(tree, astNewLabel(loopLabel, flush), 0);
  AstNode* zero = astNewBop(AST_OP_EQ, varOf(counter), intConst(0), nullptr, AST_OPOPT_ALLOCRES);
  return astNewLink(tree, astBuildCondBranch(zero, exitLabel, -1, -1), 0);
}

// Needs the same counter and labels as the matching head. The jump returns to the test, which
// leaves through the exit label placed last.
AstNode* astBuildCountedLoopTail(AstNode* tree, Symbol* counter, Symbol* loopLabel, Symbol* exitLabel,
                                 int64_t flush) {
  tree = astNewLink(tree, astBuildVarInc(counter, -1), 0);
  tree = astNewLink(tree, astNewBranch(AST_OP_JMP, loopLabel, nullptr), 0);
  return astNewLink(tree, astNewLabel(exitLabel, flush), 0);
}

// ---- calls and destruction ---------------------------------------------------

AstNode* astBuildVirtualCallTarget(Symbol* proc, AstNode* object) {
  // Null here makes astBuildCall issue a direct call.
  if (!(proc->pattrib & SYM_PATTRIB_VIRTUAL) || !object) return nullptr;
  int64_t k = symProcGetVtableIndex(proc);
  const Dtype anyPtr = DT_ANY + DT_PTR_STEP;
  // The object's first word points at slot 2 of its type's table.
  AstNode* addr = astNewAddrOf(astCloneTree(object), AST_OP_ADDROF);
  // Seen as a triple pointer, the object's address yields the table pointer on the first
  // dereference and the method's address on the second. The object was cloned because the caller
  // still passes the original as an argument.
  addr = astNewConv(anyPtr + 2 * DT_PTR_STEP, nullptr, addr, AST_CONVOPT_NOPTRCHECK, nullptr);
  if (!addr) return nullptr;
  AstNode* table = astNewDeref(addr, anyPtr + DT_PTR_STEP, nullptr, 0);
  // The index counts from the table's start but the object points at slot 2, so 2 is taken off:
  // index 5 is read 3 slots further on.
  AstNode* slotAddr = astNewBop(AST_OP_ADD, table, intConst(k - 2), nullptr,
                                AST_OPOPT_ALLOCRES | AST_OPOPT_LPTRARITH | AST_OPOPT_RPTRARITH);
  if (!slotAddr) return nullptr;
  AstNode* slot = astNewDeref(slotAddr, anyPtr, nullptr, 0);
  Symbol* proto = symCloneProcPtrProto(proc);
  AstNode* target = astNewConv(DT_FUNCTION + DT_PTR_STEP, proto, slot, AST_CONVOPT_NOPTRCHECK, nullptr);
  // An abstract method's slot stays empty until a derived type fills it.
  if (target && cfgGetOption(CFG_OPT_NULLPTRCHECK) && (proc->pattrib & SYM_PATTRIB_ABSTRACT))
    target = astNewPtrChk(target);
  return target;
}

// The first argument doubles as the object when the procedure is virtual.
AstNode* astBuildCall(Symbol* proc, AstNode* arg1, AstNode* arg2, AstNode* arg3) {
  AstNode* call = astNewCall(proc, astBuildVirtualCallTarget(proc, arg1));
  if (!call) return nullptr;
  for (AstNode* arg : {arg1, arg2, arg3}) {
    // A null argument is skipped, not passed as a default, so a later one moves up into its
    // position.
    if (!arg) continue;
    if (!astNewArg(call, arg, DT_NOTYPE, -1)) return nullptr;
  }
  return astDerefCallResult(call);
}

// Null means that the type has no destructor, or that the call could not be built.
AstNode* astBuildDtorCall(Symbol* udt, AstNode* object, int64_t nonVirtual) {
  UdtExtension* ext = udt ? udt->udt.udtExt : nullptr;
  Symbol* dtor = ext ? ext->dtorComplete : nullptr;
  if (!dtor) return nullptr;
  if (!nonVirtual) return astBuildCall(dtor, object);
  // The base part of an object is destroyed by the base's own destructor.
  AstNode* call = astNewCall(dtor, nullptr);
  if (!call || !astNewArg(call, object, DT_NOTYPE, -1)) return nullptr;
  return astDerefCallResult(call);
}

namespace {

// Judges by type alone: a variable that is a wstring pointer is taken to own its buffer, so
// callers must not ask to destroy one that merely borrows it.
bool holdsWideBuffer(const Symbol* var) {
  return dtypeBasePtr(var->dtype) == DT_WSTRING + DT_PTR_STEP;
}

Symbol* dtorOf(Dtype dtype, Symbol* subtype) {
  if (dtypeBasePtr(dtype) != DT_STRUCT || !subtype || !subtype->udt.udtExt) return nullptr;
  return subtype->udt.udtExt->dtorComplete;
}

}  // namespace

AstNode* astBuildVarDestructor(Symbol* var, int64_t checkAccess) {
  // Arrays are handled first, because their elements may be strings or objects that the tests
  // below would treat as a single value. A count of -1, for unknown dimensions, also lands here.
  if (var->var.dimCount != 0)
    return rtlCallArrayErase(varOf(var), (var->attrib & SYM_ATTRIB_DYNAMIC) ? -1 : 0, checkAccess ? -1 : 0);
  if (dtypeBasePtr(var->dtype) == DT_STRING || holdsWideBuffer(var)) return rtlCallStrDelete(varOf(var));
  Symbol* dtor = dtorOf(var->dtype, var->subtype);
  if (!dtor) return nullptr;
  // The error is reported and the call is still built.
  if (checkAccess && !symCheckAccess(dtor)) diagError(ERR_DTOR_ACCESS);
  return astBuildDtorCall(var->subtype, varOf(var), 0);
}

// Null leaves expr unused, so it still belongs to the caller.
AstNode* astBuildExprDestructor(AstNode* expr) {
  if (dtypeBasePtr(expr->dtype) == DT_STRING) return rtlCallStrDelete(expr);
  if (dtorOf(expr->dtype, expr->subtype)) return astBuildDtorCall(expr->subtype, expr, 0);
  return nullptr;
}

// ---- arrays ------------------------------------------------------------------

AstNode* astFoldArrayBound(AstNode* array, AstNode* dimension, int isLbound) {
  if (!array || !dimension || dimension->cls != AST_NODECLASS_CONST) return nullptr;
  if (array->cls != AST_NODECLASS_VAR && array->cls != AST_NODECLASS_FIELD) return nullptr;
  Symbol* sym = array->sym;
  // The bounds of these arrays live in a descriptor and are known only at run time.
  if (!sym || (sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))) return nullptr;
  int64_t i = astConstGetInt(dimension);
  int64_t n = sym->var.dimCount;
  // Dimensions count from 1, while the stored array counts from 0.
  if (i >= 1 && i <= n) {
    const ArrayDimension& dim = sym->var.dims[i - 1];
    if (isLbound) return intConst(dim.lbound);
    // An upper bound left open by an ellipsis has no number to fold.
    if (dim.ubound == SYM_ELLIPSIS_BOUND) return nullptr;
    return intConst(dim.ubound);
  }
  // Dimension 0 asks about the dimensions themselves: a three-dimensional array answers 1 and 3.
  if (i == 0) return intConst(isLbound ? 1 : n);
  // A dimension that does not exist gives 0 and -1, which is an empty range.
  return intConst(isLbound ? 0 : -1);
}

AstNode* astBuildMultiDeref(int64_t count, AstNode* expr, Dtype dtype, Symbol* subtype) {
  for (int64_t k = 0; k < count && expr; k++) {
    if (!dtypeIsPtr(dtype)) {
      int err = 0;
      // An overloaded operator counts as one level, and its result's type decides how the next
      // round goes on.
      if (Symbol* op = symFindUnaryOpOverload(static_cast<int>(AST_OP_DEREF), expr, &err)) {
        expr = astBuildCall(op, expr);
        if (!expr) return nullptr;
        dtype = expr->dtype;
        subtype = expr->subtype;
        continue;
      }
      diagError(ERR_EXPECTED_POINTER);
      // After the error the expression is returned as far as it was dereferenced.
      break;
    }
    Dtype target = dtypeDeref(dtype);
    // Only the last level exposes the base type. One that can't be read as a value is reported and
    // then replaced by a byte, so that the tree still has a usable type.
    if (dtypePtrDepth(dtype) == 1) {
      Dtype base = dtypeBase(dtype);
      if (base == DT_ANY || base == DT_FWDREF) {
        diagError(ERR_INCOMPLETE_TYPE);
        target = DT_BYTE;
      } else if (base == DT_FUNCTION) {
        diagError(ERR_TYPE_MISMATCH);
        target = DT_BYTE;
      }
    }
    // The check wraps the pointer before the dereference, since it has to act before memory is
    // read.
    if (cfgGetOption(CFG_OPT_NULLPTRCHECK)) expr = astNewPtrChk(expr);
    expr = astNewDeref(expr, target, subtype, 0);
    dtype = target;
  }
  return expr;
}

// Sets the pointer variable to a freshly allocated copy of the text. It does not free what the
// variable held before.
AstNode* astBuildWstrDup(Symbol* ptrVar, AstNode* expr, int64_t options) {
  // A concatenation becomes its call first: the copy takes a finished text.
  expr = astRewriteStrConcat(expr);
  if (!expr) return nullptr;
  if (expr->cls == AST_NODECLASS_CALL && dtypeBase(expr->dtype) == DT_WSTRING) {
    // A call's wide result is a copy of its own already: the pointer takes it over.
    astSetType(expr, dtypeAddrOf(DT_WSTRING), nullptr);
    return astNewAssign(varOf(ptrVar), expr, 0);
  }
  // Its length is taken first: an expression with a call is evaluated once.
  AstNode* head = astTreeHasCall(expr) ? astMakeRefViaPtr(&expr) : nullptr;
  AstNode* length = rtlCallWstrLen(astCloneTree(expr));
  AstNode* buffer = length ? rtlCallWstrAlloc(length) : nullptr;
  if (!buffer) return nullptr;
  AstNode* alloc = astNewAssign(varOf(ptrVar), buffer, 0);
  AstNode* store = astNewAssign(astNewDeref(varOf(ptrVar), DT_NOTYPE, nullptr, 0), expr, options);
  if (!alloc || !store) return nullptr;
  AstNode* tree = astNewLink(alloc, store, 2);
  // head must run first, because both the length and the copy read through what it sets up.
  return head ? astNewLink(head, tree, 2) : tree;
}

// ---- constructor calls -------------------------------------------------------

AstNode* astBuildDefaultCtorCall(Symbol* udt, AstNode* object) {
  // Null when the type has no default constructor, so a caller that treats null as failure must
  // check beforehand.
  Symbol* ctor = udt && udt->udt.udtExt ? udt->udt.udtExt->defaultCtor : nullptr;
  if (!ctor) return nullptr;
  AstNode* call = astNewCall(ctor, nullptr);
  if (!call || !astNewArg(call, object, DT_NOTYPE, -1)) return nullptr;
  // Further parameters take their default values.
  for (int64_t i = 1; i < ctor->proc.paramCount; i++)
    if (!astNewArg(call, nullptr, DT_NOTYPE, -1)) return nullptr;
  return call;
}

AstNode* astBuildElementCtorCall(Symbol* udt, AstNode* object) {
  // Inside the loop the temporaries of the default arguments die with each
  // call: at the statement's end only the last element's would.
  astDtorListMarkPush(0);
  AstNode* call = astBuildDefaultCtorCall(udt, object);
  // The mark is popped even if no call was built, which keeps pushes and pops in pairs.
  AstNode* dtors = astDtorListFlush(astDtorListMarkPop());
  return call ? astNewLink(call, dtors, 0) : nullptr;
}

// There are three outcomes: a constructor call with isCtor at -1; the value itself with isCtor at
// 0 when no constructor fits, so the caller assigns it; or null after an error.
AstNode* astBuildCopyCtorCall(Symbol* udt, AstNode* value, int64_t mode, int* isCtor) {
  *isCtor = 0;
  int err = 0;
  Symbol* ctor = symFindCtorForArg(udt, value, static_cast<int>(mode), &err, 0);
  if (!ctor) {
    if (!err) return value;
    Symbol* first = udt && udt->udt.udtExt ? udt->udt.udtExt->ctorHead : nullptr;
    diagErrorAtParam(first, 1, nullptr, err);
    return nullptr;
  }
  if (!symCheckAccess(ctor)) diagError(ERR_CTOR_ACCESS);
  AstNode* call = astNewCall(ctor, nullptr);
  // The object is a place-holder until astAddCallArg supplies it.
  if (!call || !astNewArg(call, astNewNullPtrOfType(udt), DT_NOTYPE, PARAM_BYVAL) ||
      !astNewArg(call, value, DT_NOTYPE, mode))
    return nullptr;
  // Starts at 2 because the object and the value fill the first two parameters; the rest take
  // their defaults.
  for (int64_t i = 2; i < ctor->proc.paramCount; i++)
    if (!astNewArg(call, nullptr, DT_NOTYPE, -1)) return nullptr;
  *isCtor = -1;
  return call;
}

// Turns a constructor call aimed at a temporary into one that can be aimed at another object. The
// wrapper node and the temporary are given up, and just the call is returned, or null if its first
// argument could not be replaced.
AstNode* astRetargetCallCtor(AstNode* callCtor) {
  AstNode* call = callCtor->left;
  AstNode* object = callCtor->right;
  Symbol* temp = object && object->cls == AST_NODECLASS_VAR ? object->sym : nullptr;
  if (!astReplaceFirstArg(call, astNewNullPtrOfType(callCtor->subtype), PARAM_BYVAL)) {
    astDeleteTree(call);
    call = nullptr;
  }
  astDeleteTree(object);
  if (temp) {
    // The temporary will never be constructed now, so it must leave the destructor list, and
    // before its symbol is deleted.
    astDtorListRemove(temp);
    symDelete(temp, false);
  }
  callCtor->left = callCtor->right = nullptr;
  astFreeNode(callCtor);
  return call;
}

AstNode* astBuildUdtLet(Symbol* object, AstNode* value, int64_t mode, int* isCtor) {
  // A constructor call of exactly this type can build the object in place, which saves a temporary
  // and a copy. Other values look for a fitting constructor.
  if (value && value->cls == AST_NODECLASS_CALLCTOR && value->subtype == object->subtype) {
    *isCtor = -1;
    return astRetargetCallCtor(value);
  }
  return astBuildCopyCtorCall(object->subtype, value, mode, isCtor);
}

AstNode* astAddCallArg(AstNode* call, AstNode* object) {
  return astReplaceFirstArg(call, object, -1) ? call : nullptr;
}

// ---- references, bounds and descriptors ----------------------------------------

AstNode* astBuildVarAddrOf(Symbol* sym) {
  sym->stats |= SYM_STATS_QUEUED;
  return astNewAddrOf(varOf(sym), AST_OP_ADDROF);
}

AstNode* astBuildVarClear(Symbol* sym) {
  // A STATIC variable keeps its value from call to call.
  if (sym->attrib & SYM_ATTRIB_STATIC) return nullptr;
  // The symbol's own length comes first, and the length of its type is used when none is recorded.
  int64_t bytes = sym->length > 0 ? sym->length : symCalcLen(sym->dtype, sym->subtype);
  return astNewMem(AST_OP_MEMCLEAR, varOf(sym), intConst(bytes), 0);
}

AstNode* astBuildResultAccess(Symbol* proc, Symbol* resultVar) {
  // The hidden result variable holds the caller's place by reference.
  if (resultVar->attrib & SYM_ATTRIB_PARAMVAR_BYREF) return astBuildSymbolAccess(resultVar, nullptr, 0);
  // A result that does not go through a hidden pointer is simply the local variable.
  if (!symProcReturnsViaHiddenPtr(proc)) return varOf(resultVar);
  // The variable holds the address of the caller's result.
  AstNode* ptr = astNewVar(resultVar, 0, dtypeAddrOf(DT_STRUCT), proc->subtype);
  return astNewDeref(ptr, DT_STRUCT, proc->subtype, 0);
}

AstNode* astBuildStrDataPtr(AstNode* str) {
  if (!str) return nullptr;
  Dtype chars = DT_ZSTRING;
  if (astIsConst(str)) chars |= DT_CONST_MASK;
  // The first word of a string descriptor points at its characters.
  Dtype dataPtr = dtypeAddrOf(chars);
  // The descriptor's address is retyped as a pointer to a character pointer, so one dereference
  // reads its first word.
  AstNode* at = astNewConv(dtypeAddrOf(dataPtr | DT_CONST_MASK), nullptr, astNewAddrOf(str, AST_OP_ADDROF),
                           AST_CONVOPT_NOCONSTWARN | AST_CONVOPT_NOPTRCHECK, nullptr);
  return at ? astNewDeref(at, dataPtr, nullptr, 0) : nullptr;
}

AstNode* astBuildArrayBoundQuery(AstNode* array, AstNode* dimension, int32_t keyword) {
  // Lets an error in the conversion name the dimension parameter. It is popped right after the
  // conversion, ahead of every return.
  diagPushParamContext(nullptr, keyword, 2, "dimension");
  dimension = dimension ? astNewConv(DT_INTEGER, nullptr, dimension, 0, nullptr) : nullptr;
  diagPopParamContext();
  // Both trees are used up on failure too, so the caller must not touch them afterwards.
  if (!array || !dimension) {
    astDeleteTree(array);
    astDeleteTree(dimension);
    return nullptr;
  }
  bool isLbound = keyword == TK_LBOUND;
  if (AstNode* folded = astFoldArrayBound(array, dimension, isLbound)) {
    // The folded constant refers to neither tree, so both are deleted here; otherwise they pass on
    // to the run-time call.
    astDeleteTree(array);
    astDeleteTree(dimension);
    return folded;
  }
  return rtlCallArrayBound(array, dimension, isLbound ? -1 : 0);
}

AstNode* astBuildCtorListTypeIni(Symbol* array) {
  AstNode* tree = astTypeIniBegin(array->dtype, array->subtype, -1, 0);
  astTypeIniAddCtorList(tree, array, array->var.elements, DT_NOTYPE, nullptr);
  astTypeIniEnd(tree, -1);
  return tree;
}

namespace {

// Descriptor flags: the array is not dynamic; its dimension count is known.
constexpr int64_t kDescFixed = 0x20;
constexpr int64_t kDescDimsKnown = 0x10;
// Number of bound rows assumed for a descriptor whose dimension count is not known.
constexpr int64_t kUnknownDims = 8;

Symbol* nextField(Symbol* field) { return field ? symUdtNextField(field) : nullptr; }

}  // namespace

// Fills the descriptor field by field. The add helper writes to the current field and steps to the
// next, so the calls must follow the descriptor type's field order exactly. arrayExpr is used up
// on each path.
AstNode* astBuildArrayDescTypeIni(Symbol* desc, Symbol* array, AstNode* arrayExpr) {
  if (array->attrib & (SYM_ATTRIB_EXTERN | SYM_ATTRIB_COMMON)) {
    astDeleteTree(arrayExpr);
    return nullptr;
  }
  Symbol* type = desc->subtype;
  bool isField = desc->symClass == SYM_FIELD;
  bool dynamic = (array->attrib & SYM_ATTRIB_DYNAMIC) != 0;
  bool byDesc = (array->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) != 0;
  int64_t dims = array->var.dimCount;
  bool known = dims != -1;
  AstNode* tree = astTypeIniBegin(desc->dtype, type, isField ? 0 : -1, isField ? desc->offset : 0);
  astTypeIniScopeBegin(tree, desc, 0);
  Symbol* f = symUdtFirstField(type);
  auto add = [&](AstNode* value) {
    astTypeIniAddAssign(tree, value, f, DT_NOTYPE, nullptr, 0);
    f = nextField(f);
  };
  Dtype elementPtr = dtypeAddrOf(array->dtype);
  if (dynamic) {
    astDeleteTree(arrayExpr);
    // A dynamic array has no storage yet, so both pointers start as null and the size below as 0.
    add(astNewConstInt(0, elementPtr, array->subtype));
    add(astNewConstInt(0, elementPtr, array->subtype));
  } else {
    AstNode* base = arrayExpr ? arrayExpr : varOf(array);
    // The displacement is in bytes, not in elements.
    AstNode* origin = astNewAddrOf(astCloneTree(base), AST_OP_ADDROF);
    // The first pointer is the array's address moved by diff, and the second is the plain address.
    // The base is cloned because both need it.
    if (origin && array->var.diff != 0) {
      origin = astNewConv(DT_INTEGER, nullptr, origin, AST_CONVOPT_NOPTRCHECK, nullptr);
      if (origin) origin = astNewBop(AST_OP_ADD, origin, intConst(array->var.diff), nullptr, AST_OPOPT_ALLOCRES);
    }
    add(origin ? astNewConv(elementPtr, array->subtype, origin, AST_CONVOPT_NOPTRCHECK, nullptr) : nullptr);
    add(astNewAddrOf(base, AST_OP_ADDROF));
  }
  add(intConst(dynamic ? 0 : symGetVarTotalSize(array)));
  add(intConst(array->length > 0 ? array->length : symCalcLen(array->dtype, array->subtype)));
  add(intConst(known ? dims : 0));
  // The low four bits hold the dimension count. A fixed two-dimensional array gives 0x20 + 0x10 +
  // 2 = 0x32, and a dynamic one of unknown dimensions gives just 8.
  int64_t flags = (dynamic ? 0 : kDescFixed) | (known ? kDescDimsKnown : 0) | ((known ? dims : kUnknownDims) & 0xF);
  add(intConst(flags));
  Symbol* rows = f;
  astTypeIniScopeBegin(tree, rows, -1);
  int64_t rowCount = known ? dims : kUnknownDims;
  Symbol* rowType = rows ? rows->subtype : nullptr;
  if (dynamic || byDesc || !array->var.dims) {
    // The bounds are not known here, so the rows are skipped over as padding. Without a row type
    // each row counts as three pointer-sized words: 8 rows of 4-byte words make 96 bytes.
    astTypeIniAddPad(tree, rowCount * (rowType ? rowType->length : 3 * symPointerSize()));
  } else {
    for (int64_t i = 0; i < dims; i++) {
      const ArrayDimension& d = array->var.dims[i];
      astTypeIniScopeBegin(tree, rowType, 0);
      Symbol* col = symUdtFirstField(rowType);
      // Each row holds the element count, the lower bound and the upper bound, in that order: 5 to
      // 9 gives 5, 5, 9.
      for (int64_t value : {d.ubound - d.lbound + 1, d.lbound, d.ubound}) {
        astTypeIniAddAssign(tree, intConst(value), col, DT_NOTYPE, nullptr, 0);
        col = nextField(col);
      }
      astTypeIniScopeEnd(tree, rowType);
    }
  }
  // Scopes close in the reverse of the order they were opened, the rows before the descriptor.
  astTypeIniScopeEnd(tree, rows);
  astTypeIniScopeEnd(tree, desc);
  astTypeIniEnd(tree, -1);
  return tree;
}
