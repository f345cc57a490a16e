// Back-end interface: the table of 68 operations through which the tree layer
// writes a module, the capability word beside it, the virtual registers the
// operations pass around, and the routines shared by the C, LLVM and 64-bit
// back ends. The tree layer calls only the active table, never an instance,
// and never calls a slot that the selected back end leaves empty (null).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

#include "symbols/sym.h"

struct AstAsmItem;
struct IrVreg;

// ---------------------------------------------------------------------------
// ir_backend.cpp: the table, its selection per module, the instances

// Capability word of the active back end (bits below).
using BackendCapFlags = uint32_t;

enum IrCap : uint32_t {
  IRCAP_SSE = 0x1,                 // 32-bit back end: floating point in SSE registers
  IRCAP_FLOATIMM = 0x2,            // floating-point constants may be IMM vregs
  IRCAP_FLOATCONDBRANCH = 0x4,     // branch directly on a floating-point condition
  IRCAP_FLOATSELFOP = 0x8,         // x = x op y on floats becomes one self operation
  IRCAP_INTCONDBRANCH = 0x100,     // branch directly on an integer value (JEQ/JNE)
  IRCAP_INTSELFOP = 0x200,         // x = x op y on integers becomes one self operation
  IRCAP_OTHERCONDBRANCH = 0x400,   // branch directly on a condition of the other group
  IRCAP_MULCONST = 0x10000,        // index products with 1..9 fold into the IDX multiplier
  IRCAP_HIGHLEVEL = 0x20000,       // ask irSupportsOp before building a unary math op
};

// Back-end option values (CFG_OPT_BACKEND).
enum IrBackendId : int64_t {
  IR_BACKEND_GAS = 0,    // 32-bit x86 assembly
  IR_BACKEND_GCC = 1,    // C for GCC
  IR_BACKEND_LLVM = 2,   // LLVM IR
  IR_BACKEND_GAS64 = 3,  // 64-bit x86 assembly
};

// The 68 operations in their fixed slot order, then the capability word.
// Integers are signed 64-bit; texts are NUL-terminated; "true when" results
// are bool. Slot numbers are given for cross-reference with the instances.
struct BackendTable {
  // module frame and queries
  void (*irInit)();                                              // 0
  void (*irEnd)();                                               // 1
  bool (*irEmitBegin)();                                         // 2: false when the output cannot be created
  void (*irEmitEnd)();                                           // 3
  int64_t (*irGetOptionValue)(int64_t option);                   // 4: only option 1 (inline block size)
  bool (*irSupportsOp)(int32_t op, Dtype dtype);                 // 5: only with IRCAP_HIGHLEVEL
  // procedures
  void (*irSetProcBeginLine)(Symbol* proc);                      // 6
  void (*irSetProcEndLine)(Symbol* proc);                        // 7
  void (*irProcAllocArg)(Symbol* proc, Symbol* paramVar);        // 8: empty in C
  void (*irProcAllocLocal)(Symbol* proc, Symbol* var);           // 9: empty in C
  const char* (*irProcGetFrameRegName)();                        // 10: 32-bit back end only
  void (*irDebugScopeBegin)(Symbol* scope);                      // 11
  void (*irDebugScopeEnd)(Symbol* scope);                        // 12
  void (*irEmitProcStatics)(Symbol* firstLocal);                 // 13
  void (*irEmitConvert)(IrVreg* dst, IrVreg* src);               // 14
  void (*irEmitLabel)(Symbol* label);                            // 15
  void (*irEmitLabelNoFlush)(Symbol* label);                     // 16
  void (*irEmitReturn)(int64_t bytesToPop);                      // 17: empty in C, LLVM
  void (*irEmitProcBegin)(Symbol* proc, Symbol* initLabel);      // 18
  void (*irEmitProcEnd)(Symbol* proc, Symbol* initLabel, Symbol* exitLabel);  // 19
  void (*irEmitPushArg)(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level,
                        IrVreg* regVreg);                        // 20
  void (*irEmitAsmLine)(AstAsmItem* first);                      // 21
  void (*irEmitComment)(const char* text);                       // 22
  // values and operations
  void (*irEmitBop)(int32_t op, IrVreg* left, IrVreg* right, IrVreg* result, Symbol* label);  // 23
  void (*irEmitUop)(int32_t op, IrVreg* operand, IrVreg* result);  // 24
  void (*irEmitStore)(IrVreg* dst, IrVreg* src);                 // 25
  void (*irEmitSpillRegs)();                                     // 26
  void (*irEmitLoad)(IrVreg* vreg);                              // 27
  void (*irEmitLoadRes)(IrVreg* value, IrVreg* result);          // 28
  void (*irEmitStack)(int32_t op, IrVreg* vreg, int64_t unused); // 29: assembly back ends only
  void (*irEmitAddr)(int32_t op, IrVreg* operand, IrVreg* result);  // 30
  // calls and control flow
  void (*irEmitCall)(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level);  // 31
  void (*irEmitCallPtr)(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop,
                        int64_t level);                          // 32
  void (*irEmitStackAlign)(int64_t bytes);                       // 33: 32-bit back end only
  void (*irEmitJumpPtr)(IrVreg* target);                         // 34
  void (*irEmitBranch)(int32_t op, Symbol* label);               // 35
  // values[count] ascending and relative to bias, labels[count] matching
  void (*irEmitJmpTb)(IrVreg* selector, Symbol* tableSym, const int64_t* values,
                      Symbol* const* labels, int64_t count, Symbol* defLabel, int64_t bias,
                      int64_t span);                             // 36
  void (*irEmitMem)(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes);  // 37
  void (*irEmitVarArgOp)(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result);  // 38
  void (*irEmitScopeBegin)(Symbol* scope);                       // 39
  void (*irEmitScopeEnd)(Symbol* scope);                         // 40
  void (*irEmitDecl)(Symbol* var);                               // 41
  // ex: the line number for AST_OP_DBG_LINEINI, the scope symbol's address
  // for the scope operators; file: the source being read, or null
  void (*irEmitDbg)(int32_t op, Symbol* proc, int64_t ex, const char* file);  // 42
  // static data
  void (*irEmitVarIniBegin)(Symbol* var);                        // 43
  void (*irEmitVarIniEnd)(Symbol* var);                          // 44
  void (*irEmitVarIniI)(Symbol* target, int64_t value);          // 45
  void (*irEmitVarIniF)(Symbol* target, double value);           // 46
  void (*irEmitVarIniOfs)(Symbol* target, Symbol* addressed, int64_t offset);  // 47
  // room: the target's length in characters less one; literal in the internal escape form
  void (*irEmitVarIniStr)(int64_t room, const char* literal, int64_t length);  // 48
  void (*irEmitVarIniWstr)(int64_t room, const char16_t* literal, int64_t length);  // 49
  void (*irEmitVarIniPad)(int64_t bytes);                        // 50
  void (*irEmitVarIniScopeBegin)(Symbol* group, int64_t isArray);  // 51: isArray -1 or 0
  void (*irEmitVarIniScopeEnd)();                                // 52
  // compile-time information
  void (*irEmitCtInfoBegin)();                                   // 53
  void (*irEmitCtInfoString)(const char* text);                  // 54
  void (*irEmitCtInfoEnd)();                                     // 55
  // virtual registers
  IrVreg* (*irAllocVreg)(Dtype dtype, Symbol* subtype);          // 56: REG
  IrVreg* (*irAllocVregImm)(Dtype dtype, Symbol* subtype, int64_t value);  // 57
  IrVreg* (*irAllocVregImmF)(Dtype dtype, Symbol* subtype, double value);  // 58
  IrVreg* (*irAllocVregVar)(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset);  // 59
  IrVreg* (*irAllocVregIdx)(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset,
                            int64_t multiplier, IrVreg* index);  // 60
  IrVreg* (*irAllocVregPtr)(Dtype dtype, Symbol* subtype, int64_t offset, IrVreg* pointer);  // 61
  IrVreg* (*irAllocVregOfs)(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset);  // 62
  void (*irSetVregDataType)(IrVreg* vreg, Dtype dtype, Symbol* subtype);  // 63
  // register hooks of the 32-bit three-address form
  int64_t (*irGetDistance)(IrVreg* vreg);                        // 64
  void (*irLoadVr)(int64_t reg, IrVreg* vreg, bool bindOnly);    // 65
  void (*irStoreVr)(IrVreg* vreg, IrVreg* parent);               // 66
  void (*irXchgTos)(int64_t reg);                                // 67

  BackendCapFlags capFlags;
};
static_assert(sizeof(BackendTable) == 68 * sizeof(void (*)()) + sizeof(void*));

inline constexpr int IR_BACKEND_SLOTS = 68;

// The active table of the module being compiled (cfgEnv.activeBackend points
// to it); its capability word is 0 between modules.
BackendTable& irActive();

// Installs the instance chosen by CFG_OPT_BACKEND (a value outside 0..3 means
// the 32-bit back end), clears the capability word and calls its irInit.
// False when that back end is not part of this build: the table stays empty.
[[nodiscard]] bool irSelectBackend();
// Calls irEnd of the active table and empties it.
void irReleaseBackend();

// The instance of a back end, or null when this build has none.
const BackendTable* irBackendInstance(int64_t backendId);

// The C back end's instance (cemit_table.cpp).
extern const BackendTable cEmitBackendTable;

// Setting aside the procedure being written while other procedures are
// written, and taking it up again where it stopped: module-level code is
// written a stretch at a time, between procedures that end meanwhile. Only
// between two statements at the procedure's own level, with no block open.
struct IrProcSwitch {
  void (*suspend)();
  void (*resume)();
  // Told of a symbol of a written stretch before it is freed. Null when the
  // writer keeps per-symbol state it cannot drop: such symbols then stay,
  // since a later symbol at the same address would inherit that state.
  void (*forget)(const Symbol* sym) = nullptr;
};

// The active back end's, or null when it cannot set a procedure aside.
// irSelectBackend installs it; the setter serves tables made by hand.
const IrProcSwitch* irActiveProcSwitch();
void irSetActiveProcSwitch(const IrProcSwitch* procSwitch);

extern const IrProcSwitch cEmitProcSwitch;

// ---------------------------------------------------------------------------
// ir_vreg.cpp: virtual registers and pending arguments

enum IR_VREGTYPE : int64_t {
  IR_VREGTYPE_IMM = 0,  // the constant value
  IR_VREGTYPE_VAR = 1,  // memory of sym at offset
  IR_VREGTYPE_IDX = 2,  // memory of sym (or none) at offset + index value
  IR_VREGTYPE_PTR = 3,  // memory at pointer value + offset
  IR_VREGTYPE_REG = 4,  // a temporary value, number regNum
  IR_VREGTYPE_OFS = 5,  // the address of sym + offset (a constant, not memory)
};

// Fifteen words; the first twelve mean the same with every back end.
struct IrVreg {
  IR_VREGTYPE kind;
  Dtype dtype;
  Symbol* subtype;       // UDT, enum or prototype completing dtype
  int64_t regNum;        // REG: number within the procedure; else -1
  int64_t sseForm;       // 32-bit back end: float held in SSE form
  int64_t vectorWidth;   // lanes of a vectorised value, 0 for a scalar
  int64_t value;         // IMM: the integer, or the bits of the double
  Symbol* sym;           // VAR, IDX, OFS
  int64_t offset;        // VAR, IDX, PTR, OFS: byte offset
  int64_t multiplier;    // IDX: index scale (32-bit back end; 0 in shared vregs)
  IrVreg* indexVreg;     // IDX: the index; PTR: the pointer
  IrVreg* auxVreg;       // 32-bit back end: high half of a 64-bit value
  void* useHead;         // the 32-bit back end's own bookkeeping
  void* useTail;
  int64_t lastUse;
};
static_assert(std::is_trivially_copyable_v<IrVreg>);

// One queued call argument.
struct PendingArg {
  Symbol* param;   // null for a hidden argument
  IrVreg* vreg;
  int64_t level;   // call level given by the tree layer
  PendingArg* prev;  // the IR layer's links, older and newer
  PendingArg* next;
};

void irSharedInit();
void irSharedEnd();
void irResetRegNumbers();
// The next REG number, to continue a procedure that was set aside.
int64_t irRegNumberMark();
void irSetRegNumberMark(int64_t next);
void irResetVregs();
IrVreg* irNewVreg(Dtype dtype, Symbol* subtype, IR_VREGTYPE kind);

IrVreg* irSharedAllocVreg(Dtype dtype, Symbol* subtype);
IrVreg* irSharedAllocVregImm(Dtype dtype, Symbol* subtype, int64_t value);
IrVreg* irSharedAllocVregImmF(Dtype dtype, Symbol* subtype, double value);
IrVreg* irSharedAllocVregVar(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset);
IrVreg* irSharedAllocVregIdx(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset,
                             int64_t multiplier, IrVreg* index);
IrVreg* irSharedAllocVregPtr(Dtype dtype, Symbol* subtype, int64_t offset, IrVreg* pointer);
IrVreg* irSharedAllocVregOfs(Dtype dtype, Symbol* subtype, Symbol* sym, int64_t offset);
void irSharedPushArg(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level,
                     IrVreg* regVreg);

// The double held by an IMM vreg of a floating-point type.
double irVregImmF(const IrVreg* vreg);

// Pending arguments of one call level, newest first: each call operation
// takes them from the tail while their level matches, and removes them.
[[nodiscard]] PendingArg* irPendingTail();
[[nodiscard]] PendingArg* irPendingPrev(PendingArg* arg);
void irPendingRemove(PendingArg* arg);
int64_t irPendingCount();

// Calls fn for every DATA table of the module, the newest first.
void irForEachGlobalSym(void (*fn)(Symbol* sym));
// Hands the variable's pending static initialiser to the static-data
// operations of the active table and clears it.
void irEmitSymbolIni(Symbol* sym);

// Writes the texts to the back end's output file and closes it (*fd becomes
// -1); a failed write or close removes the file and is ERR_FILE_ACCESS on its
// name, so an incomplete file never passes for a compiled module.
void irWriteOutputFile(int* fd, std::initializer_list<std::string_view> texts);
void irWriteOutputFile(int* fd, const std::vector<std::string_view>& texts);
// The same close after parts written by hand: ok false removes the file too.
void irCloseOutputFile(int* fd, bool ok);
// All of text written to fd; false on a failed write.
[[nodiscard]] bool irWriteAll(int fd, std::string_view text);
// All that the file from holds (from its start) appended to fd.
[[nodiscard]] bool irCopyFileTo(int from, int fd);
// An unnamed file for finished text in the output's folder (nothing is left
// of it whatever way the compiler ends, and the copy at the end stays on one
// file system); -1 when none can be made there.
[[nodiscard]] int irOpenSpillFile();

// The x86 condition-code suffix of a comparison operator (signed or
// unsigned), nullptr for any other operator.
const char* irCondSuffix(int64_t op, bool sign);
