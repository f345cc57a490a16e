// FOR ... NEXT. The loop is laid out as: counter = start, jump to the end
// test, body, continue label, increment, test label, conditional jump back,
// exit label. Start, end and step that are constants stay constants, so a
// constant loop needs no temporaries and can be entered or skipped without
// a run-time test; a variable step decides the direction at run time.
#include <bit>
#include <cstring>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr int64_t kUdtCounter = 1, kUdtCtor = 2, kDeclaredHere = 4;

// State that lives only while the FOR line is parsed. Whatever NEXT needs later has to go into the
// ForBlock inside stmt, because this struct is a local of parseForStmt.
struct ForParse {
  CompoundStmt* stmt;
  int64_t counterFlags;
  int constParts;  // start, end and step that are constants
};

bool isFloat(Dtype dtype) { return !dtypeIsPtr(dtype) && symTypeInfo(dtype).dclass == DATACLASS_FLOAT; }

// One int64 slot holds either kind of constant: an integer as its value, a float as the raw bits
// of its double. Readers must go by the dtype, as constLoopRuns does when it casts the bits back.
int64_t constBits(AstNode* node) {
  if (isFloat(node->dtype)) return std::bit_cast<int64_t>(astConstGetFloat(node));
  return astConstGetInt(node);
}

// A set sym means the operand is a variable and value is ignored; otherwise value and dtype
// describe a constant. Each call builds a new tree, which lets parseForTest use the same end in
// two comparisons.
AstNode* operandTree(const ForOperand& op, Symbol* subtype) {
  if (op.sym) return astNewVar(op.sym, 0, op.sym->dtype, op.sym->subtype);
  return astNewConstOfType(&op.value, op.dtype, subtype);
}

AstNode* counterTree(const ForBlock& f) { return astNewVar(f.counter.sym, 0, f.counter.dtype, f.counter.sym->subtype); }

AstNode* zero(Dtype dtype) {
  // All bits clear is 0 for the integer types and 0.0 for a double, so one pattern serves every
  // dtype passed in here.
  int64_t bits = 0;
  return astNewConstOfType(&bits, dtype, nullptr);
}

// After a missing expression the error is reported and value takes its place, so callers never get
// null. Start and end fall back to 0, the step to 1.
AstNode* exprOrConst(int64_t value) {
  if (AstNode* expr = parseExpression()) return expr;
  diagError(ERR_EXPECTED_EXPRESSION);
  return astNewConstInt(value, DT_INTEGER, nullptr);
}

// A constant converted to dtype, or a zero of it after ERR_INVALID_DATA_TYPES.
AstNode* constOfType(AstNode* node, Dtype dtype, Symbol* subtype) {
  int64_t err = 0;
  if (AstNode* conv = astNewConv(dtype, subtype, node, 0, &err)) return conv;
  diagError(ERR_INVALID_DATA_TYPES);
  return zero(dtype);
}

Symbol* intTemp() { return symAddTempVar(DT_INTEGER, nullptr); }

// FOR counter: the variable or, after a reported error, an INTEGER temporary.
Symbol* parseCounter(int64_t* flags) {
  // A name followed by AS declares the counter on the spot. The look-ahead decides this before
  // anything is consumed, since otherwise the name has to reach parseIdentifier untouched.
  if (lexPeekTokenClass(0) == TC_NAME && lexLookAheadId(1, 0) == TK_AS) {
    std::string name = lexTokenText();
    lexAdvance(LEXCHECK_SUFFIXDIALECT);
    lexAdvance(kKw);
    Dtype dtype = DT_INTEGER;
    Symbol* subtype = nullptr;
    int64_t length = 0;
    // As a DIM item's type: a missing type or a plain ZSTRING is reported there.
    parseDataTypeOrDefault(&dtype, &subtype, &length, false, nullptr);
    parseCheckAbstractUdt(dtype, subtype);
    parseCheckTypeAccess(&dtype, &subtype, &length);
    Symbol* var = symAddVariable(name, nullptr, dtype, subtype, length, 0, nullptr, 0, 0);
    if (!var) return intTemp();
    *flags |= kDeclaredHere;
    if (AstNode* decl = astNewDecl(var, 0)) astAppendStatement(decl);
    return var;
  }
  Symbol* parent = nullptr;
  SymbolChain* chain = parseIdentifier(&parent, 0x26);
  // A parenthesis after the name would index or call something, which cannot be a counter. The
  // text up to the closing one is skipped so that parsing can go on at the '='.
  if (lexPeekTokenId(0) == '(') {
    diagError(ERR_EXPECTED_SCALAR_COUNTER, true);
    parseSkipUntil(')', true, 0, false);
    return intTemp();
  }
  AstNode* var = parseForCounterVar(chain, 0);
  if (!var) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return intTemp();
  }
  // The tree serves only to find the symbol, which is read before the tree is deleted. Any node
  // other than a plain variable gives null and is refused below.
  Symbol* sym = var->cls == AST_NODECLASS_VAR ? var->sym : nullptr;
  astDeleteTree(var);
  if (!sym) {
    diagError(ERR_EXPECTED_SCALAR_COUNTER, true);
    return intTemp();
  }
  return sym;
}

// The counter's type decides what the loop can do; a refused type gives
// way to an INTEGER temporary.
Symbol* checkCounterType(Symbol* counter, int64_t* flags) {
  Dtype dtype = counter->dtype;
  // A const counter is reported but kept. counterType strips the const bits, so the end and step
  // temporaries derived from it can still be filled.
  if (dtypeIsConstAt(dtype, 0)) diagError(ERR_CANNOT_MODIFY_CONST);
  if (dtypeIsPtr(dtype)) return counter;
  switch (dtypeBase(dtype)) {
    case DT_BOOLEAN:
      diagError(ERR_TYPE_MISMATCH, true);
      return intTemp();
    case DT_ZSTRING: case DT_WSTRING:
      // A fixed-length string holds text: nothing counts it up.
      diagError(ERR_EXPECTED_SCALAR_COUNTER, true);
      return intTemp();
    case DT_BYTE: case DT_UBYTE: case DT_SHORT: case DT_USHORT:
    case DT_INTEGER: case DT_UINTEGER: case DT_ENUM: case DT_LONG: case DT_ULONG: case DT_LONGINT:
    case DT_ULONGINT: case DT_SINGLE: case DT_DOUBLE:
      return counter;
    case DT_STRUCT:
      *flags |= kUdtCounter;
      // Constructors change how start, end and step are read: as initializers through readUdtInit,
      // not as plain expressions.
      if (symHasCtor(counter)) *flags |= kUdtCtor;
      return counter;
    default:
      diagError(ERR_EXPECTED_SCALAR_COUNTER, true);
      return intTemp();
  }
}

Dtype counterType(const ForBlock& f) { return f.counter.dtype & ~DT_CONST_MASK; }

// The value of a type with constructors is read as an initializer, so that
// FOR c AS T = 1 TO 9 constructs from 1 as DIM c AS T = 1 would.
AstNode* readUdtInit(Symbol* sym) {
  AstNode* ini = parseVarInitializer(sym, 0, DT_NOTYPE, nullptr);
  return ini ? astTypeIniToSymbol(sym, ini, 0, AST_ASSIGN_INIT) : nullptr;
}

// An end or step temporary of such a type, declared as parseFlowTempVar
// declares its own; null when the initializer is refused.
Symbol* udtInitTemp(Dtype dtype, Symbol* subtype) {
  bool blockScopes = cfgDialectHas(DIALECT_BLOCK_SCOPES);
  Symbol* temp = symAddAutoVar(dtype, subtype, blockScopes ? 0 : 2);
  if (!temp) return nullptr;
  AstNode* fill = readUdtInit(temp);
  AstNode* decl = astNewDecl(temp, fill ? 0 : -1);
  // Without block scopes the declaration is inserted on its own, apart from the fill. With them it
  // stays in hand and is linked in front of the fill below, so the variable is declared before it
  // is initialized.
  if (decl && !blockScopes) {
    astInsertStatement(decl);
    decl = nullptr;
  }
  if (!fill) {
    if (decl) astAppendStatement(decl);
    return nullptr;
  }
  astAppendStatement(decl ? astNewLink(decl, fill, 0) : fill);
  return temp;
}

// '=' start
void parseForStart(ForParse& p) {
  ForBlock& f = p.stmt->forb;
  if (!parseMatchAssignOp()) diagError(ERR_EXPECTED_EQ);
  bool udt = p.counterFlags & kUdtCounter;
  // Only a counter declared by this FOR is constructed from the start value. One that existed
  // before goes through the ordinary assignment below, even if its type has constructors.
  if (udt && (p.counterFlags & kUdtCtor) && (p.counterFlags & kDeclaredHere)) {
    if (AstNode* fill = readUdtInit(f.counter.sym)) astAppendStatement(fill);
    else diagError(ERR_EXPECTED_EXPRESSION);
    return;
  }
  AstNode* start = exprOrConst(0);
  if (!udt && astIsConst(start)) {
    start = constOfType(start, counterType(f), f.counter.sym->subtype);
    // The value is noted here because the assignment below takes over the tree. The counter is
    // still assigned at run time; the noted copy only serves constLoopRuns.
    f.counter.value = constBits(start);
    p.constParts++;
  }
  int64_t options = (p.counterFlags & kDeclaredHere) ? int64_t{AST_ASSIGN_INIT} : 0;
  AstNode* assign = astNewAssign(counterTree(f), start, options);
  if (assign) astAppendStatement(assign);
  else if (udt) diagError(ERR_INVALID_DATA_TYPES);
  else diagError(ERR_MISSING_OPERATOR, true, "let");
}

// TO end
void parseForEnd(ForParse& p) {
  ForBlock& f = p.stmt->forb;
  if (!lexAccept(TK_TO, kKw)) diagError(ERR_EXPECTED_TO);
  bool udt = p.counterFlags & kUdtCounter;
  Dtype dtype = counterType(f);
  // The default operand is a constant 0 of the counter's type. It stays in force if no temporary
  // can be made, and constParts is then not raised, so the loop keeps its run-time test.
  f.end = {nullptr, 0, dtype};
  if (udt && (p.counterFlags & kUdtCtor)) {
    f.end.sym = udtInitTemp(dtype, f.counter.sym->subtype);
    if (!f.end.sym) diagError(ERR_INVALID_DATA_TYPES);
    return;
  }
  AstNode* end = exprOrConst(0);
  if (!udt && astIsConst(end)) {
    end = constOfType(end, dtype, f.counter.sym->subtype);
    f.end.value = constBits(end);
    astDeleteTree(end);
    p.constParts++;
    return;
  }
  // A variable end is evaluated once into a temporary, so changes the body makes to the variables
  // in that expression do not move the limit.
  f.end.sym = parseFlowTempVar(dtype, f.counter.sym->subtype, end);
  if (f.end.sym) return;
  if (udt) diagError(ERR_INVALID_DATA_TYPES);
  else diagError(ERR_MISSING_OPERATOR, true, "let");
  f.end = {nullptr, 0, dtype};
}

// [STEP step]
void parseForStep(ForParse& p) {
  ForBlock& f = p.stmt->forb;
  f.hasStep = lexAccept(TK_STEP, kKw) ? -1 : 0;
  bool udt = p.counterFlags & kUdtCounter;
  Dtype dtype = counterType(f);
  if (udt && (p.counterFlags & kUdtCtor)) {
    f.sign = {nullptr, -1, DT_INTEGER};
    f.step = {nullptr, 0, dtype};
    if (f.hasStep) {
      f.step.sym = udtInitTemp(dtype, f.counter.sym->subtype);
      if (!f.step.sym) {
        diagError(ERR_INVALID_DATA_TYPES);
        f.step = {nullptr, 1, dtype};
      }
    }
    return;
  }
  // An omitted STEP becomes a constant 1 and takes the same path as a written one. FOR i = 1 TO 10
  // therefore counts three constant parts.
  AstNode* step = f.hasStep ? exprOrConst(1) : astNewConstInt(1, DT_INTEGER, nullptr);
  bool isPtr = dtypeIsPtr(dtype);
  Dtype stepType = dtype;
  Symbol* subtype = f.counter.sym->subtype;
  if (!udt) {
    // Signedness comes from the step expression, size from the counter. A UBYTE counter with STEP
    // -1 thus gets a signed step type, which keeps the -1 negative and lets the loop run downward.
    bool signedStep = symTypeInfo(step->dtype).isSigned != 0;
    stepType = signedStep ? symToSigned(dtype) : symToUnsigned(dtype);
    subtype = nullptr;
  }
  // For a pointer counter the step is held as a LONG count of elements; scaledStep turns it into
  // bytes when NEXT emits the increment.
  Dtype heldType = isPtr ? Dtype{DT_LONG} : stepType;
  f.sign = {nullptr, -1, DT_INTEGER};
  f.step = {nullptr, 0, heldType};
  if (!udt && astIsConst(step)) {
    step = constOfType(step, heldType, nullptr);
    // The sign operand is -1 for upward and 0 for downward. A step of 0 is not negative and so
    // counts as upward, as it does in the run-time test below.
    f.sign.value = astIsConstNonNegative(step) ? -1 : 0;
    f.step = {nullptr, constBits(step), heldType};
    astDeleteTree(step);
    p.constParts++;
  } else {
    f.step = {parseFlowTempVar(heldType, subtype, step), 0, heldType};
    if (!f.step.sym) {
      diagError(udt ? ERR_INVALID_DATA_TYPES : ERR_MISSING_OPERATOR, !udt, udt ? nullptr : "let");
      f.step = {nullptr, 1, heldType};
    }
  }
  if (udt) return;
  bool unsignedDir = isPtr || (symTypeInfo(stepType).dclass == DATACLASS_INTEGER && !symTypeInfo(stepType).isSigned);
  if (unsignedDir) {
    f.sign = {nullptr, -1, DT_INTEGER};
  } else if (f.step.sym) {
    // The direction is worked out once, before the loop, as step >= 0 and kept in an INTEGER
    // temporary. parseForTest then branches on that temporary in each pass.
    AstNode* ge = astNewBop(AST_OP_GE, operandTree(f.step, nullptr), zero(heldType), AstWord{}, 0);
    if (!ge) {
      diagError(ERR_INVALID_DATA_TYPES);
      ge = astNewConstInt(0, DT_INTEGER, nullptr);
    }
    f.sign = {parseFlowTempVar(DT_INTEGER, nullptr, ge), 0, DT_INTEGER};
  }
}

// WARN_FOR_COUNTER_LIMIT: a constant end that the counter can never pass.
void checkLimit(const ForBlock& f) {
  Dtype dtype = counterType(f);
  // Both the end and the direction must be known at compile time, or there is no limit to compare
  // with. Types outside the switch below, such as floats, are not checked.
  if (f.end.sym || f.sign.sym || dtypeIsPtr(dtype)) return;
  switch (dtypeBase(dtype)) {
    case DT_BYTE: case DT_UBYTE: case DT_SHORT: case DT_USHORT: case DT_INTEGER: case DT_UINTEGER:
    case DT_LONG: case DT_ULONG: case DT_LONGINT: case DT_ULONGINT: break;
    default: return;
  }
  const DataTypeInfo& info = symTypeInfo(dtype);
  int bits = static_cast<int>(info.size * 8);
  int64_t end = f.end.value;
  bool hit;
  if (f.sign.value) {
    // The upper limit of a signed type is 2^(bits-1) - 1: for 8 bits, 127. With FOR b = 1 TO 127
    // on a BYTE the test b <= 127 holds for every value b can have, so the loop cannot end by it.
    if (info.isSigned) hit = end >= static_cast<int64_t>((uint64_t{1} << (bits - 1)) - 1);
    else if (bits == 64) hit = static_cast<uint64_t>(end) == ~uint64_t{0};
    else hit = end >= static_cast<int64_t>((uint64_t{1} << bits) - 1);
  } else {
    // The signed minimum is built as -(max) - 1, for 8 bits -127 - 1 = -128, because negating 2^63
    // directly does not fit an int64_t.
    hit = info.isSigned ? end <= -static_cast<int64_t>((uint64_t{1} << (bits - 1)) - 1) - 1 : end <= 0;
  }
  if (hit) diagWarning(WARN_FOR_COUNTER_LIMIT);
}

// Whether a constant loop runs its body at least once.
bool constLoopRuns(const ForBlock& f) {
  Dtype dtype = counterType(f);
  bool upward = f.sign.value != 0;
  if (isFloat(dtype)) {
    double start = std::bit_cast<double>(f.counter.value), end = std::bit_cast<double>(f.end.value);
    return upward ? start <= end : start >= end;
  }
  if (!dtypeIsPtr(dtype) && symTypeInfo(dtype).isSigned)
    return upward ? f.counter.value <= f.end.value : f.counter.value >= f.end.value;
  // Unsigned and pointer values must be compared as uint64_t. An end of 2^64 - 1 is stored as -1,
  // and a signed comparison would wrongly skip a loop from 1 up to it.
  uint64_t start = static_cast<uint64_t>(f.counter.value), end = static_cast<uint64_t>(f.end.value);
  return upward ? start <= end : start >= end;
}

void compareTo(int64_t op, const ForBlock& f, Symbol* label) {
  // The comparison carries its own jump: control goes to label when it holds and falls through to
  // the next statement otherwise.
  AstNode* test = astNewBop(op, counterTree(f), operandTree(f.end, f.counter.sym->subtype), label, 0);
  if (test) astAppendStatement(test);
  else diagError(ERR_MISSING_OPERATOR, true, astGetOpName(op).c_str());
}

// The step in bytes for a pointer counter.
AstNode* scaledStep(const ForBlock& f) {
  int64_t size = symCalcDerefLen(counterType(f), f.counter.sym->subtype);
  if (size <= 0) {
    diagError(ERR_INCOMPLETE_TYPE);
    size = 1;
  }
  // A constant step is scaled at compile time: step 2 over 8-byte elements gives 16. A variable
  // step is multiplied in the emitted code on every pass.
  if (!f.step.sym) return astNewConstInt(f.step.value * size, DT_INTEGER, nullptr);
  return astNewBop(AST_OP_MUL, operandTree(f.step, nullptr), astNewConstInt(size, DT_LONG, nullptr), AstWord{}, 0);
}

// counter = counter + bytes, added as an unsigned address so that the
// step is not scaled a second time.
AstNode* pointerIncrement(const ForBlock& f, AstNode* bytes) {
  if (!bytes) return nullptr;
  Dtype dtype = counterType(f);
  AstNode* address = astNewConv(DT_UINTEGER, nullptr, counterTree(f), 0, nullptr);
  AstNode* sum = address ? astNewBop(AST_OP_ADD, address, bytes, AstWord{}, 0) : nullptr;
  AstNode* back = sum ? astNewConv(dtype, f.counter.sym->subtype, sum, 0, nullptr) : nullptr;
  return back ? astNewAssign(counterTree(f), back, 0) : nullptr;
}

void parseForIncrement(const ForBlock& f) {
  AstNode* inc = dtypeIsPtr(counterType(f))
                     ? pointerIncrement(f, scaledStep(f))
                     : astNewSelfOp(AST_OP_ADD_SELF, counterTree(f), operandTree(f.step, nullptr), AstWord{}, 0);
  if (inc) astAppendStatement(inc);
  else diagError(ERR_MISSING_OPERATOR, true, "+=");
}

void parseForTest(const ForBlock& f) {
  // With a known direction one comparison is enough. When it fails, control falls through to the
  // exit label that parseForClose places next.
  if (!f.sign.sym) {
    compareTo(f.sign.value ? AST_OP_LE : AST_OP_GE, f, f.loopLabel);
    return;
  }
  // With a direction known only at run time both tests are emitted. A non-zero sign jumps to the
  // upward one; the downward one comes first and must end in a jump to the exit, or it would fall
  // into the upward test.
  Symbol* upward = parseFlowNewLabel(SYM_LABEL_DEFINE);
  AstNode* sign = astNewVar(f.sign.sym, 0, DT_INTEGER, nullptr);
  if (AstNode* br = astNewBop(AST_OP_NE, sign, astNewConstInt(0, DT_INTEGER, nullptr), upward, 0))
    astAppendStatement(br);
  compareTo(AST_OP_GE, f, f.loopLabel);
  parseFlowJump(f.exitLabel);
  astAppendStatement(astNewLabel(upward, 0));
  compareTo(AST_OP_LE, f, f.loopLabel);
}

// A FOR, STEP or NEXT operator of the counter's type called on the counter;
// null after the reported error.
AstNode* parseForUdtOpCall(const ForBlock& f, int64_t op, AstNode* arg, AstNode* arg2) {
  static_assert(AST_OP_FOR == 24 && AST_OP_STEP == 25 && AST_OP_NEXT == 26);
  std::string name = astGetOpName(op);
  Symbol* chain = symGetOpOverloads(f.counter.sym->subtype, static_cast<int>(op));
  if (!chain) {
    diagError(ERR_MISSING_OPERATOR, true, name.c_str());
    astDeleteTree(arg);
    astDeleteTree(arg2);
    return nullptr;
  }
  // The argument list is built on the stack and only serves overload resolution. The trees pass to
  // astBuildCall on success and are deleted here on failure, so callers must not use them after
  // this call.
  CallArg second{arg2, -1, nullptr};
  CallArg first{arg, -1, arg2 ? &second : nullptr};
  int32_t n = arg ? (arg2 ? 2 : 1) : 0;
  CallArgList list{n ? &first : nullptr, n == 2 ? &second : (n ? &first : nullptr), n};
  int err = 0;
  Symbol* proc = symFindBestOverload(chain, n, &list, &err, 0);
  if (!proc) {
    if (err) {
      diagError(err);
    } else {
      // NEXT takes the end value first and the step second, while FOR and STEP take the step
      // alone, so a different argument tells whether a step was given.
      bool without = op == AST_OP_NEXT ? !arg2 : !arg;
      std::string text = name + " (with" + (without ? "out" : "") + " step)";
      diagError(ERR_MISSING_OPERATOR, true, text.c_str());
    }
    astDeleteTree(arg);
    astDeleteTree(arg2);
    return nullptr;
  }
  if (!symCheckAccess(proc)) diagError(ERR_ILLEGAL_MEMBER_ACCESS, false, proc->name);
  return astBuildCall(proc, counterTree(f), arg, arg2);
}

AstNode* udtStepArg(const ForBlock& f) {
  // Null selects the operator without a step. That covers both a FOR line with no STEP and one
  // whose step could not be stored.
  return f.hasStep && f.step.sym ? operandTree(f.step, nullptr) : nullptr;
}

void parseForUdtFor(const ForBlock& f) {
  if (AstNode* call = parseForUdtOpCall(f, AST_OP_FOR, udtStepArg(f), nullptr)) astAppendStatement(call);
}

void parseForUdtStep(const ForBlock& f) {
  if (AstNode* call = parseForUdtOpCall(f, AST_OP_STEP, udtStepArg(f), nullptr)) astAppendStatement(call);
}

// Back to the body while the NEXT operator answers non-zero.
void parseForUdtNext(const ForBlock& f) {
  AstNode* end = f.end.sym ? operandTree(f.end, nullptr) : nullptr;
  // Without an end temporary, which means an error was already reported, no test is emitted. The
  // call is built before its zero because the zero takes the type of the call's result.
  AstNode* call = end ? parseForUdtOpCall(f, AST_OP_NEXT, end, udtStepArg(f)) : nullptr;
  if (!call) return;
  AstNode* zeroResult = zero(call->dtype);
  if (AstNode* br = astNewBop(AST_OP_NE, call, zeroResult, f.loopLabel, 0)) astAppendStatement(br);
}

// Works from the counter's type, since the flags of ForParse are gone by the time NEXT closes the
// loop. A pointer to a structure is an ordinary pointer counter.
bool isUdtCounter(const ForBlock& f) {
  return !dtypeIsPtr(f.counter.dtype) && dtypeBase(f.counter.dtype) == DT_STRUCT;
}

void parseForClose(CompoundStmt* stmt) {
  ForBlock& f = stmt->forb;
  if (stmt->scope) astScopeEnd(stmt->scope);
  stmt->scope = nullptr;
  // The order of the labels is the loop's layout. The continue label precedes the increment, so
  // skipping the rest of the body still counts; the test label follows it, so the first entry
  // tests the start value unchanged.
  parseFlowPlaceLabel(f.continueLabel);
  if (isUdtCounter(f)) {
    parseForUdtStep(f);
    parseFlowPlaceLabel(f.testLabel);
    parseForUdtNext(f);
  } else {
    parseForIncrement(f);
    parseFlowPlaceLabel(f.testLabel);
    parseForTest(f);
  }
  // The exit label goes in before the counter's scope is closed, so leaving the loop early still
  // lands inside that scope.
  parseFlowPlaceLabel(f.exitLabel);
  if (f.outerScope) astScopeEnd(f.outerScope);
}

}  // namespace

// FOR counter [AS type] = start TO end [STEP step]
int parseForStmt() {
  lexAdvance(kKw);
  // Opened before the counter is read, so a counter declared with AS, and the temporaries made for
  // end and step, belong to the loop and not to the surrounding block.
  AstNode* outerScope = astScopeBegin();
  if (!outerScope) diagError(ERR_RECURSION_TOO_DEEP);
  ForParse p{nullptr, 0, 0};
  Symbol* counter = checkCounterType(parseCounter(&p.counterFlags), &p.counterFlags);
  p.stmt = parseCompoundPush(TK_FOR, STMT_CODE);
  ForBlock& f = p.stmt->forb;
  f.outerScope = outerScope;
  f.counter = {counter, 0, counter->dtype};
  f.end = f.step = {nullptr, 0, DT_INTEGER};
  f.sign = {nullptr, -1, DT_INTEGER};
  f.hasStep = 0;
  parseForStart(p);
  parseForEnd(p);
  parseForStep(p);
  f.testLabel = parseFlowNewLabel(0);
  f.continueLabel = parseFlowNewLabel(0);
  f.exitLabel = parseFlowNewLabel(0);
  // The operator call comes after start, end and step are stored and before the jump to the test,
  // so it runs once per loop, ahead of the first NEXT test.
  if (p.counterFlags & kUdtCounter) parseForUdtFor(f);
  checkLimit(f);
  // Three constants settle the first test now: FOR i = 1 TO 10 falls straight into the body, FOR i
  // = 10 TO 1 jumps to the exit. Structure counters never raise constParts, so they go through the
  // test label.
  if (p.constParts == 3) {
    if (!constLoopRuns(f)) parseFlowJump(f.exitLabel);
  } else {
    parseFlowJump(f.testLabel);
  }
  f.loopLabel = parseFlowNewLabel(SYM_LABEL_DEFINE);
  parseFlowPlaceLabel(f.loopLabel);
  // The body's scope sits inside the counter's: one level more, reported
  // only when the counter's could open.
  p.stmt->scope = outerScope ? parseBlockScope() : astScopeBegin();
  astScopeSetLoopBody(p.stmt->scope);
  return -1;
}

// NEXT [counter [, counter ...]]
int parseNextStmt() {
  lexAdvance(kKw);
  for (;;) {
    CompoundStmt* stmt = parseCompoundTop(TK_FOR, true);
    if (!stmt) {
      parseSkipUntil(-1, false, 0, false);
      return -1;
    }
    // The loop is closed before the name is read, so a wrong or missing name is reported but
    // leaves the block structure intact. The entry is popped only later, because the name is
    // compared with its counter.
    parseForClose(stmt);
    if (lexPeekTokenClass(0) != TC_NAME) {
      parseCompoundPop(stmt);
      return -1;
    }
    Symbol* parent = nullptr;
    SymbolChain* chain = parseIdentifier(&parent, 0x26);
    AstNode* var = parseForCounterVar(chain, 0);
    if (!var) {
      diagError(ERR_EXPECTED_IDENTIFIER);
    } else {
      if (var->cls != AST_NODECLASS_VAR || var->sym != stmt->forb.counter.sym) diagError(ERR_FOR_NEXT_MISMATCH);
      else if (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_NEXT) diagWarning(WARN_NEXT_VAR_MEANINGLESS, var->sym->name);
      astDeleteTree(var);
    }
    parseCompoundPop(stmt);
    // Each comma closes one more loop, from the inside out: NEXT j, i ends the j loop and then the
    // i loop around it.
    if (!lexAccept(',', 0)) return -1;
  }
}
