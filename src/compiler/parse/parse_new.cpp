// The NEW expression and the DELETE statement. The parser reads the
// placement, the element type, the count and the initialiser and checks
// what the grammar forbids; allocation, construction, the count header and
// the null checks are the tree builders' work.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

bool isPlainCharString(Dtype dtype) {
  Dtype d = dtypeBasePtr(dtype);
  return d == DT_FIXSTR || d == DT_ZSTRING || d == DT_WSTRING;
}

// ANY after '{' or '(': leaves the memory as the allocator gave it.
void readAnyInit(Dtype dtype, Symbol* subtype, int64_t* doInit) {
  if (symDtypeHasDefaultCtor(dtype, subtype)) diagWarning(WARN_ANY_INIT_IGNORED);
  // A STRING may not be left raw: the error is reported and doInit keeps the caller's value.
  if (dtypeBasePtr(dtype) == DT_STRING) diagError(ERR_INVALID_DATA_TYPES);
  else *doInit = 0;
  // ANY is consumed even after an error, so the caller finds the closing bracket next.
  lexAdvance(LEXCHECK_SUFFIXWARN);
}

// [n] [{ ANY }]: the count (null when missing) and the operator.
AstNode* readArrayCount(int64_t* op, Dtype dtype, Symbol* subtype, int64_t* doInit) {
  lexAdvance(0);
  AstNode* count = parseExpression();
  // The operator changes only once a count has been read; with empty brackets it stays AST_OP_NEW
  // and toUintCount supplies 1.
  if (count) *op = AST_OP_NEW_VEC;
  else diagError(ERR_EXPECTED_EXPRESSION);
  if (!lexAccept(']', 0)) {
    diagError(ERR_EXPECTED_RBRACKET);
    parseSkipUntil(']', false, 0, false);
  }
  if (!lexAccept('{', 0)) return count;
  if (lexPeekTokenId(0) == TK_ANY) readAnyInit(dtype, subtype, doInit);
  else diagError(ERR_NEW_ARRAY_INIT);
  if (!lexAccept('}', 0)) {
    diagError(ERR_EXPECTED_RBRACE);
    parseSkipUntil('}', true, 0, false);
  }
  return count;
}

// The count as UINTEGER: a constant range-tested, another expression converted.
AstNode* toUintCount(AstNode* count) {
  // Null covers both a NEW without brackets and a count that could not be read.
  if (!count) return astNewConstInt(1, DT_UINTEGER, nullptr);
  if (count->cls == AST_NODECLASS_CONST) {
    // The range-tested value goes into a new node, so a constant count has type UINTEGER whatever
    // type it was written in.
    int64_t value = parseConstExprRange(count, DT_UINTEGER);
    return astNewConstInt(value, DT_UINTEGER, nullptr);
  }
  AstNode* converted = astNewConv(DT_UINTEGER, nullptr, count, AST_CONVOPT_INTONLY, nullptr);
  if (converted) return converted;
  diagError(ERR_TYPE_MISMATCH, true);
  // A refused conversion leaves the original tree unused, so it is deleted before 1 takes its
  // place.
  astDeleteTree(count);
  return astNewConstInt(1, DT_UINTEGER, nullptr);
}

}  // namespace

// NEW [(address)] type [[count] [{ANY}]] [(arguments) | (initialiser) | (ANY)]
AstNode* parseNewExpr() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  AstNode* placement = nullptr;
  if (lexAccept('(', 0)) {
    placement = parseExpression();
    if (!placement) diagError(ERR_EXPECTED_EXPRESSION, true);
    if (!lexAccept(')', 0)) diagError(ERR_EXPECTED_RPAREN);
  }

  Dtype dtype = DT_INTEGER;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  static constexpr int plainStringsAllowed = 1;
  parseDataTypeOrDefault(&dtype, &subtype, &length, false, &plainStringsAllowed);
  // After the error the type becomes STRING, a type that NEW accepts, so the remaining steps can
  // go on. Pointers to these string types are not affected.
  if (isPlainCharString(dtype) && !dtypeIsPtr(dtype)) {
    diagError(ERR_NEW_FIXSTR, true);
    dtype = DT_STRING;
    subtype = nullptr;
  }
  parseCheckAbstractUdt(dtype, subtype);
  const bool hasCtor = symDtypeHasCtor(dtype, subtype) != 0;

  int64_t op = AST_OP_NEW;
  int64_t doInit = -1;
  AstNode* count = nullptr;
  bool bracket = lexPeekTokenId(0) == '[';
  if (bracket) count = readArrayCount(&op, dtype, subtype, &doInit);
  count = toUintCount(count);

  // The temporary is a pointer to the element type, and it must exist before the initialiser is
  // read because parseVarInitializer takes it as its target.
  Symbol* temp = symAddTempVar(dtypeAddrOf(dtype), subtype);
  // Count and placement are the only trees built so far, so both are released here.
  if (!temp) {
    astDeleteTree(count);
    astDeleteTree(placement);
    return astNewConstInt(0, DT_INTEGER, nullptr);
  }

  AstNode* init = nullptr;
  if (hasCtor) {
    // A type with a constructor accepts arguments only for a single object. Without arguments it
    // needs a default constructor.
    if (lexPeekTokenId(0) == '(') {
      if (bracket) diagError(ERR_NEW_ARRAY_CTOR_CALL, true);
      else init = parseTypeCtorCall(subtype);
    } else if (Symbol* ctor = symUdtGetDefaultCtor(subtype); !ctor) {
      diagError(ERR_NO_DEFAULT_CTOR);
    } else if (bracket) {
      // For an array no call is built here, so the constructor's access is checked directly; a
      // single object gets its call from parseTypeCtorCall.
      if (!symCheckAccess(ctor)) diagError(ERR_DEFAULT_CTOR_ACCESS);
    } else {
      init = parseTypeCtorCall(subtype);
    }
  } else if (lexPeekTokenId(0) == '(') {
    if (bracket) diagError(ERR_NEW_ARRAY_INIT, true);
    // The '(' is consumed only when ANY follows it, because parseVarInitializer expects to start
    // at the parenthesis.
    if (lexLookAheadId(1, 0) == TK_ANY) {
      lexAdvance(0);
      readAnyInit(dtype, subtype, &doInit);
      if (!lexAccept(')', 0)) {
        diagError(ERR_EXPECTED_RPAREN);
        parseSkipUntil(')', true, 0, false);
      }
    } else {
      init = parseVarInitializer(temp, 0, dtype, subtype);
      if (!init) diagError(ERR_EXPECTED_EXPRESSION);
    }
  }

  AstNode* tree = astBuildNew(op, temp, count, init, dtype, subtype, doInit, placement);
  if (!tree) diagError(ERR_INVALID_DATA_TYPES);
  // The link runs the allocation first and then yields the temporary, which by then holds the new
  // address.
  return astNewLink(tree, astNewVar(temp, 0, temp->dtype, temp->subtype), 2);
}

// DELETE pointer | DELETE[] pointer
int parseDeleteStmt() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  int64_t op = AST_OP_DEL;
  if (lexAccept('[', 0)) {
    if (!lexAccept(']', 0)) {
      diagError(ERR_EXPECTED_RBRACKET);
      parseSkipUntil(']', false, 0, false);
      return -1;
    }
    op = AST_OP_DEL_VEC;
  }
  AstNode* ptr = parseVarExpression(PVE_IN_EXPR);
  if (!ptr) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  // Only a pointer can be deleted; the expression has already been read whole, so its tree is
  // released and nothing needs skipping.
  if (!dtypeIsPtr(ptr->dtype)) {
    diagError(ERR_EXPECTED_POINTER);
    astDeleteTree(ptr);
    return -1;
  }
  Dtype target = dtypeDeref(ptr->dtype);
  if (dtypeBasePtr(target) == DT_ANY) diagWarning(WARN_DELETE_ANY_PTR);
  else if (dtypeBasePtr(target) == DT_FWDREF) diagError(ERR_INCOMPLETE_TYPE, true);
  // DELETE runs the destructor implicitly, so the right to call it is checked here.
  if (symDtypeHasDtor(target, ptr->subtype))
    if (Symbol* dtor = symUdtGetDtor(ptr->subtype); dtor && !symCheckAccess(dtor)) diagError(ERR_DTOR_ACCESS);
  if (AstNode* tree = astBuildDelete(op, ptr)) astAppendStatement(tree);
  return -1;
}
