// Array and variable built-ins: ERASE frees dynamic arrays and clears
// static ones, LBOUND and UBOUND fold to constants where the bounds are
// known, and SWAP exchanges two variables through the runtime (strings,
// types) or through a temporary, each operand evaluated once.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// A parameter passed by descriptor counts as dynamic as well, so ERASE on one builds the erase
// call and not the clear call.
bool isDynamicArray(const Symbol* sym) { return (sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) != 0; }

// WSTRING is left out on purpose: parseSwapBody gives it a runtime call of its own and refuses to
// mix it with these three.
bool isNarrowString(Dtype d) {
  Dtype b = dtypeBasePtr(d);
  return b == DT_STRING || b == DT_FIXSTR || b == DT_ZSTRING;
}

// A bitfield covers only some bits of its storage, so it cannot be pushed or popped like a whole
// variable; swapByTrees sends it through a temporary.
bool isBitfield(const AstNode* node) {
  return node->cls == AST_NODECLASS_FIELD && node->sym && node->sym->var.bits != 0;
}

// A UDT side that behaves as the other side's string kind becomes that string.
void castUdtToString(AstNode** side, Dtype other) {
  if (dtypeBasePtr((*side)->dtype) != DT_STRUCT) return;
  Dtype o = dtypeBasePtr(other);
  if (o == DT_ZSTRING || o == DT_WSTRING) astTryUdtStrCast(side);
}

// The exchange as trees: through the stack on the 32-bit assembly back end
// where the two sides have one size and class, else through a temporary.
bool swapByTrees(AstNode* a, AstNode* b) {
  AstNode* head = nullptr;
  // Each operand is both read and written below, and a cloned call would run once per clone. The
  // reference is therefore set up once in head, and a and b are rewritten before any clone is
  // taken.
  if (astTreeHasCall(a)) head = astNewLink(head, astMakeRefViaPtr(&a), 0);
  if (astTreeHasCall(b)) head = astNewLink(head, astMakeRefViaPtr(&b), 0);
  const DataTypeInfo& ai = symTypeInfo(a->dtype);
  const DataTypeInfo& bi = symTypeInfo(b->dtype);
  // The value pushed from a is popped into b, so the stack route needs equal size and class on
  // both sides.
  bool viaStack = cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS && ai.size == bi.size &&
                  ai.dclass == bi.dclass && !isBitfield(a) && !isBitfield(b);
  AstNode* body;
  if (viaStack) {
    // With a = 1 and b = 2: push 1, set a to 2, pop 1 into b.
    body = astNewLink(astNewStack(AST_OP_PUSH, astCloneTree(a)),
                      astNewLink(astNewAssign(astCloneTree(a), astCloneTree(b), 0),
                                 astNewStack(AST_OP_POP, astCloneTree(b)), 0),
                      0);
  } else {
    // The temporary has the type of a without its const bits, since the first step assigns to it.
    Symbol* temp = symAddTempVar(a->dtype & ~DT_CONST_MASK, a->subtype);
    if (!temp) return false;
    // With a = 1 and b = 2: the temporary gets 1, a gets 2, b gets 1. The save has to come first,
    // as the move overwrites a.
    AstNode* save = astNewAssign(astNewVar(temp, 0, DT_NOTYPE, nullptr), astCloneTree(a), 0);
    AstNode* move = astNewAssign(astCloneTree(a), astCloneTree(b), 0);
    AstNode* restore = astNewAssign(astCloneTree(b), astNewVar(temp, 0, DT_NOTYPE, nullptr), 0);
    body = astNewLink(save, astNewLink(move, restore, 0), 0);
  }
  // The body holds clones only, so the originals are freed here. In the statement head precedes
  // body, because the body reads through the pointers that head sets.
  astDeleteTree(a);
  astDeleteTree(b);
  astAppendStatement(astNewLink(head, body, 0));
  return true;
}

// SWAP a, b
bool parseSwapBody() {
  lexAdvance(kKw);
  AstNode* a = parseVarExpression(PVE_CALLS_OK);
  if (!a) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    parseSkipUntil(-1, false, 0, false);
    return true;
  }
  if (astIsConst(a)) diagError(ERR_CANNOT_MODIFY_CONST, true);
  if (!lexAccept(',', 0)) diagError(ERR_EXPECTED_COMMA);
  AstNode* b = parseVarExpression(PVE_CALLS_OK);
  if (!b) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    astDeleteTree(a);
    parseSkipUntil(-1, false, 0, false);
    return true;
  }
  if (astIsConst(b)) diagError(ERR_CANNOT_MODIFY_CONST, true);

  // Operands of the same base type need no cast. The second call already sees the type that the
  // first may have given a.
  if ((a->dtype & DT_BASEPTR_MASK) != (b->dtype & DT_BASEPTR_MASK)) {
    castUdtToString(&a, b->dtype);
    castUdtToString(&b, a->dtype);
  }
  // Taken after the casts, which may have replaced either tree.
  Dtype at = dtypeBasePtr(a->dtype), bt = dtypeBasePtr(b->dtype);
  // The string kinds are settled before the general assignment check, so a STRING may be swapped
  // with a FIXSTR or ZSTRING.
  if (isNarrowString(at)) {
    if (!isNarrowString(bt)) {
      diagError(ERR_TYPE_MISMATCH);
      return false;
    }
    rtlCallStrSwap(a, b);
    return true;
  }
  if (at == DT_WSTRING) {
    if (bt != DT_WSTRING) {
      diagError(ERR_TYPE_MISMATCH);
      return false;
    }
    rtlCallWstrSwap(a, b);
    return true;
  }
  // Each side receives the other's value, so the assignment has to be valid in both directions.
  if (!astCheckAssignTypes(a, b, -1) || !astCheckAssignTypes(b, a, -1)) {
    diagError(ERR_TYPE_MISMATCH);
    return false;
  }
  if (at == DT_STRUCT || bt == DT_STRUCT) {
    rtlCallMemSwap(a, b);
    return true;
  }
  return swapByTrees(a, b);
}

}  // namespace

// ERASE array {, array}
int parseEraseStmt() {
  lexAdvance(kKw);
  do {
    AstNode* tree = parseVarExpression(PVE_WHOLE_ARRAYS | PVE_CALLS_OK);
    if (!tree) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      // Skipping to the comma lets the loop condition accept it, so the arrays after a bad operand
      // are still parsed.
      parseSkipUntil(',', false, 0, false);
      continue;
    }
    tree = astUnwrapNidxArray(tree);
    Symbol* sym = tree->sym;
    if (!sym || !symIsArray(sym)) {
      diagError(ERR_EXPECTED_ARRAY);
      astDeleteTree(tree);
      parseSkipUntil(',', false, 0, false);
      continue;
    }
    if (dtypeIsConstAt(tree->dtype, 0)) diagError(ERR_CANNOT_MODIFY_CONST);
    AstNode* call = isDynamicArray(sym) ? rtlCallArrayErase(tree, -1, -1) : rtlCallArrayClear(tree);
    if (call) astAppendStatement(call);
  } while (lexAccept(',', 0));
  return -1;
}

// LBOUND(array [, dimension]) | UBOUND(...)
AstNode* parseBoundFunc(TokenId id) {
  if (id != TK_LBOUND && id != TK_UBOUND) return nullptr;
  lexAdvance(kKw);
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  AstNode* array = parseVarExpression(PVE_WHOLE_ARRAYS | PVE_CALLS_OK);
  if (array) array = astUnwrapNidxArray(array);
  if (!array || !array->sym || !symIsArray(array->sym)) {
    diagError(array ? ERR_EXPECTED_ARRAY : ERR_EXPECTED_IDENTIFIER, array != nullptr);
    astDeleteTree(array);
    parseSkipUntil(')', true, 0, false);
    return intConst(0);
  }
  // LBOUND(a) means LBOUND(a, 1).
  AstNode* dimension = lexAccept(',', 0) ? parseExprOrZero(DT_INTEGER) : intConst(1);
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', true, 0, false);
  }
  bool isLower = id == TK_LBOUND;
  // A folded bound replaces both operand trees, which are then freed here; otherwise they are
  // handed to the runtime call and must not be freed.
  if (AstNode* folded = astFoldArrayBound(array, dimension, isLower)) {
    astDeleteTree(array);
    astDeleteTree(dimension);
    return folded;
  }
  AstNode* call = rtlCallArrayBound(array, dimension, isLower);
  return call ? call : intConst(0);
}

// SWAP a, b: the temporaries of the exchange live only for the statement
// (past the nesting limit, in the scope around it).
int parseSwapStmt() {
  AstNode* scope = parseBlockScope();
  bool ok = parseSwapBody();
  if (scope) astScopeEnd(scope);
  return ok ? -1 : 0;
}

namespace {

int eraseStmt(TokenId) { return parseEraseStmt(); }
int swapStmt(TokenId) {
  // The result is dropped: a failed exchange also returns -1 to the dispatcher.
  parseSwapStmt();
  return -1;
}

}  // namespace

void parseArrayInstall() {
  parseBuiltinRegisterStmt(TK_ERASE, eraseStmt);
  parseBuiltinRegisterStmt(TK_SWAP, swapStmt);
  parseBuiltinRegisterFunc(TK_LBOUND, parseBoundFunc, true);
  parseBuiltinRegisterFunc(TK_UBOUND, parseBoundFunc, true);
}
