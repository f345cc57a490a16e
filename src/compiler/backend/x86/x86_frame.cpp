// 32-bit back end frames: parameter and local offsets, the temporaries of
// REG vregs below the locals, the prologue and epilogue, and the procedure
// writer. Frame offsets of temporaries are known only when the procedure
// ends (the locals area grows while the body is written), so the body
// refers to them through markers that the writer resolves.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "base/cfg.h"
#include "base/diag.h"

namespace {

// Markers carry a temporary's distance below the locals as decimal text between these two control
// bytes, which cannot occur in ordinary assembly text. resolveTemps removes both bytes, so nothing
// after it sees them.
constexpr char kTempOpen = '\x01';
constexpr char kTempClose = '\x02';

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
int64_t align4(int64_t n) { return (n + 3) & ~int64_t{3}; }

bool isMain(const Symbol* proc) { return (proc->stats & SYM_STATS_MAINPROC) != 0; }
bool isNaked(const Symbol* proc) { return (proc->pattrib & SYM_PATTRIB_NAKED) != 0; }
bool unwindInfo() { return x86IsLinux() && cfgGetOption(CFG_OPT_UNWINDINFO) != 0; }

ProcExtension* extOf(Symbol* proc) { return proc != nullptr ? symProcGetExtension(proc) : nullptr; }

// Uses the peak of the locals area rather than its current size, so the frame covers every offset
// x86AllocLocal has given out.
int64_t localsSize(Symbol* proc) {
  ProcExtension* ext = extOf(proc);
  return align4(ext != nullptr ? ext->maxLocalSize : 0);
}

// The prologue, the epilogue and x86WriteProc each ask this separately and must get the same
// answer, or the stack would be unbalanced at the return. A paramOffset other than 8 means that
// stack parameters exist, and those are read through ebp even when the frame itself is empty.
bool buildsFrame(Symbol* proc, int64_t f) {
  ProcExtension* ext = extOf(proc);
  int64_t paramOffset = ext != nullptr ? ext->paramOffset : 8;
  return f != 0 || paramOffset != 8 || isMain(proc) || x86Debug() || cfgGetOption(CFG_OPT_PROFILE) != 0;
}

// The register parameter of a variable: 1 ecx, 2 edx, 0 on the stack.
int64_t paramRegOf(Symbol* proc, Symbol* var) {
  int32_t cc = proc->proc.callConv;
  if (cc != CALLCONV_THISCALL && cc != CALLCONV_FASTCALL)
    return 0;
  for (Symbol* p = proc->proc.paramList.head; p != nullptr; p = p->next)
    if (p->param.paramVar == var && (p->param.paramReg == 1 || p->param.paramReg == 2))
      return p->param.paramReg;
  return 0;
}

// A negative offset brings its own sign from to_string, a positive one needs the plus, and zero
// leaves a bare [ebp].
std::string frameOperand(int64_t offset) {
  std::string text = "dword ptr [ebp";
  if (offset > 0)
    text += "+";
  if (offset != 0)
    text += std::to_string(offset);
  return text + "]";
}

// The preserved registers the procedure's code keeps values in, saved in
// frame slots below the temporaries: ebx, esi, edi.
std::vector<const char*> savedRegs() {
  // The order of this list fixes which slot each register gets in saveOffset. The set must be
  // final before the prologue is written, because the frame size, the saves and the restores are
  // each worked out from it anew.
  std::vector<const char*> regs;
  uint64_t used = iqContext.usedRegs[0];
  if (used & (uint64_t{1} << 4))
    regs.push_back("ebx");
  if (used & (uint64_t{1} << 2))
    regs.push_back("esi");
  if (used & (uint64_t{1} << 1))
    regs.push_back("edi");
  return regs;
}

// The save slots begin right below the largest extent of the temporaries. With 12 bytes of locals
// and a tempMax of 16, the first register is at ebp-32 and the second at ebp-36.
int64_t saveOffset(Symbol* proc, size_t k) {
  return -(localsSize(proc) + x86State.tempMax + 4 * static_cast<int64_t>(k + 1));
}

void prologue(Symbol* proc) {
  if (isNaked(proc))
    return;
  int64_t f = x86FrameSize(proc);
  if (buildsFrame(proc, f)) {
    x86WriteInsn("push ebp");
    if (unwindInfo()) {
      // After the push, the caller's frame address is esp+8: 4 bytes of saved ebp and 4 of return
      // address. Once ebp holds esp, the unwinder can follow ebp, and later changes of esp need no
      // directives.
      x86WriteText(".cfi_def_cfa_offset 8\n");
      x86WriteText(".cfi_offset 5, -8\n");
    }
    x86WriteInsn("mov ebp, esp");
    if (unwindInfo())
      x86WriteText(".cfi_def_cfa_register 5\n");
    if (isMain(proc)) {
      // ebp keeps the unaligned esp, which is how the epilogue can undo an alignment whose size is
      // known only at run time.
      x86WriteInsn("and esp, 0xFFFFFFF0");
      // No return address or saved ebp lies between the aligned esp and this frame, so the 8 bytes
      // that x86FrameSize counts for them are added here. With 16-byte alignment on, a size of 40
      // becomes 48 and esp stays aligned. x86WriteProc must add the same 8, since
      // x86FrameThroughEsp looks for this exact "sub esp" line.
      f += 8;
    }
    if (f > 0)
      x86WriteInsn("sub esp, " + std::to_string(f));
    std::vector<const char*> saved = savedRegs();
    for (size_t k = 0; k < saved.size(); k++)
      x86WriteInsn("mov " + frameOperand(saveOffset(proc, k)) + ", " + saved[k]);
  }
  // Parameters arriving in ecx or edx are stored into the local slots that x86AllocParam gave
  // them, so the body can read them from memory like other variables. This comes before the body,
  // which is free to overwrite both registers.
  for (Symbol* p = proc->proc.paramList.head; p != nullptr; p = p->next) {
    if (p->param.paramVar == nullptr || paramRegOf(proc, p->param.paramVar) == 0)
      continue;
    const char* reg = p->param.paramReg == 1 ? "ecx" : "edx";
    x86WriteInsn("mov " + frameOperand(p->param.paramVar->offset) + ", " + reg);
  }
}

void epilogue(Symbol* proc, int64_t n) {
  if (!isNaked(proc)) {
    if (buildsFrame(proc, x86FrameSize(proc))) {
      // The slots are addressed through ebp, so the registers must be reloaded before ebp is
      // popped.
      std::vector<const char*> saved = savedRegs();
      for (size_t k = 0; k < saved.size(); k++)
        x86WriteInsn(std::string("mov ") + saved[k] + ", " + frameOperand(saveOffset(proc, k)));
      // x86FrameThroughEsp recognizes the epilogue by this exact text and takes everything from
      // here to the ret as part of it.
      x86WriteInsn("mov esp, ebp");
      x86WriteInsn("pop ebp");
      if (unwindInfo()) {
        x86WriteText(".cfi_restore 5\n");
        x86WriteText(".cfi_def_cfa 4, 4\n");
      }
    }
    // A positive n makes the callee remove that many bytes of arguments. A naked procedure gets no
    // ret from here, so its body has to supply one.
    x86WriteInsn(n <= 0 ? std::string("ret") : "ret " + std::to_string(n));
  }
  if (x86IsLinux()) {
    std::string name = symGetBackendName(proc);
    x86WriteText(".size " + name + ", .-" + name + "\n");
  }
}

// Replaces the temporary markers of the body by their frame offsets.
std::string resolveTemps(const std::string& body, int64_t base) {
  // Copies the text between markers unchanged and puts a signed offset in place of each marker.
  // With base 12, a marker holding 8 becomes "-20", so "[ebp" before it and "]" after it read
  // [ebp-20].
  std::string text;
  text.reserve(body.size());
  size_t at = 0;
  while (at < body.size()) {
    size_t open = body.find(kTempOpen, at);
    if (open == std::string::npos) {
      text.append(body, at, std::string::npos);
      break;
    }
    size_t close = body.find(kTempClose, open);
    text.append(body, at, open - at);
    int64_t k = std::stoll(body.substr(open + 1, close - open - 1));
    int64_t offset = -(base + k);
    if (offset > 0)
      text += '+';
    if (offset != 0)
      text += std::to_string(offset);
    at = close + 1;
  }
  return text;
}

}  // namespace

void x86Init() {
  x86State = X86State{};
  // Zero is a valid descriptor, so -1 stands for no open file; x86End closes only from 0 up and
  // sets -1 again.
  x86State.fd = -1;
  x86State.sectKind = -1;
  x86State.sectPriority = -1;
  irSharedInit();
  irActive().capFlags |= IRCAP_INTCONDBRANCH | IRCAP_INTSELFOP | IRCAP_MULCONST;
  if (cfgGetOption(CFG_OPT_FPU) == 1)
    irActive().capFlags |= IRCAP_SSE;
  x86StabsInit();
}

void x86End() {
  if (x86State.fd >= 0)
    ::close(x86State.fd);
  x86State = X86State{};
  x86State.fd = -1;
  irSharedEnd();
}

void x86ProcBodyBegin(Symbol* proc) {
  if (ProcExtension* ext = extOf(proc)) {
    // The first stack parameter lies above the saved ebp and the return address, 4 bytes each.
    ext->paramOffset = 8;
    ext->localSize = 0;
    ext->maxLocalSize = 0;
    if (diagHooks.lineNumber != nullptr)
      ext->startMark = diagHooks.lineNumber();
  }
}

void x86ProcBodyEnd(Symbol* proc) {
  if (ProcExtension* ext = extOf(proc); ext != nullptr && diagHooks.lineNumber != nullptr)
    ext->endMark = diagHooks.lineNumber();
}

void x86AllocLocal(Symbol* proc, Symbol* var) {
  if (var->attrib & SYM_ATTRIB_DYNAMIC)
    return;
  ProcExtension* ext = extOf(proc);
  if (ext == nullptr)
    return;
  // The size is added before the offset is taken, because a variable is addressed by its lowest
  // byte. In an empty area, variables of 6 and 4 bytes get offsets -8 and -12.
  ext->localSize += align4(std::max<int64_t>(symGetVarTotalSize(var), 0));
  ext->maxLocalSize = std::max(ext->maxLocalSize, ext->localSize);
  var->offset = -ext->localSize;
}

void x86AllocParam(Symbol* proc, Symbol* var) {
  ProcExtension* ext = extOf(proc);
  if (ext == nullptr)
    return;
  if (var->offset != 0)
    return;  // the entry procedure's parameters are placed when it starts
  // A register parameter has no place among the caller's arguments, so it takes a local slot and
  // leaves paramOffset alone.
  if (paramRegOf(proc, var) != 0) {
    x86AllocLocal(proc, var);
    return;
  }
  // A parameter not passed by value occupies one pointer, whatever its variable's length. After
  // the last parameter, paramOffset is the end of the parameter area, which x86WriteProc passes on
  // as paramEnd.
  int64_t size = (var->attrib & SYM_ATTRIB_PARAMVAR_BYVAL) ? var->length : symPointerSize();
  var->offset = ext->paramOffset;
  ext->paramOffset += align4(size);
}

void x86ProcBegin(Symbol* proc, Symbol*) {
  x86State.proc = proc;
  x86State.inlineAsm = false;
  irResetRegNumbers();
  x86State.bodyText.clear();
  x86State.lastInsn.clear();
  x86State.inBody = true;
  iqReset();
  iqBeginBody();
  x86State.regSlots.clear();
  x86State.tempBytes = 0;
  x86State.tempMax = 0;
  x86State.lastResult = nullptr;
  x86ResetCallState();
  // The tree layer declares no frame for the entry procedure's parameters.
  if (isMain(proc))
    for (Symbol* p = proc->proc.paramList.head; p != nullptr; p = p->next)
      if (p->param.paramVar != nullptr)
        x86AllocParam(proc, p->param.paramVar);
}

int64_t x86FrameSize(Symbol* proc) {
  // For alignment, the 8 bytes of return address and saved ebp count too. Locals of 12,
  // temporaries of 16 and two saved registers make 36, which is raised to 40 so that 40 + 8 is a
  // multiple of 16. With that flag even an empty frame becomes 8 bytes.
  int64_t f = localsSize(proc) + x86State.tempMax + 4 * static_cast<int64_t>(savedRegs().size());
  if (cfgEnv.targetFlags & CFG_TFLAG_STACKALIGN16) {
    int64_t saved = 8;
    f = ((f + saved + 15) & ~int64_t{15}) - saved;
  }
  return f;
}

void x86WriteProc(Symbol* proc, int64_t calleePops, Symbol* initLabel, Symbol* exitLabel) {
  x86State.inBody = false;
  x86SetSection(X86_SECT_TEXT, 0);
  x86StabsProcBegin(proc);
  x86WriteBalign(16);
  std::string name = symGetBackendName(proc);
  if (proc->attrib & SYM_ATTRIB_PUBLIC)
    x86WriteGlobl(name);
  x86WriteLabel(name);
  if (x86IsLinux()) {
    x86WriteText(".type " + name + ", @function\n");
    if (unwindInfo())
      x86WriteText(".cfi_startproc\n");
  }
  // The text from here to the end of the epilogue is later cut out, passed through the text passes
  // and appended again. Labels and directives written before this point stay untouched.
  size_t textStart = x86State.moduleText.size();
  prologue(proc);
  ProcExtension* ext = extOf(proc);
  x86StabsProcLines(proc, ext != nullptr ? ext->startMark : 0, name);
  // The queued body, its temporaries resolved now that the frame is known.
  x86State.bodyText.clear();
  x86State.lastInsn.clear();
  // With inBody set, the flushed instructions collect in bodyText instead of going to the module,
  // so their markers can be resolved first.
  x86State.inBody = true;
  iqFlush();
  x86State.inBody = false;
  x86WriteText(resolveTemps(x86State.bodyText, localsSize(proc)));
  x86State.bodyText.clear();
  epilogue(proc, calleePops);
  {
    // Must equal the amount the prologue subtracted, including the extra 8 of the entry procedure;
    // otherwise the allocation line is not found and the operands stay with ebp.
    int64_t frame = x86FrameSize(proc) + (isMain(proc) ? 8 : 0);
    bool allowed = !isNaked(proc) && buildsFrame(proc, x86FrameSize(proc)) && !x86Debug() &&
                   !x86State.inlineAsm && cfgGetOption(CFG_OPT_PROFILE) == 0;
    std::string written = x86State.moduleText.substr(textStart);
    if (allowed && x86TextPassesOn()) {
      Symbol* result = ext != nullptr ? ext->resultVar : nullptr;
      // This pass gets the result's offset from ebp, so it has to run before x86FrameThroughEsp
      // changes the operands to esp.
      if (result != nullptr && exitLabel != nullptr && x86IsFrameVar(result))
        written = x86ResultInEax(written, result->offset, symGetBackendName(exitLabel));
      written = x86ReuseLoads(x86InlineByteCalls(written));
    }
    x86State.moduleText.resize(textStart);
    // Called even when allowed is false, because it also removes the callee-pop notes, which are
    // no assembly.
    x86State.moduleText += x86FrameThroughEsp(written, frame, isMain(proc),
                                              ext != nullptr ? ext->paramOffset : 8, allowed);
  }
  std::string start = initLabel != nullptr ? symGetBackendName(initLabel) : name;
  std::string exit = exitLabel != nullptr ? symGetBackendName(exitLabel) : name;
  x86StabsProcLines(proc, ext != nullptr ? ext->endMark : 0, exit);
  if (unwindInfo())
    x86WriteText(".cfi_endproc\n");
  x86StabsProcEnd(proc, start, exit);
  if (proc->stats & SYM_STATS_MODCTOR)
    x86State.ctors.push_back(proc);
  if (proc->stats & SYM_STATS_MODDTOR)
    x86State.dtors.push_back(proc);
  x86State.regSlots.clear();
  irResetVregs();
}

// Zeroes the bytes from ebp-(base+bytes) up to ebp-base, in units of 4 bytes, so bytes should be a
// multiple of 4. Depending on the path it overwrites eax, ecx, mm0 and the flags; edi is saved
// around its use.
void x86ClearFrame(int64_t bytes, int64_t base) {
  if (bytes <= 0)
    return;
  if (cfgGetOption(CFG_OPT_CPU) < 3) {
    if (bytes < 28) {
      // Runs from the lowest address upward: 12 bytes at base 20 clear ebp-32, ebp-28 and ebp-24.
      for (int64_t i = bytes / 4; i >= 1; i--)
        x86WriteInsn("mov dword ptr [ebp-" + std::to_string(base + 4 * i) + "], 0");
      return;
    }
    x86WriteInsn("push edi");
    x86WriteInsn("lea edi, [ebp-" + std::to_string(base + bytes) + "]");
    x86WriteInsn("mov ecx," + std::to_string(static_cast<uint64_t>(bytes / 4)));
    x86WriteInsn("xor eax, eax");
    x86WriteInsn("rep stosd");
    x86WriteInsn("pop edi");
    return;
  }
  // Whole 8-byte units next to base are cleared through mm0, and a remaining 4 bytes at the far
  // end by the last store. For 68 bytes the loop runs 8 times from base+64, then base+68 is
  // cleared alone.
  int64_t qwords = bytes / 8;
  if (bytes >= 64) {
    x86WriteInsn("push edi");
    x86WriteInsn("lea edi, [ebp-" + std::to_string(base + 8 * qwords) + "]");
    x86WriteInsn("mov ecx," + std::to_string(static_cast<uint64_t>(qwords)));
    x86WriteInsn("pxor mm0, mm0");
    std::string loop = x86NewLabel();
    x86WriteLabel(loop);
    x86WriteInsn("movq [edi], mm0");
    x86WriteInsn("add edi, 8");
    x86WriteInsn("dec ecx");
    x86WriteInsn("jnz " + loop);
    // MMX registers share their state with the x87 stack; without emms, later floating point code
    // would find that stack full.
    x86WriteInsn("emms");
    x86WriteInsn("pop edi");
  } else if (bytes >= 8) {
    x86WriteInsn("pxor mm0, mm0");
    for (int64_t i = qwords; i >= 1; i--)
      x86WriteInsn("movq [ebp-" + std::to_string(base + 8 * i) + "], mm0");
    x86WriteInsn("emms");
  }
  if (bytes % 8 == 4)
    x86WriteInsn("mov dword ptr [ebp-" + std::to_string(base + bytes) + "], 0");
}

// Frame variables are told apart by their back end name, which is the base register itself rather
// than a symbol.
bool x86IsFrameVar(Symbol* sym) {
  if (sym == nullptr || sym->symClass != SYM_VAR || (sym->attrib & SYM_ATTRIB_LITERAL))
    return false;
  const char* name = symGetBackendName(sym);
  return name != nullptr && std::strcmp(name, "ebp") == 0;
}

void x86EmitDecl(Symbol* var) {
  // Locals of the module level are declared only here; the others have
  // their slot from the frame allocation already.
  if (x86State.proc != nullptr && var->offset == 0 && x86IsFrameVar(var))
    x86AllocLocal(x86State.proc, var);
}

// ---- temporaries ------------------------------------------------------------------

void x86BlockEnd() {
  // Slots last for one block: resetting tempBytes lets the next block use the same bytes again,
  // while tempMax keeps the peak that the frame needs.
  x86State.regSlots.clear();
  x86State.slotted.clear();
  x86State.tempBytes = 0;
  x86State.lastResult = nullptr;
}

void x86MarkSlotted(const IrVreg* v) { x86State.slotted.insert(v); }

bool x86IsSlotted(const IrVreg* v) { return x86State.slotted.count(v) != 0; }

int64_t x86NewTemp(int64_t bytes) {
  // Each temporary takes at least 8 bytes, in multiples of 8: 4 gives 8 and 12 gives 16. The
  // result is the distance from the bottom of the locals to the slot's lowest byte, so a first
  // slot of 8 returns 8, not 0.
  x86State.tempBytes += (std::max<int64_t>(bytes, 8) + 7) & ~int64_t{7};
  x86State.tempMax = std::max(x86State.tempMax, x86State.tempBytes);
  return x86State.tempBytes;
}

int64_t x86RegSlot(const IrVreg* v) {
  // A vreg keeps its first slot until x86BlockEnd or the next procedure clears the map, so stores
  // and later loads meet at the same address.
  auto found = x86State.regSlots.find(v);
  if (found != x86State.regSlots.end())
    return found->second;
  int64_t bytes = 8;
  // SSE mode may hold a whole xmm register in a float's slot.
  if (cfgGetOption(CFG_OPT_FPU) == 1 && !dtypeIsPtr(v->dtype) && symTypeInfo(v->dtype).dclass == DATACLASS_FLOAT)
    bytes = 16;
  if (!dtypeIsPtr(v->dtype) && dtypeBase(v->dtype) == DT_STRUCT)
    bytes = std::max<int64_t>(symCalcLen(v->dtype, v->subtype), 8);
  int64_t slot = x86NewTemp(bytes);
  x86State.regSlots.emplace(v, slot);
  return slot;
}

std::string x86TempSlot(int64_t offset) {
  // The marker supplies its own sign when resolved, so it belongs directly after the base
  // register, with no plus or minus before it.
  return std::string(1, kTempOpen) + std::to_string(offset) + std::string(1, kTempClose);
}
