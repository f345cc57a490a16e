// CALL and CALLCTOR nodes: construction, the copy-back records of string
// temporaries, and lowering into argument pushes and one call operation.
// A CALL owns its ARG list (through the ARGs' right links), its copy-back
// records and its pointer expression; lowering consumes all of them.
#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

constexpr int32_t CALLTEMP_POOL_CHUNK = 32;
constexpr uint64_t STATS_ERRCODEPROC = 0x40;  // result is a runtime error code

struct CallState {
  int64_t argBytes;  // stack bytes pushed by the calls being lowered
  int64_t nesting;   // depth of calls being lowered, 1 for an outermost one
};
// Shared by nested lowerings: an argument that itself contains a call re-enters astLoadCall while
// the outer call's pushes are still counted here. That is how the inner call knows the real stack
// depth when it computes its padding.
CallState cs;

bool emitting() { return ast.emit != 0; }

bool hasResultType(Dtype d) { return d != 0 && d != DT_NOTYPE; }

// A null param counts as a stack argument, so its bytes enter the padding and pop totals.
bool paramInRegister(const Symbol* param) {
  return param && param->symClass == SYM_PARAM && param->param.paramReg != 0;
}

AstCallTemp* newCallTemp() { return static_cast<AstCallTemp*>(listNewNode(&ast.callTempPool)); }

// Gives the type the result travels in, which can differ from the declared one. The declared type
// and subtype stand in only when no real type is recorded and the procedure does return something.
Dtype realResultType(const Symbol* proc, Symbol** subtype) {
  *subtype = proc->proc.realSubtype;
  if (proc->proc.realDtype == 0 && hasResultType(proc->dtype)) {
    *subtype = proc->subtype;
    return proc->dtype;
  }
  return proc->proc.realDtype;
}

}  // namespace

// Must run before the first copy-back record is made, since newCallTemp draws from this pool. It
// also resets the push and nesting counters.
void astCallInit() {
  listInit(&ast.callTempPool, CALLTEMP_POOL_CHUNK, sizeof(AstCallTemp), LF_THREAD_FREE | LF_TRACK_USED);
  cs = {};
}

void astCallEnd() { listEnd(&ast.callTempPool); }


// When the pointer expression carries a subtype, that symbol replaces proc, so the signature comes
// from the pointer's type. Returns null without touching the expression when neither source gives
// a procedure.
AstNode* astNewCall(Symbol* proc, AstNode* procPtrExpr) {
  if (procPtrExpr && procPtrExpr->subtype) proc = procPtrExpr->subtype;
  if (!proc) return nullptr;
  AstNode* n = astNewNode(AST_NODECLASS_CALL, proc->dtype, proc->subtype);
  proc->stats |= SYM_STATS_QUEUED;
  n->sym = proc;
  n->left = procPtrExpr;
  astCallArgCount(n) = 0;
  // The cursor starts at the head of the parameter list, before any argument has been added.
  astCallParamCursor(n) = proc->proc.paramList.head;
  astCallRtlMode(n) = (proc->stats & SYM_STATS_RTLPROC) ? -1 : 0;
  if (proc->proc.rtlCallback) (void)proc->proc.rtlCallback(proc);
  astCallLastArg(n) = nullptr;
  astCallCopyBacks(n) = nullptr;
  astCallResultTemp(n) = nullptr;
  // A result returned through a hidden pointer needs storage before the call runs, so the
  // temporary is made here and entered in the destructor list at once. astCallDelCopyBack takes it
  // off again if the call is dropped.
  if (symProcReturnsViaHiddenPtr(proc)) {
    Symbol* temp = symAddTempVar(DT_STRUCT, proc->subtype);
    astCallResultTemp(n) = temp;
    if (temp) astDtorListAdd(temp);
  }
  return n;
}

// The node takes the type of the object, not of the constructor call, because astLoadCallCtor
// yields the object as its value. Both subtrees belong to the new node.
AstNode* astNewCallCtor(AstNode* ctorCall, AstNode* object) {
  if (!ctorCall || !object) return nullptr;
  AstNode* n = astNewNode(AST_NODECLASS_CALLCTOR, object->dtype, object->subtype);
  n->left = ctorCall;
  n->right = object;
  return n;
}

// Order matters throughout: padding, arguments, hidden result pointer, pointer expression, call,
// then copy-backs. Byte counts are kept even when nothing is emitted; only the backend calls
// depend on emitting(). The ARGs, the pointer expression and the copy-back records are consumed,
// but the CALL node itself is left for the caller to free.
IrVreg* astLoadCall(AstNode* node) {
  BackendTable& be = irActive();
  Symbol* proc = node->sym;
  const int64_t ptrSize = symPointerSize();
  const int32_t conv = proc->proc.callConv;
  const bool hidden = symProcReturnsViaHiddenPtr(proc) && astCallResultTemp(node);

  int64_t savedBytes = cs.argBytes;
  cs.nesting++;

  // The padding has to go below the arguments, so their total size is summed before the first
  // push. Register arguments take no stack and are skipped, while the hidden result pointer counts
  // as one more pointer.
  int64_t pad = 0;
  if (cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS && (cfgEnv.targetFlags & CFG_TFLAG_STACKALIGN16)) {
    int64_t sum = hidden ? ptrSize : 0;
    for (AstNode* a = node->right; a; a = a->right)
      if (!paramInRegister(a->sym) && a->left)
        sum += symCalcParamLen(a->left->dtype, a->left->subtype, int(astArgPassMode(a)));
    // Rounds the depth up to a multiple of 16, counting what enclosing calls have already pushed.
    // With 20 bytes of arguments and nothing pushed, -20 & 15 gives 12, for 32 in total; a sum of
    // 32 gives 0.
    pad = (-(sum + cs.argBytes)) & 15;
    if (pad > 0) {
      if (emitting() && be.irEmitStackAlign) be.irEmitStackAlign(pad);
      cs.argBytes += pad;
    }
  }
  // The padding is the caller's to remove even when the callee pops its own arguments. With 8
  // bytes of arguments and 8 of padding, a caller-pops call removes 16 and a callee-pops call
  // leaves 8 for the caller.
  int64_t bytesToPop = pad;
  bool calleePops = symCalleePopsArgs(conv);

  for (AstNode* a = node->right; a;) {
    // The link is read first because the ARG is freed at the end of each pass.
    AstNode* next = a->right;
    AstNode* expr = a->left;
    Symbol* param = a->sym;
    bool inReg = paramInRegister(param);
    int64_t len = 0;
    if (!inReg && expr) len = symCalcParamLen(expr->dtype, expr->subtype, int(astArgPassMode(a)));
    if (!calleePops) bytesToPop += len;
    if (expr && expr->cls == AST_NODECLASS_CONV) astConvUpdateFD2FS(expr, a->dtype, 0);
    // Type and subtype are copied out now, since the expression node is freed before the register
    // is allocated from them.
    Dtype exprType = expr ? expr->dtype : 0;
    Symbol* exprSub = expr ? expr->subtype : nullptr;
    IrVreg* value = astLoad(expr);
    astFreeNode(expr);
    if (emitting()) {
      IrVreg* reg = nullptr;
      if (inReg) {
        // Of the argument's own type: a retyped fresh register would be
        // converted from a value it never had (a BYREF argument's address).
        reg = be.irAllocVreg(exprType, exprSub);
      }
      be.irEmitPushArg(param, value, astArgUdtPushLen(a), cs.nesting, reg);
    }
    // Added only after the argument has been loaded, so calls inside its expression do not count
    // bytes that are not yet on the stack.
    cs.argBytes += len;
    astFreeNode(a);
    a = next;
  }
  node->right = nullptr;
  astCallLastArg(node) = nullptr;

  // The hidden pointer is pushed after all the listed arguments. Its bytes join bytesToPop only
  // under the three conventions tested and when the target does not leave that pop to the callee.
  if (hidden) {
    if ((conv == CALLCONV_CDECL || conv == CALLCONV_THISCALL || conv == CALLCONV_FASTCALL) &&
        !(cfgEnv.targetFlags & CFG_TFLAG_CALLEEPOPHIDDEN))
      bytesToPop += ptrSize;
    if (emitting()) {
      Symbol* temp = astCallResultTemp(node);
      // Storage without a constructor is cleared before its address is passed on.
      if (!symDtypeHasCtor(temp->dtype, temp->subtype)) {
        AstNode* clear = astBuildVarClear(temp);
        if (clear) {
          astLoad(clear);
          astFreeNode(clear);
        }
      }
      AstNode* addr = astNewAddrOf(astNewVar(temp, 0, temp->dtype, temp->subtype));
      IrVreg* reg = astLoad(addr);
      astFreeNode(addr);
      be.irEmitPushArg(nullptr, reg, 0, cs.nesting, nullptr);
    }
    cs.argBytes += ptrSize;
  }

  IrVreg* result = nullptr;
  // A call whose type was set to 0, as astCallAsStatement does to discard a result, gets no result
  // register.
  if (emitting() && hasResultType(node->dtype)) {
    Symbol* realSub;
    Dtype real = realResultType(proc, &realSub);
    result = be.irAllocVreg(real, realSub);
    if (result && proc->proc.fpResultMode != 1) result->sseForm = 0;
  }

  // The pointer expression is evaluated after the arguments are pushed; any call inside it
  // therefore sees their bytes in cs.argBytes.
  if (node->left) {
    IrVreg* ptr = astLoad(node->left);
    astFreeNode(node->left);
    node->left = nullptr;
    if (emitting()) be.irEmitCallPtr(proc, ptr, result, bytesToPop, cs.nesting);
  } else if (emitting()) {
    be.irEmitCall(proc, bytesToPop, result, cs.nesting);
  }

  // The depth is restored before the copy-backs, because their string assignments can lower calls
  // of their own and must not pad for arguments that are already gone. Nesting drops only
  // afterwards, so those calls still count as inside this one.
  cs.argBytes = savedBytes;
  astLoadCallCopyBack(node);
  cs.nesting--;
  return result;
}

// The constructor call is lowered first and its value dropped; the object is loaded afterwards,
// once it has been constructed.
IrVreg* astLoadCallCtor(AstNode* node) {
  astLoad(node->left);
  astFreeNode(node->left);
  IrVreg* object = astLoad(node->right);
  astFreeNode(node->right);
  node->left = node->right = nullptr;
  return object;
}

// Works on a clone of target, so the caller keeps its own tree. The record goes to the head of the
// list, which means the last one added is written back first.
AstCallTemp* astCallAddCopyBack(AstNode* call, Symbol* tempSym, AstNode* target) {
  AstCallTemp* r = newCallTemp();
  r->temp = tempSym;
  r->target = astOptimizeTree(astCloneTree(target));
  r->next = astCallCopyBacks(call);
  astCallCopyBacks(call) = r;
  return r;
}

// Targets are cloned so that lowering or deleting one call cannot free the other's trees, while
// the temporaries' symbols are shared. The ARG chain of copy must already be in place, as the
// last-argument pointer is found by walking it.
void astCallCloneCopyBack(AstNode* source, AstNode* copy) {
  astCallCopyBacks(copy) = nullptr;
  for (AstCallTemp* r = astCallCopyBacks(source); r; r = r->next) {
    AstCallTemp* c = newCallTemp();
    c->temp = r->temp;
    c->target = astCloneTree(r->target);
    c->next = astCallCopyBacks(copy);
    astCallCopyBacks(copy) = c;
  }
  AstNode* last = nullptr;
  for (AstNode* a = copy->right; a; a = a->right) last = a;
  // The pascal list grows at its tail; the others at the head, where the
  // first argument added stays last.
  astCallLastArg(copy) = last;
}

// For a call that is thrown away instead of lowered: the records are released and nothing is
// assigned.
void astCallDelCopyBack(AstNode* call) {
  // A call that never runs constructs no result object to destroy.
  if (Symbol* temp = astCallResultTemp(call)) {
    astDtorListRemove(temp);
    astCallResultTemp(call) = nullptr;
  }
  for (AstCallTemp* r = astCallCopyBacks(call); r;) {
    AstCallTemp* next = r->next;
    astDeleteTree(r->target);
    listDeleteNode(&ast.callTempPool, r);
    r = next;
  }
  astCallCopyBacks(call) = nullptr;
}

// Covers the symbols held outside the call's ordinary child links: the result temporary, and both
// halves of each copy-back record.
void astCallReplaceSymbol(AstNode* call, Symbol* oldSym, Symbol* newSym) {
  if (astCallResultTemp(call) == oldSym) astCallResultTemp(call) = newSym;
  for (AstCallTemp* r = astCallCopyBacks(call); r; r = r->next) {
    if (r->temp == oldSym) r->temp = newSym;
    astReplaceSymbolInTree(r->target, oldSym, newSym);
  }
}

void astLoadCallCopyBack(AstNode* call) {
  for (AstCallTemp* r = astCallCopyBacks(call); r;) {
    AstCallTemp* next = r->next;
    // The target tree is handed over to the assignment, so only the record is released here,
    // unlike in astCallDelCopyBack.
    AstNode* assign = rtlCallStrAssign(r->target, astNewVar(r->temp, 0, r->temp->dtype, r->temp->subtype), 0);
    if (assign) {
      astLoad(assign);
      astFreeNode(assign);
    }
    listDeleteNode(&ast.callTempPool, r);
    r = next;
  }
  astCallCopyBacks(call) = nullptr;
}

// Links the call to a read of its result temporary, so the expression's value comes from the
// storage the call filled. Without such a temporary the call is returned unchanged.
AstNode* astCallResultViaTemp(AstNode* call) {
  Symbol* temp = astCallResultTemp(call);
  if (!temp) return call;
  return astNewLink(call, astNewVar(temp, 0, call->dtype, call->subtype), 2);
}

AstNode* astBuildCallResult(AstNode* call) {
  if (!call) return nullptr;
  // This result already lands in a temporary of its own, so a second one would only add a copy.
  if (symProcReturnsViaHiddenPtr(call->sym)) return astCallResultViaTemp(call);
  Symbol* temp = symAddTempVar(call->dtype, call->subtype);
  if (!temp) return call;
  astDtorListAdd(temp);
  // Type and subtype are saved before the call becomes part of the assignment.
  Dtype d = call->dtype;
  Symbol* s = call->subtype;
  AstNode* store = astNewAssign(astNewVar(temp, 0, d, s), call, AST_ASSIGN_NOOVERLOAD | AST_ASSIGN_INIT);
  return astNewLink(store, astNewVar(temp, 0, d, s), 2);
}

// A BYREF function really returns an address. The call is retyped to that pointer type and wrapped
// in a DEREF, so users see the referenced value; other nodes pass through untouched.
AstNode* astDerefCallResult(AstNode* call) {
  if (!call || call->cls != AST_NODECLASS_CALL || !call->sym) return call;
  Symbol* proc = call->sym;
  if (!(proc->pattrib & SYM_PATTRIB_RETURNS_BYREF)) return call;
  Symbol* sub;
  Dtype real = realResultType(proc, &sub);
  astSetType(call, real, sub);
  Dtype target = dtypeDeref(real);
  if (dtypeBase(target) == DT_FWDREF) {
    diagError(ERR_INCOMPLETE_TYPE);
    // After the error, only the base type is replaced by INTEGER and the other type bits stay, so
    // that compilation can go on with a complete type.
    target = (target & ~DT_BASE_MASK) | DT_INTEGER;
    sub = nullptr;
  }
  return astNewDeref(call, target, sub, 0);
}

int astIsByrefCallDeref(AstNode* node) {
  if (!node || node->cls != AST_NODECLASS_DEREF || !node->left) return 0;
  AstNode* call = node->left;
  return call->cls == AST_NODECLASS_CALL && call->sym && (call->sym->pattrib & SYM_PATTRIB_RETURNS_BYREF) ? -1 : 0;
}

// Frees the one node and hands its left child to the caller, for example to strip a DEREF and keep
// the call beneath it.
AstNode* astTakeLeftAndFree(AstNode* node) {
  if (!node) return nullptr;
  AstNode* left = node->left;
  astFreeNode(node);
  return left;
}

// Discards a result without leaking it. An error code goes to the runtime error check, strings are
// deleted, and other results lose their type so that astLoadCall allocates no register.
AstNode* astCallAsStatement(AstNode* call) {
  if (!call || !hasResultType(call->dtype)) return call;
  if (call->sym && (call->sym->stats & STATS_ERRCODEPROC)) return rtlErrorCheck(call);
  switch (dtypeBasePtr(call->dtype)) {
    case DT_STRING:
      return rtlCallStrDelete(call);
    case DT_WSTRING:
      astSetType(call, dtypeAddrOf(DT_WSTRING), nullptr);
      return rtlCallStrDelete(call);
    default:
      astSetType(call, 0, nullptr);
      return call;
  }
}

// Fills each parameter up to a vararg with its type's default value, not with a default from the
// declaration. If an argument is refused, the partly built call is deleted and null returned.
AstNode* astBuildCallAllDefaults(Symbol* proc) {
  AstNode* call = astNewCall(proc, nullptr);
  if (!call) return nullptr;
  for (Symbol* p = proc->proc.paramList.head; p; p = p->next) {
    if (p->param.paramMode == PARAM_VARARG) break;
    if (!astNewArg(call, astBuildDefaultValue(p->dtype, p->subtype), DT_NOTYPE, -1)) {
      astDeleteTree(call);
      return nullptr;
    }
  }
  return call;
}
