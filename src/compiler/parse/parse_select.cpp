// SELECT CASE as a chain of compare-and-branch tests over one selector, and
// SELECT CASE AS CONST as one jump table. A CASE item is tested as soon as
// it is read; the constants of the open AS CONST statements share one
// sorted table, innermost on top.
#include <vector>

#include "ast/ast.h"
#include "base/diag.h"
#include "base/util.h"
#include "parse/parse.h"

namespace {

// Turns SELECT CASE statements into branches. The plain form keeps the selector in a variable and
// emits its tests in front of each arm, with nextLabel leading from a failed CASE to the one after
// it. The AS CONST form first jumps to a dispatch label, emits the arms, and gathers their
// constants in a sorted table from which END SELECT builds one jump table. Both forms keep their
// progress in the SelectBlock of the compound statement, which the CASE and END SELECT parsers
// look up again. The constant table is shared by nested statements as a stack, so an inner
// statement must give its entries back before the outer one adds more.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

enum CaseItemKind : int64_t { CASEITEM_VALUE = 0, CASEITEM_RANGE = 1, CASEITEM_IS = 2 };

struct SelectCaseItem {
  int64_t kind;
  int64_t relop;
  AstNode* value;
  AstNode* rangeEnd;
  int64_t rangeEndMark;  // the upper bound's temporaries wait under it for their test
};

constexpr int64_t kConstSlots = 8192;
// Offsets run from 0 to 16383, twice the table's size, because the first constant is placed in the
// middle, at 8192. Later ones may thus lie up to 8192 below it or 8191 above it.
constexpr uint64_t kMaxOffset = 0x3FFF;

struct SelectState {
  int64_t constCount;                 // entries of the AS CONST table in use
  // Holds offsets from the statement's bias, not the constants themselves. Each statement's part
  // runs from its firstValue upwards in rising order without repeats; labels[i] is the arm for
  // values[i].
  uint64_t values[kConstSlots];
  Symbol* labels[kConstSlots];
};
SelectState state;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

void endScope(CompoundStmt* stmt) {
  if (!stmt->scope) return;
  astScopeEnd(stmt->scope);
  stmt->scope = nullptr;
}

AstNode* selectorOperand(Symbol* selector) {
  // A new node is built for each use because every comparison becomes a tree of its own. A
  // selector with SYM_STATS_WSTRALLOC holds a pointer to its text, so the comparison has to go
  // through a dereference.
  AstNode* var = astNewVar(selector, 0, selector->dtype, selector->subtype);
  if (selector->stats & SYM_STATS_WSTRALLOC) return astNewDeref(var, DT_NOTYPE, nullptr, 0);
  return var;
}

// Branches to label when the comparison of the selector with operand holds
// (whenTrue) or fails; false when refused. Its temporaries are released
// before the jump, so neither path keeps them.
bool branchOn(int64_t op, Symbol* selector, AstNode* operand, Symbol* label, bool whenTrue) {
  return parseFlowBranch(astNewBop(op, selectorOperand(selector), operand, nullptr, 0), label, whenTrue);
}

AstNode* parseRangeEnd(int64_t* mark) {
  // The upper bound's temporaries are collected under a mark of their own, so that the branch for
  // the lower bound, emitted first, does not release them too early. On success the caller owns
  // the mark and must release it.
  astDtorListMarkPush(0);
  AstNode* hi = parseExpression();
  *mark = astDtorListMarkPop();
  if (!hi) astDtorListRelease(*mark);
  return hi;
}

SelectCaseItem parseCaseItem(Symbol* selector) {
  SelectCaseItem item{CASEITEM_VALUE, AST_OP_EQ, nullptr, nullptr, 0};
  if (lexAccept(TK_IS, kKw)) {
    // A token that is no relational operator is reported and taken as '='; the token is then
    // consumed all the same, so parsing goes on with the operand.
    item.relop = parseRelOpFromToken(lexPeekTokenId(0));
    lexAdvance(0);
    item.kind = CASEITEM_IS;
  }
  item.value = parseExpression();
  if (!item.value) {
    diagError(ERR_EXPECTED_EXPRESSION);
    AstNode* sample = selectorOperand(selector);
    item.value = astBuildDefaultValue(sample->dtype, sample->subtype);
    astDeleteTree(sample);
  }
  if (lexPeekTokenId(0) == TK_TO) {
    lexAdvance(kKw);
    if (item.kind == CASEITEM_IS) {
      diagError(ERR_SYNTAX);
      parseSkipUntil(-1, false, 0, true);
    } else if (AstNode* hi = parseRangeEnd(&item.rangeEndMark)) {
      item.kind = CASEITEM_RANGE;
      item.rangeEnd = hi;
    } else {
      diagError(ERR_EXPECTED_EXPRESSION);
      parseSkipUntil(-1, false, 0, true);
    }
  }
  return item;
}

bool parseCaseItemTest(const SelectCaseItem& item, Symbol* selector, Symbol* match, Symbol* fail, bool last) {
  if (item.kind == CASEITEM_RANGE) {
    // For CASE 3 TO 5, 9 the first item jumps to its fail label below 3 and to match up to 5;
    // otherwise it falls through to fail, where 9 is tested. As the last item, 9 jumps to the next
    // CASE when unequal and falls through into the arm.
    bool lowTested = branchOn(AST_OP_GE, selector, item.value, fail, false);
    // Released whether or not the lower test was accepted, since parseRangeEnd left the mark open.
    // It has to come after the first branch and before the second, which uses the upper bound's
    // temporaries.
    astDtorListRelease(item.rangeEndMark);
    if (!lowTested) {
      astDeleteTree(item.rangeEnd);
      return false;
    }
    return last ? branchOn(AST_OP_LE, selector, item.rangeEnd, fail, false)
                : branchOn(AST_OP_LE, selector, item.rangeEnd, match, true);
  }
  return last ? branchOn(item.relop, selector, item.value, fail, false)
              : branchOn(item.relop, selector, item.value, match, true);
}

// The selector's value kept in a variable: the expression's own variable
// when it is one, else a temporary (strings held as STRING).
Symbol* makeSelector(AstNode* expr) {
  AstNode* inner = astSkipLinks(expr);
  // A plain variable is used directly with no copy, so the tests read it afresh. When links wrap
  // it, their side effects are emitted once here as a statement and do not recur with the tests.
  if (inner->cls == AST_NODECLASS_VAR && inner->sym && !(inner->sym->attrib & SYM_ATTRIB_LITERAL)) {
    Symbol* var = inner->sym;
    if (inner != expr) {
      if (AstNode* side = astExtractLinkResult(expr)) astAppendStatement(side);
    } else {
      astDeleteTree(expr);
    }
    return var;
  }
  Dtype dtype = expr->dtype;
  Symbol* subtype = expr->subtype;
  DataType base = dtypeBase(dtype);
  if (!dtypeIsPtr(dtype) && (base == DT_ZSTRING || base == DT_FIXSTR)) {
    dtype = DT_STRING;
    subtype = nullptr;
  }
  Symbol* temp = parseFlowTempVar(dtype, subtype, expr);
  // If the value cannot be stored, an INTEGER variable holding 0 takes its place, so the CASE
  // lines that follow still have a selector to compare with.
  if (!temp) temp = parseFlowTempVar(DT_INTEGER, nullptr, astNewConstInt(0, DT_INTEGER, nullptr));
  return temp;
}

CompoundStmt* pushSelect(Symbol* selector, Symbol* endLabel, AstNode* outerScope) {
  CompoundStmt* stmt = parseCompoundPush(TK_SELECT, 0);
  SelectBlock& s = stmt->selectb;
  s.isConst = 0;
  s.selector = selector;
  // 0 means no CASE yet, a positive number counts the arms, and -1 marks that CASE ELSE was seen.
  // armScope relies on the 0 to recognise the first arm.
  s.caseCount = 0;
  // Records the current top of the shared table. A statement nested in an arm starts above the
  // entries of the outer one and so neither searches nor moves them.
  s.firstValue = state.constCount;
  s.elseLabel = nullptr;
  s.valueType = DT_INTEGER;
  s.bias = 0;
  s.nextLabel = nullptr;
  s.endLabel = endLabel;
  s.outerScope = outerScope;
  return stmt;
}

AstNode* openOuterScope() { return parseBlockScope(); }

// An arm's scope sits inside the statement's: the first arm reports the
// limit when the statement's own scope could open.
AstNode* armScope(const SelectBlock& s) {
  return s.outerScope && s.caseCount == 0 ? parseBlockScope() : astScopeBegin();
}

uint64_t constValue(Dtype valueType) {
  AstNode* tree = parseExpression();
  return static_cast<uint64_t>(parseConstExprRange(tree, valueType));
}

}  // namespace

AstOp parseRelOpFromToken(int32_t tokenId) {
  switch (tokenId) {
    case TK_EQ: return AST_OP_EQ;
    case TK_GT: return AST_OP_GT;
    case TK_LT: return AST_OP_LT;
    case TK_NE: return AST_OP_NE;
    case TK_LE: return AST_OP_LE;
    case TK_GE: return AST_OP_GE;
    default:
      diagError(ERR_EXPECTED_RELOP);
      return AST_OP_EQ;
  }
}

void parseSelectConstModInit() { state.constCount = 0; }

// SELECT CASE expression | SELECT CASE AS CONST expression
int parseSelectStmt() {
  lexAdvance(kKw);
  if (!lexAccept(TK_CASE, kKw)) diagError(ERR_EXPECTED_CASE);
  if (lexAccept(TK_AS, kKw)) {
    if (lexAccept(TK_CONST, kKw)) return parseSelectConstStmt();
    diagError(ERR_SYNTAX);
  }
  // Opened before the selector is read, so that the selector's variable belongs to the statement's
  // scope and outlives the separate scopes of the arms. END SELECT closes it after the end label.
  AstNode* outerScope = openOuterScope();
  AstNode* expr = parseExpression();
  if (!expr) {
    diagError(ERR_EXPECTED_EXPRESSION);
    expr = astNewConstInt(0, DT_INTEGER, nullptr);
  }
  if (dtypeBase(expr->dtype) == DT_STRUCT && !dtypeIsPtr(expr->dtype) && !astTryUdtStrCast(&expr)) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(expr);
    expr = astNewConstInt(0, DT_INTEGER, nullptr);
  }
  Symbol* endLabel = parseFlowNewLabel(0);
  Symbol* selector = makeSelector(expr);
  CompoundStmt* stmt = pushSelect(selector, endLabel, outerScope);
  stmt->selectb.nextLabel = parseFlowNewLabel(0);
  return -1;
}

// CASE item [, item ...] | CASE ELSE
int parseCaseStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_SELECT, false);
  if (!stmt) {
    diagError(ERR_CASE_WITHOUT_SELECT);
    skipStmt();
    return -1;
  }
  SelectBlock& s = stmt->selectb;
  if (s.caseCount == -1) diagError(ERR_EXPECTED_END_SELECT);
  stmt->allowMask = STMT_CODE;
  if (s.isConst) {
    parseCaseConstStmt(stmt);
    return -1;
  }
  lexAdvance(kKw);
  endScope(stmt);
  // Closes the previous arm: it jumps past the rest, and the failed tests of the previous CASE
  // land here. The first CASE has no arm before it, and its nextLabel is placed later, by the next
  // CASE or by END SELECT.
  if (s.caseCount > 0) {
    parseFlowJump(s.endLabel);
    parseFlowPlaceLabel(s.nextLabel);
    s.nextLabel = parseFlowNewLabel(SYM_LABEL_DEFINE);
  }
  if (lexAccept(TK_ELSE, kKw)) {
    // The scope must be opened before caseCount changes, because armScope looks for a count of 0.
    // The same order holds at the end of this function.
    stmt->scope = armScope(s);
    s.caseCount = -1;
    return -1;
  }
  // Each item is tested as soon as it is read: the temporaries of its
  // value then belong to its own tests alone.
  Symbol* match = parseFlowNewLabel(SYM_LABEL_DEFINE);
  do {
    SelectCaseItem item = parseCaseItem(s.selector);
    bool last = lexPeekTokenId(0) != ',';
    // A failed item leads to the next item, or, for the last, to the next CASE. The last test
    // falls through on success, so match has to be placed directly after the loop.
    Symbol* fail = last ? s.nextLabel : parseFlowNewLabel(0);
    if (!parseCaseItemTest(item, s.selector, match, fail, last)) diagError(ERR_INVALID_DATA_TYPES, true);
    if (!last) parseFlowPlaceLabel(fail);
  } while (lexAccept(',', 0));
  parseFlowPlaceLabel(match);
  stmt->scope = armScope(s);
  if (s.caseCount >= 0) s.caseCount++;
  return -1;
}

// END SELECT
int parseEndSelectStmt() {
  CompoundStmt* stmt = parseCompoundTop(TK_SELECT, true);
  if (!stmt) {
    skipStmt();
    return -1;
  }
  SelectBlock& s = stmt->selectb;
  if (s.caseCount == 0) diagError(ERR_EXPECTED_CASE);
  if (s.isConst) {
    parseEndSelectConstStmt(stmt);
    return -1;
  }
  lexAdvance(kKw);
  lexAdvance(kKw);
  endScope(stmt);
  // With no CASE ELSE, the failed tests of the last CASE end up here. The arm's scope was closed
  // just before, so they land beyond its end; the statement's own scope closes after both labels,
  // where every path passes.
  parseFlowPlaceLabel(s.nextLabel);
  parseFlowPlaceLabel(s.endLabel);
  if (s.outerScope) astScopeEnd(s.outerScope);
  parseCompoundPop(stmt);
  return -1;
}

// After SELECT CASE AS CONST: the selector, kept as UINTEGER or ULONGINT.
int parseSelectConstStmt() {
  AstNode* outerScope = openOuterScope();
  AstNode* expr = parseExpression();
  if (!expr) {
    diagError(ERR_EXPECTED_EXPRESSION);
    expr = astNewConstInt(0, DT_INTEGER, nullptr);
  }
  Dtype dtype = expr->dtype;
  DataType base = dtypeBase(dtype);
  bool isChar = !dtypeIsPtr(dtype) && (base == DT_ZSTRING || base == DT_WSTRING);
  bool charRead = isChar && expr->cls == AST_NODECLASS_DEREF;
  // A ZSTRING or WSTRING is refused as text, but a dereference of one reads a single character,
  // which is a usable integer. A refused selector becomes the INTEGER constant 0 so that the CASE
  // lines can still be parsed.
  if ((symTypeInfo(dtype).dclass != DATACLASS_INTEGER || isChar) && !charRead) {
    diagError(ERR_INVALID_DATA_TYPES);
    astDeleteTree(expr);
    expr = astNewConstInt(0, DT_INTEGER, nullptr);
    dtype = DT_INTEGER;
  }
  Dtype valueType = dtype;
  if (charRead) valueType = base == DT_ZSTRING ? Dtype{DT_UBYTE} : symWcharType();
  // The kept type is unsigned, while valueType retains the selector's own type for checking the
  // constants. Where UINTEGER has 4 bytes, an 8-byte selector is kept as ULONGINT.
  Dtype keptType = symTypeInfo(valueType).size > symTypeInfo(DT_UINTEGER).size ? DT_ULONGINT : DT_UINTEGER;
  if (dtypeBasePtr(expr->dtype) != keptType) {
    int64_t err = 0;
    AstNode* conv = astNewConv(keptType, nullptr, expr, 0, &err);
    if (conv) {
      expr = conv;
    } else {
      diagError(ERR_INVALID_DATA_TYPES);
      astDeleteTree(expr);
      expr = astNewConstInt(0, keptType, nullptr);
    }
  }
  Symbol* endLabel = parseFlowNewLabel(0);
  Symbol* dispatch = parseFlowNewLabel(0);
  Symbol* selector = parseFlowTempVar(keptType, nullptr, expr);
  if (!selector) selector = parseFlowTempVar(keptType, nullptr, nullptr);
  // The constants are unknown until END SELECT, so control skips the arms and goes to the dispatch
  // point placed behind them. That label is kept in nextLabel, which has no other use in this
  // form.
  parseFlowJump(dispatch);
  CompoundStmt* stmt = pushSelect(selector, endLabel, outerScope);
  stmt->selectb.isConst = -1;
  stmt->selectb.valueType = valueType;
  stmt->selectb.nextLabel = dispatch;
  return -1;
}

void parseCaseConstStmt(CompoundStmt* stmt) {
  SelectBlock& s = stmt->selectb;
  lexAdvance(kKw);
  endScope(stmt);
  if (s.caseCount > 0) parseFlowJump(s.endLabel);
  if (lexAccept(TK_ELSE, kKw)) {
    s.elseLabel = parseFlowNewLabel(SYM_LABEL_DEFINE);
    parseFlowPlaceLabel(s.elseLabel);
    stmt->scope = armScope(s);
    s.caseCount = -1;
    return;
  }
  Symbol* body = parseFlowNewLabel(0);
  do {
    uint64_t value = constValue(s.valueType);
    // The first constant fixes the bias so that it gets offset 8192. With 10 first, the bias is
    // -8182; a later 12 becomes 8194 and a later 5 becomes 8187. Unsigned subtraction makes this
    // work for negative constants too.
    if (s.firstValue == state.constCount) s.bias = static_cast<int64_t>(value) - kConstSlots;
    uint64_t lo = value - static_cast<uint64_t>(s.bias);
    uint64_t hi = lo;
    if (lexAccept(TK_TO, kKw)) {
      hi = constValue(s.valueType) - static_cast<uint64_t>(s.bias);
      if (hi < lo) {
        diagError(ERR_CASE_RANGE_REVERSED);
        hi = lo;
      }
    }
    // A constant too far below the first wraps to a huge offset, so one upper limit catches both
    // directions. The room left counts the entries of enclosing statements as well. The continue
    // goes on to the comma test, so later items are still read.
    if (hi - lo + 1 > static_cast<uint64_t>(kConstSlots - state.constCount) || lo > kMaxOffset ||
        hi > kMaxOffset) {
      diagError(ERR_RANGE_TOO_LARGE);
      continue;
    }
    for (uint64_t offset = lo; offset <= hi; offset++) {
      if (parseSelectConstInsert(s.firstValue, offset, body)) continue;
      // The insertion fails on a repeat or on a full table, and the count tells which. The rest of
      // the range is dropped after one message; offsets already added from it stay.
      diagError(state.constCount <= kConstSlots - 1 ? ERR_DUPLICATED_DEFINITION : ERR_TOO_MANY_LABELS);
      break;
    }
  } while (lexAccept(',', 0));
  parseFlowPlaceLabel(body);
  stmt->scope = armScope(s);
  if (s.caseCount >= 0) s.caseCount++;
}

bool parseSelectConstInsert(int64_t first, uint64_t offset, Symbol* label) {
  if (state.constCount > kConstSlots - 1) return false;
  int64_t lo = first, hi = state.constCount;
  // A binary search over this statement's part alone. It ends at the first entry greater than
  // offset, which is where the new one belongs; the entries from there up move one place, starting
  // from the top so none is overwritten.
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (state.values[mid] == offset) return false;
    if (state.values[mid] < offset) lo = mid + 1;
    else hi = mid;
  }
  for (int64_t i = state.constCount; i > lo; i--) {
    state.values[i] = state.values[i - 1];
    state.labels[i] = state.labels[i - 1];
  }
  state.values[lo] = offset;
  state.labels[lo] = label;
  state.constCount++;
  return true;
}

void parseEndSelectConstStmt(CompoundStmt* stmt) {
  SelectBlock& s = stmt->selectb;
  lexAdvance(kKw);
  lexAdvance(kKw);
  Symbol* defaultLabel = s.elseLabel ? s.elseLabel : s.endLabel;
  endScope(stmt);
  // The last arm must jump over the table, which is emitted right behind it at the dispatch label.
  parseFlowJump(s.endLabel);
  parseFlowPlaceLabel(s.nextLabel);
  int64_t first = s.firstValue;
  int64_t count = state.constCount - first;
  std::vector<int64_t> values(static_cast<size_t>(count));
  int64_t span = 0;
  if (count > 0) {
    uint64_t smallest = state.values[first];
    // Offsets are rebased on the smallest and the bias takes up the difference. Constants 10, 12
    // and 5 were stored as 8187, 8192 and 8194 with bias -8182; they become 0, 5 and 7 with bias 5
    // and span 7. The sorted order makes the last one the span.
    for (int64_t i = 0; i < count; i++) values[i] = static_cast<int64_t>(state.values[first + i] - smallest);
    span = values[count - 1];
    s.bias += static_cast<int64_t>(smallest);
    if (span > kConstSlots - 1) diagError(ERR_TOO_MANY_LABELS);
  }
  AstNode* table = astBuildJumpTable(s.selector, values.data(), state.labels + first, count, defaultLabel, s.bias, span);
  if (table) astAppendStatement(table);
  // Gives the entries back to the enclosing AS CONST statement. It must follow the building of the
  // jump table, which is handed a pointer into the shared labels.
  state.constCount = first;
  parseFlowPlaceLabel(s.endLabel);
  if (s.outerScope) astScopeEnd(s.outerScope);
  parseCompoundPop(stmt);
}
