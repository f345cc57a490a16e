// The C back end: writes a module as one C source file for GCC. Lines
// collect in a stack of text sections (header, body, procedure, block
// scopes) that are joined at the end of the module, when the declarations
// the header needs are known. Finished text of the body and of the
// module-level procedure set aside goes to unnamed files meanwhile, so a
// large module is not held in memory; the output is the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/ir.h"
#include "symbols/sym.h"


// ---------------------------------------------------------------------------
// cemit_out.cpp: text sections and the line writer

struct CEmitSection {
  std::string text;        // the section's lines (after those in spillFd)
  bool fresh = true;       // no line yet: the next line replaces whatever text holds
  int64_t indent = 0;      // tabs in front of each line
  int64_t openedAt = -1;   // block scopes: text length after the opening brace, else -1
  int spillFd = -1;        // the section's earlier lines, written out to an unnamed file, or -1
};

// Section roles while a module is written.
enum CEmitSectionRole : int {
  CEMIT_SECTION_HEADER = 0,  // type definitions and declarations
  CEMIT_SECTION_BODY = 1,    // the procedures, one after another
  CEMIT_SECTION_PROC = 2,    // the procedure being written; scopes above it
};

struct CExprNode;

// The expression remembered for a REG vreg until it is read.
struct CRegExpr {
  int64_t regNum;
  CExprNode* tree;
};

// A local or vr$N declaration that may yet be declared register: where its
// type begins in the text of section `level`.
struct CRegisterCandidate {
  const Symbol* sym;  // null for a vr$N
  int level;
  size_t offset;
};

// The C back end's module state.
struct CEmitContext {
  std::vector<CEmitSection> sections;  // grows with nesting; never overflows
  int current;                 // index of the section being written, -1 when none
  int64_t lineNum;             // source line for the next #line
  std::string fileName;        // source file for #line, backslashes doubled
  bool lineInfo;               // debug information on: #line before lines
  int fileFd;                  // the open output file, -1 when closed
  uint32_t helperMask;         // float-to-integer routines used, 0x40 assert macro written
  int declPass;                // 0 while lowering, 1 and 2 in the file end's passes
  std::string exportText;      // export directives collected at the file end
  std::string iniText;         // the static initialiser being built
  int64_t iniNesting;          // open brace groups of iniText
  std::string ctInfoText;      // the compile-time information definition
  std::vector<Symbol*> openGroups;    // nested anonymous unions/structs being written
  std::vector<CExprNode*> regSlots;   // expression remembered per REG number, or null
  std::vector<CRegExpr> regExprs;     // further expressions of a number already held, oldest first
  std::string typeNames[DT_COUNT];    // C type text per DataType
  int64_t spillAt;             // bytes of finished text held before they go to a file
  bool spillFailed;            // a write to one of those files failed
  bool spillUnavailable;       // no such file can be made beside the output
  bool registerLocals;         // unoptimised gcc without debug information: scalars may be declared register
  std::vector<CRegisterCandidate> registerCandidates;  // of the procedure being written
  std::unordered_map<const Symbol*, int64_t> addressTaken;  // times a local's address is written in that procedure
  bool regNameAddressed;       // a vr$N of that procedure had its address written
  bool returnsTwice;           // that procedure calls setjmp
};

extern CEmitContext cEmitCtx;

void cEmitSectionsReset();
void cEmitSectionPush();
void cEmitSectionPop();
// Closes the current section and drops its text.
void cEmitSectionDiscard();
int cEmitSectionSelect(int n);
void cEmitSectionRestore(int previous);
void cEmitIndentInc();
void cEmitIndentDec();
bool cEmitInProcedure();
void cEmitLine(std::string_view text, bool noLineInfo);
// A line buffer of its own for the scope of the object: its room stays for
// the next line, and one that is being built while another is (a type
// declared on the way) takes the next buffer.
struct CEmitScratch {
  CEmitScratch();
  ~CEmitScratch();
  CEmitScratch(const CEmitScratch&) = delete;
  CEmitScratch& operator=(const CEmitScratch&) = delete;
  std::string& text;
};
void cEmitSetLineFile(std::string_view name);
// Text from outside made safe inside a C string literal: backslash and
// double quote escaped, control characters as three-digit octal escapes.
std::string cEmitEscapeCText(std::string_view text);
// The text of a section held in memory (for tests).
const std::string& cEmitSectionText(int n);
// A section's finished text (the body's, or that of the procedure set
// aside) goes to the section's unnamed file once it holds spillAt bytes.
// Where no such file can be made, the text stays in memory.
void cEmitSectionSpill(CEmitSection& section);
// Writes section n, its file's part first, to fd; false on a failed write.
[[nodiscard]] bool cEmitSectionWrite(int fd, int n);
// Closes the file of a section whose text is dropped.
void cEmitSectionDropSpill(CEmitSection& section);

// Unoptimised gcc keeps in registers only the locals declared register, and
// C forbids taking the address of those: an integer or pointer local (or a
// vr$N) becomes register when its procedure ends with its address never
// written and no setjmp that could bring back a stale register. The
// declaration just written in the current section, of sym (null: a vr$N).
void cEmitRegisterCandidate(const Symbol* sym, size_t lineLength);
void cEmitNoteAddressOf(const CExprNode* operand);
// An address of sym noted but then not written after all.
void cEmitForgetAddressOf(const Symbol* sym);
// Called at the procedure's end, with its text all in the current section.
void cEmitRegistersResolve();
// The candidates stay as declared (their text is leaving memory).
void cEmitRegistersDrop();

// ---------------------------------------------------------------------------
// cemit_lit.cpp: C literal texts

// Integer literal with the suffix that gives it its C type.
std::string cEmitIntLiteralOf(int64_t value, int64_t size, bool isSigned);
void cEmitAppendIntLiteral(std::string& out, int64_t value, int64_t size, bool isSigned);
// Floating-point literal: exact hexadecimal form; infinities and NaNs through builtins.
std::string cEmitFloatLiteralOf(double value, bool isSingle);
// Appends a narrow C string literal of the first length - 1 bytes of text.
void cEmitStrLiteral(std::string& out, std::string_view text, int64_t length);
// Appends a wide literal of the first length - 1 characters; wcharSize 2 or 4.
void cEmitWstrLiteralOf(std::string& out, const char32_t* text, int64_t length,
                        int64_t wcharSize);
std::string cEmitIntLiteral(Dtype dtype, int64_t value);
std::string cEmitFloatLiteral(Dtype dtype, double value);
void cEmitWstrLiteral(std::string& out, const char32_t* text, int64_t length);

// ---------------------------------------------------------------------------
// cemit_type.cpp: type names and type declarations

// Stats bits that only the back ends use, on enum, type and prototype symbols.
enum : uint64_t {
  CEMIT_STATS_FWDDECL = 0x2,          // a forward declaration was written
  CEMIT_STATS_EMITTED = 0x4000000,    // declared in full
  CEMIT_STATS_DECLARING = 0x8000000,  // its declaration is being written
};

void cEmitTypeNamesInit(bool is64Bit);
// The C type text of a type; declares the type in the file on first use.
std::string cEmitTypeName(Dtype dtype, Symbol* subtype);
void cEmitAppendTypeName(std::string& out, Dtype dtype, Symbol* subtype);
std::string cEmitUdtName(Symbol* sym);
std::string cEmitUdtTypeText(Symbol* sym);
void cEmitDeclareType(Symbol* sym, bool throughPointer);
void cEmitStructDecl(Symbol* udt, bool throughPointer);
void cEmitStaticAssert(std::string_view expr);
std::string cEmitArrayDims(Symbol* sym);

// The name of a symbol in the generated code.
const char* cEmitBackendName(Symbol* sym);

// ---------------------------------------------------------------------------
// cemit_decl.cpp: variable and procedure declarations, static data

std::string cEmitAsmSymbolName(Symbol* sym, bool withUnderscore);
bool cEmitNeedsAsmName(Symbol* proc);
void cEmitCtorDtorAttrib(std::string& text, Symbol* proc, bool leading);
enum : int { CEMIT_HDR_PROTOTYPE = 0x1, CEMIT_HDR_POINTER = 0x2 };
std::string cEmitProcHeader(Symbol* proc, int flags);
void cEmitProcPrototype(Symbol* proc);
// Integer and pointer types, which a register can hold (no va_list).
bool cEmitRegisterType(Dtype dtype, const Symbol* subtype);
void cEmitVarDef(bool asExtern, Symbol* sym, const std::string* initText);
void cEmitLocalStatic(Symbol* var);
bool cEmitIsStaticWithDtor(Symbol* var);
void cEmitProcStatics(Symbol* firstLocal);
void cEmitGlobalVarDef(Symbol* var);
void cEmitGlobalVar(Symbol* var);
void cEmitGlobalVarCheck(Symbol* var);
void cEmitExportDirective(Symbol* proc);

void cEmitVarIniBegin(Symbol* var);
void cEmitVarIniEnd(Symbol* var);
void cEmitVarIniI(Symbol* target, int64_t value);
void cEmitVarIniF(Symbol* target, double value);
void cEmitVarIniOfs(Symbol* target, Symbol* sym, int64_t offset);
void cEmitVarIniStr(int64_t room, const char* literal, int64_t length);
void cEmitVarIniWstr(int64_t room, const char16_t* literal, int64_t length);
void cEmitVarIniPad(int64_t bytes);
void cEmitVarIniScopeBegin(Symbol* group, int64_t isArray);
void cEmitVarIniScopeEnd();
void cEmitCtInfoBegin();
void cEmitCtInfoString(const char* text);
void cEmitCtInfoEnd();

// ---------------------------------------------------------------------------
// cemit_frame.cpp: module frame, float-to-integer routines, procedures, scopes

void cEmitInit();
void cEmitEnd();
bool cEmitFileBegin();
void cEmitFileEnd();
int64_t cEmitGetOptionValue(int64_t option);
bool cEmitSupportsOp(int32_t op, Dtype dtype);
void cEmitSetProcBeginLine(Symbol* proc);
void cEmitSetProcEndLine(Symbol* proc);
void cEmitDebugScopeBegin(Symbol* scope);
void cEmitDebugScopeEnd(Symbol* scope);
void cEmitSetVregDataType(IrVreg* vreg, Dtype dtype, Symbol* subtype);
void cEmitFloatToIntHelper(std::string_view name, DataType target, DataType source);
void cEmitProcBegin(Symbol* proc, Symbol* initLabel);
void cEmitProcEnd(Symbol* proc, Symbol* initLabel, Symbol* exitLabel);
void cEmitScopeBegin(Symbol* scope);
void cEmitScopeEnd(Symbol* scope);

// Bits of helperMask.
enum : uint32_t {
  CEMIT_HELPER_F2I = 0x1,
  CEMIT_HELPER_F2L = 0x2,
  CEMIT_HELPER_F2UL = 0x4,
  CEMIT_HELPER_D2I = 0x8,
  CEMIT_HELPER_D2L = 0x10,
  CEMIT_HELPER_D2UL = 0x20,
  CEMIT_HELPER_ASSERT = 0x40,
  CEMIT_HELPER_ABS32 = 0x80,
  CEMIT_HELPER_ABS64 = 0x100,
  CEMIT_HELPER_SDIV32 = 0x200,  // zq_SDiv32 and zq_SMod32
  CEMIT_HELPER_SDIV64 = 0x400,  // zq_SDiv64 and zq_SMod64
};

// ---------------------------------------------------------------------------
// cemit_expr.cpp: C expression trees, their printer, and vregs as expressions

enum CExprClass : int32_t {
  CEXPR_TEXT = 0,   // ready-made C text
  CEXPR_CONST = 1,  // literal
  CEXPR_VAR = 2,    // a symbol
  CEXPR_CAST = 3,
  CEXPR_UOP = 4,    // prefix operator or one-argument builtin
  CEXPR_BOP = 5,    // infix operator; ATAN2 as a builtin call
  CEXPR_VAOP = 6,   // variadic-list builtin
};

struct CExprNode {
  CExprClass cls;
  Dtype dtype;        // C type of the value
  Symbol* subtype;
  CExprNode* left;    // operand of CAST and UOP, first of BOP and VAOP
  CExprNode* right;   // second of BOP and VAOP
  char* text;         // TEXT: owned
  int64_t value;      // CONST: the integer or the bits of the double
  Symbol* sym;        // VAR
  int32_t op;         // UOP, BOP, VAOP: the AST_OP_ number
  CExprNode* nextFree;
};
static_assert(std::is_trivially_copyable_v<CExprNode>);

void cEmitExprPoolInit();
void cEmitExprPoolEnd();
CExprNode* cEmitExprNewNode(CExprClass cls, Dtype dtype, Symbol* subtype);
void cEmitExprFreeNode(CExprNode* node);
void cEmitExprFreeTree(CExprNode* tree);
CExprNode* cEmitExprNewText(Dtype dtype, Symbol* subtype, std::string_view text);
CExprNode* cEmitExprNewIntConst(int64_t value, Dtype dtype);
CExprNode* cEmitExprNewFloatConst(double value, Dtype dtype);
CExprNode* cEmitExprNewSymbol(Symbol* sym);
CExprNode* cEmitExprAddrOf(Symbol* sym, int64_t offset);
CExprNode* cEmitExprNewCast(Dtype dtype, Symbol* subtype, CExprNode* tree);
CExprNode* cEmitExprNewUop(int32_t op, CExprNode* operand);
CExprNode* cEmitExprNewBop(int32_t op, CExprNode* left, CExprNode* right);
CExprNode* cEmitExprNewVaOp(int32_t op, Dtype dtype, Symbol* subtype, CExprNode* first,
                            CExprNode* second);
Dtype cEmitExprResultType(int32_t op, Dtype left, Dtype right);
// The C text of a tree; the tree is freed.
std::string cEmitExprText(CExprNode* tree, bool parenthesise);
// The same text appended to out.
void cEmitExprAppend(std::string& out, CExprNode* tree, bool parenthesise);
bool cEmitSymIsCArray(Symbol* sym);
// Live nodes of the pool (for leak checks).
int64_t cEmitExprLiveNodes();

CExprNode* cEmitExprFromVreg(IrVreg* vreg, bool asIs);
void cEmitAssignVreg(IrVreg* dst, CExprNode* tree, bool declare);
// The declaring assignment of a REG vreg from ready C text (a call).
void cEmitDeclareRegText(IrVreg* dst, std::string_view text);
void cEmitRegExprSet(int64_t regNum, CExprNode* tree);
CExprNode* cEmitRegExprTake(int64_t regNum);
void cEmitRegExprClear();

// ---------------------------------------------------------------------------
// cemit_ops.cpp: operations, calls, jumps, memory, declarations, asm

void cEmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label);
void cEmitUop(int32_t op, IrVreg* a, IrVreg* result);
// Floats live on the x87 (32-bit x86 without -fpu sse), with extra bits.
bool cEmitX87Floats();
void cEmitConvert(IrVreg* dst, IrVreg* src);
void cEmitStore(IrVreg* dst, IrVreg* src);
void cEmitSpillRegs();
void cEmitLoad(IrVreg* vreg);
void cEmitLoadRes(IrVreg* value, IrVreg* result);
void cEmitAddr(int32_t op, IrVreg* a, IrVreg* result);
void cEmitCall(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level);
void cEmitCallPtr(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop,
                  int64_t level);
void cEmitLabel(Symbol* label);
void cEmitJumpPtr(IrVreg* target);
void cEmitBranch(int32_t op, Symbol* label);
void cEmitJmpTb(IrVreg* selector, Symbol* tableSym, const int64_t* values, Symbol* const* labels,
                int64_t count, Symbol* defLabel, int64_t bias, int64_t span);
void cEmitMem(int32_t op, IrVreg* a, IrVreg* b, int64_t bytes);
void cEmitVarArgOp(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result);
void cEmitDecl(Symbol* sym);
void cEmitDbg(int32_t op, Symbol* proc, int64_t ex, const char* file);
void cEmitComment(const char* text);
void cEmitAsmLine(AstAsmItem* first);
