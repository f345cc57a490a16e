// The 32-bit x86 back end ("gas"): GNU assembler text in Intel syntax for
// the i386 calling conventions, floating point on the x87 stack. The
// three-address form (x86_tac.cpp) keeps values in registers within a basic
// block; the memory-form writers of x86_ops.cpp find every REG vreg in a
// frame slot of its own, use eax, ecx and edx as the scratch registers of
// one operation (ebx is saved around the few that need a fourth), and find
// the x87 stack empty. A procedure body is queued as nodes (x86_queue.h)
// and written when the procedure ends; the module file is written once, at
// module end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/ir.h"
#include "symbols/sym.h"

// ---------------------------------------------------------------------------
// x86_out.cpp: module state, line writers, sections and data

enum X86SectionKind : int64_t {
  X86_SECT_CONST = 0,
  X86_SECT_DATA = 1,
  X86_SECT_BSS = 2,
  X86_SECT_TEXT = 3,
  X86_SECT_DIRECTIVES = 4,
  X86_SECT_CTORS = 5,
  X86_SECT_DTORS = 6,
  X86_SECT_CTINFO = 7,
};

struct X86State {
  std::string moduleText;   // everything written outside procedure bodies
  std::string bodyText;     // the body as the queue flush writes it
  bool inBody;              // lines go to the queue, or to bodyText while it is flushed
  int64_t sectKind;         // section cache, -1 none
  int64_t sectPriority;
  int64_t localLabels;      // labels the back end makes itself
  int64_t tempBytes;        // temp area of the current block
  int64_t tempMax;          // largest temp area of the procedure
  std::unordered_map<const IrVreg*, int64_t> regSlots;  // a REG vreg's frame slot
  std::unordered_set<const IrVreg*> slotted;  // REG vregs whose value is in their slot
  std::unordered_set<const Symbol*> written;  // module variables already written
  std::vector<Symbol*> ctors;
  std::vector<Symbol*> dtors;
  IrVreg* lastResult;       // value the next JEQ/JNE tests
  std::string lastInsn;     // the body's last instruction line
  size_t lastInsnEnd;       // the body's size right after it
  Symbol* proc;             // the procedure being written
  bool inlineAsm;           // the procedure has inline assembly
  bool open;
  int fd;
};

extern X86State x86State;

bool x86IsLinux();
bool x86Debug();
// One instruction line (a tab in front in debug mode); directives, labels
// and literal lines go through x86WriteText as they stand.
void x86WriteInsn(std::string_view text);
void x86WriteText(std::string_view text);
void x86WriteLabel(std::string_view name);
void x86WriteBalign(int64_t n);
void x86WriteGlobl(std::string_view name);
void x86SetSection(int64_t kind, int64_t priority);
const char* x86SectionDirective(int64_t kind, int64_t priority);
const char* x86DataDirective(Dtype dtype);
std::string x86NewLabel();
// A signed dword division of eax (edx is overwritten) that never traps.
void x86SignedDivide(const std::string& divisor, bool remainder);
// The assembly name of a C library function ("_pow" where C names take a
// leading underscore).
std::string x86CName(std::string_view name);
// A case the back end cannot generate: a numbered compile error, never a
// line the assembler would reject on its own.
void x86Unsupported(std::string_view what);

bool x86OpenOutput();
void x86CloseOutput();
int64_t x86GetOptionValue(int64_t option);
void x86EmitProcStatics(Symbol* first);
void x86EmitVar(Symbol* sym);

void x86DataBegin(Symbol* sym);
void x86DataInt(Dtype dtype, int64_t value);
void x86DataFloat(Dtype dtype, double value);
void x86DataAddress(std::string_view name, int64_t offset);
void x86DataZString(std::string_view text);
void x86DataWString(std::string_view text);
void x86DataSkip(int64_t bytes);
void x86InfoBegin();
void x86InfoString(const char* text);
void x86InfoEnd();

// ---------------------------------------------------------------------------
// x86_frame.cpp: frame layout, prologue, epilogue, procedure writer

void x86Init();
void x86End();
void x86ProcBodyBegin(Symbol* proc);
void x86ProcBodyEnd(Symbol* proc);
void x86AllocParam(Symbol* proc, Symbol* var);
void x86AllocLocal(Symbol* proc, Symbol* var);
void x86ProcBegin(Symbol* proc, Symbol* initLabel);
// A variable declared where it is dimensioned: frame variables get their slot.
void x86EmitDecl(Symbol* var);
bool x86IsFrameVar(Symbol* sym);
void x86WriteProc(Symbol* proc, int64_t calleePops, Symbol* initLabel, Symbol* exitLabel);
int64_t x86FrameSize(Symbol* proc);
// A call's callee removes this many bytes of arguments: a mark in the body
// for x86FrameThroughEsp, which removes it.
void x86NoteCalleePops(int64_t bytes);
// x86_esp.cpp: a written procedure (prologue to epilogue) with its frame
// operands through esp where the pass can follow esp; frame: the bytes the
// prologue allocates below ebp (and its alignment, realigned); paramEnd:
// the end of the parameters above ebp; allowed false only removes the marks.
std::string x86FrameThroughEsp(const std::string& text, int64_t frame, bool realigned, int64_t paramEnd,
                               bool allowed);
// x86_loads.cpp: a written procedure (frame operands through ebp) without
// the loads of what a register already holds; stores stay as they are.
std::string x86ReuseLoads(const std::string& text);
// x86_loads.cpp: a written procedure whose result, in the frame slot at
// ebp+slot, reaches the exit in eax where every way there stores it last.
std::string x86ResultInEax(const std::string& text, int64_t slot, std::string_view exitLabel);
// The same text with the runtime's one-byte string calls (an append of a
// byte of a slice or of a one-byte variable, a copy of one byte) done
// inline while the strings have room, each call kept as the way out.
std::string x86InlineByteCalls(const std::string& text);
// The largest buffer the runtime keeps for a text of one byte.
inline constexpr int64_t x86KeptForOneByte = 41;
// An unsigned decimal number of at most 18 digits, the whole of s.
bool x86ParseDecimal(std::string_view s, int64_t* out);
// False while ZQC_X86_NO_PEEPHOLE is set: the body stays as the flush wrote
// it (the tests of register choices read that).
bool x86TextPassesOn();
// Zeroes the frame bytes from ebp-(base + bytes) up to ebp-base.
void x86ClearFrame(int64_t bytes, int64_t base);
// The end of a basic block: REG vregs die here, their slots are reused.
void x86BlockEnd();
void x86MarkSlotted(const IrVreg* v);
bool x86IsSlotted(const IrVreg* v);
// The frame-slot text of a temporary, resolved when the procedure ends.
std::string x86TempSlot(int64_t offset);
int64_t x86RegSlot(const IrVreg* v);
int64_t x86NewTemp(int64_t bytes);

// ---------------------------------------------------------------------------
// x86_ops.cpp: operations

void x86EmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label);
void x86EmitUop(int32_t op, IrVreg* a, IrVreg* result);
void x86EmitConvert(IrVreg* dst, IrVreg* src);
void x86EmitStore(IrVreg* dst, IrVreg* src);
void x86EmitLoadRes(IrVreg* value, IrVreg* result);
void x86EmitStack(int32_t op, IrVreg* v, int64_t unused);
void x86EmitAddr(int32_t op, IrVreg* a, IrVreg* result);
void x86EmitPushArg(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level, IrVreg* regVreg);
// A call without its result: through the pointer (loaded into eax) when
// one is given, else to the procedure; then the caller's pop.
void x86EmitCallInsn(IrVreg* pointer, Symbol* proc, int64_t bytesToPop, int64_t level);
void x86EmitCallResult(Symbol* proc, IrVreg* result);
bool x86CallReturnsFloat(Symbol* proc);
void x86EmitStackAlign(int64_t bytes);
void x86EmitJumpPtr(IrVreg* target);
void x86EmitBranch(int32_t op, Symbol* label);
void x86EmitJmpTb(IrVreg* selector, Symbol* tableSym, const int64_t* values, Symbol* const* labels,
                  int64_t count, Symbol* defLabel, int64_t bias, int64_t span);
void x86EmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes);
void x86EmitLabel(Symbol* label);
void x86EmitLabelNoFlush(Symbol* label);
void x86EmitReturn(int64_t bytesToPop);
void x86EmitComment(const char* text);
std::string x86AsmLineText(AstAsmItem* first);
void x86EmitDbgNow(int32_t op, Symbol* proc, int64_t value, const char* file);
void x86SetLastResult(IrVreg* v);
void x86EmitVarArgOp(int32_t op, IrVreg* list, IrVreg* second, IrVreg* result);
void x86ResetCallState();

// Operand services the SSE forms share with the scalar operations.
// A memory operand that an operation writes becomes a register of its own.
void x86ResultInReg(IrVreg* a, int64_t width);
std::string x86FloatConstText(double value, Dtype dtype);
// The x87 compare for op(a, b) by processor level, shared by the memory
// forms and the register stack; returns the condition code that holds when
// op(a, b) is true. From the 686 on st(0) holds b and other names a as
// st(i) (fcomi; pops 1: fcomip); below it st(0) holds a and other names b,
// a stack register or memory (fcom; pops 1: fcomp; 2: fcompp with b in
// st(1)), and the status word goes through ax.
std::string x86X87CompareFlags(int32_t op, const std::string& other, int64_t pops);
// The x87 operation of a function the x87 computes (SIN ... ACOS), else
// X86_OP_NOP, and the lines that replace st(0) by that function of it.
int64_t x86X87FunctionOp(int32_t op);
// The size keyword of a memory operand of 1, 2, 4 or 8 bytes.
const char* x86PtrWord(int64_t size);
void x86WriteX87Function(int64_t op);
// The lines that replace st(0) by its FLOOR, FIX or FRAC (the x87
// operation), pushing up to three values over it; they change reg only
// where x86X87RoundingNeedsReg says so (the control-word forms).
void x86WriteX87Rounding(int64_t op, const std::string& reg);
bool x86X87RoundingNeedsReg(int64_t op);
// The condition those flags answer the operator with (no lines written).
std::string x86X87CompareCond(int32_t op);

// ---------------------------------------------------------------------------
// x86_sse.cpp: SSE mode: vector values and the scalar forms

bool x86SseIsVector(const IrVreg* a, const IrVreg* b);
void x86SseVectorBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result);
void x86SseVectorUop(int32_t op, IrVreg* a, IrVreg* result);
void x86SseVectorMove(IrVreg* dst, IrVreg* src);
// Fast mode: sine and cosine of a single by the inline approximation.
bool x86SseFastSinCos(int32_t op, const IrVreg* a);
void x86SseSinCos(int32_t op, IrVreg* a, IrVreg* dst);
void x86SseRecip(int32_t op, IrVreg* a, IrVreg* dst);
// Negation, ABS, SGN, FLOOR, FIX and FRAC in xmm registers; false for the
// operations that stay on the x87.
bool x86SseUop(int32_t op, IrVreg* a, IrVreg* dst);
// The condition (x86CondIndex) that holds after comiss/comisd a, b when
// a op b does.
const char* x86SseCompareCond(int32_t op);
// Conversions between floats and 32-bit integers; false for the ones that
// go through the x87 (64-bit and unsigned 32-bit destinations, booleans).
bool x86SseConvert(IrVreg* dst, IrVreg* src);

// The SSE operations on a value in an xmm register, in place, that the
// handlers of the operation table write; xmm7 and a scratch register given
// are overwritten.
void sseNegFloat(const std::string& v, bool single);
void sseAbsFloat(const std::string& v, bool single);
void sseSgnFloat(const std::string& v, const std::string& scratch, bool single);
void sseFloor(const std::string& v, const std::string& scratch, bool single);
void sseFix(const std::string& v, const std::string& scratch, bool single);
void sseFrac(const std::string& v, const std::string& scratch, bool single);
void sseSqrt(const std::string& v, bool single);
void sseRsqrt(const std::string& v);
void sseRcp(const std::string& v);
void sseSinCosApprox(const std::string& v, const std::string& a, const std::string& b, const std::string& x,
                     bool sine);
// Makes the approximation's literals in the order it reads them first, so
// that a handler writing it later finds them numbered as written now.
void sseSinCosConstants();

// The register forms of SSE mode, called by the flush: scalar float values
// stay in xmm0-xmm6 (register class 1) within a block; xmm7 is every
// form's scratch register. A form returns false, having written nothing,
// for what it does not cover; the memory forms then take the operation.
bool sseFlushBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label);
bool sseFlushUop(int32_t op, IrVreg* a, IrVreg* result);
bool sseFlushMove(IrVreg* dst, IrVreg* src, bool convert);
bool sseFlushPush(IrVreg* v);
bool sseFlushLoadRes(IrVreg* v);
// A call's float result: it arrives on the x87 stack (x87 form, sseForm
// 0) and moves into its xmm register where it is first used.
void sseCallResult(IrVreg* result);
// The flush's callbacks for xmm values: to the value's frame slot, freed
// without a store, every value to its slot (the dead ones freed), and a
// register filled from the slot.
void sseSpillValue(IrVreg* v);
void sseDropValue(IrVreg* v);
void sseSpillAll();
void sseLoadVr(int64_t reg, IrVreg* v);

// ---------------------------------------------------------------------------
// x86_tac.cpp: the three-address form and its flush at block ends

struct RegClass;
void tacInit();
void tacEnd();
void tacFlush();
// Flushes and resets the register classes for a new procedure.
void tacProcBegin();
RegClass* tacRegClass(int64_t index);
int64_t tacGetDistance(IrVreg* v);
void tacLoadVr(int64_t reg, IrVreg* v, bool highPart);
void tacStoreVr(IrVreg* v, IrVreg* parent);
void tacXchgTos(int64_t reg);
IrVreg* tacAllocVreg(Dtype dtype, Symbol* subtype);
// A vreg's new type, from here on in the block.
void tacSetVregDataType(IrVreg* v, Dtype dtype, Symbol* subtype);
// Services of the flush for the SSE register forms.
bool tacFloatOperand(const IrVreg* v);
bool tacWordOperand(const IrVreg* v);
bool tacIsSignedWord(const IrVreg* v);
// The memory text (with its size keyword) of a float operand not in a
// register: a variable, an element, a constant or a REG value's slot.
std::string tacFloatMem(IrVreg* v);
// The queue's copy of the same operand.
struct IqOperand;
IqOperand* tacFloatMemOperand(IrVreg* v);
// The queue's copy of tacWordSource's operand.
IqOperand* tacWordSourceOperand(IrVreg* v);
// An integer of at most 4 bytes (not a boolean) that a conversion reads
// where it is, and its queue copy: a register (holding it extended) with
// the value's own type, its memory or its immediate.
bool tacIntSource(const IrVreg* v);
IqOperand* tacIntSourceOperand(IrVreg* v);
// The same for an integer destination in memory, and in a register.
bool tacIntMemory(const IrVreg* v);
bool tacIntResult(const IrVreg* v);
// The memory that the next instruction stores value into, where value dies
// there and is not read by the address, else null; tacFuseNext marks that
// store as done by the current instruction.
IrVreg* tacNextStoreOf(const IrVreg* value);
void tacFuseNext();
// A byte or word result in register reg extended to 32 bits by its type.
void tacExtendSmall(int64_t reg, const IrVreg* v);
// A 64-bit integer operand the conversions read where it is (its pair or
// memory; a REG value in its slot), its queue copy with the index loaded,
// and a pair of registers for a 64-bit result.
bool tacWideSource(const IrVreg* v);
IqOperand* tacWideSourceOperand(IrVreg* v);
IqOperand* tacPairResult(IrVreg* v);
// A 4-byte integer operand as an instruction reads it: its register or its
// memory; an immediate or address comes in a scratch register.
std::string tacWordSource(IrVreg* v);
// The register (class-0 number) a 4-byte integer result gets, byte-capable
// for size 1, and the register names.
int64_t tacWordResultReg(IrVreg* result, int64_t size);
// An integer register for the current instruction only.
int64_t tacScratchReg(int64_t size);
const char* tacRegName(int64_t reg, bool byte);
// Every live value to its slot (before a jump); eax, ecx, edx and the xmm
// registers freed for a call.
void tacSpillLive();
void tacSaveForCall();
void tacEmitBop(int32_t op, IrVreg* a, IrVreg* b, IrVreg* result, Symbol* label);
void tacEmitUop(int32_t op, IrVreg* a, IrVreg* result);
void tacEmitConvert(IrVreg* dst, IrVreg* src);
void tacEmitStore(IrVreg* dst, IrVreg* src);
void tacEmitSpillRegs();
void tacEmitLoad(IrVreg* v);
void tacEmitLoadRes(IrVreg* value, IrVreg* result);
void tacEmitStack(int32_t op, IrVreg* v, int64_t bytes);
void tacEmitAddr(int32_t op, IrVreg* a, IrVreg* result);
void tacEmitPushArg(Symbol* param, IrVreg* arg, int64_t udtLength, int64_t level, IrVreg* regVreg);
void tacEmitCall(Symbol* proc, int64_t bytesToPop, IrVreg* result, int64_t level);
void tacEmitCallPtr(Symbol* proto, IrVreg* pointer, IrVreg* result, int64_t bytesToPop, int64_t level);
void tacEmitStackAlign(int64_t bytes);
void tacEmitJumpPtr(IrVreg* target);
void tacEmitBranch(int32_t op, Symbol* label);
void tacEmitMem(int32_t op, IrVreg* dst, IrVreg* src, int64_t bytes);
void tacEmitLabelNoFlush(Symbol* label);
void tacEmitComment(const char* text);
void tacEmitAsmLine(AstAsmItem* first);
void tacEmitDbg(int32_t op, Symbol* proc, int64_t value, const char* file);

// ---------------------------------------------------------------------------
// x86_table.cpp: the back end's instance of the back-end interface

extern const BackendTable x86BackendTable;

// ---------------------------------------------------------------------------
// x86_stabs.cpp: stabs debug information (-g); every hook that writes does
// nothing without debug information

void x86StabsInit();
void x86StabsModuleBegin(const std::string& path);
void x86StabsModuleEnd();
// kind 1: initialised data, 2: bss
void x86StabsVariable(Symbol* var, int kind);
void x86StabsProcBegin(Symbol* proc);
void x86StabsProcLines(Symbol* proc, int64_t line, const std::string& label);
void x86StabsProcEnd(Symbol* proc, const std::string& startLabel, const std::string& exitLabel);
void x86StabsLineBegin(Symbol* proc, int64_t line, const char* file);
void x86StabsLineEnd(Symbol* proc);
void x86StabsScopeBegin(Symbol* scope);
void x86StabsScopeEnd(Symbol* scope);
void x86StabsScopeLabel(Symbol* label);
