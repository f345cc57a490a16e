// Call arguments: the written arguments are matched to the parameters one
// by one (BYVAL at the call site, whole arrays by descriptor, defaults for
// omitted optional parameters), or, for an overloaded procedure, collected
// first and handed to overload resolution. Every failure still yields a
// complete call, with default values, so the caller can finish its tree.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

// One instance serves a whole argument list and starts at zero; once an argument sets the flag,
// later ones do not clear it.
struct ArgState {
  int64_t eqFlag;  // '=' met as a comparison at depth 0 in an argument
};

Symbol* firstParam(Symbol* proc) { return proc->proc.paramList.head; }

// In an expression the skip stops at the closing parenthesis, which the code around the call still
// needs. A call statement has nothing after it to save.
void skipArgs(int64_t options) {
  if (options & CALLOPT_INEXPR) parseSkipUntil(')', false, 0, false);
  else parseSkipUntil(-1, false, 0, false);
}

// A call that passes the default value of every parameter.
AstNode* allDefaults(Symbol* proc, AstNode* target) {
  astDeleteTree(target);
  return astBuildCallAllDefaults(proc);
}

// The instance of a method called by its bare name inside another method.
AstNode* implicitThis() {
  Symbol* current = symCtx().currentProc;
  // Outside a method there is no instance to supply, and the null makes prepareInstance refuse the
  // call.
  if (!current || !(current->pattrib & SYM_PATTRIB_METHOD)) return nullptr;
  Symbol* param = firstParam(current);
  Symbol* var = param ? param->param.paramVar : nullptr;
  if (!var) return nullptr;
  if (!(var->attrib & SYM_ATTRIB_PARAMVAR_BYREF)) return astNewVar(var, 0, var->dtype, var->subtype);
  // THIS arrives as a reference: the instance is what it points at.
  AstNode* ptr = astNewVar(var, 0, dtypeAddrOf(var->dtype), var->subtype);
  return astNewDeref(ptr, var->dtype, var->subtype, 0);
}

bool isMethod(const Symbol* proc) { return (proc->pattrib & SYM_PATTRIB_METHOD) != 0; }

// Puts the instance at the head of the list, or refuses the call (214).
bool prepareInstance(Symbol* parent, Symbol* proc, CallArgList* args, int64_t* options) {
  // A method needs an instance, either given already or taken from the current method. With a
  // parent qualifier the current instance is not used, so a method named through its type alone is
  // refused.
  if (isMethod(proc)) {
    if (*options & CALLOPT_HASINSTANCE) return true;
    AstNode* self = parent ? nullptr : implicitThis();
    if (!self) {
      diagError(ERR_MEMBER_NOT_STATIC, true);
      return false;
    }
    CallArg* arg = symArgListAdd(&parser.callArgs, args, true);
    arg->expr = self;
    arg->mode = -1;
    *options |= CALLOPT_HASINSTANCE;
    return true;
  }
  // A procedure that takes no instance was called through an object. The object is unlinked and
  // deleted, so it does not become the first ordinary argument.
  if (*options & CALLOPT_HASINSTANCE) {
    CallArg* first = args->head;
    args->head = first->next;
    // The instance was the only argument, so the tail must not keep pointing at the freed node.
    if (!args->head) args->tail = nullptr;
    args->count--;
    astDeleteTree(first->expr);
    listDeleteNode(&parser.callArgs, first);
    *options &= ~CALLOPT_HASINSTANCE;
  }
  return true;
}

// The virtual-table slot of a virtual method; none through BASE.
AstNode* methodTarget(Symbol* proc, AstNode* instance, int64_t options) {
  // Null makes the call direct. That cannot work for an abstract method, which has no body to
  // call.
  if (options & CALLOPT_NONVIRTUAL) {
    if (proc->pattrib & SYM_PATTRIB_ABSTRACT) diagError(ERR_ABSTRACT_CALL);
    return nullptr;
  }
  return astBuildVirtualCallTarget(proc, instance);
}

// One overload that returns by reference is enough, because the check does not depend on which one
// was chosen.
bool returnsByref(Symbol* proc) {
  for (Symbol* p = proc; p; p = p->proc.nextOverload)
    if (p->pattrib & SYM_PATTRIB_RETURNS_BYREF) return true;
  return false;
}

// In f (a) = 1 the parentheses can be read as part of the argument, which makes it the comparison
// (a) = 1. If f returns by reference, an assignment to its result may have been meant.
void warnEqualityArg(int64_t count, const ArgState& state, Symbol* proc) {
  if (count == 1 && state.eqFlag && returnsByref(proc)) diagWarning(WARN_EQ_IN_ARG);
}

// One argument expression with BYVAL before it and '()' after it.
AstNode* readArgExpr(int64_t index, int64_t* mode, ArgState* state, Dtype dtype, Symbol* subtype,
                     int64_t options, bool clearNoParens) {
  *mode = -1;
  if (lexAccept(TK_BYVAL, LEXCHECK_SUFFIXWARN)) *mode = PARAM_BYVAL;
  // An argument may contain calls that set their own expected type, so the outer one is saved here
  // and put back below.
  Dtype savedType = parser.expectedDtype;
  Symbol* savedSub = parser.expectedSubtype;
  parser.expectedDtype = dtype;
  parser.expectedSubtype = subtype;
  auto parseOne = [&]() {
    // The mark is shared by the whole parser, so it is cleared before each expression.
    parser.eqAtTopLevel = 0;
    AstNode* e = parseExprAllowArrays(-1);
    if (parser.eqAtTopLevel) state->eqFlag = -1;
    if (clearNoParens) parser.flags &= ~PCTX_ARGS_NOPARENS;
    return e;
  };
  AstNode* expr = parseOne();
  // In a statement such as foo (BYVAL x) the '(' may be taken as the start of the first
  // expression, which then fails at BYVAL. The word is accepted here and the expression is read
  // again.
  if (!expr && !(options & CALLOPT_INEXPR) && index == 0 && *mode == -1 &&
      lexAccept(TK_BYVAL, LEXCHECK_SUFFIXWARN)) {
    *mode = PARAM_BYVAL;
    expr = parseOne();
  }
  parser.expectedDtype = savedType;
  parser.expectedSubtype = savedSub;
  return expr;
}

// Consumes both tokens or neither, so a '(' with something inside it stays for others to read.
bool takeEmptyParens() {
  if (lexPeekTokenId(0) != '(' || lexLookAheadId(1, 0) != ')') return false;
  lexAdvance(0);
  lexAdvance(0);
  return true;
}

// One argument against a known parameter; false when a VARARG parameter
// has no further argument.
bool parseArgument(Symbol* param, int64_t index, AstNode** expr, int64_t* mode, ArgState* state,
                   int64_t options) {
  *expr = readArgExpr(index, mode, state, param->dtype & DT_BASEPTR_MASK, param->subtype, options, true);
  // Empty parentheses ask for a descriptor, so they clash with BYVAL and with a parameter of
  // another mode.
  if (*expr && takeEmptyParens()) {
    if (*mode == PARAM_BYVAL || param->param.paramMode != PARAM_BYDESC) diagError(ERR_PARAM_TYPE_MISMATCH);
    *mode = PARAM_BYDESC;
  } else if (*expr && (*expr)->cls == AST_NODECLASS_NIDXARRAY) {
    if (param->param.paramMode == PARAM_BYDESC) {
      *mode = PARAM_BYDESC;
    } else if (param->param.paramMode != PARAM_VARARG) {
      // A scalar parameter takes one element, not the whole array.
      diagError(ERR_EXPECTED_INDEX, true);
      astDeleteTree(*expr);
      *expr = astBuildDefaultValue(param->dtype, param->subtype);
    }
  }
  // A missing argument with a default stays null, and astNewArg is later called without an
  // expression for it. Without a default a value is made up after the error, so the call stays
  // complete.
  if (!*expr && !param->param.defaultExpr) {
    if (param->param.paramMode == PARAM_VARARG) return false;
    diagError(ERR_ARG_COUNT_MISMATCH);
    *expr = astBuildDefaultValue(param->dtype, param->subtype);
  }
  // Only BYVAL may differ from the declared mode; other conflicts are reported and the declared
  // mode is used.
  if (*mode != -1 && *mode != PARAM_BYVAL && *mode != param->param.paramMode &&
      param->param.paramMode != PARAM_VARARG) {
    diagError(ERR_PARAM_TYPE_MISMATCH);
    *mode = param->param.paramMode;
  }
  return true;
}

// The count includes the instance of a method, which the caller subtracts.
int64_t maxParams(Symbol* proc) {
  int64_t most = 0;
  for (Symbol* p = proc; p; p = p->proc.nextOverload)
    if (p->proc.paramCount > most) most = p->proc.paramCount;
  return most;
}

AstNode* overloadedCall(Symbol* parent, Symbol* proc, CallArgList* args, int64_t options) {
  ArgState state{};
  const bool hasInstance = (options & CALLOPT_HASINSTANCE) != 0;
  // Counts only written arguments. For an indexed property on an object the list already holds the
  // instance and the index, so count is 2 and n starts at 1.
  int64_t n = args->count - (hasInstance ? 1 : 0);
  const int64_t start = n;
  const int64_t most = maxParams(proc) - (isMethod(proc) ? 1 : 0);
  if (!(options & CALLOPT_NOPARENS)) {
    for (;;) {
      // With at most two arguments allowed, n is 2 after the second comma, and anything but ')' or
      // the end of the statement is one too many.
      if (n >= most && lexPeekTokenId(0) != ')' && !parseAtStmtEnd()) {
        diagError(ERR_ARG_COUNT_MISMATCH);
        skipArgs(options);
        break;
      }
      CallArg* arg = symArgListAdd(&parser.callArgs, args, false);
      int64_t mode;
      // The overload is not known yet, so there is no expected type to pass on.
      arg->expr = readArgExpr(n - start, &mode, &state, DT_NOTYPE, nullptr, options, false);
      if (arg->expr && takeEmptyParens()) {
        if (mode == PARAM_BYVAL) diagError(ERR_PARAM_TYPE_MISMATCH);
        mode = PARAM_BYDESC;
      }
      arg->mode = mode;
      // An empty argument before a comma counts as omitted and stays in the list. An empty one at
      // the end is no argument at all, so f() ends with n at 0 and its node is unlinked again.
      if (lexPeekTokenId(0) != ',') {
        if (arg->expr) n++;
        else {
          args->count--;
          CallArg* prev = nullptr;
          for (CallArg* a = args->head; a != arg; a = a->next) prev = a;
          if (prev) prev->next = nullptr;
          else args->head = nullptr;
          args->tail = prev;
          listDeleteNode(&parser.callArgs, arg);
        }
        break;
      }
      lexAdvance(0);
      n++;
    }
  }
  warnEqualityArg(n, state, proc);
  // A shallow copy: the nodes are shared, and only the copy's head and count move past the
  // instance, so overload resolution sees just the written arguments.
  CallArgList written = *args;
  if (hasInstance && written.head) {
    written.head = written.head->next;
    written.count--;
  }
  int errNum = 0;
  bool getter = (proc->pattrib & SYM_PATTRIB_PROPERTY) && (options & CALLOPT_PROPGET);
  Symbol* best = symFindBestOverload(proc, static_cast<int>(n), &written, &errNum, getter ? SYM_OVL_GETTER : 0);
  if (!best) {
    for (CallArg* a = args->head; a; a = a->next) astDeleteTree(a->expr);
    symArgListFree(&parser.callArgs, args);
    diagErrorAtParam(proc, 0, nullptr, errNum ? errNum : ERR_NO_MATCHING_OVERLOAD);
    return allDefaults(proc, nullptr);
  }
  // Access is checked after the choice, since overloads of one name can differ in it.
  if (!symCheckAccess(best)) {
    diagError((best->pattrib & SYM_PATTRIB_CONSTRUCTOR) ? ERR_CTOR_ACCESS : ERR_ILLEGAL_MEMBER_ACCESS);
    for (CallArg* a = args->head; a; a = a->next) astDeleteTree(a->expr);
    symArgListFree(&parser.callArgs, args);
    return allDefaults(best, nullptr);
  }
  // The chosen overload may be a method or not, so the instance is added or dropped only now.
  if (!prepareInstance(parent, best, args, &options)) {
    for (CallArg* a = args->head; a; a = a->next) astDeleteTree(a->expr);
    symArgListFree(&parser.callArgs, args);
    return allDefaults(best, nullptr);
  }
  AstNode* call = astNewCall(best, isMethod(best) ? methodTarget(best, args->head->expr, options) : nullptr);
  int64_t passed = 0;
  for (CallArg* a = args->head; a; a = a->next) {
    if (!a->expr && !astNewArg(call, nullptr, DT_NOTYPE, -1)) continue;
    if (a->expr && !astNewArg(call, a->expr, DT_NOTYPE, a->mode)) {
      diagError(ERR_PARAM_TYPE_MISMATCH);
      // Earlier arguments belong to the call and are deleted with it; only those not yet handed
      // over are deleted here.
      for (CallArg* b = a->next; b; b = b->next) astDeleteTree(b->expr);
      symArgListFree(&parser.callArgs, args);
      astDeleteTree(call);
      return allDefaults(best, nullptr);
    }
    passed++;
  }
  symArgListFree(&parser.callArgs, args);
  // The count includes the instance. With four parameters, an instance and two written arguments,
  // one more argument is added from its default.
  for (; passed < best->proc.paramCount; passed++)
    if (!astNewArg(call, nullptr, DT_NOTYPE, -1)) break;
  return call;
}

}  // namespace

// Sets up the node pool behind every argument list, so it must run before the first call is
// parsed.
void parseCallArgModInit() { listInit(&parser.callArgs, 128, sizeof(CallArg), LF_THREAD_FREE | LF_TRACK_USED); }

void parseCallArgModEnd() { listEnd(&parser.callArgs); }

AstNode* parseProcArgList(Symbol* parent, Symbol* proc, AstNode* target, CallArgList* args, int64_t options) {
  // Without a further overload in the chain there is nothing to choose, and the arguments can be
  // checked against the parameters as they are read.
  if ((proc->pattrib & SYM_PATTRIB_OVERLOADED) && proc->proc.nextOverload)
    return overloadedCall(parent, proc, args, options);
  // For failures before the call node exists, while the target is still separate and has to be
  // deleted on its own.
  auto fail = [&](Symbol* p) {
    for (CallArg* a = args->head; a; a = a->next) astDeleteTree(a->expr);
    symArgListFree(&parser.callArgs, args);
    return allDefaults(p, target);
  };
  if (!symCheckAccess(proc)) {
    diagError((proc->pattrib & SYM_PATTRIB_CONSTRUCTOR) ? ERR_CTOR_ACCESS : ERR_ILLEGAL_MEMBER_ACCESS);
    return fail(proc);
  }
  if (!prepareInstance(parent, proc, args, &options)) return fail(proc);
  // For a method the slot found from the instance replaces the target that was passed in; the
  // instance is first in the list after prepareInstance.
  if (isMethod(proc)) target = methodTarget(proc, args->head->expr, options);
  AstNode* call = astNewCall(proc, target);
  // From here the call owns the target: deleting the call deletes it.
  Symbol* param = firstParam(proc);
  for (CallArg* a = args->head; a; a = a->next) {
    if (!astNewArg(call, a->expr, DT_NOTYPE, a->mode)) {
      for (CallArg* b = a->next; b; b = b->next) astDeleteTree(b->expr);
      symArgListFree(&parser.callArgs, args);
      astDeleteTree(call);
      return allDefaults(proc, nullptr);
    }
    // Keeps the parameter in step with the arguments already collected. A VARARG parameter stays
    // current, as it takes all that follow.
    if (param && param->param.paramMode != PARAM_VARARG) param = param->next;
  }
  symArgListFree(&parser.callArgs, args);
  if (param) {
    if (!(options & CALLOPT_NOPARENS)) {
      ArgState state{};
      int64_t count = 0;
      for (;;) {
        // Reached after a comma that follows the last parameter: with two parameters, f 1, 2, 3 is
        // reported on the third round.
        if (!param) {
          diagError(ERR_ARG_COUNT_MISMATCH);
          skipArgs(options);
          break;
        }
        AstNode* expr = nullptr;
        int64_t mode = -1;
        if (!parseArgument(param, count, &expr, &mode, &state, options)) break;
        if (!astNewArg(call, expr, DT_NOTYPE, mode)) {
          skipArgs(options);
          astDeleteTree(call);
          return allDefaults(proc, nullptr);
        }
        count++;
        if (param->param.paramMode != PARAM_VARARG) param = param->next;
        if (!lexAccept(',', 0)) break;
      }
      warnEqualityArg(count, state, proc);
    }
    // Parameters left without an argument need a default. The loop stops at VARARG, which may stay
    // empty.
    for (; param && param->param.paramMode != PARAM_VARARG; param = param->next) {
      if (!param->param.defaultExpr) {
        diagError(ERR_ARG_COUNT_MISMATCH);
        astDeleteTree(call);
        return allDefaults(proc, nullptr);
      }
      if (!astNewArg(call, nullptr, DT_NOTYPE, -1)) {
        astDeleteTree(call);
        return allDefaults(proc, nullptr);
      }
    }
  } else if (!(options & CALLOPT_INEXPR) && lexAccept('(', 0)) {
    if (!lexAccept(')', 0)) {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, 0, false);
    }
  }
  return call;
}
