// Parser: the one parser context, the source-file loop and its recovery
// helpers, the compound-statement stack, the statement list with its
// declaration dispatch, comments and metacommands, labels, the keyword
// statement and function dispatch, and the output statements.
//
// Statement recognisers return -1 when the statement was theirs (also after
// a reported error) and 0, with nothing consumed, when it was not. A parser
// that changes a ParserContext flag restores exactly that bit on return.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/list.h"
#include "lex/lex.h"
#include "symbols/sym.h"

struct AstNode;
enum AstOp : int64_t;

// ---------------------------------------------------------------- parse_ctx

// Bits of ParserContext::flags.
enum ParserCtxFlags : int64_t {
  PCTX_ARGS_NOPARENS = 0x1,      // call arguments without parentheses
  PCTX_ARRAY_NEEDS_INDEX = 0x2,  // an array name must be indexed
  PCTX_IN_EXPR = 0x4,            // inside the top-level expression parser
  PCTX_IN_SCOPE = 0x8,           // inside a SCOPE block
  PCTX_EQ_ENDS_EXPR = 0x100,     // a relational '=' ends the expression
  PCTX_GT_ENDS_EXPR = 0x200,     // '>' ends the relational level
  PCTX_IN_PPEXPR = 0x400,        // a preprocessor #IF expression
  PCTX_IN_INITIALIZER = 0x1000,  // a variable initializer
};

struct CompoundStmt;

// The current procedure, scope and scope level live in symCtx(), where the
// tree layer keeps them.
struct ParserContext {
  ItemStack blockStack;       // CompoundStmt records; made and freed by the module frame
  TokenId lastBlockId;        // opener of the top block, 0 when none is open
  int32_t stmtCount;          // statement serial: one error is reported per value
  CompoundStmt* forStmt;      // innermost open record of each chained kind
  CompoundStmt* doStmt;
  CompoundStmt* whileStmt;
  CompoundStmt* selectStmt;
  CompoundStmt* procStmt;     // innermost procedure body of any kind
  CompoundStmt* withStmt;
  LinkedList letTargets;      // LET (a, b, ...) = targets; owned by the assignment module
  int64_t nsDepth;            // namespace levels opened by open NAMESPACE blocks
  SymbolChain* pendingSymChain;  // a chain the type parser found, taken by parseIdentifier
  int64_t codeSeen;           // 1 once a statement line was read (#cmdline is then late)
  int64_t mangleMode;         // mangling of the innermost EXTERN block
  LinkedList callArgs;        // call-argument records; owned by the call-argument module
  int64_t parenDepth;         // parentheses open in the expression being parsed
  int64_t flags;              // ParserCtxFlags
  Dtype expectedDtype;        // type the expression should have; DT_NOTYPE for none
  Symbol* expectedSubtype;
  int64_t eqAtTopLevel;       // -1 after '=' parsed as a comparison at depth 0
  int32_t exprDepth;          // nested expressions being parsed (see PARSE_MAX_EXPR_DEPTH)
  int64_t exprOps;            // binary operators read since the line or outermost expression began
};

// Limits of one expression, far above what written code needs: the depth of
// nested sub-expressions (parentheses, arguments, indexes, unary operators),
// and the operators of one line's expressions, which bounds the depth of a
// left-leaning chain (a + b + c ...). Past either: ERR_RECURSION_TOO_DEEP and the rest of
// the statement is skipped, so no recursion over the tree can run out of stack.
inline constexpr int32_t PARSE_MAX_EXPR_DEPTH = 1000;
inline constexpr int64_t PARSE_MAX_EXPR_OPS = 10000;
extern ParserContext parser;

// Module frame: parseInit before the symbol table exists; the block stack is
// made after the include tables (parseBlockStackInit); parseInitModules after
// the lexer. The end calls run in the reverse order.
// parseInstallHooks hands these and the line loop to the driver's module compile.
void parseInstallHooks();
void parseInit();
void parseBlockStackInit();
void parseBlockStackEnd();
void parseInitModules();
void parseEndModules();

// The line loop over the lexer's current file, to its end.
void parseSourceFile();
// 0 after the error when the statement or label at hand stands in a NAKED
// body, which holds ASM blocks only (reported once per body); else -1.
int parseNakedBodyAllows(bool isLabel);
// Stop -1: the end of the statement.
void parseSkipUntil(TokenId stop, bool eatStop, LexCheckFlags flags, bool stopAtComma);
// Closer -1: the same keyword as the opener, which is still current.
void parseSkipBlock(TokenId opener, TokenId closer, LexCheckFlags flags);
// An expression, or the default value of dtype after ERR_EXPECTED_EXPRESSION (null for DT_NOTYPE).
AstNode* parseExprOrZero(Dtype dtype);
// The statement counter the diagnostics read.
int32_t parseStmtCounter();

// --------------------------------------------------------- parse_compound

// Statement classes tested against a block's allowMask.
enum StmtClass : int64_t {
  STMT_CODE = 1,       // executable statements, block openers, labels
  STMT_PROC = 2,       // procedure definitions
  STMT_NAMESPACE = 4,
  STMT_DECL = 8,       // OPTION, DECLARE
  STMT_EXTERN = 16,
  STMT_DATA = 32,
};
inline constexpr int64_t STMT_CODEORDECL = STMT_CODE | STMT_DECL;

// A FOR operand: a variable, or a constant's bits of the given type.
struct ForOperand {
  Symbol* sym;
  int64_t value;  // integer bits, or the double's bits for floating types
  Dtype dtype;
};

struct IfBlock {
  int64_t singleLine;  // -1 for the single-line form
  Symbol* nextLabel;   // target when the current condition fails; null after ELSE
  Symbol* endLabel;
  int64_t elseCount;
};
struct DoBlock {
  int64_t hasTopCond;
  Symbol* startLabel;
  Symbol* continueLabel;
  Symbol* exitLabel;
  CompoundStmt* outerDo;
};
struct WhileBlock {
  Symbol* startLabel;  // also the CONTINUE target
  Symbol* exitLabel;
  CompoundStmt* outerWhile;
};
struct ForBlock {
  AstNode* outerScope;
  ForOperand counter, end, step, sign;
  Symbol* testLabel;
  Symbol* loopLabel;
  Symbol* continueLabel;
  Symbol* exitLabel;
  CompoundStmt* outerFor;
  int64_t hasStep;
};
struct SelectBlock {
  int64_t isConst;
  Symbol* selector;
  int64_t caseCount;
  int64_t firstValue;
  Symbol* elseLabel;
  Dtype valueType;
  int64_t bias;
  Symbol* nextLabel;
  Symbol* endLabel;
  CompoundStmt* outerSelect;
  AstNode* outerScope;
};
struct WithBlock {
  Symbol* withSym;
  int64_t isPointer;
  CompoundStmt* outerWith;
};
struct ScopeBlock {
  int64_t savedInScope;
};
struct NamespaceBlock {
  Symbol* ns;
  int64_t levels;
};
struct ExternBlock {
  int64_t savedMangleMode;
};
struct ProcBlock {
  TokenId procKind;  // SUB, FUNCTION, CONSTRUCTOR, DESTRUCTOR, OPERATOR or PROPERTY
  int64_t ctxPushed;
  Symbol* exitLabel;
  CompoundStmt* outerProc;
  int64_t nakedReported;  // -1 once a NAKED body's other statement was reported
};

// One open block. Push clears only `scope`: an opener sets every kind word
// that it later reads.
struct CompoundStmt {
  TokenId id;         // opening keyword; FUNCTION for every procedure kind
  int32_t line;       // the opener's source line
  int64_t allowMask;  // StmtClass bits allowed directly inside
  AstNode* scope;     // scope node of the block or of its current branch
  union {
    IfBlock ifb;
    DoBlock dob;
    WhileBlock whileb;
    ForBlock forb;
    SelectBlock selectb;
    WithBlock withb;
    ScopeBlock scopeb;
    NamespaceBlock nsb;
    ExternBlock externb;
    ProcBlock procb;
  };
};
static_assert(std::is_trivially_copyable_v<CompoundStmt>);

void parseCompoundReset();
CompoundStmt* parseCompoundPush(TokenId id, int64_t allowMask);
// The top record when it was opened by id; else null, reported when asked.
CompoundStmt* parseCompoundTop(TokenId id, bool report);
void parseCompoundPop(CompoundStmt* stmt);
// Blocks opened above stmt and still open when it must end (one begun in a
// single-line IF and not closed on its line): the innermost one's closer is
// reported, and they are dropped with the scopes opened inside base.
void parseCompoundDropAbove(CompoundStmt* stmt, AstNode* base);
// A block's scope, or null and error 27 past the nesting limit (the block's
// statements then belong to the scope around it).
AstNode* parseBlockScope();
// -1 when no block is open; else reports what the top block expects, 0.
// At the end of the file (endLine > 0) the error stands on that line and
// names the opener and its line.
int parseCompoundReportOpen(int32_t endLine = 0);
// -1 allowed; 0 refused after the error. Consumes nothing.
int parseStmtAllowed(int64_t stmtClass);
int parseCompoundStmt();
int parseEndStmt();
int parseEndProgramStmt();
int parseExitStmt();
int parseContinueStmt();
// 0, or ERR_MISSING_RETURN_COPY for the caller to report.
int parseExitFuncCheck();

// Handlers of the block statements, filled in as their parsers are built;
// a null slot leaves the keyword to the later recognisers.
struct CompoundHandlers {
  int (*ifStmt)();
  int (*forStmt)();
  int (*doStmt)();
  int (*whileStmt)();
  int (*selectStmt)();
  int (*withStmt)();
  int (*scopeStmt)();
  int (*namespaceStmt)();
  int (*externStmt)();
  int (*usingStmt)();
  int (*elseStmt)();
  int (*endIfStmt)();
  int (*caseStmt)();
  int (*loopStmt)();
  int (*wendStmt)();
  int (*nextStmt)();
  int (*endSelectStmt)();
  int (*procEndStmt)();
  int (*endScopeStmt)();
  int (*endWithStmt)();
  int (*endNamespaceStmt)();
  int (*endExternStmt)();
};
extern CompoundHandlers parseCompoundHandlers;

// ------------------------------------------------------------- parse_stmt

// The ':'-separated statements of one line; leaves the first unconsumed token.
void parseStmtList();
int parseSkipEmptyLines(LexCheckFlags flags);
int parseDeclStmt();
int parseVisibilityAllowed();
// The current token carries a type suffix.
bool parseTokenHasSuffix();

// Recognisers and declaration parsers of the statement level, filled in as
// they are built; a null slot means the statement is not recognised yet.
struct StmtHandlers {
  int (*identStmt)();
  int (*asmStmt)();
  int (*assignStmt)();
  void (*declareStmt)();
  void (*defTypeStmt)();
  void (*optionStmt)();
  void (*procDefStmt)(uint64_t attrib, int64_t options);
  void (*constStmt)(uint64_t attrib);
  int (*varDeclStmt)(uint64_t attrib);
  void (*typeStmt)(uint64_t attrib);
  void (*enumStmt)(uint64_t attrib);
  // Per-module pools of the assignment, call-argument and assembly modules.
  void (*callArgsInit)();
  void (*callArgsEnd)();
  void (*letInit)();
  void (*letEnd)();
  void (*asmInit)();
  void (*asmEnd)();
  // DELETE, reached through the identifier-statement parser.
  int (*deleteStmt)();
};
extern StmtHandlers parseStmtHandlers;

// ---------------------------------------------------------- parse_comment

int parseComment(LexCheckFlags flags);
TokenId parseMetaCommand();

// ------------------------------------------------------------ parse_label

int parseLabel();

// ---------------------------------------------------------- parse_builtin

using ParseStmtFn = int (*)(TokenId id);
using ParseFuncFn = AstNode* (*)(TokenId id);

// A token-indexed row: the handler, and for functions whether a null result
// falls back to the graphics functions.
struct BuiltinStmtRow {
  ParseStmtFn handler;
};
struct BuiltinFuncRow {
  ParseFuncFn handler;
  bool gfxFallback;
};

inline constexpr TokenId PARSE_STMT_FIRST = TK_REM, PARSE_STMT_LAST = TK_CVA_COPY;
inline constexpr TokenId PARSE_FUNC_FIRST = TK_TYPE, PARSE_FUNC_LAST = TK_THREADCALL;
inline constexpr TokenId PARSE_GFX_FIRST = TK_PUT, PARSE_GFX_LAST = TK_DRAW;

// The dispatch tables; the built-in parsers fill their rows at start-up
// (parseBuiltinRegister*), rows without a handler take the default.
void parseBuiltinRegisterStmt(TokenId id, ParseStmtFn handler);
void parseBuiltinRegisterFunc(TokenId id, ParseFuncFn handler, bool gfxFallback);
void parseBuiltinRegisterGfxStmt(TokenId id, ParseStmtFn handler);
void parseBuiltinRegisterGfxFunc(TokenId id, ParseFuncFn handler);

int parseBuiltinStatement(TokenId id);
AstNode* parseBuiltinFunction(Symbol* keyword);
int parseGfxStatement(TokenId id);
AstNode* parseGfxFunction(TokenId id);

// ------------------------------------------------------------ parse_print

int parsePrintStmt(TokenId id);
int parseWriteStmt();

// ------------------------------------------------------------- parse_expr

// The expression entry: a tree, or null with nothing consumed. Each entry
// restores the one context bit it changed; the level functions return an
// owned tree or null, and after an error they report themselves they go on
// with a neutral constant.
AstNode* parseExpression();
// mode -1: a whole array may stand as an operand; otherwise arrays need an index.
AstNode* parseExprAllowArrays(int64_t mode);
// A relational '=' ends the expression (a length before an initialiser).
AstNode* parseExprEqEnds();
// '>' ends the relational level (the size of INTEGER<n>).
AstNode* parseExprSizeArg();
// The current token must be '('.
AstNode* parseParenExpr();
AstNode* parseShortCircuitExpr();
AstNode* parseXorEqvImpExpr();
AstNode* parseOrExpr();
AstNode* parseAndExpr();
AstNode* parseRelationalExpr();
AstNode* parseIsExpr();
AstNode* parseConcatExpr();
AstNode* parseAddSubExpr();
AstNode* parseShiftExpr();
AstNode* parseModExpr();
AstNode* parseIntDivExpr();
AstNode* parseMulDivExpr();
AstNode* parseExponentExpr();
AstNode* parseUnaryExpr();

// ------------------------------------------------------------- parse_atom

// parent: the namespace that qualified the name; chain: a lookup already made.
AstNode* parseAtom(Symbol* parent, SymbolChain* chain);
AstNode* parseDerefAtom();
AstNode* parseIdentOrLiteral(Symbol* parent, SymbolChain* chain);
AstNode* parseNameOrImplicit(Symbol* parent, SymbolChain* chain);
// A constant of the current number token; consumed when consume is non-zero.
AstNode* parseNumLiteral(int consume);
// A literal's VAR; with join the token is consumed and following literals
// are joined to it with '+'.
AstNode* parseStrLiteral(int join);
AstNode* parsePpDefined();
// mode 0 CAST, 4 CPTR; the keyword has been consumed.
AstNode* parseCastExpr(int64_t mode);
// Hooks of parts built elsewhere: the address-of operators, NEW, the type
// reader, TYPEOF in #if and the UDT member access. A null slot leaves the
// form unrecognised (no atom); a missing type reader is ERR_SYNTAX and a
// missing member access ERR_ELEMENT_NOT_DEFINED.
struct ExprHandlers {
  AstNode* (*addrOf)();
  AstNode* (*newExpr)();
  bool (*dataType)(Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t* attrib, int64_t options);
  AstNode* (*ppTypeOf)();
  AstNode* (*udtMember)(Dtype dtype, Symbol* subtype, AstNode* address, int64_t arrayFlag, int64_t options);
};
extern ExprHandlers parseExprHandlers;

// ------------------------------------------------------------ parse_ident

// Call options of the argument parser.
enum CallOptions : int64_t {
  CALLOPT_INEXPR = 0x10,      // inside parentheses that the caller closes
  CALLOPT_NOPARENS = 0x20,    // the arguments are already in the list
  CALLOPT_HASINSTANCE = 0x40, // the list starts with the instance
  CALLOPT_PROPGET = 0x80,
  CALLOPT_NONVIRTUAL = 0x800,
};

AstNode* parseSymbolChain(Symbol* parent, SymbolChain* chain, int64_t options);
AstNode* parseQbSymbolChain(Symbol* parent, SymbolChain* chain);
AstNode* parseConstRef(Symbol* constant);
AstNode* parseProcCallExpr(Symbol* parent, Symbol* proc, int64_t options);
AstNode* parseCallInExpr(Symbol* parent, Symbol* proc, AstNode* procPtrExpr, AstNode* instance,
                         int64_t options);
// The type name has been consumed.
AstNode* parseTypeCtorCall(Symbol* udt);
// The current token is BASE; methods reached through it are called
// without virtual dispatch.
AstNode* parseBaseAccess();
// The method name is current; instance is the object.
AstNode* parseMethodCall(Symbol* proc, AstNode* instance, int64_t options);

// ---------------------------------------------------------- parse_postfix

AstNode* parsePostfixChain(AstNode* node);
AstNode* parseProcPtrCallOrChain(Dtype dtype, Symbol* subtype, AstNode* node, int isCall, int64_t arrayFlag);
AstNode* parsePtrIndexChain(Dtype dtype, Symbol* subtype, AstNode* node, int64_t arrayFlag);
AstNode* parseIndexExpr();
AstNode* parseIndexToInteger(AstNode* node);
AstNode* parseStrIndex(Dtype dtype, AstNode* node, AstNode* index);
int64_t parseCountStars();

// -------------------------------------------------------------- parse_var

// Options of parseVarExpression. PVE_CALLS_OK accepts a CALL or a whole
// array as the result; without it only VAR, IDX, FIELD and DEREF pass.
enum VarExprOptions : int64_t {
  PVE_WHOLE_ARRAYS = 0x1,
  PVE_STRIP_ALL_CONVS = 0x2,
  PVE_IN_EXPR = 0x4,
  PVE_CALLS_OK = 0x10,
};

AstNode* parseVarExpression(int64_t options);
AstNode* parseVariable(SymbolChain* chain, int64_t arrayFlag);
AstNode* parseVarAccess(Symbol* var, int64_t arrayFlag);
Symbol* parseAddImplicitVar(const char* name, Dtype suffixType);
AstNode* parseStaticArrayIndex(Symbol* var);
AstNode* parseDynArrayIndex(Symbol* var, AstNode* descriptor);
AstNode* parseArrayFallbackIndex(Symbol* var);
// The element at the first dimension's lower bound (the buffer an unindexed
// array stands for).
AstNode* parseArrayFirstElem(Symbol* var);
AstNode* parseForCounterVar(SymbolChain* chain, int64_t arrayFlag);
// The current token is the '.' of a WITH-relative member.
AstNode* parseWithMember(int64_t arrayFlag);
// A field of the current object named without THIS.
AstNode* parseThisField(Symbol* parent, SymbolChain* item, int64_t arrayFlag, int64_t options);
AstNode* parseInstanceMember(Symbol* var, Dtype dtype, Symbol* subtype, int64_t arrayFlag, int isRef,
                             int64_t options);

// -------------------------------------------------------- parse_qualname

// Options of the qualified-name reader.
enum QualNameOptions : int64_t {
  QN_NOPERIOD_OK = 0x1,
  QN_REPORT = 0x2,
  QN_DECL = 0x4,
  QN_BRACKET_ENDS = 0x8,
  QN_TYPE_QUALIFIES = 0x10,
  QN_NO_FIELDS = 0x20,
  QN_STATIC_TYPES = 0x40,
  QN_KEEP_UNRESOLVED = 0x80,
  QN_NO_ACCESSCHECK = 0x100,
  QN_KEYWORD_ENDS = 0x200,
};

SymbolChain* parseIdentifier(Symbol** parent, int64_t options);
SymbolChain* parseGlobalNsLookup(int64_t options, Symbol** parent);
Symbol* parseDeclParent(int64_t options);
void parseCheckDeclNamespace();
Symbol* parseSymbolOrMember(Symbol** parent, SymbolChain* chain);
void parseSkipIdentifier();
int parseUdtIsQualifier(Symbol* udt, int64_t options);
int parseCheckQualifiedAccess(Symbol* first, Symbol* last, SymbolChain* chain, int64_t options);
std::string parseChainNamesText(SymbolChain* chain);

// ------------------------------------------------------------ parse_assign

int parseIsAssignToken(TokenId id);
int parseMatchAssignOp();
// declMode 0: the binary operators; -1 also the self forms and the others.
int64_t parseOperatorToken(int declMode);
void parseAssignRest(AstNode* destination);
int parseAssignIfAllowed(AstNode* destination);
int parseAssignStmt();
void parseAssignModInit();
void parseAssignModEnd();
const char* parseOrdinalText(int64_t n);

// -------------------------------------------------------------- parse_call

struct CallArgList;

int parseIdentStmt();
AstNode* parseProcCall(Symbol* parent, Symbol* proc, AstNode* target, AstNode* instance, int parensMode,
                       int64_t options);
int parseFuncResultAssign(int isReturn);
int parseCallAsStmt(AstNode* expression);
int parseAtStmtEnd();
// '(' ')' after an array: consumed, and the descriptor passing mode; else -1.
int parseWholeArraySuffix(AstNode* expression);
// The instance of a method call at the head of the list (call option 0x40).
void parseAddInstanceArg(Symbol* method, AstNode* instance, CallArgList* args, int64_t* options);

// ----------------------------------------------------------- parse_callarg

struct CallArgList;
void parseCallArgModInit();
void parseCallArgModEnd();
AstNode* parseProcArgList(Symbol* parent, Symbol* proc, AstNode* target, CallArgList* args, int64_t options);

// Fills the statement and pool hooks of the expression, assignment and call
// parsers into parseStmtHandlers.
void parseExprInstallHandlers();

// ------------------------------------------------- parse_dtype / parse_decl
// Data types, variable declarations, dimension lists, initializers, CONST,
// ENUM and OPTION.

// Options of parseDataType.
enum TypeParseFlags : int64_t {
  TPF_STRING_NEEDS_PTR = 0x1,  // a plain ZSTRING or WSTRING without a length is refused
  TPF_ALLOW_FWDREF = 0x2,      // a forward-referenced type may stay incomplete
  TPF_BYREF = 0x4,             // the place is passed by reference
  TPF_TYPEOF = 0x8,            // operand of TYPEOF, LEN or SIZEOF
};

// Sets the statement handlers of this section into parseStmtHandlers.
void parseDeclInstall();

bool parseDataType(Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven, int64_t options);
Dtype parseSizedIntType(int64_t bits, bool isUnsigned);
// A SUB or FUNCTION pointer type after its keyword: the prototype, or null.
Symbol* parseProcPtrType(bool isFunction);
// The value word of a parsed expression converted to dtype; 0 after ERR_EXPECTED_EXPRESSION or ERR_EXPECTED_CONST.
uint64_t parseConstExpr(AstNode* tree, Dtype dtype);
int64_t parseConstExprRange(AstNode* tree, Dtype dtype);
bool parseConstFitsType(Dtype source, int64_t value, Dtype target);
void parseTypeAliasModifier(Dtype* dtype, Symbol* subtype);
void parseTypeOf(Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven, Symbol** sym);
AstNode* parseTypeOrExpr(TokenId op, Dtype* dtype, Symbol** subtype, int64_t* length, bool* lengthGiven);
void parseDataTypeOrDefault(Dtype* dtype, Symbol** subtype, int64_t* length, bool isRef, const void* noPlainString);
void parseCheckAbstractUdt(Dtype dtype, Symbol* subtype);
void parseCheckTypeAccess(Dtype* dtype, Symbol** subtype, int64_t* length);

inline constexpr int PARSE_MAX_DIMS = 8;
struct ParseBoundExprs {
  AstNode* lower;
  AstNode* upper;  // null for "..."
};
void parseArrayDims(int64_t* dimCount, int64_t* hasBounds, ParseBoundExprs* table);
int parseIsEllipsis();
AstNode* parseBoundExpr(AstNode* defaultBound);
int parseBoundsAreConst(int64_t dimCount, const ParseBoundExprs* table);
void parseBoundsTakeConst(uint64_t* attrib, int64_t dimCount, const ParseBoundExprs* table, ArrayDimension* bounds);
void parseEvalConstBounds(int64_t dimCount, const ParseBoundExprs* table, ArrayDimension* bounds);
void parseCheckDynUbounds(int64_t dimCount, ParseBoundExprs* table, int32_t errorNumber);

int parseVarDeclStmt(uint64_t attrib);
Symbol* parseVarDeclList(uint64_t attrib, bool preserve, TokenId keyword, bool single);
void parseAutoVarStmt(uint64_t attrib);
AstNode* parseVarInitializer(Symbol* sym, int64_t options, Dtype dtype, Symbol* subtype);

void parseConstStmt(uint64_t attrib);
void parseEnumStmt(uint64_t attrib);
void parseOptionStmt();

// ------------------------------------------------- parse_if / parse_loop /
// parse_for / parse_select: the control-flow blocks, lowered at once into
// labels, branches and scopes of the current procedure body.

// Fills the control-flow slots of parseCompoundHandlers.
void parseFlowInstallHandlers();
// Module begin of the AS CONST value table.
void parseSelectConstModInit();

// Shared by the block parsers: an anonymous label (flags as for
// symLookupOrAddLabel), LABEL and JMP statements, and a condition read with
// ERR_EXPECTED_EXPRESSION and INTEGER 0 when it is missing.
Symbol* parseFlowNewLabel(int flags);
void parseFlowPlaceLabel(Symbol* label);
void parseFlowJump(Symbol* label);
AstNode* parseFlowCondition();
// Appends a branch to label taken when cond is true (whenTrue) or false;
// false when it cannot be built (cond is consumed either way).
bool parseFlowBranch(AstNode* cond, Symbol* label, bool whenTrue);
// An automatic temporary declared in the current scope (or at procedure
// level without block scopes); with a value it is assigned. Null when the
// assignment cannot be built.
Symbol* parseFlowTempVar(Dtype dtype, Symbol* subtype, AstNode* value);

int parseIfStmt();
void parseIfSingleLine(CompoundStmt* stmt);
int parseElseStmt();
int parseEndIfStmt();
int parseDoStmt();
int parseLoopStmt();
int parseWhileStmt();
int parseWendStmt();
int parseForStmt();
int parseNextStmt();
int parseSelectStmt();
int parseCaseStmt();
int parseEndSelectStmt();
int parseSelectConstStmt();
// The comparison operator of a relational token (=, >, <, <>, <=, >=); any
// other token reports ERR_EXPECTED_RELOP and gives AST_OP_EQ.
AstOp parseRelOpFromToken(int32_t tokenId);
void parseCaseConstStmt(CompoundStmt* stmt);
void parseEndSelectConstStmt(CompoundStmt* stmt);
// False when the table is full or the offset is already in the statement.
[[nodiscard]] bool parseSelectConstInsert(int64_t first, uint64_t offset, Symbol* label);

// ------------------------------------------------------------ parse_param

// Reads "( parameter {, parameter} )" when the current token is '(' and adds
// the parameters to proc; prototype mode for DECLARE, members inside TYPE and
// procedure-pointer types (names optional and not stored).
void parseParamList(Symbol* ownerUdt, Symbol* proc, int callConv, bool prototype);
// One parameter; null when the list must end (a suffixed name with AS).
Symbol* parseParam(Symbol* proc, int callConv, bool prototype);
// The default value after '=' of a BYVAL or BYREF parameter, or null.
AstNode* parseParamDefault(Symbol* proc, const char* name, Symbol* param);
// An unnamed parameter that keeps the count right after an error: INTEGER,
// untyped for VARARG; mode -1 the default mode, BYDESC an array parameter.
Symbol* parseParamPlaceholder(Symbol* proc, int mode);
// Reported with "at parameter N (name) of PROC()"; N is the procedure's
// parameter count plus offset (1 while the parameter is not added yet).
void parseParamError(Symbol* proc, const char* name, int32_t number, int32_t offset);
void parseParamWarning(Symbol* proc, const char* name, int32_t number, int32_t offset);

// --------------------------------------------------------- parse_reserved

// -1 when the name (any case) is reserved for external use on this target.
int parseIsReservedExternName(std::string_view name);
// Inside an EXTERN "C" or "Windows" block a name links as written: error 329
// when the assembler reads it as one of its own words.
void parseCheckExternLinkName(std::string_view name);
// An ALIAS text goes as it stands into the C, the IR and the assembly, which
// all read it only as a plain name: error 330 for any other non-empty text.
void parseCheckAliasText(std::string_view text);
// -1 when added, 0 when it was reserved already (#pragma reserve (extern)).
int parseReserveExternName(std::string_view name);
// Forgets the names added in the module.
void parseReservedNamesEnd();
// -1 when the name (already lower case) is an inline-assembler keyword.
int parseIsAsmKeyword(std::string_view name);
// -1 when added, 0 when it was a keyword already (#pragma reserve (asm)).
int parseAsmReserveKeyword(std::string_view name);

// ------------------------------------------------------------- parse_asm

// -1 when the current token was ASM and the statement was handled.
int parseAsmStmt();
// The rest of one assembly line as an ASM node of the current procedure.
void parseAsmLine();
void parseAsmInstall();

// ------------------------------------------------------- parse_bi_valist

// VA_FIRST: null (nothing consumed) outside a CDECL procedure with "...".
AstNode* parseVaFirstFunc();
// CVA_ARG(list, type): never null; the INTEGER 0 after an error.
AstNode* parseCvaArgFunc(TokenId id);
// CVA_START, CVA_END and CVA_COPY.
int parseCvaStmt(TokenId id);
void parseVaListInstall();

// ------------------------------------------------------------- parse_proc

// The procedure header after its kind keyword (SUB, FUNCTION, CONSTRUCTOR,
// DESTRUCTOR, OPERATOR, PROPERTY). options 0 definition, 0x1 DECLARE, 0x3
// member declaration inside TYPE. contextPushed is set to -1 when the owner's
// context was entered (the caller leaves it at the body's end). Null when the
// header was refused.
Symbol* parseProcHeader(uint64_t attrib, uint64_t pattrib, int* contextPushed, int options, TokenId kind);
void parseDeclareStmt();

// Options of parseProcHeader.
enum ProcHeaderOptions : int {
  PROCHDR_PROTOTYPE = 0x1,  // no body follows
  PROCHDR_INTYPE = 0x2,     // a member declaration inside TYPE; the owner is the current namespace
};

// Attributes before the kind keyword: STATIC, or [CONST] [ABSTRACT | VIRTUAL];
// with a type, VIRTUAL and ABSTRACT need its virtual table.
void parseProcAttribPrefix(Symbol* udt, uint64_t* attrib, uint64_t* pattrib);
void parseCheckMemberNotStatic(uint64_t* attrib, uint64_t* pattrib);
void parseCheckCtorAttribs(uint64_t* attrib, uint64_t* pattrib);
void parseCheckDtorAttribs(uint64_t* attrib, uint64_t* pattrib);
void parseCheckCtorDtorConst(TokenId kind, uint64_t* attrib, uint64_t* pattrib);
void parseClearNonMemberAttrib(uint64_t* word, uint64_t bit, int32_t error);
void parseErrorAtParam(Symbol* proc, int index, int32_t error);
void parseProcLib();
// The ALIAS text (valid until the next header), or null.
const char* parseProcAlias();
int parseProcCallConv(int defaultConv, bool* isExplicit);
void parseProcByrefResult(uint64_t* pattrib, bool allowed);
// The current token is AS.
void parseProcResultType(uint64_t* attrib, uint64_t* pattrib, Symbol* header, bool isPrototype, Dtype* dtype,
                         Symbol** subtype);
int parseProcReturnMethod(Dtype dtype);
// Reads the name into *name; the procedure already known by it, or null.
Symbol* parseProcName(Symbol* owner, std::string* name, Dtype* suffix, bool refuseSuffix);
bool parseProcNameCheck(bool hasOwner);
void parseProcNaked(uint64_t* pattrib);
void parseProcOverride(Symbol* proc);
// The last refused definition header skipped its block itself.
bool parseProcHeaderSkippedBlock();

// Operator and property shapes; the operator check reports its first fault.
bool parseOperatorHeaderCheck(Symbol* owner, int64_t op, Symbol* header);
bool parseIsCloneByValSelf(Symbol* owner, Symbol* header, int options);
void parsePropertyParamCheck(Symbol* header, bool isGetter);
void parsePropertyMarkUdt(Symbol* owner, bool isIndexed, bool isGetter);

// ---------------------------------------------------------- parse_procdef

// What the header parser hands to the definition tail.
struct ProcDefHeader {
  Symbol* header;      // the free-standing header with its parameters
  Symbol* owner;       // namespace or type, null for the global namespace
  bool ownerExplicit;  // written as owner.name
  Symbol* existing;    // the procedure found by the name
  TokenId kind;
  int64_t op;          // operator number, -1 for none
  const char* alias;
  Dtype dtype;         // 0 for no result
  Symbol* subtype;
  uint64_t attrib;
  uint64_t pattrib;
  int callConv;
  bool convExplicit;
  bool named;          // the header read a name
};

// Definition-only attributes, the declaration the definition implements,
// and registration; never null.
Symbol* parseProcDefTail(ProcDefHeader& def);
void parseProcMatchDecl(Symbol* decl, Symbol* header, const char* alias, Dtype dtype, Symbol* subtype, int callConv);
void parseProcMergeAttribs(Symbol* decl, uint64_t attrib, uint64_t pattrib);
// [PUBLIC | PRIVATE] [attributes] kind header ... END kind
void parseProcDefStmt(uint64_t attrib, int64_t pattrib);
int parseProcEndStmt();
// Fills the statement slots of procedure definitions, DECLARE and DEFxxx.
void parseProcInstall();

// ---------------------------------------------------------- parse_deftype

// DEFxxx letter [- letter] {, letter [- letter]}
void parseDefTypeStmt();

// ------------------------------------------------------------- parse_type
// TYPE and UNION blocks (fields, bitfields, array fields, nested and named
// types, visibility, static members, constants, enums, method declarations)
// and the TYPE alias forms.

// Fills the TYPE statement slot and the member-access slot.
void parseTypeInstall();
// The current token is TYPE or UNION; attrib carries the member visibility
// of a named nested type.
void parseTypeStmt(uint64_t attrib);
// baseStr: DT_ZSTRING or DT_WSTRING when the type extends one, else DT_ANY.
Symbol* parseUdtDecl(Symbol* parent, const char* name, const char* alias, bool isUnion, int alignment,
                     Symbol* base, DataType baseStr);
// FIELD = n: the packing to use, 0 for the default.
int parseFieldAlignClause();
// TYPE AS type name {, name}; the current token is AS.
void parseTypeAliasAsFirst(uint64_t attrib);
// TYPE name AS type {, name AS type}; the current token is AS.
void parseTypeAliasList(uint64_t attrib, const char* firstName);

// ----------------------------------------------------------- parse_member
// .member and ->member chains on user-defined types.

// The current token is the member name; address is the object's address.
AstNode* parseUdtMember(Dtype dtype, Symbol* subtype, AstNode* address, int64_t arrayFlag, int64_t options);
// The member named by the current token (left current unless reported as
// not found); null after the error.
Symbol* parseMemberLookup(Symbol* udt, bool quiet);
AstNode* parseFieldAccess(AstNode* address, Symbol* field, Dtype dtype, Symbol* subtype, int64_t arrayFlag);
AstNode* parseFieldNode(AstNode* address, AstNode* offset, Symbol* field, Dtype dtype, Symbol* subtype);
// Walks .a.b on types only: the type, subtype and length of the last member;
// strFlag -1 for a string member that carries its own length.
void parseFieldChainOffset(Dtype* dtype, Symbol** subtype, int64_t* length, int* strFlag, Symbol** lastField);

// ------------------------------------------------ parse_goto / parse_bi_*
// Keyword statements and built-in functions: jumps and error handling,
// array built-ins, math, LEN and SIZEOF, IIF, PEEK and POKE, and the string
// functions. parseBuiltinInstall fills their rows of the dispatch tables.

void parseBuiltinInstall();
// The rows of each built-in module, called by parseBuiltinInstall.
void parseGotoInstall();
void parseArrayInstall();
void parseMathInstall();
void parseStringInstall();
void parseConvInstall();
void parseConsoleInstall();
void parseDataInstall();
void parseInputInstall();
void parseGfxInstall();

// Jumps, GOSUB, RETURN, ON ... GOTO/GOSUB, ON ERROR, ERROR, ERR, RESUME.
int parseGotoStmt(TokenId id);
Symbol* parseLabelRef();
int parseProcReturn();
int parseOnStmt();
int parseErrorStmt();
int parseErrAssign();
AstNode* parseErrFunc();

// ERASE, LBOUND, UBOUND, SWAP.
int parseEraseStmt();
AstNode* parseBoundFunc(TokenId id);
int parseSwapStmt();

// Math functions, LEN and SIZEOF; keepParen -1 leaves the closing ')' of
// LEN and SIZEOF current (the inline-assembly caller).
AstNode* parseMathFunc(TokenId id, int keepParen);
AstNode* parseIifFunc();
AstNode* parsePeekFunc();
int parsePokeStmt();

// The string functions; CHR, WCHR and ASC of constants fold to literals.
AstNode* parseStrFunc(TokenId id);
AstNode* parseChrFunc(int isWide);
AstNode* parseAscFunc();
// MID(dest, start [, length]) = source; LSET and RSET.
int parseMidStmt();
int parseLsetRsetStmt(TokenId id);
// CVx and MKx; null after ERR_INVALID_DATA_TYPES.
AstNode* parseCvxFunc(TokenId id);
AstNode* parseMkxFunc(TokenId id);

// Conversions: null without consuming anything for another keyword; with
// leaveParen the closing ')' stays current (the inline-assembly caller).
AstNode* parseTypeConvFunc(TokenId id, bool leaveParen);
// The current token is TYPE.
AstNode* parseAnonTypeValue();

// VIEW PRINT, WIDTH and COLOR: isFunction 0 appends the statement's call,
// -1 returns the function's; VIEW PRINT is null (nothing consumed) when
// PRINT does not follow VIEW. SCREEN is only a function here.
AstNode* parseViewPrint(int isFunction);
AstNode* parseWidth(int isFunction);
AstNode* parseColor(int isFunction);
AstNode* parseScreenFunc();

// RESTORE [label], READ targets, DATA items; 0 when an item or a read call is refused.
int parseDataStmts(TokenId id);

// INPUT and LINE INPUT from the console or a file number; LINE INPUT is 0,
// with nothing consumed, when INPUT does not follow LINE.
int parseInputStmt();
int parseLineInputStmt();

// File statements and functions (parse_file.cpp). parseFileStmt is 0 when
// the keyword starts no file statement (PUT/GET without '#'); parseFileOpen
// expects OPEN consumed and is null for an unknown mode after FOR.
void parseFileInstall();
int parseFileStmt(TokenId id);
AstNode* parseFileFunc(TokenId id);
AstNode* parseFileOpen(int isFunction);
AstNode* parseFileClose(int isFunction);
AstNode* parseFilePut(int isFunction);
AstNode* parseFileGet(int isFunction);
AstNode* parseFileRename(int isFunction);

// ------------------------------------------------------- parse_bi_thread
// THREADCALL: a SUB's call rewritten into the runtime's thread starter,
// with a type code and the address of every argument.

void parseThreadInstall();
AstNode* parseThreadCall();
AstNode* parseThreadCallBuild(AstNode* call);
// The code of a parameter (asField 0) or a UDT field (-1); -1 unsupported.
int64_t parseThreadCallTypeCode(Symbol* sym, int asField);
bool parseThreadCallAddCode(AstNode* call, int64_t code, Symbol* subtype);
bool parseThreadCallUdtCodes(AstNode* call, Symbol* udt);
// Replaces *arg by its address; the assignment to a temporary that it needs
// first when it is not a variable, else null.
AstNode* parseThreadCallArgAddr(AstNode** arg);

// ------------------------------------------- parse_block / parse_addr / parse_new
// SCOPE, NAMESPACE, USING, EXTERN and WITH blocks; the address-of operators;
// the NEW expression and the DELETE statement.

// Name mangling of an EXTERN block (ParserContext::mangleMode); 0 outside.
enum MangleMode : int64_t {
  MANGLE_NONE = 0,
  MANGLE_C = 1,
  MANGLE_WINDOWS = 2,
  MANGLE_WINDOWS_MS = 3,
  MANGLE_CPP = 4,
  MANGLE_RTLIB = 6,
};

// Fills the block, address-of, NEW and DELETE slots.
void parseBlockInstall();

int parseScopeStmt();
int parseEndScopeStmt();
int parseNamespaceStmt();
int parseEndNamespaceStmt();
// Makes ns (a new unnamed namespace when null) current for the record.
void parseNamespaceEnter(CompoundStmt* stmt, Symbol* ns);
int parseUsingStmt();
int parseExternStmt();
int parseEndExternStmt();
int parseWithStmt();
int parseEndWithStmt();
// The temporaries already made in the scope live to its end: their DECLs,
// linked, or null.
AstNode* parseWithKeepTemps(Symbol* scope);

// The current token is '@', VARPTR, STRPTR, PROCPTR or SADD.
AstNode* parseAddrOfExpr();
AstNode* parseAddrOfOperand(Symbol* parent, SymbolChain* chain);
AstNode* parseProcPtrBody();
AstNode* parseProcAddress(Symbol* parent, Symbol* proc, int typeGiven, int wantVirtualOffset);
Symbol* parseProcPtrOverload(Symbol* proc, Symbol* prototype);
// "()" after a procedure name is consumed; '(' with anything else is ERR_EXPECTED_RPAREN.
void parseSkipEmptyParens();

// The current token is NEW: a LINK of the allocation and the pointer's VAR.
AstNode* parseNewExpr();
// The current token is DELETE: DELETE p | DELETE[] p.
int parseDeleteStmt();

// ---------------------------------------------------------- parse_bi_gfx
// The graphics statements and the functions POINT and IMAGECREATE.

// The optional target buffer before the coordinates; null when there is none.
AstNode* parseGfxTargetArg(int allowConst);
// A buffer operand as a pointer; array receives the array it lies in (or null).
AstNode* parseGfxBufferExpr(int allowConst, AstNode** array);
AstNode* parseGfxBufferArg(AstNode* tree, int allowConst, AstNode** array);
// -1 when a mode was read, 0 after a reported error.
int parseGfxPutMode(int64_t* mode, AstNode** alpha, AstNode** blender, AstNode** param);
