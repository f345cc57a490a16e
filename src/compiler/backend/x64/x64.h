// The 64-bit x86 back end: GNU assembler text in Intel syntax for the
// System V AMD64 convention. Lines collect in in-memory buffers (header,
// procedures, data, and the current procedure's prologue, body, epilogue);
// nothing reaches the output file before the module ends, but finished
// text past 1 MB waits in unnamed files beside it. Values of REG vregs live
// in the general registers (x64_regs.cpp); rax, xmm0 and xmm1 are the
// scratch registers of every operation and are never handed out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/ir.h"
#include "symbols/sym.h"

// ---------------------------------------------------------------------------
// x64_out.cpp: back-end state and the line writer

enum X64Buffer : int64_t {
  X64_BUF_HEADER = 0,
  X64_BUF_DATA = 2,
  X64_BUF_PROLOGUE = 3,
  X64_BUF_BODY = 4,
  X64_BUF_EPILOGUE = 5,
};

struct X64State {
  int64_t indent;            // indentation level of the next line (3 blanks each)
  int64_t buffer;            // X64Buffer the next line goes to
  std::string headerText;    // syntax line, first section
  std::string procsText;     // finished procedures since the last of procsPieces
  std::vector<std::string> procsPieces;  // finished procedures before procsText, in order
  std::vector<std::string> bodyPieces;   // current procedure: its statements before bodyText
  std::string dataText;      // module variables, literals, tables
  std::string prologueText;  // current procedure: entry and frame set-up
  std::string bodyText;      // current procedure: its statements
  std::string epilogueText;  // current procedure: frame tear-down
  std::string section;       // section last switched to by x64SetSection
  int64_t callArgSlots;      // largest count of 8-byte stack arguments of a call
  int64_t paramIntRegs;      // integer argument registers taken by parameters
  int64_t paramSseRegs;      // xmm argument registers taken by parameters
  int64_t paramStackOffset;  // offset above rbp of the next stack parameter
  int64_t frameSize;         // bytes of frame below rbp allocated so far
  int64_t spillLimit;        // frame size at which spills would meet a call's temporaries
  uint32_t usedRegs;         // bit per register handed out in the procedure
  int32_t cmpReg;            // register the last "cmp" line freed
  int32_t cmpVreg;           // vreg it held, -2 when none
  int32_t cmpCountdown;      // lines before cmpVreg expires
  int32_t spillCount;        // spill slots of the procedure
  bool inCallSetup;          // a call's arguments are being loaded
  bool variadic;             // the procedure's last parameter is ...
  bool stackCheckUsed;       // a procedure checks the running stack total
  bool sse41Used;            // a conversion tests the start-up SSE4.1 probe
  int64_t resultSlot;        // frame offset of the function result, 0 when none
  size_t resultStoreAt;      // where the last store of rax to the result slot starts in bodyText
  size_t resultStoreEnd;     // bodyText's size right after it, 0 when none
  bool jumpsIndirectly;      // the body jumps through a register or memory
  bool opaqueBody;           // the body holds user assembly: only its text tells
  size_t rereadLimit;        // body size from which the passes over the finished body read none
  std::vector<int32_t> labelMentions;  // mentions in the text written of each own label, by number
  int64_t ctorCount;         // module constructors written
  int64_t dtorCount;         // module destructors written
  int64_t localLabels;       // labels the back end made itself (returns, tables)
  int64_t target;            // target system id
  bool sysV;                 // System V argument passing
  bool inProc;               // a procedure is being generated
  int fileFd;                // the open output file, -1 when closed
  std::vector<int> doneFds;  // files of finished procedures before procsFd, in order
  int procsFd = -1;          // finished procedures before procsPieces, -1 when none
  int bodyFd = -1;           // module-level procedure: its settled body before bodyPieces
  bool spillFailed = false;  // a write to one of those files failed
  bool spillUnavailable = false;  // no such file can be made beside the output
  std::string firstError;    // the first case the back end could not generate
};

extern X64State x64State;

void x64StateInit();
void x64StateDestroy();
// Copies a short text with fixed-size moves the compiler writes inline
// (the pieces overlap instead of looping over bytes): lines are built from
// many short parts.
inline void x64CopyShort(char* to, const char* from, size_t n) {
  if (n > 32) {
    std::memcpy(to, from, n);
  } else if (n > 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}
void x64EmitLine(std::string_view line, int mode);
void x64EmitInsn(std::string_view line);
void x64SetSection(std::string_view name);
int64_t x64NextPow2(int64_t n);
std::string x64FloatText(double value, Dtype dtype, bool withDirective);
// The three lines that mark a case the back end cannot generate; the
// assembler then rejects the file.
void x64EmitError(std::string_view what);
// What the writer knows of the body as it writes it, so that the passes
// over the finished body need not search its text: a mention of a label of
// its own (".Lzq" and its number; other names are ignored), one gone
// (delta -1), a jump through a register or memory.
void x64NoteLabelMentionSlow(std::string_view name, int32_t delta);
// Whether the passes over the finished body will read the current one:
// not once it is settled, nor when it reaches rereadLimit. Only then is
// anything noted.
inline bool x64RereadsBody() {
  return x64State.bodyPieces.empty() && x64State.bodyFd < 0 && x64State.bodyText.size() < x64State.rereadLimit;
}
inline void x64NoteLabelMention(std::string_view name, int32_t delta = 1) {
  if (x64RereadsBody())
    x64NoteLabelMentionSlow(name, delta);
}
inline void x64NoteIndirectJump() { x64State.jumpsIndirectly = true; }

// ---------------------------------------------------------------------------
// x64_regs.cpp: registers, spill slots and the register-use tracker

enum X64Reg : int32_t {
  X64_RAX, X64_RBX, X64_RCX, X64_RDX, X64_RSI, X64_RDI, X64_RBP, X64_RSP,
  X64_R8, X64_R9, X64_R10, X64_R11, X64_R12, X64_R13, X64_R14, X64_R15,
  X64_RIP, X64_KREG_XXX,
};
extern const char* const x64RegNames64[18];
extern const char* const x64RegNames32[18];
extern const char* const x64RegNames16[18];
extern const char* const x64RegNames8[18];

// X64RegState: a vreg id (0 or more) or one of these.
inline constexpr int32_t X64_REG_FREE = -2;
inline constexpr int32_t X64_REG_RESERVED = -3;  // rbp, rsp
inline constexpr int32_t X64_REG_LOCKED = -4;    // an argument register during call setup
extern int32_t x64RegState[16];
// Registers that the operation being written still reads: no allocation
// takes them as its victim.
extern uint32_t x64Pinned;

struct X64SpillSlot {
  int32_t id;      // 1-based, in order of creation
  int32_t vreg;    // the live vreg the slot belongs to, X64_REG_FREE when none
  int32_t offset;  // rbp offset, negative
  bool holds;      // the value is there, not in a register
};

void x64RegsModuleBegin();
void x64RegsProcBegin();
const std::vector<X64Reg>& x64Volatiles();
X64Reg x64AllocReg(int32_t vreg, int64_t requested);
X64Reg x64FindReg(int32_t vreg);
X64Reg x64RegOfVreg(int32_t vreg);
int32_t x64NewTempVreg();
std::string x64NewTempReg();
X64SpillSlot* x64SlotOf(int32_t vreg);
X64SpillSlot* x64SpillSlotFor(X64Reg reg);
void x64SpillReg(X64Reg reg);
void x64SpillVolatiles();
// Every register value to its slot: the state every branch and label meets.
void x64SpillAll();
void x64LockArgRegs(int flag);
// The vreg's value has been read for the last time: its slot, if it has
// one, is free for the next value spilled.
void x64ReleaseSlot(int32_t vreg);
// Forgets where a vreg was: it is about to receive a new value.
void x64DropVreg(int32_t vreg);
void x64EmitHelperCall(const std::string& name, IrVreg* result, X64Reg reg);
// What a line's text says, read once: the same lines come again and again
// (loads and stores of the same frame slots, the same calls), so it is
// looked up by the text. Valid until the next line is looked up.
struct X64LineFacts {
  // The tracker's: the line may read a value; a cmp notes its first
  // operand; add, sub and imul read and keep their destination.
  bool examined = false;
  bool compare = false;
  bool arith = false;
  uint32_t named = 0;        // registers named as words of their own
  uint32_t destination = 0;  // of these, those that stand before a comma
  uint32_t selfMove = 0;     // of these, those moved onto themselves ("r11, r11")
  // The peephole's: mnemonic length and the operands, as offsets.
  uint32_t mnemonicLen = 0;
  uint32_t o1At = 0, o1Len = 0;
  uint32_t o2At = 0, o2Len = 0;
};
const X64LineFacts& x64LineFacts(std::string_view line);
void x64TrackRegisters(std::string_view line);
void x64TrackLine(const X64LineFacts& facts);
// The frame ranges (offset, bytes) of the procedure's spill slots.
void x64SpillSlotRanges(std::vector<std::pair<int64_t, int64_t>>& out);
// Setting aside the register state of the procedure written so far (the
// next procedure starts from free registers), and taking it up again.
void x64RegsSetAside();
void x64RegsTakeUp();

// ---------------------------------------------------------------------------
// x64_peep.cpp: the peephole optimiser over the body's lines

// The line to write in place of the given one (itself when no rule
// rewrites it); valid until the next line is written.
std::string_view check_optim(std::string_view line, const X64LineFacts* facts = nullptr);
void x64PeepholeReset();
// The optimiser is on unless the environment says otherwise (a test hook).
bool x64PeepholeEnabled();
void x64PeepholeSetAside();
// Where the line the peephole holds starts in the body (npos when none),
// and the body losing that many bytes at its start.
size_t x64PeepholeHeldAt();
void x64PeepholeShift(size_t removed);
void x64PeepholeTakeUp();

// ---------------------------------------------------------------------------
// x64_stabs.cpp: stabs debug information (-g)

inline constexpr int64_t N_FUN_STAB = 36;
inline constexpr int64_t N_SLINE_STAB = 68;
inline constexpr int64_t N_SO_STAB = 100;
inline constexpr int64_t N_SO_C_STAB = 2;  // N_SO's description: the source language
inline constexpr int64_t N_LSYM_STAB = 128;
inline constexpr int64_t N_LBRAC_STAB = 192;
inline constexpr int64_t N_RBRAC_STAB = 224;
inline constexpr int64_t N_SOL_STAB = 132;

struct X64DebugState {
  int64_t nextTypeNumber;    // next free stabs type number
  int64_t pendingLine;       // source line of the next instruction line, -1 none
  std::string lastFile;      // file of the last N_SOL entry
  std::string currentFile;   // file that goes with pendingLine
  Symbol* currentProc;       // base of the procedure-relative values
};
extern X64DebugState x64Debug;

void x64StabReset();
void x64StabBegin(const std::string& file);
void x64StabAdd(const std::string& name, int64_t type, int64_t desc, const std::string& value);
void x64StabNoteSourceFile(const std::string& file);
std::string x64StabPointerText(Dtype& dt);
std::string x64StabTypeText(Symbol* sym, int64_t dims);
void x64StabProcBegin(Symbol* proc);
void x64StabProcEnd(bool afterRet);
void x64StabGlobalVar(Symbol* sym, int kind);
void x64StabLocalVar(Symbol* sym, bool isStatic, int64_t frameOffset);
void x64StabParam(Symbol* sym, int64_t frameOffset);
void x64StabLineBefore();
void x64StabModuleEnd();

// ---------------------------------------------------------------------------
// x64_frame.cpp: module begin and end, procedures, variables and data

void x64Init();
void x64End();
bool x64EmitBegin();
void x64EmitEnd();
int64_t x64GetOptionValue(int64_t option);
bool x64SupportsOp(int32_t op, Dtype dtype);
void x64SetProcBeginLine(Symbol* proc);
void x64SetProcEndLine(Symbol* proc);
void x64ProcAllocArg(Symbol* proc, Symbol* paramVar);
void x64ProcAllocLocal(Symbol* proc, Symbol* var);
void x64DebugScope(Symbol* scope);
void x64EmitProcStatics(Symbol* firstLocal);
void x64EmitProcBegin(Symbol* proc, Symbol* initLabel);
void x64EmitProcEnd(Symbol* proc, Symbol* initLabel, Symbol* exitLabel);
void x64EmitDecl(Symbol* var);
void x64EmitScope(Symbol* scope);
void x64EmitDbg(int32_t op, Symbol* proc, int64_t ex, const char* file);
void x64SetVregDataType(IrVreg* vreg, Dtype dtype, Symbol* subtype);

void x64EmitVarIniBegin(Symbol* var);
void x64EmitVarIniEnd(Symbol* var);
void x64EmitVarIniI(Symbol* target, int64_t value);
void x64EmitVarIniF(Symbol* target, double value);
void x64EmitVarIniOfs(Symbol* target, Symbol* addressed, int64_t offset);
void x64EmitVarIniStr(int64_t room, const char* literal, int64_t length);
void x64EmitVarIniWstr(int64_t room, const char16_t* literal, int64_t length);
void x64EmitVarIniPad(int64_t bytes);
void x64EmitVarIniScopeBegin(Symbol* group, int64_t isArray);
void x64EmitVarIniScopeEnd();
void x64EmitCtInfoBegin();
void x64EmitCtInfoString(const char* text);
void x64EmitCtInfoEnd();

// The assembler name of a symbol; labels get names unique in the module.
std::string x64SymName(Symbol* sym);
std::string_view x64SymNameView(Symbol* sym);
// Frame offset (below rbp, negative) of a local variable or a REG vreg's
// slot; made on first use.
int64_t x64VarHome(Symbol* var);
int64_t x64RegHome(int64_t regNum);
// A frame area of the procedure for a temporary of the given size.
int64_t x64FrameTemp(int64_t bytes);
bool x64IsFrameVar(const Symbol* var);
// The address of a local plus an offset is a value: the variable stays in
// memory. With no symbol, nothing on the frame may move to a register.
void x64NoteAddressTaken(Symbol* var, int64_t offset);
// The data label of a string literal, written out at module end.
std::string x64LiteralName(Symbol* lit);

// ---------------------------------------------------------------------------
// x64_ops.cpp: operands, operations, stores, calls, branches

// Where one argument or parameter travels under System V: up to two
// eightbytes in registers, or every eightbyte of it on the stack.
enum class X64ArgWhere : int32_t { Int, Sse, Stack };
inline constexpr int64_t X64_MAX_ARG_PARTS = 2;
struct X64ArgCounts {
  int64_t ints;   // integer registers taken
  int64_t sse;    // xmm registers taken
  int64_t stack;  // 8-byte stack slots taken
};
struct X64ArgClass {
  int64_t count;       // eightbytes in registers or scalar slots
  bool inMemory;       // a structure passed in the stack area
  bool byReference;    // Windows: a structure passed as the address of a copy
  int64_t stackBase;   // its first stack slot
  X64ArgWhere where[X64_MAX_ARG_PARTS];
  int64_t index[X64_MAX_ARG_PARTS];
};
// The integer argument registers of the target's convention, in order.
const std::vector<const char*>& x64IntArgRegs();
// Classifies the next argument and counts what it takes. On Windows every
// argument takes one position: the first four travel in rcx, rdx, r8, r9
// or xmm0-xmm3 by position, the rest in the stack slots above the 32-byte
// shadow area; a structure of other than 1, 2, 4 or 8 bytes goes by
// reference.
X64ArgClass x64ClassifyArg(Dtype dtype, const Symbol* subtype, X64ArgCounts& counts);

// How a structure of at most 16 bytes comes back in registers: 2 rax:rdx,
// 3 rax:xmm0, 5 xmm0:rax, 6 xmm0:xmm1; 0 when it does not.
int64_t x64PairOf(Dtype dtype, const Symbol* subtype);
// Loads a vreg's value into a 64-bit register, extended by its type.
void x64LoadReg(const char* reg, IrVreg* vreg);
// Stores a 64-bit register into a vreg by the vreg's type.
void x64StoreReg(IrVreg* vreg, const char* reg);

void x64EmitBop(int32_t op, IrVreg* left, IrVreg* right, IrVreg* result, Symbol* label);
void x64EmitUop(int32_t op, IrVreg* operand, IrVreg* result);
// A value re-typed without a conversion to an integer type of its size but
// the other signedness: its register is extended again by the new type.
void x64RetypeReg(IrVreg* v, Dtype dtype);
void x64EmitConvert(IrVreg* dst, IrVreg* src);
void x64EmitStore(IrVreg* dst, IrVreg* src);
void x64EmitSpillRegs();
void x64EmitLoad(IrVreg* vreg);
void x64EmitLoadRes(IrVreg* value, IrVreg* result);
void x64EmitAddr(int32_t op, IrVreg* operand, IrVreg* result);
// A vreg written anew no longer holds a variable's own descriptor address;
// none does past a label or procedure boundary.
void x64ForgetOwnDesc(int32_t vreg);
void x64ForgetOwnDescs();
void x64EmitCall(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level);
void x64EmitCallPtr(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop, int64_t level);
void x64EmitLabel(Symbol* label);
void x64EmitLabelText(std::string_view name);
void x64EmitJumpPtr(IrVreg* target);
void x64EmitBranch(int32_t op, Symbol* label);
void x64EmitJmpTb(IrVreg* selector, Symbol* tableSym, const int64_t* values, Symbol* const* labels,
                  int64_t count, Symbol* defLabel, int64_t bias, int64_t span);
void x64EmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes);
void x64EmitStack(int32_t op, IrVreg* vreg, int64_t unused);
void x64EmitReturn(int64_t bytesToPop);
void x64EmitVarArgOp(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result);
void x64EmitComment(const char* text);
void x64EmitAsmLine(AstAsmItem* first);
void x64OpsSetAside();
void x64OpsTakeUp();

// ---------------------------------------------------------------------------
// x64_promote.cpp: frame slots into free callee-saved registers (optimised
// builds), parameters read from their registers and short exits copied to
// their jumps

// Rewrites the body and the parameter stores so that the most used slots
// that qualify live in registers of usable; returns the registers taken.
// objects: every frame allocation (offset, bytes); tainted: ranges that
// stay in memory; worth: the accesses (each in a loop counting 16) from
// which a slot takes a register, at least 2.
uint32_t x64PromoteSlots(std::string& body, std::string& paramStores, uint32_t usable,
                         const std::vector<std::pair<int64_t, int64_t>>& objects,
                         const std::vector<std::pair<int64_t, int64_t>>& tainted, int64_t worth);
// Drops the stores into slots that nothing reads (paramStores: the
// prologue's, left as they are).
void x64DropUnreadStores(std::string& body, std::string_view paramStores,
                         const std::vector<std::pair<int64_t, int64_t>>& objects,
                         const std::vector<std::pair<int64_t, int64_t>>& tainted);
// Drops copies through scratch registers that the next line alone reads,
// and folds a few common shapes; homes: the registers that hold frame
// slots; rounds: passes at most, each taking up what the last one left.
void x64FoldCopies(std::string& body, uint32_t homes, int rounds);
// What the writer noted of a body (x64State's fields), in place of
// searching its text; the passes search the text when given none.
struct X64BodyFacts {
  bool jumpsIndirectly;
  const std::vector<int32_t>* labelMentions;
};
// Reads of a register parameter's frame home that no line before them can
// have changed read the register it came in instead; paramStores: the
// prologue's lines that store them.
void x64ForwardParams(std::string& body, std::string_view paramStores, const X64BodyFacts* facts = nullptr);
// Writes a short common exit (the lines after exitLabel, then epilogue,
// which ends with "ret") in place of each jump to it; true when a load of
// the exit became a move, so that a slot may be read by nothing now.
bool x64DuplicateExit(std::string& body, std::string_view exitLabel, std::string_view epilogue,
                      const X64BodyFacts* facts = nullptr);

// ---------------------------------------------------------------------------
// x64_table.cpp: the back end's instance of the back-end interface

extern const BackendTable x64BackendTable;

// Module-level code written a stretch at a time (x64_frame.cpp): the
// procedure's text and frame are held until it ends, when its prologue is
// known.
extern const IrProcSwitch x64ProcSwitch;
