// Statements that begin with a name: procedure calls with or without
// parentheses, method and property calls, assignments to a function's
// result, and accesses that go on as an assignment. A call whose value is
// not used is appended as a call statement.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {


// Used on error and refusal paths; the caller then returns -1, so the statement counts as handled
// and no other recogniser tries it.
void skipStmt() { parseSkipUntil(-1, false, 0, false); }

AstNode* intZero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

// The overload chain is linked one way only, so it is walked from both ends. With a chain A, B, C,
// asking about A and C finds nothing from C onward, but the second walk starts at A and reaches C.
// A null on either side, such as no current procedure, gives false.
bool isOverloadOf(Symbol* proc, Symbol* of) {
  if (!proc || !of) return false;
  for (Symbol* p = of; p; p = p->proc.nextOverload)
    if (p == proc) return true;
  for (Symbol* p = proc; p; p = p->proc.nextOverload)
    if (p == of) return true;
  return false;
}

// Null when there is no procedure or it has no extension record; parseFuncResultAssign reports a
// syntax error when it gets null.
Symbol* resultVar(Symbol* proc) {
  return proc && proc->proc.procExt ? proc->proc.procExt->resultVar : nullptr;
}

// A qualified path that failed after its qualifiers (reported there) ends
// the statement; a plain name that resolves to nothing is left to the
// later recognisers.
int failedPath(Symbol* firstQualifier) {
  if (!firstQualifier) return 0;
  skipStmt();
  return -1;
}

// Takes ownership of the expression. After CALL only a real call will do, so any other tree is
// deleted and reported. Without CALL the expression may go on as an assignment. Null gives 0,
// meaning nothing was recognised.
int exprStmt(AstNode* expression, bool isCall) {
  if (!expression) return 0;
  if (!isCall || astSkipNoopConv(expression)->cls == AST_NODECLASS_CALL) return parseAssignIfAllowed(expression);
  astDeleteTree(expression);
  diagError(ERR_SYNTAX);
  skipStmt();
  return -1;
}

// name [args] | name = value inside its own function
int procStmt(Symbol* parent, Symbol* proc, bool isCall, int64_t options) {
  if (!parseStmtAllowed(STMT_CODE)) {
    skipStmt();
    return -1;
  }
  // Steps past the name, so the peek below sees what follows it.
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  Symbol* current = symCtx().currentProc;
  bool assignment = parseIsAssignToken(lexPeekTokenId(0)) != 0;
  // An '=' after a property name normally runs its setter. It sets a result only inside an
  // overload of that same property with exactly one parameter. With two parameters the flag drops
  // to false, and parseProcCall reads the same '=' as a setter call.
  if (assignment && (proc->pattrib & SYM_PATTRIB_PROPERTY)) {
    bool ownResult = current && (current->pattrib & SYM_PATTRIB_PROPERTY) && current->proc.paramCount == 1 &&
                     isOverloadOf(proc, current);
    assignment = ownResult;
  }
  if (!assignment) {
    // A null result means the call was already appended or an error was reported. A tree that
    // comes back is the left side of an assignment still to be read.
    AstNode* rest = parseProcCall(parent, proc, nullptr, nullptr, 0, options);
    if (rest) parseAssignRest(rest);
    return -1;
  }
  // Any overload of the current procedure is accepted, because the name lookup may have produced a
  // different member of the chain than the one being compiled.
  if (!isCall && isOverloadOf(proc, current)) {
    // Consumes the assignment operator, since parseFuncResultAssign starts reading at the value.
    lexAdvance(0);
    parseFuncResultAssign(0);
    return -1;
  }
  diagError(isCall ? ERR_SYNTAX : ERR_RESULT_ASSIGN_OUTSIDE);
  skipStmt();
  return -1;
}

// The first symbol of a handled class decides the statement, and its handler's result is returned
// even when that is 0. Symbols of other classes are passed over, so a namesake behind them can
// still match.
int symbolStmt(Symbol* parent, SymbolChain* chain, bool isCall, int64_t options) {
  for (SymbolChain* item = chain; item; item = item->next) {
    for (Symbol* sym = item->sym; sym; sym = sym->nextNamesake) {
      switch (sym->symClass) {
        case SYM_VAR: {
          // A chain of one link on the stack confines parseVariable to this symbol, while the
          // imported mark of the original link is kept.
          SymbolChain one{sym, nullptr, item->imported};
          return exprStmt(parseVariable(&one, -1), isCall);
        }
        case SYM_CONST: return exprStmt(parseConstRef(sym), isCall);
        case SYM_PROC: return procStmt(parent, sym, isCall, options);
        case SYM_KEYWORD: return parseBuiltinStatement(sym->kwd.tokenId);
        case SYM_FIELD:
          return exprStmt(parseThisField(parent, item, -1, options), isCall);
        default: break;
      }
    }
  }
  return 0;
}

// A string suffix accepts variable-length, fixed-length and zero-terminated strings alike. For
// other suffixes the base types, pointer levels included, must be equal.
bool suffixMatches(const Symbol* sym, Dtype suffix) {
  if (dtypeRowType(suffix) == DT_STRING) {
    DataType base = dtypeRowType(sym->dtype);
    return base == DT_STRING || base == DT_FIXSTR || base == DT_ZSTRING;
  }
  return dtypeBasePtr(sym->dtype) == dtypeBasePtr(suffix);
}

// Within one link of the chain a matching procedure or keyword wins at once, even when a matching
// variable was met earlier. The variable is used only after all namesakes of that link have been
// checked, and before the next link is looked at.
int chainStmtQb(SymbolChain* chain, bool isCall) {
  // The suffix and default type belong to the current token, so both are read before a handler
  // moves the lexer on.
  const Dtype suffix = lexCurToken()->dtype;
  const Dtype defType = symGetDefType(lexTokenText());
  for (SymbolChain* item = chain; item; item = item->next) {
    Symbol* var = nullptr;
    for (Symbol* sym = item->sym; sym; sym = sym->nextNamesake) {
      bool suffixed = (sym->attrib & SYM_ATTRIB_SUFFIXED) != 0;
      bool match;
      switch (sym->symClass) {
        case SYM_VAR:
          // A bare name finds an unsuffixed variable, or a suffixed one whose type equals the
          // default type for that name. If the default is integer, a variable declared with an
          // integer suffix is found, but one with a string suffix is not.
          match = suffix == DT_NOTYPE ? (!suffixed || suffixMatches(sym, defType)) : suffixMatches(sym, suffix);
          // The first visible match is kept; later ones do not replace it.
          if (match && !var && symVarIsVisible(sym)) var = sym;
          break;
        case SYM_PROC:
          // Without a suffix every procedure matches except a runtime library one that was
          // declared with a suffix.
          match = suffix == DT_NOTYPE ? !(suffixed && (sym->stats & SYM_STATS_RTLPROC)) : suffixMatches(sym, suffix);
          if (match) return procStmt(nullptr, sym, isCall, 0);
          break;
        case SYM_KEYWORD:
          // Keywords are strict both ways: a bare name does not reach a suffixed keyword.
          match = suffix == DT_NOTYPE ? !suffixed : suffixMatches(sym, suffix);
          if (match) return parseBuiltinStatement(sym->kwd.tokenId);
          break;
        default: break;
      }
    }
    if (var) return exprStmt(parseVarAccess(var, -1), isCall);
  }
  return 0;
}

// CALL name [( args )] of a SUB never declared: declared here with one
// BYREF parameter per argument, STRING for string arguments, ANY otherwise.
int implicitSubCall() {
  if (lexPeekTokenClass(0) != TC_NAME) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    parseSkipUntil('(', false, 0, false);
    return 0;
  }
  std::string name = lexTokenText();
  // Reported only; the name is still declared as written, so the rest of the call can be parsed.
  if (cfgDialectHas(DIALECT_PERIOD_NAMES) && symCurrentNamespace() != symGlobalNamespace() &&
      name.find('.') != std::string::npos)
    diagError(ERR_IDENTIFIER_PERIODS);
  if (lexCurToken()->dtype != DT_NOTYPE) diagError(ERR_SYNTAX);
  lexAdvance(0);
  Symbol* header = symNewProcHeader(name);
  CallArgList args{};
  // Remembered because the closing parenthesis is required only if an opening one was taken.
  bool parens = lexAccept('(', 0) != 0;
  // Each pass reads one argument and declares the parameter for it. For a string variable, the
  // number 5 and an array written t(), the header gets a BYREF STRING, a BYREF ANY and a BYDESC
  // ANY if the array is not of strings. No expression at all leaves the header without parameters.
  for (;;) {
    AstNode* expr = parseExpression();
    if (!expr) break;
    int mode = PARAM_BYREF;
    // An empty pair of parentheses after the expression passes the whole array, so both the
    // parentheses are consumed and the parameter is declared by descriptor.
    if (lexPeekTokenId(0) == '(' && lexLookAheadId(1, 0) == ')') {
      lexAdvance(0);
      lexAdvance(0);
      mode = PARAM_BYDESC;
    }
    // A pointer to a string is not a string argument and falls under ANY.
    Dtype type = symIsStrType(expr->dtype) && !dtypeIsPtr(expr->dtype) ? Dtype{DT_STRING} : Dtype{DT_ANY};
    if (!symAddParameter(header, "", type, nullptr, mode == PARAM_BYDESC ? -1 : 0, mode, 0)) {
      // This expression has not joined the argument list yet, so the cleanup of the list would
      // miss it.
      astDeleteTree(expr);
      break;
    }
    CallArg* arg = symArgListAdd(&parser.callArgs, &args, false);
    arg->expr = expr;
    // The parameter was just declared to fit this argument, so no mode of its own is given at the
    // call site.
    arg->mode = -1;
    if (!lexAccept(',', 0)) break;
  }
  if (parens && !lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  Symbol* sub = symAddProcDecl(header, name, nullptr, DT_ANY, nullptr, 0, 0, cfgEnv.defaultCallConv, 0);
  if (!sub) {
    diagError(ERR_DUPLICATED_DEFINITION, true);
    // The trees are deleted before the list, because the list nodes are the only way to reach
    // them.
    for (CallArg* a = args.head; a; a = a->next) astDeleteTree(a->expr);
    symArgListFree(&parser.callArgs, &args);
    return 0;
  }
  // The arguments are already collected, and CALLOPT_NOPARENS keeps parseProcArgList from reading
  // more of them from the source.
  astAppendStatement(parseProcArgList(nullptr, sub, nullptr, &args, CALLOPT_NOPARENS));
  return -1;
}

// The current object inside a method: THIS, held by reference.
AstNode* thisObject(Symbol* proc) {
  // The first parameter of a method is its instance. Null is returned when it has no variable, so
  // the caller has to check.
  Symbol* param = proc->proc.paramList.head;
  Symbol* self = param ? param->param.paramVar : nullptr;
  if (!self) return nullptr;
  Symbol* udt = self->subtype;
  // The variable is read as a pointer to the type and then dereferenced, which makes the result
  // the object itself and not its address.
  return astNewDeref(astNewVar(self, 0, dtypeAddrOf(DT_STRUCT), udt), DT_STRUCT, udt, 0);
}

// CONSTRUCTOR ( args ): chains to another constructor of the same type.
void ctorChainCall() {
  Symbol* proc = symCtx().currentProc;
  if (!proc || !(proc->pattrib & SYM_PATTRIB_CONSTRUCTOR)) {
    diagError(ERR_OUTSIDE_CTOR);
    skipStmt();
    return;
  }
  ProcExtension* ext = proc->proc.procExt;
  // Nothing may run before the chained constructor, and a BASE initialiser already kept counts as
  // something. The error does not stop the parse; the call is still read.
  if (astFirstCodeNode(ast.curProc) || (ext && ext->pendingNode)) diagError(ERR_CTOR_CHAIN_NOT_AT_TOP);
  proc->stats |= SYM_STATS_PROLOGDONE;  // its prologue is this call
  lexAdvance(LEXCHECK_SUFFIXWARN);
  Symbol* owner = proc->parent;
  // The head of the constructor overloads is enough, as parseProcArgList picks the one that fits
  // the arguments.
  Symbol* head = owner ? symUdtGetCtorHead(owner) : nullptr;
  AstNode* self = thisObject(proc);
  if (!head || !self) {
    astDeleteTree(self);
    diagError(ERR_OUTSIDE_CTOR);
    skipStmt();
    return;
  }
  // parseProcCall normally appends the call itself and returns null, so a tree that is left over
  // has no use and is deleted.
  if (AstNode* rest = parseProcCall(nullptr, head, nullptr, self, 0, 0)) astDeleteTree(rest);
}

// BASE ( args ) at the top of a constructor: how the base part is built,
// kept for the constructor's prologue.
void baseInit() {
  Symbol* proc = symCtx().currentProc;
  if (!proc || !(proc->pattrib & SYM_PATTRIB_CONSTRUCTOR)) {
    diagError(ERR_OUTSIDE_CTOR);
    skipStmt();
    return;
  }
  Symbol* owner = proc->parent;
  Symbol* baseField = owner && owner->symClass == SYM_STRUCT ? owner->udt.baseField : nullptr;
  if (!baseField) {
    diagError(ERR_UDT_NOT_DERIVED);
    skipStmt();
    return;
  }
  ProcExtension* ext = symProcGetExtension(proc);
  // The extension holds one pending node, so a second BASE is refused here just like one that
  // follows other code.
  if (!ext || astFirstCodeNode(ast.curProc) || ext->pendingNode) {
    diagError(ERR_BASE_INIT_NOT_AT_TOP);
    skipStmt();
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  Symbol* baseType = baseField->subtype;
  AstNode* tree = nullptr;
  // A base type with constructors is built by a constructor call, redirected from a temporary to
  // the base field. One without them takes an ordinary initialiser, as a variable of that type
  // would.
  if (symUdtGetCtorHead(baseType)) {
    AstNode* made = parseTypeCtorCall(baseType);
    AstNode* call = made ? astRetargetCallCtor(made) : nullptr;
    // Leaves the pending node unset, so no half-built initialiser reaches the prologue.
    if (!call) return;
    tree = astTypeIniBegin(DT_STRUCT, baseType, -1, 0);
    astTypeIniAddCtorCall(tree, baseField, call, DT_NOTYPE, nullptr);
    astTypeIniEnd(tree, -1);
  } else {
    tree = parseVarInitializer(baseField, 1, DT_NOTYPE, nullptr);
  }
  // The tree is not appended as a statement here; the extension keeps it.
  ext->pendingNode = tree;
}

// This dialect uses the symbol chain attached to the token itself and does not go through
// parseIdentifier, so type suffixes can take part in the choice of symbol.
int identStmtQb() {
  switch (lexPeekTokenClass(0)) {
    case TC_NUMBER:
    case TC_STRING: return 0;
    case TC_KEYWORD:
      if (lexPeekTokenId(0) == TK_CALL) {
        if (!parseStmtAllowed(STMT_CODE)) {
          skipStmt();
          return -1;
        }
        lexAdvance(LEXCHECK_SUFFIXWARN);
        // A name with a chain is looked up as usual, with the flag that demands a call. Only a
        // token with no symbol at all leads to the implicit declaration.
        if (SymbolChain* chain = lexCurToken()->chain) return chainStmtQb(chain, true);
        implicitSubCall();
        return -1;
      }
      [[fallthrough]];
    default: return chainStmtQb(lexCurToken()->chain, false);
  }
}

}  // namespace

// Answers PARAM_BYDESC after consuming both parentheses, or -1 with the lexer and the tree
// untouched.
int parseWholeArraySuffix(AstNode* expression) {
  if (lexPeekTokenId(0) != '(' || lexLookAheadId(1, 0) != ')') return -1;
  AstNode* base = astSkipNoopConv(expression);
  // An array named without an index is wrapped in a node of its own; the variable that knows the
  // dimensions is below it.
  if (base->cls == AST_NODECLASS_NIDXARRAY) base = base->left;
  if (!base->sym || base->sym->symClass != SYM_VAR || base->sym->var.dimCount == 0) return -1;
  lexAdvance(0);
  lexAdvance(0);
  return PARAM_BYDESC;
}

// The list must still be empty, since the instance is appended and has to end up first. The flag
// set in the options tells the later steps that the first argument is the instance and not a
// written one.
void parseAddInstanceArg(Symbol* method, AstNode* instance, CallArgList* args, int64_t* options) {
  if (!instance) return;
  Symbol* owner = method ? method->parent : nullptr;
  // An instance of another type, such as a derived one, is converted to the type that declares the
  // method. If no conversion can be built, the instance is passed as it is.
  if (owner && owner->symClass == SYM_STRUCT && instance->subtype != owner &&
      dtypeBasePtr(instance->dtype) == DT_STRUCT) {
    if (AstNode* conv = astNewConv(DT_STRUCT, owner, instance, 0, nullptr)) instance = conv;
  }
  CallArg* arg = symArgListAdd(&parser.callArgs, args, false);
  arg->expr = instance;
  arg->mode = instance->cls == AST_NODECLASS_CONST ? PARAM_BYVAL : -1;
  *options |= CALLOPT_HASINSTANCE;
}

// Relies on the order of the token ids: everything from TK_EOF to TK_REM ends a statement. Nothing
// is consumed.
int parseAtStmtEnd() {
  TokenId id = lexPeekTokenId(0);
  return id >= TK_EOF && id <= TK_REM ? -1 : 0;
}

// On -1 the expression has been consumed and appended; on 0 it is unchanged and still belongs to
// the caller.
int parseCallAsStmt(AstNode* expression) {
  AstNode* below = astSkipNoopConv(expression);
  if (below->cls == AST_NODECLASS_CALL) {
    astAppendStatement(astCallAsStatement(astStripConvsFree(expression)));
    return -1;
  }
  // A function that returns by reference yields a dereferenced call. It is a plain call only if
  // the statement ends here; otherwise, as in f(1) = 2, the reference is the target of an
  // assignment.
  if (astIsByrefCallDeref(below) && parseAtStmtEnd()) {
    AstNode* call = astTakeLeftAndFree(astStripConvsFree(expression));
    astAppendStatement(astCallAsStatement(call));
    return -1;
  }
  return 0;
}

// name [(] args [)]: without parentheses the first argument may itself
// start with '(' (foo (a + 1) * 2, b); the depth count balances it.
AstNode* parseProcCall(Symbol* parent, Symbol* proc, AstNode* target, AstNode* instance, int parensMode,
                       int64_t options) {
  CallArgList args{};
  parseAddInstanceArg(proc, instance, &args, &options);
  bool setter = false;
  if (proc->pattrib & SYM_PATTRIB_PROPERTY) {
    Symbol* udt = proc->parent;
    // An owner that is not a struct gives no flags, so each kind of property access is then
    // refused.
    uint32_t flags = udt && udt->symClass == SYM_STRUCT ? udt->udt.udtFlags : 0;
    bool indexed = false;
    if (lexAccept('(', 0)) {
      indexed = true;
      AstNode* index = parseExpression();
      if (!index) {
        diagError(ERR_EXPECTED_EXPRESSION);
        // Zero stands in for the missing index, so the argument list stays complete after the
        // error.
        index = intZero();
      }
      CallArg* arg = symArgListAdd(&parser.callArgs, &args, false);
      arg->expr = index;
      arg->mode = -1;
      if (!lexAccept(')', 0)) {
        diagError(ERR_EXPECTED_RPAREN);
        parseSkipUntil(')', true, 0, false);
      }
    }
    int32_t err = 0;
    // The assignment operator decides between set and get, and the index decides which flag is
    // needed. p(2) = 5 needs UDT_IDXPROPSET, while p read without an index needs UDT_PROPGET.
    if (parseMatchAssignOp()) {
      setter = true;
      if (!(flags & (indexed ? UDT_IDXPROPSET : UDT_PROPSET)))
        err = indexed ? ERR_PROPERTY_NO_INDEXED_SET : ERR_PROPERTY_NO_SET;
    } else {
      options |= CALLOPT_PROPGET;
      if (!(flags & (indexed ? UDT_IDXPROPGET : UDT_PROPGET)))
        err = indexed ? ERR_PROPERTY_NO_INDEXED_GET : ERR_PROPERTY_NO_GET;
    }
    if (err) {
      diagError(err, err == ERR_PROPERTY_NO_INDEXED_SET || err == ERR_PROPERTY_NO_INDEXED_GET);
      symArgListFree(&parser.callArgs, &args);
      return nullptr;
    }
    // The parentheses of the index are already closed, and the value after '=' needs none around
    // it.
    parensMode = 0;
  } else {
    // Here 0 means that parentheses are optional and -1 that they are required. A call through a
    // target requires them, but a required pair is relaxed for a procedure without parameters.
    if (parensMode == 0 && target) parensMode = -1;
    else if (parensMode == -1 && proc->proc.paramCount == 0) parensMode = 0;
    if (parensMode && !lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  }
  // The depth and the flag are shared with the expression parser, so both are set afresh just
  // before the arguments are read.
  parser.parenDepth = 0;
  if (parensMode) parser.flags &= ~PCTX_ARGS_NOPARENS;
  else parser.flags |= PCTX_ARGS_NOPARENS;
  AstNode* call = parseProcArgList(parent, proc, target, &args, options);
  // With parensMode 0 and a depth of 3, one ')' is accepted here and the loop below skips past the
  // other two. With a depth of 1 the loop does not run.
  if (parensMode || parser.parenDepth > 0) {
    if (parser.parenDepth > 0) parser.parenDepth--;
    if (!lexAccept(')', 0)) {
      diagError(ERR_EXPECTED_RPAREN);
      parseSkipUntil(')', true, 0, false);
    }
    while (parser.parenDepth > 0) {
      parseSkipUntil(')', true, 0, false);
      parser.parenDepth--;
    }
  }
  // Cleared before any return, or the next expression would be parsed as if it were an argument
  // without parentheses.
  parser.flags &= ~PCTX_ARGS_NOPARENS;
  if (!call) return nullptr;
  // A setter gives no value to go on with. Other results may be followed by a member access or an
  // index.
  if (!setter) {
    call = parsePostfixChain(astDerefCallResult(call));
    if (!call) return nullptr;
  }
  if (parseCallAsStmt(call)) return nullptr;
  return call;
}

// FUNCTION = value | name = value | RETURN value
int parseFuncResultAssign(int isReturn) {
  Symbol* proc = symCtx().currentProc;
  Symbol* result = resultVar(proc);
  if (!result) {
    diagError(ERR_SYNTAX);
    skipStmt();
    return -1;
  }
  ProcExtension* ext = proc->proc.procExt;
  const bool byref = (proc->pattrib & SYM_PATTRIB_RETURNS_BYREF) != 0;
  // RETURN constructs the result as a new object, while an assignment writes over one that already
  // exists, so one body may not use both. The flags gather over the whole body, and whichever form
  // comes second is reported.
  if (!byref && symDtypeHasDefaultCtor(proc->dtype, proc->subtype)) {
    if (isReturn && (ext->bodyFlags & SYM_BODY_ASSIGN)) diagError(ERR_RETURN_MIXED_WITH_ASSIGN);
    if (!isReturn && (ext->bodyFlags & SYM_BODY_RETURN)) diagError(ERR_ASSIGN_MIXED_WITH_RETURN);
  }
  ext->bodyFlags |= isReturn ? SYM_BODY_RETURN : SYM_BODY_ASSIGN;
  // Tells the expression parser which type is wanted; it is reset below on success and failure
  // alike.
  parser.expectedDtype = proc->dtype & DT_BASEPTR_MASK;
  parser.expectedSubtype = proc->subtype;
  bool byval = lexAccept(TK_BYVAL, 0) != 0;
  AstNode* value;
  // A result by reference needs something that has an address. BYVAL in front turns this off and
  // takes the value as the pointer itself.
  if (byref && !byval) {
    value = parseVarExpression(PVE_IN_EXPR);
    if (value) {
      // A local variable is gone once the function returns, so a reference to it would dangle.
      if (astExprRefersToLocal(value)) diagError(ERR_LOCAL_SYMBOL_REF);
      if (astTypeMatchesExpr(proc->dtype, proc->subtype, value)) {
        value = astNewAddrOf(value, AST_OP_ADDROF);
      } else {
        diagError(ERR_BYREF_RESULT_TYPE_MISMATCH);
        astDeleteTree(value);
        // A default pointer replaces the mismatched value, so the assignment below can still be
        // built.
        value = astBuildDefaultValue(dtypeAddrOf(proc->dtype), proc->subtype);
      }
    }
  } else {
    value = parseExpression();
  }
  parser.expectedDtype = DT_NOTYPE;
  parser.expectedSubtype = nullptr;
  if (!value) {
    diagError(ERR_EXPECTED_EXPRESSION);
    skipStmt();
    return -1;
  }
  result->stats |= SYM_STATS_QUEUED;
  // A result returned through the caller's hidden pointer is reached through it.
  AstNode* target = astBuildResultAccess(proc, result);
  bool initialises = isReturn && !byref;
  // An object result with constructors is copy-constructed (or constructed
  // in place from a constructor call), never assigned over raw memory.
  if (initialises && symDtypeHasCtor(proc->dtype, proc->subtype)) {
    // When isCtor is set, the returned tree is a constructor call that still lacks its instance;
    // the result is added as that argument and no assignment is needed.
    int isCtor = 0;
    AstNode* let = astBuildUdtLet(result, value, -1, &isCtor);
    if (!let) {
      astDeleteTree(target);
      return 0;
    }
    if (isCtor) {
      astAppendStatement(astAddCallArg(let, target));
      return -1;
    }
    value = let;
  }
  // A named object copied into the result: a byte copy would share its
  // strings and other parts with the object, which is destroyed on the way
  // out. The result is cleared and assigned instead.
  AstNode* below = astSkipNoopConv(value);
  bool named = below->cls == AST_NODECLASS_VAR || below->cls == AST_NODECLASS_IDX ||
               below->cls == AST_NODECLASS_FIELD || below->cls == AST_NODECLASS_DEREF;
  if (initialises && named && dtypeBasePtr(proc->dtype) == DT_STRUCT &&
      symDtypeHasDtor(proc->dtype, proc->subtype)) {
    // The target is cloned because the assignment below uses the original tree.
    AstNode* clear = astNewMem(AST_OP_MEMCLEAR, astCloneTree(target),
                               astNewConstInt(symCalcLen(proc->dtype, proc->subtype), DT_INTEGER, nullptr), 0);
    if (clear) astAppendStatement(clear);
    // The result now holds a valid empty object, so the ordinary assignment applies and copies the
    // parts properly.
    initialises = false;
  }
  // AST_ASSIGN_INIT marks a target with no earlier value to release; it is given only for a RETURN
  // by value that was not cleared first.
  AstNode* assign = astNewAssign(target, value, initialises ? int64_t{AST_ASSIGN_INIT} : int64_t{0});
  if (!assign) {
    astDeleteTree(value);
    astDeleteTree(target);
    diagError(ERR_INVALID_ASSIGN);
    return -1;
  }
  astAppendStatement(assign);
  return -1;
}

// Returns -1 when the statement was dealt with, errors included, and 0 when it does not belong
// here.
int parseIdentStmt() {
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) return identStmtQb();
  Symbol* parent = nullptr;
  switch (lexPeekTokenClass(0)) {
    case TC_NAME:
    case TC_BUILTINKW: {
      SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
      // The parent is filled in while the qualifiers are read, so it is set even if the last name
      // was not found. That is how failedPath tells the two cases apart.
      if (!chain) return failedPath(parent);
      return symbolStmt(parent, chain, false, 0);
    }
    case TC_KEYWORD: {
      TokenId id = lexPeekTokenId(0);
      Symbol* current = symCtx().currentProc;
      // Module-level code also has a procedure of its own, so a null check alone would not be
      // enough.
      bool inMain = !current || current == symCtx().moduleProc;
      switch (id) {
        case TK_FUNCTION:
          if (inMain) {
            diagError(ERR_OUTSIDE_FUNCTION);
            skipStmt();
            return -1;
          }
          // The wrong keyword inside an operator or property is reported, but the value is still
          // parsed as its result.
          if (current->pattrib & SYM_PATTRIB_OPERATOR) diagError(ERR_EXPECTED_OPERATOR);
          else if (current->pattrib & SYM_PATTRIB_PROPERTY) diagError(ERR_EXPECTED_PROPERTY);
          break;
        case TK_OPERATOR:
          if (inMain || !(current->pattrib & SYM_PATTRIB_OPERATOR)) {
            diagError(ERR_OUTSIDE_OPERATOR);
            skipStmt();
            return -1;
          }
          break;
        case TK_PROPERTY:
          if (inMain) {
            diagError(ERR_OUTSIDE_PROPERTY);
            skipStmt();
            return -1;
          }
          if (!(current->pattrib & SYM_PATTRIB_PROPERTY)) diagError(ERR_OUTSIDE_PROPERTY);
          break;
        case TK_CALL: {
          if (!cfgDialectHas(DIALECT_CALL)) {
            diagErrorLangOnly(DIALECT_CALL, ERR_ONLY_IN_LANG);
            skipStmt();
            return -1;
          }
          if (!parseStmtAllowed(STMT_CODE)) {
            skipStmt();
            return -1;
          }
          lexAdvance(LEXCHECK_SUFFIXWARN);
          SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_NO_FIELDS);
          if (!chain) {
            diagError(ERR_EXPECTED_IDENTIFIER);
            return -1;
          }
          return symbolStmt(parent, chain, true, 0);
        }
        case TK_CONSTRUCTOR:
          ctorChainCall();
          return -1;
        case TK_BASE: {
          // BASE followed by a period is a member access; anything else is the initialiser of the
          // base part.
          if (lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
            baseInit();
            return -1;
          }
          AstNode* access = parseBaseAccess();
          // A constant cannot be assigned to, so the statement ends here.
          if (!access || access->cls == AST_NODECLASS_CONST) {
            astDeleteTree(access);
            return -1;
          }
          return parseAssignIfAllowed(access);
        }
        default: return 0;
      }
      // FUNCTION, OPERATOR and PROPERTY meet here: the keyword and the operator are passed, and
      // the value becomes the result of the current procedure.
      lexAdvance(LEXCHECK_SUFFIXWARN);
      parseMatchAssignOp();
      parseFuncResultAssign(0);
      return -1;
    }
    case TC_DELIMITER: {
      if (lexPeekTokenId(0) != '.') return 0;
      // Inside WITH a single period starts a member of the WITH object. Two periods in a row go to
      // parseIdentifier, as a leading period does outside WITH.
      if (parser.withStmt && lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
        AstNode* access = parseWithMember((parser.flags & PCTX_ARRAY_NEEDS_INDEX) ? -1 : 0);
        if (!access) return 0;
        return parseAssignIfAllowed(access);
      }
      SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
      if (!chain) return failedPath(parent);
      return symbolStmt(parent, chain, false, 0);
    }
    case TC_OPERATOR:
      // The DELETE handler is installed elsewhere, and until it is set the token is left
      // unrecognised.
      if (lexPeekTokenId(0) != TK_DELETE || !parseStmtHandlers.deleteStmt) return 0;
      if (!parseStmtAllowed(STMT_CODE)) {
        skipStmt();
        return -1;
      }
      return parseStmtHandlers.deleteStmt();
    default: return 0;
  }
}

// Other parts of the parser reach these functions through the table, so this has to run before the
// first statement is parsed.
void parseExprInstallHandlers() {
  parseStmtHandlers.identStmt = parseIdentStmt;
  parseStmtHandlers.assignStmt = parseAssignStmt;
  parseStmtHandlers.callArgsInit = parseCallArgModInit;
  parseStmtHandlers.callArgsEnd = parseCallArgModEnd;
  parseStmtHandlers.letInit = parseAssignModInit;
  parseStmtHandlers.letEnd = parseAssignModEnd;
}
