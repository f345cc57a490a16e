// VA_FIRST, CVA_ARG, CVA_START, CVA_END and CVA_COPY. A list whose type is a
// plain pointer walks the argument area with pointer arithmetic; any other
// list type becomes the back end's own variadic-list operations.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

void skipPastParen() { parseSkipUntil(')', true, 0, false); }

// A missing token is reported but parsing goes on as if it had been there, so one slip does not
// stop the statement.
void expect(TokenId id, int32_t error) {
  if (!lexAccept(id, 0)) diagError(error);
}

// param describes the declaration and gives the length in the argument area; var is the variable
// the procedure's body sees.
struct LastParam {
  Symbol* proc;
  Symbol* param;
  Symbol* var;
};

// The named parameter before the "..." of the current procedure, which
// must be CDECL for the arguments to lie in memory after it.
bool vaLastParam(LastParam* out) {
  SymContext& ctx = symCtx();
  Symbol* proc = ctx.currentProc;
  // Module-level code has no parameters to walk, so it is turned away along with symbols that are
  // no procedure.
  if (!proc || proc == ctx.moduleProc || proc->symClass != SYM_PROC) return false;
  if (proc->proc.callConv != CALLCONV_CDECL) return false;
  Symbol* tail = proc->proc.paramList.tail;
  if (!tail || tail->param.paramMode != PARAM_VARARG) return false;
  // At least one named parameter must stand before the "...", since the argument area is located
  // from it. On false, out is left untouched.
  Symbol* last = tail->prev;
  if (!last || !last->param.paramVar) return false;
  *out = {proc, last, last->param.paramVar};
  return true;
}

// Only checks and reports: the tree stays with the caller, which frees it on false. allowConst is
// set just for the source of CVA_COPY, which is read and not changed.
bool vaCheckList(AstNode* tree, bool allowConst) {
  if (!tree) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return false;
  }
  if (!allowConst && astIsConst(tree)) {
    diagError(ERR_CANNOT_MODIFY_CONST);
    return false;
  }
  DataType base = dtypeBase(tree->dtype);
  if (base != DT_ANY && base != DT_STRUCT) {
    diagError(ERR_INVALID_DATA_TYPES);
    return false;
  }
  return true;
}

bool isVarOf(const AstNode* tree, const Symbol* var) {
  return tree && tree->cls == AST_NODECLASS_VAR && tree->sym == var;
}

// Takes over the tree. The parameter may appear as itself or directly under one dereference or
// index; anything else is reported and replaced by a fresh reference to the right variable, so the
// caller gets a usable node either way.
AstNode* vaCheckLastParamArg(AstNode* tree, const LastParam& last) {
  if (!tree) {
    diagError(ERR_EXPECTED_EXPRESSION);
  } else if (isVarOf(tree, last.var) || ((tree->cls == AST_NODECLASS_DEREF || tree->cls == AST_NODECLASS_NIDXARRAY) &&
                                         isVarOf(tree->left, last.var))) {
    return tree;
  } else {
    diagErrorEx(ERR_EXPECTED_IDENTIFIER, last.param->name ? last.param->name : "", 0, 0, nullptr);
    astDeleteTree(tree);
  }
  return astNewVar(last.var, 0, last.var->dtype, last.var->subtype);
}

// Nodes typed as the list alias get the list type itself, which the back
// end writes as its own variadic-list type.
void vaRetypeList(AstNode* node) {
  if (!node) return;
  vaRetypeList(node->left);
  vaRetypeList(node->right);
  // The children are done first, and nodes of other types, such as an index or a base object, keep
  // theirs.
  if (dtypeRemappedFrom(node->dtype) != DT_VALIST) return;
  int kind = symGetVaListKind(node->dtype, node->subtype);
  Dtype d = node->dtype;
  if (kind == VALIST_TYPED_PTR || kind == VALIST_ANY_PTR) {
    // These kinds carry a pointer level that the list type replaces, so one level is dropped.
    d = dtypeDeref(d);
  } else if (kind == VALIST_X86_64_SYSV && node->cls == AST_NODECLASS_VAR && node->sym &&
             (node->sym->attrib & SYM_ATTRIB_PARAMVAR_BYVAL)) {
    // On x86-64 System V the C list type is an array, and an array parameter is really a pointer.
    // A by-value parameter therefore keeps its pointer type.
    return;
  }
  // Only the base type bits change; the remaining bits of the type are kept.
  node->dtype = (d & ~DT_BASE_MASK) | DT_VALIST;
}

// CVA_START, CVA_ARG, CVA_END and CVA_COPY all branch on this test, so a list is read the way it
// was started. It must be asked before vaRetypeList changes the type it looks at.
bool pointerForm(const AstNode* list) { return symGetVaListKind(list->dtype, list->subtype) < VALIST_ANY_PTR; }

AstNode* uintConst(int64_t value) { return astNewConstInt(value, DT_UINTEGER, nullptr); }

// &last + the parameter's size in the argument area: the first variadic one.
AstNode* firstVarArgAddress(const LastParam& last) {
  // The result is only the start of the parameter, as an ANY PTR; both callers add
  // last.param->length themselves to step past it.
  AstNode* addr = astNewAddrOf(astNewVar(last.var, 0, last.var->dtype, last.var->subtype));
  AstNode* any = astNewConv(dtypeAddrOf(DT_ANY), nullptr, addr, 0, nullptr);
  return any;
}

AstNode* vaFirstFunc(TokenId) { return parseVaFirstFunc(); }

int cvaStmt(TokenId id) { return parseCvaStmt(id); }

int cvaStart() {
  LastParam last;
  // Tested before any token is consumed, so returning 0 leaves the statement intact for the
  // dispatcher's next attempt.
  if (!vaLastParam(&last)) return 0;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  expect('(', ERR_EXPECTED_LPAREN);
  AstNode* list = parseVarExpression(0);
  if (!vaCheckList(list, false)) {
    skipPastParen();
    astDeleteTree(list);
    return 0;
  }
  expect(',', ERR_EXPECTED_COMMA);
  AstNode* p = vaCheckLastParamArg(parseVarExpression(PVE_WHOLE_ARRAYS), last);
  expect(')', ERR_EXPECTED_RPAREN);
  if (pointerForm(list)) {
    // In this form the second argument is only checked; the address comes from the parameter
    // itself. With the parameter at 1000 and a length of 8, the list starts at 1008.
    astDeleteTree(p);
    AstNode* first = astNewBop(AST_OP_ADD, firstVarArgAddress(last), uintConst(last.param->length), nullptr,
                               AST_OPOPT_ALLOCRES);
    if (AstNode* assign = astNewAssign(list, first, AST_ASSIGN_NOCHECK)) astAppendStatement(assign);
    else diagError(ERR_INVALID_DATA_TYPES);
  } else {
    vaRetypeList(list);
    astAppendStatement(astNewVaListOp(AST_OP_VA_START, list, p, 0, nullptr));
  }
  return -1;
}

int cvaEnd() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  expect('(', ERR_EXPECTED_LPAREN);
  AstNode* list = parseVarExpression(0);
  if (!vaCheckList(list, false)) {
    skipPastParen();
    astDeleteTree(list);
    return 0;
  }
  expect(')', ERR_EXPECTED_RPAREN);
  if (pointerForm(list)) {
    // A plain pointer holds nothing to release, so no statement is emitted.
    astDeleteTree(list);
  } else {
    vaRetypeList(list);
    astAppendStatement(astNewVaListOp(AST_OP_VA_END, list, nullptr, 0, nullptr));
  }
  return -1;
}

int cvaCopy() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  expect('(', ERR_EXPECTED_LPAREN);
  AstNode* dst = parseVarExpression(0);
  if (!vaCheckList(dst, false)) {
    skipPastParen();
    astDeleteTree(dst);
    return 0;
  }
  expect(',', ERR_EXPECTED_COMMA);
  AstNode* src = parseVarExpression(0);
  if (!vaCheckList(src, true)) {
    skipPastParen();
    astDeleteTree(dst);
    astDeleteTree(src);
    return 0;
  }
  expect(')', ERR_EXPECTED_RPAREN);
  // The target's kind decides for both lists. For a pointer the copy is a simple assignment, after
  // which each list advances on its own.
  if (pointerForm(dst)) {
    if (AstNode* assign = astNewAssign(dst, src, AST_ASSIGN_NOCHECK)) astAppendStatement(assign);
    else diagError(ERR_INVALID_DATA_TYPES);
  } else {
    vaRetypeList(dst);
    vaRetypeList(src);
    astAppendStatement(astNewVaListOp(AST_OP_VA_COPY, dst, src, 0, nullptr));
  }
  return -1;
}

}  // namespace

AstNode* parseVaFirstFunc() {
  LastParam last;
  if (!vaLastParam(&last)) return nullptr;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // The parentheses are optional, but once opened they must be empty.
  if (lexAccept('(', 0) && !lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    skipPastParen();
  }
  int64_t backend = cfgGetOption(CFG_OPT_BACKEND);
  if (backend == CFG_BACKEND_GCC || (backend == CFG_BACKEND_LLVM && cfgGetCpuFamily() != CFG_FAMILY_X86)) {
    diagError(ERR_UNSUPPORTED_STMT_GCC, true);
    // A zero stands in for the address so that the surrounding expression can still be parsed.
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  if (backend == CFG_BACKEND_LLVM) {
    // The named parameters are local copies under LLVM: the first variadic
    // argument's address is what llvm.va_start gives.
    Symbol* temp = symAddTempVar(dtypeAddrOf(DT_ANY), nullptr);
    AstNode* lastVar = astNewVar(last.var, 0, last.var->dtype, last.var->subtype);
    // The start operation is a statement of its own, appended before the expression that reads the
    // temporary.
    astAppendStatement(
        astNewVaListOp(AST_OP_VA_START, astNewVar(temp, 0, temp->dtype, nullptr), lastVar, 0, nullptr));
    return astNewVar(temp, 0, temp->dtype, nullptr);
  }
  return astNewBop(AST_OP_ADD, firstVarArgAddress(last), uintConst(last.param->length), nullptr,
                   AST_OPOPT_NOUDTCONV);
}

AstNode* parseCvaArgFunc(TokenId) {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  expect('(', ERR_EXPECTED_LPAREN);
  AstNode* list = parseVarExpression(0);
  if (!vaCheckList(list, false)) {
    skipPastParen();
    astDeleteTree(list);
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  expect(',', ERR_EXPECTED_COMMA);
  Dtype dtype = 0;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  bool lengthGiven = false;
  if (!parseDataType(&dtype, &subtype, &length, &lengthGiven, 1)) {
    diagError(ERR_EXPECTED_EXPRESSION);
    skipPastParen();
    astDeleteTree(list);
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }
  expect(')', ERR_EXPECTED_RPAREN);
  if (!pointerForm(list)) {
    vaRetypeList(list);
    return astNewVaListOp(AST_OP_VA_ARG, list, nullptr, dtype, subtype);
  }
  AstNode* prefix = nullptr;
  // The list expression is used three times below. If it contains a call, it is reached through a
  // pointer computed once, so the call does not run repeatedly.
  if (astTreeHasCall(list) && astIsAddressable(list)) prefix = astMakeRefViaPtr(&list);
  int64_t ptrSize = symPointerSize();
  // A SINGLE travels through "..." promoted to DOUBLE, as in C.
  bool promoted = dtype == DT_SINGLE;
  Dtype slotType = promoted ? Dtype(DT_DOUBLE) : dtype;
  // Each argument fills whole pointer-sized slots, so the size is rounded up: with 4-byte
  // pointers, 2 bytes become (2 + 3) / 4 * 4 = 4 and a DOUBLE stays 8.
  int64_t size = (symCalcLen(slotType, subtype) + ptrSize - 1) / ptrSize * ptrSize;
  AstNode* advance = astNewAssign(
      astCloneTree(list), astNewBop(AST_OP_ADD, astCloneTree(list), uintConst(size), nullptr, AST_OPOPT_ALLOCRES),
      AST_ASSIGN_NOCHECK);
  // The list has already moved on when the value is read, hence the subtraction: from 1000 with
  // size 8 it advances to 1008, and the read goes back to 1000.
  AstNode* value = astNewDeref(astNewBop(AST_OP_SUB, list, uintConst(size), nullptr, AST_OPOPT_ALLOCRES), slotType,
                               subtype, 0);
  if (promoted) value = astNewConv(DT_SINGLE, nullptr, value, 0, nullptr);
  // The order matters: the pointer setup, then the advance, then the value, which is the result of
  // the whole link.
  return astNewLink(astNewLink(prefix, advance, 0), value, 2);
}

int parseCvaStmt(TokenId id) {
  switch (id) {
    case TK_CVA_START: return cvaStart();
    case TK_CVA_END: return cvaEnd();
    case TK_CVA_COPY: return cvaCopy();
    default: return 0;
  }
}

void parseVaListInstall() {
  parseBuiltinRegisterFunc(TK_VA_FIRST, vaFirstFunc, false);
  parseBuiltinRegisterFunc(TK_CVA_ARG, parseCvaArgFunc, false);
  // The three statements share one handler, which tells them apart by the token id.
  for (TokenId id : {TK_CVA_START, TK_CVA_END, TK_CVA_COPY}) parseBuiltinRegisterStmt(id, cvaStmt);
}
