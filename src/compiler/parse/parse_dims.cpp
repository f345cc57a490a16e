// Array dimension lists: bound expressions, "..." upper bounds, ANY
// dimensions, and the evaluation of constant bounds.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

// Reads the comma-separated dimensions of an array into a caller's table of bound trees and turns
// constant bounds into numbers. parseArrayDims fills one row per dimension: ANY leaves both trees
// null, and "..." leaves just the upper one null. The later steps rely on that coding:
// parseBoundsTakeConst marks the array dynamic or passes the rows to parseEvalConstBounds. A lower
// bound that is not written comes from cfgEnv.optionBase.
AstNode* optionBaseConst() { return astNewConstInt(cfgEnv.optionBase, DT_INTEGER, nullptr); }

void parseDimBounds(int64_t index, ParseBoundExprs* table) {
  bool lowerEllipsis = parseIsEllipsis() != 0;
  AstNode* first = lowerEllipsis ? nullptr : parseBoundExpr(nullptr);
  // Without TO the single expression was the upper bound, so it moves there. A lone "..." arrives
  // as null, which is the mark for an ellipsis bound.
  if (lexPeekTokenId(0) != TK_TO) {
    table[index].lower = optionBaseConst();
    table[index].upper = first;
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (lowerEllipsis) {
    diagError(ERR_ELLIPSIS_LOWER_BOUND);
    first = astNewConstInt(0, DT_INTEGER, nullptr);
  }
  table[index].lower = first;
  // If the upper expression fails, a copy of the lower bound replaces it: 3 TO <error> becomes 3
  // TO 3.
  table[index].upper = parseIsEllipsis() ? nullptr : parseBoundExpr(first);
}

}  // namespace

void parseArrayDims(int64_t* dimCount, int64_t* hasBounds, ParseBoundExprs* table) {
  *dimCount = 0;
  *hasBounds = -1;
  for (;;) {
    if (*dimCount >= PARSE_MAX_DIMS) {
      diagError(ERR_TOO_MANY_DIMENSIONS);
      parseSkipUntil(')', false, 0, false);
      return;
    }
    // ANY counts as a dimension mark only in first place or after another ANY. In "5, ANY" it goes
    // to parseDimBounds as an expression, and "ANY, 5" gets ERR_EXPECTED_ANY.
    if (lexPeekTokenId(0) == TK_ANY && (*dimCount == 0 || !*hasBounds)) {
      *hasBounds = 0;
      lexAdvance(LEXCHECK_SUFFIXWARN);
      table[*dimCount] = {nullptr, nullptr};
    } else if (*hasBounds) {
      parseDimBounds(*dimCount, table);
    } else {
      diagError(ERR_EXPECTED_ANY);
      table[*dimCount] = {nullptr, nullptr};
    }
    ++*dimCount;
    if (!lexAccept(',', 0)) return;
  }
}

int parseIsEllipsis() {
  // Looks ahead without consuming, so on a 0 return the dots are still there for the expression
  // parser.
  if (lexPeekTokenId(0) != '.' || lexLookAheadId(1, 0) != '.' || lexLookAheadId(2, 0) != '.') return 0;
  TokenId after = lexLookAheadId(3, 0);
  if (after != ')' && after != ',' && after != TK_TO) return 0;
  for (int i = 0; i < 3; ++i) lexAdvance(0);
  return -1;
}

AstNode* parseBoundExpr(AstNode* defaultBound) {
  AstNode* expr = parseExpression();
  if (expr) {
    AstNode* conv = astNewConv(DT_INTEGER, nullptr, expr, 0, nullptr);
    if (conv) return conv;
    diagError(ERR_INVALID_DATA_TYPES, true);
    astDeleteTree(expr);
  } else {
    diagError(ERR_EXPECTED_EXPRESSION);
    if (lexPeekTokenId(0) != TK_TO) parseSkipUntil(',', false, 0, false);
  }
  return defaultBound ? astCloneTree(defaultBound) : optionBaseConst();
}

int parseBoundsAreConst(int64_t dimCount, const ParseBoundExprs* table) {
  for (int64_t i = 0; i < dimCount; ++i) {
    if (!table[i].lower || table[i].lower->cls != AST_NODECLASS_CONST) return 0;
    if (table[i].upper && table[i].upper->cls != AST_NODECLASS_CONST) return 0;
  }
  return -1;
}

void parseBoundsTakeConst(uint64_t* attrib, int64_t dimCount, const ParseBoundExprs* table, ArrayDimension* bounds) {
  if (!parseBoundsAreConst(dimCount, table)) {
    *attrib |= SYM_ATTRIB_DYNAMIC;
    return;
  }
  if (!(*attrib & SYM_ATTRIB_DYNAMIC)) parseEvalConstBounds(dimCount, table, bounds);
}

void parseEvalConstBounds(int64_t dimCount, const ParseBoundExprs* table, ArrayDimension* bounds) {
  for (int64_t i = 0; i < dimCount; ++i) {
    // The table keeps its trees; the conversion consumes a copy.
    bounds[i].lbound = astConstToInt(astCloneTree(table[i].lower), DT_INTEGER);
    if (!table[i].upper) {
      bounds[i].ubound = SYM_ELLIPSIS_BOUND;
      continue;
    }
    bounds[i].ubound = astConstToInt(astCloneTree(table[i].upper), DT_INTEGER);
    // A computed bound equal to the ellipsis mark would later be read as "...", so it is refused
    // like 5 TO 3, and the row becomes 0 TO 0.
    if (bounds[i].ubound == SYM_ELLIPSIS_BOUND || bounds[i].ubound < bounds[i].lbound) {
      diagError(ERR_INVALID_ARRAY_SUBSCRIPT);
      bounds[i] = {0, 0};
    }
  }
}

void parseCheckDynUbounds(int64_t dimCount, ParseBoundExprs* table, int32_t errorNumber) {
  for (int64_t i = 0; i < dimCount; ++i) {
    // ANY rows have a null lower bound and are passed over.
    if (table[i].lower && !table[i].upper) {
      diagError(errorNumber);
      table[i].upper = astNewConstInt(0, DT_INTEGER, nullptr);
    }
  }
}
