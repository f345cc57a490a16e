// The LLVM back end: writes a module as one LLVM IR assembly file (.ll).
// Lines collect in a header and a body buffer that are written out, in
// order, at the end; finished procedures past a size go ahead of the body
// buffer to an unnamed file meanwhile.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "backend/ir.h"
#include "symbols/sym.h"

// ---------------------------------------------------------------------------
// llvm_out.cpp: output model, file frame, the back end's table

enum LlvmSection : int64_t {
  LLVM_SECT_HEADER = 0,   // types, intrinsics, declarations, globals
  LLVM_SECT_BODY = 1,     // procedure definitions
  LLVM_SECT_TRAILER = 2,  // selected only for the final write-out
};

inline constexpr int LLVM_INTR_COUNT = 21;
enum LlvmIntrinsicRow : int {
  LLVM_INTR_MEMSET = 0,
  LLVM_INTR_MEMMOVE = 1,
  LLVM_INTR_SIN = 2,  // single; the double row follows each single row
  LLVM_INTR_COS = 4,
  LLVM_INTR_EXP = 6,
  LLVM_INTR_LOG = 8,
  LLVM_INTR_SQRT = 10,
  LLVM_INTR_FLOOR = 12,
  LLVM_INTR_FABS = 14,
  LLVM_INTR_NEARBYINT = 16,
  LLVM_INTR_VA_START = 18,
  LLVM_INTR_VA_END = 19,
  LLVM_INTR_VA_COPY = 20,
};

struct LlvmEmitCtx {
  int64_t indent;        // tabs before each non-empty line
  int64_t curLine;       // line of the last line-information line
  std::string iniText;   // static initialiser line being built
  int64_t iniLevel;      // initialiser nesting, 0 = the variable itself
  uint8_t iniKind[128];  // per level: non-zero array group, 0 record group
  std::string ctorText;
  std::string dtorText;
  int64_t ctorCount;
  int64_t dtorCount;
  std::string ctInfoText;
  int64_t ctInfoLen;
  int64_t section;  // LlvmSection appended to
  std::string headerText;
  std::string bodyText;
  std::string trailerText;
  bool intrinsicUsed[LLVM_INTR_COUNT];
  bool vaListDefined;  // %struct.va_list is in the header
  // The body's finished text that comes before bodyText: the files of
  // filesBefore in order, then bodyFd (the one written to; -1 for none).
  std::vector<int> filesBefore;
  int bodyFd = -1;
  bool spillOff;       // all text stays in memory (-g edits it at the end; no file can be made)
  bool spillFailed;    // a write to one of the unnamed files failed
  // Registers (procedure, number) that hold the address of a variable's
  // own string descriptor, never one reached through a pointer.
  std::set<std::pair<const Symbol*, int64_t>> ownDescs;
};

extern LlvmEmitCtx llvmCtx;
extern const BackendTable llvmEmitBackendTable;

void llvmEmitCtxInit();
// Bytes of finished text held before they go to a file.
extern int64_t llvmSpillAt;
// text from `from` on appended to *fd (made on first use) and cut from
// text; false, with text as it was, when it stays in memory.
bool llvmEmitSpill(int* fd, std::string& text, size_t from);
// The same when text holds at least llvmSpillAt bytes from `from` on.
void llvmEmitSpillLarge(int* fd, std::string& text, size_t from);
// fd's text (from the module-level procedure) follows the body's files:
// later text goes after it.
void llvmEmitSpillAppendFile(int fd);
void llvmEmitSpillClose(int* fd);
void llvmEmitWriteLine(std::string_view text);
void llvmEmitWriteComment(std::string_view text);
void llvmEmitEchoOp(std::string_view text);
// The same, for a line given in parts: the parts go straight into the
// section, without a string of the whole line.
void llvmEmitWriteParts(std::initializer_list<std::string_view> parts);
void llvmEmitEchoParts(std::initializer_list<std::string_view> parts);
void llvmEmitWriteLabelLine(std::string_view name);
void llvmEmitUseIntrinsic(int row);
const char* llvmEmitIntrinsicDecl(int row);

void llvmEmitInit();
void llvmEmitEnd();
bool llvmEmitFileBegin();
void llvmEmitFileEnd();
int64_t llvmEmitGetOptionValue(int64_t option);

// ---------------------------------------------------------------------------
// llvm_type.cpp: type texts, record types, procedure headers

enum : uint64_t {
  LLVM_STATS_TYPEEMITTED = 0x4000000,
  LLVM_STATS_TYPEEMITTING = 0x8000000,
};

void llvmEmitTypeNamesInit(bool is64Bit);
void llvmEmitTypeNamesReset();
std::string llvmEmitTypeName(Dtype dtype, Symbol* subtype);
void llvmEmitNamedType(Symbol* sym);
void llvmEmitTypeDecl(Symbol* udt);
// One member of a record's LLVM type: a field, or a byte filler (no field).
struct LlvmMember {
  int64_t offset;
  int64_t size;
  std::string type;
  Symbol* field;
};
struct LlvmRecordLayout {
  std::vector<LlvmMember> members;
  bool packed;    // written <{ }>: LLVM's own layout would differ
  int64_t align;  // LLVM's alignment of the type
};
const LlvmRecordLayout& llvmEmitRecordLayout(Symbol* udt);
// ", align N" for storage of a record type that LLVM would align less than
// the C back end does, or of a fixed wide string; empty otherwise.
std::string llvmEmitAlignText(Dtype dtype, Symbol* subtype);
std::string llvmEmitUdtNameText(Symbol* sym);
std::string llvmEmitGlobalTypeText(Symbol* sym);
// The storage type with the array dimensions from fromDim on: the element
// type of dimension fromDim - 1.
std::string llvmEmitStorageTypeText(Symbol* sym, int64_t fromDim);
std::string llvmEmitArrayTypeText(int64_t count);
std::string llvmEmitProcHeader(Symbol* proc, bool omitNames, bool typeOnly);
// The type a record result travels as in the C convention's registers
// (System V x86-64: one or two eightbytes); empty where the record itself is
// the IR's result type or none is returned by value.
std::string llvmEmitResultCoercion(const Symbol* proc);
// How a record passed by value travels in the C convention: in registers as
// `type` (direct), or as a pointer of `type` to a copy (indirect; attr is
// " byval(...)" where the callee's frame holds the copy). Empty type for
// anything else, which travels as itself.
struct LlvmRecordArg {
  std::string type;
  bool indirect = false;
  std::string attr;
};
LlvmRecordArg llvmEmitRecordArgForm(Dtype dtype, Symbol* subtype);
// The x86-64 System V list record (not a pointer to it): passed by its address.
bool llvmEmitIsSysvList(Dtype dtype, const Symbol* subtype);
// The form of a parameter of proc, by the registers its earlier parameters
// leave over.
LlvmRecordArg llvmEmitParamArgForm(Symbol* proc, Symbol* param);
// The IR result type of a procedure's definition, declaration and calls.
std::string llvmEmitResultTypeText(Symbol* proc);
std::string llvmEmitCallConvText(Symbol* proc);
// " inreg" for an argument that the procedure's convention passes in a register.
std::string llvmEmitRegParamAttr(const Symbol* proc, const Symbol* param);
std::string llvmEmitParamName(Symbol* sym);
// The symbol's name in the IR: "@" for module-level storage and procedures,
// "%" for locals; labels carry no sigil.
const char* llvmEmitBackendName(Symbol* sym);
// The parameter's type as it is passed.
void llvmEmitParamType(Symbol* param, Dtype* dtype, Symbol** subtype);

// ---------------------------------------------------------------------------
// llvm_decl.cpp: variables, declarations, procedure frames

void llvmEmitSetProcBeginLine(Symbol* proc);
void llvmEmitSetProcEndLine(Symbol* proc);
void llvmEmitProcAllocArg(Symbol* proc, Symbol* paramVar);
void llvmEmitProcAllocLocal(Symbol* proc, Symbol* var);
void llvmEmitDebugScopeBegin(Symbol* scope);
void llvmEmitDebugScopeEnd(Symbol* scope);
void llvmEmitProcStatics(Symbol* firstLocal);
void llvmEmitProcBegin(Symbol* proc, Symbol* initLabel);
void llvmEmitProcEnd(Symbol* proc, Symbol* initLabel, Symbol* exitLabel);
void llvmEmitScopeBegin(Symbol* scope);
void llvmEmitScopeEnd(Symbol* scope);
void llvmEmitDecl(Symbol* var);
// The next line of the open procedure names sym's storage as `type`: a
// DATA table that module-level code names while written in stretches can
// still grow, so its type is brought up to date when the procedure ends.
void llvmEmitNoteArrayType(Symbol* sym, const std::string& type);
// Sets the module-level procedure aside between stretches of its code.
extern const IrProcSwitch llvmEmitProcSwitch;
// The same keeping every symbol: -g describes the frame's variables and
// blocks from the symbol lists when the procedure ends.
extern const IrProcSwitch llvmEmitProcSwitchKeeping;
std::string llvmEmitGlobalLinkage(const Symbol* sym);  // "internal " or ""
void llvmEmitVariable(Symbol* sym);
// Forgets the stack slots of the procedure that ended.
void llvmEmitLocalsReset();
// A literal that static data names is written at once.
void llvmEmitLiteralNamed(Symbol* sym);
// A label's address inside the open procedure (blockaddress); the label
// becomes a destination of the procedure's indirect branches.
std::string llvmEmitLabelAddress(Symbol* label);
// Marker that the procedure end replaces by its address-taken labels.
inline constexpr const char* LLVM_INDIRECT_DESTS = "\x01" "dests" "\x01";
void llvmEmitGlobalCallback(Symbol* sym);
void llvmEmitDeclare(Symbol* proc);
void llvmEmitDeclareAll();  // llvmEmitDeclare over the global procedures
void llvmEmitAddCtorDtor(Symbol* proc);
// The procedure being written, or null.
Symbol* llvmCurrentProc();
// A fresh stack slot of the open procedure (in its entry block); its name.
std::string llvmEmitFrameSlot(const std::string& type);
// Reinterprets a value through a stack slot of slotType (the larger of the
// two types): stores `value` as fromType and loads toType into `into`.
void llvmEmitReinterpret(const std::string& into, const std::string& toType, const std::string& value,
                         const std::string& fromType, const std::string& slotType);

// ---------------------------------------------------------------------------
// llvm_lit.cpp: constants, operand texts, string escaping

std::string llvmEmitConstInt(int64_t value);
std::string llvmEmitConstIntExpr(Dtype dtype, Symbol* subtype, int64_t value);
std::string llvmEmitConstFloat(double value);
std::string llvmEmitOperandText(const IrVreg* vreg);
bool llvmEmitIsStringConst(const Symbol* sym);
// A string variable stored as a byte array (not through a pointer).
bool llvmEmitHasByteStorage(const Symbol* sym);
std::string llvmEmitVregText(const IrVreg* vreg);
// The symbol's source name (its alias where it has one), for the echo comments.
std::string_view llvmEmitSymbolText(const Symbol* sym);
void llvmEmitZStringLiteral(std::string& out, int64_t count, const char* bytes, int64_t length);
void llvmEmitWStringLiteral(std::string& out, int64_t count, const char32_t* chars, int64_t length,
                            int64_t wcharSize);

// ---------------------------------------------------------------------------
// llvm_ops.cpp: loads, stores, addresses, conversions, arithmetic

void llvmEmitSetVregDataType(IrVreg* vreg, Dtype dtype, Symbol* subtype);
void llvmEmitVregForAccess(IrVreg* vreg);
void llvmEmitLoadVreg(IrVreg* vreg);
// Cast opcode from one type to another; empty when none is needed.
std::string_view llvmEmitCastOpcode(Dtype to, Dtype from);
void llvmEmitConvertCore(IrVreg* dst, IrVreg* src);
void llvmEmitStoreInstr(IrVreg* dst, IrVreg* src);
void llvmEmitConvert(IrVreg* dst, IrVreg* src);
void llvmEmitStore(IrVreg* dst, IrVreg* src);
void llvmEmitSpillRegs();
void llvmEmitLoad(IrVreg* vreg);
void llvmEmitLoadRes(IrVreg* value, IrVreg* result);
void llvmEmitAddr(int32_t op, IrVreg* operand, IrVreg* result);
// The address is a variable's own string descriptor: neither a parameter's
// nor one reached through a pointer, which may be one of the runtime's
// temporaries that only its routines release.
bool llvmEmitIsOwnDesc(const IrVreg* address);

std::string_view llvmEmitBopOpcode(int32_t op, Dtype dtype);
bool llvmEmitSupportsOp(int32_t op, Dtype dtype);
void llvmEmitBopCore(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Symbol* label);
void llvmEmitBop(int32_t op, IrVreg* lhs, IrVreg* rhs, IrVreg* res, Symbol* label);
void llvmEmitUop(int32_t op, IrVreg* lhs, IrVreg* res);

// ---------------------------------------------------------------------------
// llvm_flow.cpp: labels, branches, switches, calls, block memory

void llvmEmitLabel(Symbol* label);
void llvmEmitBranch(int32_t op, Symbol* label);
void llvmEmitJumpPtr(IrVreg* target);
void llvmEmitJmpTb(IrVreg* selector, Symbol* tableSym, const int64_t* values, Symbol* const* labels,
                   int64_t count, Symbol* defLabel, int64_t bias, int64_t span);
void llvmEmitCall(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level);
void llvmEmitCallPtr(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop, int64_t level);
void llvmEmitMem(int32_t op, IrVreg* dst, IrVreg* second, int64_t bytes);
void llvmEmitVarArgOp(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result);
// Defines %struct.va_list, the target's variadic-list object, once.
void llvmEmitDefineVaList();

// ---------------------------------------------------------------------------
// llvm_data.cpp: static initialisers, compile-time information, comments,
// inline assembly, line information

void llvmEmitVarIniBegin(Symbol* var);
void llvmEmitVarIniEnd(Symbol* var);
void llvmEmitVarIniI(Symbol* target, int64_t value);
void llvmEmitVarIniF(Symbol* target, double value);
void llvmEmitVarIniOfs(Symbol* target, Symbol* addressed, int64_t offset);
void llvmEmitVarIniStr(int64_t room, const char* literal, int64_t length);
void llvmEmitVarIniWstr(int64_t room, const char16_t* literal, int64_t length);
void llvmEmitVarIniPad(int64_t bytes);
void llvmEmitVarIniScopeBegin(Symbol* group, int64_t isArray);
void llvmEmitVarIniScopeEnd();
void llvmEmitCtInfoBegin();
void llvmEmitCtInfoString(const char* text);
void llvmEmitCtInfoEnd();
void llvmEmitComment(const char* text);
void llvmEmitAsmLine(AstAsmItem* first);
void llvmEmitDbg(int32_t op, Symbol* proc, int64_t ex, const char* file);

// ---------------------------------------------------------------------------
// llvm_debug.cpp: -g as debug metadata

void llvmDebugReset();
// " !dbg !N" for the define line of the procedure being opened, or empty.
std::string llvmDebugProcBegin();
// The open procedure's subprogram while it is set aside (-1 without -g),
// and back.
int llvmDebugProcSuspend();
void llvmDebugProcResume(int node);
// Gives each instruction of the procedure's text (from `from` on) its line.
void llvmDebugProcEnd(Symbol* proc, std::string& body, size_t from);
// Appends the metadata nodes.
void llvmDebugFileEnd(std::string& out);
// The comment that marks where a SCOPE block begins or ends in the code.
std::string llvmDebugScopeMark(bool begin, int64_t scope);
