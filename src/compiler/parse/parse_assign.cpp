// Assignment statements: destination = value, destination op= value, LET
// destination = value and LET (a, , c) = udtValue, the last recogniser of
// the statement list. The value is parsed with the destination's type as
// the expected type; an error inside it leaves nothing appended.
#include <iterator>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {


// Recognises operator tokens and builds the trees of assignment statements. The operator tables
// serve two callers' needs: reading the operator of 'a += b', and naming the operator in a
// declaration, where many more tokens count. A plain statement first parses its destination, is
// then offered as a call, and only after that looks for '=' or an operator followed by '='. The
// list form of LET collects its targets in the shared pool parser.letTargets, so the pool must be
// set up before parsing and is left empty after each statement. Destination trees are owned by the
// function they are passed to.
struct OperatorRow {
  TokenId token;
  int64_t op;
};

// Searched first in both modes. These are the operators that can be joined with '=' to form an
// assignment operator, so each needs a pairedOp in AstOpTable.
constexpr OperatorRow kBinaryOps[] = {
    {'+', AST_OP_ADD},         {'-', AST_OP_SUB},        {'*', AST_OP_MUL},      {'/', AST_OP_DIV},
    {'\\', AST_OP_INTDIV},     {TK_MOD, AST_OP_MOD},     {'^', AST_OP_POW},      {'&', AST_OP_CONCAT},
    {TK_AND, AST_OP_AND},      {TK_OR, AST_OP_OR},       {TK_ANDALSO, AST_OP_ANDALSO},
    {TK_ORELSE, AST_OP_ORELSE}, {TK_XOR, AST_OP_XOR},    {TK_EQV, AST_OP_EQV},   {TK_IMP, AST_OP_IMP},
    {TK_SHL, AST_OP_SHL},      {TK_SHR, AST_OP_SHR},
};
static_assert(std::size(kBinaryOps) == 17);

// Consulted only in declaration mode, where '=' names the comparison. In a statement the same
// token has to stay unread as the assignment sign.
constexpr OperatorRow kDeclOps[] = {
    {TK_EQ, AST_OP_EQ},     {TK_GT, AST_OP_GT},     {TK_LT, AST_OP_LT},     {TK_NE, AST_OP_NE},
    {TK_GE, AST_OP_GE},     {TK_LE, AST_OP_LE},     {TK_LET, AST_OP_ASSIGN}, {TK_NOT, AST_OP_NOT},
    {TK_CAST, AST_OP_CAST}, {'@', AST_OP_ADDROF},   {TK_ARROW, AST_OP_FLDDEREF},
    {TK_FOR, AST_OP_FOR},   {TK_STEP, AST_OP_STEP}, {TK_NEXT, AST_OP_NEXT},
};

// Math keywords as operators, looked up by their names: their keyword ids
// belong to the function table.
struct NamedOp {
  const char* name;
  int64_t op;
};
constexpr NamedOp kNamedOps[] = {
    {"ABS", AST_OP_ABS}, {"SGN", AST_OP_SGN},   {"FIX", AST_OP_FIX},   {"FRAC", AST_OP_FRAC},
    {"INT", AST_OP_FLOOR}, {"EXP", AST_OP_EXP}, {"LOG", AST_OP_LOG},   {"SIN", AST_OP_SIN},
    {"ASIN", AST_OP_ASIN}, {"COS", AST_OP_COS}, {"ACOS", AST_OP_ACOS}, {"TAN", AST_OP_TAN},
    {"ATN", AST_OP_ATAN}, {"SQR", AST_OP_SQRT}, {"LEN", AST_OP_LEN},
};

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

// Backs the pointer returned by parseOrdinalText, so each call overwrites the text of the previous
// one.
std::string ordinalBuffer;

bool isMemOp(TokenId id) { return id == TK_NEW || id == TK_DELETE; }

}  // namespace

int parseIsAssignToken(TokenId id) { return id == TK_EQ || id == TK_DBLARROW ? -1 : 0; }

int parseMatchAssignOp() {
  if (!parseIsAssignToken(lexPeekTokenId(0))) return 0;
  lexAdvance(0);
  return -1;
}

// Gives the operator of the current token and consumes it, or gives -1 with nothing consumed, so
// the caller can try something else or report the token.
int64_t parseOperatorToken(int declMode) {
  TokenId id = lexPeekTokenId(0);
  for (const OperatorRow& row : kBinaryOps) {
    if (row.token != id) continue;
    lexAdvance(LEXCHECK_SUFFIXWARN);
    // In declaration mode '+=' is one operator and its '=' is consumed here. Otherwise the '=' is
    // left for parseAssignRest, which checks for it itself.
    if (declMode && parseMatchAssignOp()) return AstOpTable[row.op].pairedOp;
    return row.op;
  }
  if (!declMode) return -1;
  for (const OperatorRow& row : kDeclOps) {
    if (row.token != id) continue;
    lexAdvance(LEXCHECK_SUFFIXWARN);
    return row.op;
  }
  if (id == '[') {
    lexAdvance(0);
    if (!lexAccept(']', 0)) diagError(ERR_EXPECTED_RBRACKET);
    return AST_OP_PTRINDEX;
  }
  if (isMemOp(id)) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    bool vec = false;
    // Brackets after NEW or DELETE select the array form. A missing ']' is reported, but the array
    // form is still returned.
    if (lexAccept('[', 0)) {
      vec = true;
      if (!lexAccept(']', 0)) diagError(ERR_EXPECTED_RBRACKET);
    }
    if (id == TK_NEW) return vec ? AST_OP_NEW_VEC_SELF : AST_OP_NEW_SELF;
    return vec ? AST_OP_DEL_VEC_SELF : AST_OP_DEL_SELF;
  }
  TokenClass tclass = lexPeekTokenClass(0);
  if (tclass == TC_KEYWORD || tclass == TC_BUILTINKW) {
    std::string upper = symUcase(lexTokenText());
    for (const NamedOp& row : kNamedOps) {
      if (upper != row.name) continue;
      lexAdvance(LEXCHECK_SUFFIXWARN);
      return row.op;
    }
  }
  return -1;
}

// Takes ownership of destination. A constant destination is reported and parsing goes on, so the
// rest of the statement is still consumed and checked.
void parseAssignRest(AstNode* destination) {
  if (astIsConst(destination)) diagError(ERR_CANNOT_MODIFY_CONST, true);
  int64_t op = AST_OP_ASSIGN;
  // For 'a += 1' the '+' is consumed and '=' must follow; op then becomes the self-assigning
  // partner of ADD. For 'a = 1' op stays ASSIGN. Both ways the '=' is the current token when the
  // branch ends.
  if (!parseIsAssignToken(lexPeekTokenId(0))) {
    int64_t binary = parseOperatorToken(0);
    if (binary < 0 || !parseIsAssignToken(lexPeekTokenId(0))) {
      diagError(ERR_EXPECTED_EQ);
      skipStmt();
      astDeleteTree(destination);
      return;
    }
    op = AstOpTable[binary].pairedOp;
  }
  lexAdvance(0);
  // Lets the value depend on its target, for instance when '@f' must choose among overloads by the
  // pointer type. Both fields are cleared before any error exit, or the next expression would be
  // parsed against a stale type.
  parser.expectedDtype = destination->dtype & DT_BASEPTR_MASK;
  parser.expectedSubtype = destination->subtype;
  AstNode* value = parseExpression();
  parser.expectedDtype = DT_NOTYPE;
  parser.expectedSubtype = nullptr;
  if (!value) {
    diagError(ERR_EXPECTED_EXPRESSION);
    skipStmt();
    astDeleteTree(destination);
    return;
  }
  AstNode* tree;
  if (op == AST_OP_ASSIGN) {
    // On failure both trees still belong to this function and are deleted, unlike in the
    // self-operation below.
    tree = astNewAssign(destination, value, 0);
    if (!tree) {
      diagError(ERR_INVALID_ASSIGN, true);
      astDeleteTree(destination);
      astDeleteTree(value);
      return;
    }
  } else {
    tree = astNewSelfOp(op, destination, value, astWordOf(0), 2);
    if (!tree) {
      // The operation may already own the value (a record's CAST made it a
      // number and only the store back failed): the trees go with the pool.
      diagError(ERR_TYPE_MISMATCH, true);
      return;
    }
  }
  astAppendStatement(tree);
}

// Returns 0 if code is not allowed here, after skipping the statement and deleting the
// destination. Otherwise it returns -1, even if the assignment itself reported an error.
int parseAssignIfAllowed(AstNode* destination) {
  if (!parseStmtAllowed(STMT_CODE)) {
    skipStmt();
    astDeleteTree(destination);
    return 0;
  }
  if (destination && !parseCallAsStmt(destination)) parseAssignRest(destination);
  return -1;
}

// For example 2 gives "2nd" and 5 gives "5th". The pointer is valid only until the next call.
const char* parseOrdinalText(int64_t n) {
  static constexpr const char* small[] = {"1st", "2nd", "3rd"};
  ordinalBuffer = n >= 1 && n <= 3 ? small[n - 1] : std::to_string(n) + "th";
  return ordinalBuffer.c_str();
}

namespace {

void letElemError(int32_t number, int64_t position) {
  std::string text = std::string("at the ") + parseOrdinalText(position) + " element of LET()";
  diagErrorEx(number, nullptr, 0, 0, text.c_str());
}

// Builds 'destination = field of the record pointerTemp points to' and takes ownership of
// destination. Failures give a NOP rather than null, so the caller can link the result in without
// a test and the remaining elements are still handled.
AstNode* letElemAssign(Symbol* field, AstNode* destination, Symbol* pointerTemp, int64_t position) {
  int32_t err = 0;
  // The class test must come first, since the dimension count is meaningful only for a field.
  if (field->symClass != SYM_FIELD) err = ERR_ONLY_DATA_MEMBERS;
  else if (!symCheckAccess(field)) err = ERR_ILLEGAL_MEMBER_ACCESS;
  else if (field->var.dimCount != 0) err = ERR_ARRAY_NOT_ALLOWED;
  if (err) {
    letElemError(err, position);
    astDeleteTree(destination);
    return astNewNop();
  }
  // The field is read as a dereference of the pointer plus the field's byte offset: a field at
  // offset 8 is read from pointerTemp + 8.
  AstNode* address = astNewBop(AST_OP_ADD, astNewVar(pointerTemp, 0, pointerTemp->dtype, pointerTemp->subtype),
                               astNewConstInt(field->offset, DT_INTEGER, nullptr), static_cast<Symbol*>(nullptr),
                               AST_OPOPT_ALLOCRES | AST_OPOPT_LPTRARITH);
  AstNode* access = astNewField(astNewDeref(address, field->dtype, field->subtype, 0), field);
  AstNode* assign = astNewAssign(destination, access, 0);
  if (assign) return assign;
  letElemError(ERR_INVALID_ASSIGN, position);
  astDeleteTree(destination);
  astDeleteTree(access);
  return astNewNop();
}

// LET ( a, b, ... ) = udtValue: the fields of the value, in declaration
// order, go to the listed variables; an empty element skips its field.
int letList() {
  LinkedList* pool = &parser.letTargets;
  int64_t counted = 0;
  for (;;) {
    // Each element gets a slot, empty ones too, because the slot's place decides its field. 'LET
    // (a, , c)' makes three slots, the second null, and counted ends at 2.
    AstNode** slot = static_cast<AstNode**>(listNewNode(pool));
    *slot = parseVarExpression(0);
    if (*slot) {
      if (astIsConst(*slot)) diagError(ERR_CANNOT_MODIFY_CONST, true);
      counted++;
    }
    if (!lexAccept(',', 0)) break;
  }
  if (!counted) diagError(ERR_EXPECTED_IDENTIFIER);
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', false, 0, false);
  }
  AstNode* value = nullptr;
  if (!parseMatchAssignOp()) {
    diagError(ERR_EXPECTED_EQ);
    skipStmt();
  } else {
    value = parseExpression();
    if (!value) {
      diagError(ERR_EXPECTED_EXPRESSION);
      skipStmt();
    } else if ((value->dtype & DT_BASEPTR_MASK) != DT_STRUCT || !value->subtype) {
      diagError(ERR_INVALID_DATA_TYPES);
      astDeleteTree(value);
      value = nullptr;
    } else if ((value->subtype->udt.udtFlags & (UDT_UNION | UDT_HASANONUNION))) {
      // Fields of a union share storage, so handing them out one by one has no clear meaning.
      diagError(ERR_UNION_NOT_ALLOWED);
      astDeleteTree(value);
      value = nullptr;
    }
  }
  // The pool outlives the statement, so a failed LET must empty it or its targets would turn up in
  // the next list.
  auto releaseAll = [pool]() {
    while (void* item = listHead(pool)) {
      astDeleteTree(*static_cast<AstNode**>(item));
      listDeleteNode(pool, item);
    }
  };
  if (!value) {
    releaseAll();
    return 0;
  }
  AstNode* tree = nullptr;
  Symbol* temp = nullptr;
  // Read before value is deleted or handed to the address node, as the field walk below still
  // needs it.
  Symbol* udt = value->subtype;
  if (counted) {
    // The record's address is stored once and the fields are read through it, so a value with side
    // effects is evaluated a single time however many targets there are. With no targets the value
    // is dropped and temp stays null, which is harmless as only non-null elements use it.
    temp = symAddTempVar(dtypeAddrOf(value->dtype), value->subtype);
    tree = astNewAssign(astNewVar(temp, 0, temp->dtype, temp->subtype), astNewAddrOf(value, AST_OP_ADDROF), 0);
  } else {
    astDeleteTree(value);
  }
  Symbol* field = symUdtFirstField(udt);
  int64_t position = 0;
  bool tooMany = false;
  while (void* item = listHead(pool)) {
    AstNode* element = *static_cast<AstNode**>(item);
    // Surplus elements are reported once but still deleted and unlinked one by one. An empty
    // surplus element counts as well.
    if (!field) {
      if (!tooMany) diagError(ERR_TOO_MANY_ELEMENTS);
      tooMany = true;
      astDeleteTree(element);
    } else {
      position++;
      if (element) tree = astNewLink(tree, letElemAssign(field, element, temp, position), 0);
      field = symUdtNextField(field);
    }
    listDeleteNode(pool, item);
  }
  if (tree) astAppendStatement(tree);
  return -1;
}

}  // namespace

int parseAssignStmt() {
  if (lexPeekTokenId(0) != TK_LET) {
    AstNode* destination = parseVarExpression(PVE_STRIP_ALL_CONVS | PVE_CALLS_OK);
    if (!destination) return 0;
    if (parseCallAsStmt(destination)) return -1;
    // If the two differ, a conversion that does real work lies on top, and its result is a value
    // rather than a place to store into.
    if (astSkipNoopConv(destination) != astStripConvs(destination)) {
      diagError(ERR_INVALID_DATA_TYPES);
      astDeleteTree(destination);
      return 0;
    }
    return parseAssignIfAllowed(destination);
  }
  bool listForm = false;
  // In dialects with plain LET a '(' merely begins the destination. Elsewhere LET must introduce a
  // list; the plain form is reported, then parsed as usual.
  if (!cfgDialectHas(DIALECT_PLAIN_LET)) {
    if (lexLookAheadId(1, 0) == '(') listForm = true;
    else diagErrorLangOnly(DIALECT_PLAIN_LET, ERR_ONLY_IN_LANG);
  }
  if (!parseStmtAllowed(STMT_CODE)) {
    skipStmt();
    return 0;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (listForm) {
    lexAdvance(0);
    return letList();
  }
  AstNode* destination = parseVarExpression(0);
  if (!destination) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    skipStmt();
  } else {
    parseAssignRest(destination);
  }
  return -1;
}

void parseAssignModInit() { listInit(&parser.letTargets, 16, sizeof(AstNode*), LF_ALL); }

void parseAssignModEnd() { listEnd(&parser.letTargets); }
