// 64-bit back end module frame: opening and closing the module, procedure
// frames and parameter homes, module variables, literals and static
// initialisers. A procedure's prologue is written at its end, when the frame
// size is known.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "backend/x64/x64.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"

namespace {

struct FrameState {
  std::unordered_map<const Symbol*, int64_t> varHomes;  // locals and parameters of the procedure
  std::vector<int64_t> regHomes;              // slot per REG number, 0 when none yet
  std::unordered_map<const Symbol*, std::string> labels;  // module-unique label names
  std::map<const Symbol*, std::string> literals;
  std::map<const Symbol*, std::string> statics;  // block-level statics, named apart
  std::vector<Symbol*> literalOrder;          // literals in first-use order
  std::unordered_set<const Symbol*> defined;  // module variables already written
  std::string paramStores;                    // prologue lines that save parameters
  std::vector<std::pair<int64_t, int64_t>> addressTaken;  // frame ranges whose address is a value
  int64_t labelCount;
  Symbol* iniVar;                             // static initialiser being written
};

FrameState fs;

// What the module-level procedure continues from: its body so far, its frame
// and parameter homes, label names and register numbering, and the writer's
// state between two of its statements.
struct HeldProc {
  X64State state;
  std::unordered_map<const Symbol*, int64_t> varHomes;
  std::vector<int64_t> regHomes;
  std::unordered_map<const Symbol*, std::string> labels;
  std::string paramStores;
  std::vector<std::pair<int64_t, int64_t>> addressTaken;
  int64_t nextReg = 0;
};
HeldProc held;

bool debugInfo() { return cfgGetOption(CFG_OPT_DEBUGINFO) != 0; }

// The first three argument registers, for the stack-overflow message.
const char* const sysVRegs[] = {"rdi", "rsi", "rdx"};
const char* const winRegs[] = {"rcx", "rdx", "r8"};

int64_t allocFrame(int64_t bytes) {
  int64_t align = bytes >= 16 ? 16 : 8;
  x64State.frameSize = (x64State.frameSize + bytes + align - 1) / align * align;
  return -x64State.frameSize;
}

void writeBytes(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size(); at += 16) {
    std::string line = ".byte ";
    for (size_t i = at; i < bytes.size() && i < at + 16; i++) {
      if (i > at)
        line += ',';
      line += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    x64EmitLine(line, 1);
  }
}

void defineVar(Symbol* var) {
  if (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_LITERAL))
    return;
  if (var->attrib & SYM_ATTRIB_EXTERN)
    return;
  // Locals of procedures and blocks live on their frame.
  constexpr uint64_t inMemory = SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC | SYM_ATTRIB_COMMON;
  if (var->scope > 0 && !(var->attrib & inMemory))
    return;
  if (!fs.defined.insert(var).second)
    return;
  if (debugInfo()) {
    if (var->scope > 0)
      x64StabLocalVar(var, true, 0);
    else
      x64StabGlobalVar(var, var->var.initTree != nullptr ? 1 : 2);
  }
  if (var->var.initTree != nullptr) {
    irEmitSymbolIni(var);
    return;
  }
  int64_t size = std::max<int64_t>(symGetVarTotalSize(var), 1);
  std::string_view name = x64SymNameView(var);
  x64State.buffer = X64_BUF_DATA;
  x64SetSection(".bss");
  // Every module variable comes here: its lines are built in one buffer.
  static std::string line;
  auto number = [](int64_t n) {
    char digits[24];
    line.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits));
  };
  if (var->attrib & SYM_ATTRIB_COMMON) {
    // Every module that declares it reserves it; the linker keeps one. PE
    // gives the alignment as a power of two.
    auto align = static_cast<uint64_t>(std::min<int64_t>(x64NextPow2(size), 16));
    int64_t alignField = x64State.sysV ? static_cast<int64_t>(align) : std::countr_zero(align);
    line.assign(".comm ").append(name).append(",");
    number(size);
    line += ',';
    number(alignField);
    x64EmitLine(line, 1);
    return;
  }
  // Unindented and with no compare pending, the lines go out as one text:
  // the writer would only add the newlines between them.
  bool joined = x64State.indent == 0 && x64State.cmpCountdown == 0;
  auto endLine = [joined] {
    if (joined) {
      line += '\n';
    } else {
      x64EmitLine(line, 1);
      line.clear();
    }
  };
  line.clear();
  if (var->attrib & SYM_ATTRIB_PUBLIC) {
    line.append(".globl ").append(name);
    endLine();
  }
  line.append(".balign ");
  number(std::min<int64_t>(x64NextPow2(size), 16));
  endLine();
  line.append(name).append(":");
  endLine();
  line.append(".skip ");
  number(size);
  x64EmitLine(line, 1);
}

void defineGlobalVar(Symbol* var) {
  if (!symIsDataDescType(var))
    defineVar(var);
}

void defineStatics(Symbol* sym) {
  for (; sym != nullptr; sym = sym->next) {
    if (sym->symClass == SYM_SCOPE)
      defineStatics(sym->scp.memberList.head);
    else if (sym->symClass == SYM_VAR && (sym->attrib & (SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED))) {
      defineVar(sym);
      // The symbol is deleted with its procedure and its record reused.
      fs.statics.erase(sym);
      fs.defined.erase(sym);
    }
  }
}

// Wide characters 0 to last, zero past count, one directive each; a 2-byte
// wide character keeps the low half of a code.
void writeWideChars(const char32_t* chars, int64_t count, int64_t last) {
  bool narrow = symWcharSize() == 2;
  for (int64_t i = 0; i <= last; i++) {
    uint32_t c = i < count ? static_cast<uint32_t>(chars[i]) : 0u;
    x64EmitLine((narrow ? ".short " : ".long ") + std::to_string(narrow ? c & 0xFFFF : c), 1);
  }
}

void writeLiterals() {
  x64State.buffer = X64_BUF_DATA;
  for (Symbol* lit : fs.literalOrder) {
    x64SetSection(x64State.sysV ? ".rodata" : ".rdata,\"dr\"");
    x64EmitLine(".balign 8", 1);
    x64EmitLine(fs.literals[lit] + ":", 1);
    intptr_t count = 0;
    if (dtypeBase(lit->dtype) == DT_WSTRING) {
      const char32_t* text = wstrUnescapeLiteralCodes(static_cast<const char16_t*>(lit->var.litText), &count);
      writeWideChars(text, count, count);
    } else {
      const char* text = zstrUnescapeLiteral(static_cast<const char*>(lit->var.litText), &count);
      std::string bytes(text, static_cast<size_t>(count));
      bytes += '\0';
      writeBytes(bytes);
    }
  }
}

// The callee-saved registers with their save slots below rbp.
std::vector<std::pair<X64Reg, int64_t>> calleeSaved() {
  if (x64State.target == CFG_SYS_WIN32)
    return {{X64_RBX, -8}, {X64_RDI, -16}, {X64_RSI, -24}, {X64_R12, -32},
            {X64_R13, -40}, {X64_R14, -48}, {X64_R15, -56}};
  return {{X64_RBX, -8}, {X64_R12, -16}, {X64_R13, -24}, {X64_R14, -32}, {X64_R15, -40}};
}

// The module's own copy of the CPU test that the rounding conversions read:
// bit 19 of CPUID leaf 1's ecx (SSE4.1), stored by a start-up routine.
void writeSse41Probe() {
  x64SetSection(".bss");
  if (x64State.sysV) {
    x64EmitLine(".local $mxcsr", 1);
    x64EmitLine(".comm $mxcsr,8,8", 1);
    x64EmitLine(".local $sse41", 1);
    x64EmitLine(".comm $sse41,4,8", 1);
  } else {
    x64EmitLine(".lcomm $mxcsr,8,8", 1);
    x64EmitLine(".lcomm $sse41,4,8", 1);
  }
  x64SetSection(x64State.sysV ? ".init_array,\"aw\"" : ".ctors,\"aw\"");
  x64EmitLine(".balign 8", 1);
  x64EmitLine(".quad $sse41_test", 1);
  x64SetSection(".text");
  for (const char* line : {"$sse41_test:", "push rbx", "push rcx", "push rdx", "mov  eax, 1", "cpuid",
                           "and ecx, 0b10000000000000000000", "mov $sse41[rip], ecx", "pop rdx", "pop rcx",
                           "pop rbx", "ret"})
    x64EmitLine(line, 1);
}

Dtype resultType(Symbol* proc) {
  Dtype result = proc->proc.realDtype;
  return result == DT_NOTYPE ? proc->dtype : result;
}

constexpr size_t kSpillAt = size_t(1) << 20;

// An unnamed file in the output's folder: nothing is left of it whatever
// way the compiler ends, and the copy at the end stays on one file system.
int openSpill() {
  if (x64State.spillUnavailable)
    return -1;
  const std::string& output = cfgEnv.backendOutputName;
  size_t slash = output.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0)
    x64State.spillUnavailable = true;
  return fd;
}

// Pieces of text appended to the file fd (opened on first use); false when
// there is no file, and the text stays.
bool spillPieces(int& fd, std::vector<std::string>& pieces, std::string* rest) {
  if (fd < 0)
    fd = openSpill();
  if (fd < 0)
    return false;
  bool ok = true;
  for (std::string& piece : pieces)
    ok = ok && irWriteAll(fd, piece);
  pieces.clear();
  if (rest != nullptr) {
    ok = ok && irWriteAll(fd, *rest);
    rest->clear();
  }
  if (!ok)
    x64State.spillFailed = true;
  return true;
}

void closeSpill(int& fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

void closeDone() {
  for (int& fd : x64State.doneFds)
    closeSpill(fd);
  x64State.doneFds.clear();
}

// Finished procedures past the limit (or all of them, when a body from its
// own file must follow them) go to their file.
bool spillProcs(bool all) {
  size_t size = x64State.procsText.size();
  for (const std::string& piece : x64State.procsPieces)
    size += piece.size();
  if (!all && size < kSpillAt)
    return true;
  return spillPieces(x64State.procsFd, x64State.procsPieces, &x64State.procsText);
}

}  // namespace

std::string x64SymName(Symbol* sym) { return std::string(x64SymNameView(sym)); }

// A view of the name kept for the symbol (or of its back-end name), valid
// until the symbol is forgotten.
std::string_view x64SymNameView(Symbol* sym) {
  if (sym->symClass == SYM_LABEL) {
    auto [it, fresh] = fs.labels.try_emplace(sym);
    if (fresh) {
      char text[32] = ".Lzq";
      char* end = std::to_chars(text + 4, text + sizeof text, ++fs.labelCount).ptr;
      it->second.assign(text, end);
    }
    return it->second;
  }
  // Statics of procedures and blocks may share a name with another; each
  // gets a name of its own, dropped when its block's statics are written.
  constexpr uint64_t visible = SYM_ATTRIB_PUBLIC | SYM_ATTRIB_EXTERN | SYM_ATTRIB_COMMON | SYM_ATTRIB_LITERAL;
  if (sym->symClass == SYM_VAR && sym->scope > 0 && !(sym->attrib & visible)) {
    auto [it, fresh] = fs.statics.try_emplace(sym);
    if (fresh)
      it->second = std::string(cEmitBackendName(sym)) + ".zqs" + std::to_string(++fs.labelCount);
    return it->second;
  }
  return cEmitBackendName(sym);
}

// Only what the tree layer declared in the procedure lives on the frame;
// temporaries of the module level are module variables.
bool x64IsFrameVar(const Symbol* var) { return x64State.inProc && fs.varHomes.count(var) != 0; }

int64_t x64VarHome(Symbol* var) {
  auto it = fs.varHomes.find(var);
  if (it != fs.varHomes.end())
    return it->second;
  int64_t home = allocFrame(std::max<int64_t>(symGetVarTotalSize(var), 8));
  fs.varHomes.emplace(var, home);
  return home;
}

void x64NoteAddressTaken(Symbol* var, int64_t offset) {
  if (var == nullptr) {
    fs.addressTaken.emplace_back(INT32_MIN, INT32_MAX);
    return;
  }
  auto it = fs.varHomes.find(var);
  if (!x64State.inProc || it == fs.varHomes.end())
    return;
  // An address inside the variable names it in the text; one outside it
  // (an array's origin below its first element) does not.
  int64_t size = std::max<int64_t>(symGetVarTotalSize(var), 8);
  if (offset < 0 || offset >= size)
    fs.addressTaken.emplace_back(it->second, size);
}

int64_t x64RegHome(int64_t regNum) {
  if (regNum < 0)
    regNum = 0;
  if (static_cast<size_t>(regNum) >= fs.regHomes.size())
    fs.regHomes.resize(static_cast<size_t>(regNum) + 1, 0);
  int64_t& home = fs.regHomes[static_cast<size_t>(regNum)];
  // Room for a structure that travels in two registers.
  if (home == 0)
    home = allocFrame(16);
  return home;
}

std::string x64LiteralName(Symbol* lit) {
  auto [it, fresh] = fs.literals.try_emplace(lit);
  if (fresh) {
    it->second = ".Lzqlit" + std::to_string(fs.literalOrder.size());
    fs.literalOrder.push_back(lit);
  }
  return it->second;
}

// ---- module ------------------------------------------------------------------

void x64Init() {
  irSharedInit();
  // Float constants stay immediates: operations load their bit patterns.
  // The tree is not yet lowered to integer self operations or branches on
  // a value for this back end: its operations do not write them.
  irActive().capFlags |= IRCAP_HIGHLEVEL | IRCAP_FLOATIMM;
}

// The reciprocal forms and the sign of a float are left to the runtime.
bool x64SupportsOp(int32_t op, Dtype dtype) {
  if (op == AST_OP_RSQRT || op == AST_OP_RCP)
    return false;
  return !(op == AST_OP_SGN && symTypeInfo(dtype).dclass == DATACLASS_FLOAT);
}

void x64End() {
  if (x64State.fileFd >= 0) {
    ::close(x64State.fileFd);
    x64State.fileFd = -1;
  }
  closeDone();
  closeSpill(x64State.procsFd);
  closeSpill(x64State.bodyFd);
  closeSpill(held.state.bodyFd);
  fs = FrameState{};
  held = HeldProc{};
  irSharedEnd();
}

bool x64EmitBegin() {
  const std::string& name = cfgEnv.backendOutputName;
  // An old file is removed rather than written through, so a link that
  // happens to stand at the output path is replaced, not followed.
  ::unlink(name.c_str());
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  x64StateInit();
  fs = FrameState{};
  x64State.fileFd = fd;
  x64State.target = cfgGetOption(CFG_OPT_TARGET);
  x64State.sysV = x64State.target == CFG_SYS_LINUX || x64State.target == CFG_SYS_FREEBSD;
  x64RegsModuleBegin();
  x64PeepholeReset();
  x64State.buffer = X64_BUF_HEADER;
  x64EmitLine(".intel_syntax noprefix", 1);
  // PE images take their unwinding from the .seh_ tables; the call-frame
  // lines only serve debuggers there.
  if (!x64State.sysV && cfgGetOption(CFG_OPT_UNWINDINFO) != 0)
    x64EmitLine(".cfi_sections .debug_frame", 1);
  x64SetSection(".text");
  x64StabReset();
  if (debugInfo())
    x64StabBegin(cfgEnv.sourceName);
  return true;
}

void x64EmitEnd() {
  symForEachGlobal(SYM_VAR, defineGlobalVar);
  irForEachGlobalSym(defineVar);
  writeLiterals();
  x64State.buffer = X64_BUF_DATA;
  if (debugInfo())
    x64StabModuleEnd();
  if (x64State.stackCheckUsed) {
    // One running total for the whole program.
    x64EmitLine(".comm $totalstacksize,8,8", 1);
  }
  if (x64State.sse41Used)
    writeSse41Probe();
  if (x64State.sysV)
    x64EmitLine(".section .note.GNU-stack,\"\",@progbits", 1);
  // The parts go out one after the other: joining them first would copy
  // the whole program text once more.
  if (x64State.fileFd >= 0) {
    int fd = x64State.fileFd;
    bool ok = !x64State.spillFailed && irWriteAll(fd, x64State.headerText);
    for (int done : x64State.doneFds)
      ok = ok && irCopyFileTo(done, fd);
    if (x64State.procsFd >= 0)
      ok = ok && irCopyFileTo(x64State.procsFd, fd);
    for (const std::string& piece : x64State.procsPieces)
      ok = ok && irWriteAll(fd, piece);
    ok = ok && irWriteAll(fd, x64State.procsText) && irWriteAll(fd, x64State.dataText);
    irCloseOutputFile(&x64State.fileFd, ok);
  }
  closeDone();
  closeSpill(x64State.procsFd);
  cfgEnv.outFileNum = 0;
  // With -r no assembler would reject the marked file: report it here.
  if (!x64State.firstError.empty())
    diagErrorEx(ERR_INTERNAL, nullptr, 0, DIAG_COMMA, ("64-bit back end: " + x64State.firstError).c_str());
}

int64_t x64GetOptionValue(int64_t option) {
  if (option != 1)
    diagErrorEx(ERR_INTERNAL, "_GETOPTIONVALUE", 0, DIAG_COMMA, nullptr);
  return 0;
}

void x64SetProcBeginLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr && diagHooks.lineNumber != nullptr)
    proc->proc.procExt->startMark = diagHooks.lineNumber();
}

void x64SetProcEndLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr && diagHooks.lineNumber != nullptr)
    proc->proc.procExt->endMark = diagHooks.lineNumber();
}

void x64DebugScope(Symbol*) {}

void x64EmitScope(Symbol*) {}


void x64SetVregDataType(IrVreg* vreg, Dtype dtype, Symbol* subtype) {
  if (vreg == nullptr)
    return;
  x64RetypeReg(vreg, dtype);
  vreg->dtype = dtype;
  vreg->subtype = subtype;
}

// ---- procedures ------------------------------------------------------------------

namespace {

// Windows: parameter k lives in its home slot at rbp+16+8k, where the caller
// left it or the prologue stores its register; a structure passed by
// reference is copied from the address into a frame home of its own.
void windowsParam(Symbol* paramVar, Dtype type, const X64ArgClass& cls) {
  int64_t k = cls.index[0];
  int64_t slot = 16 + 8 * k;
  std::string home = "QWORD PTR [rbp+" + std::to_string(slot) + "]";
  if (k < 4) {
    if (cls.where[0] == X64ArgWhere::Sse)
      fs.paramStores += "   movq " + home + ", xmm" + std::to_string(k) + "\n";
    else
      fs.paramStores += "   mov " + home + ", " + x64IntArgRegs()[k] + "\n";
  }
  if (!cls.byReference) {
    fs.varHomes[paramVar] = slot;
    if (debugInfo())
      x64StabParam(paramVar, slot);
    return;
  }
  int64_t length = symCalcLen(type, paramVar->subtype);
  int64_t copy = x64VarHome(paramVar);
  if (debugInfo())
    x64StabParam(paramVar, copy);
  fs.paramStores += "   mov r10, " + home + "\n";
  for (int64_t at = 0; at < length; at += 8) {
    fs.paramStores += "   mov rax, QWORD PTR [r10+" + std::to_string(at) + "]\n";
    fs.paramStores += "   mov QWORD PTR [rbp" + std::to_string(copy + at) + "], rax\n";
  }
}

}  // namespace

// A parameter's home: register parts are saved into a frame slot by the
// prologue; a structure passed in memory stays where the caller put it.
void x64ProcAllocArg(Symbol*, Symbol* paramVar) {
  bool byValue = (paramVar->attrib & SYM_ATTRIB_PARAMVAR_BYVAL) != 0;
  Dtype type = byValue ? paramVar->dtype : dtypeAddrOf(DT_ANY);
  X64ArgCounts counts{x64State.paramIntRegs, x64State.paramSseRegs, (x64State.paramStackOffset - 16) / 8};
  X64ArgClass cls = x64ClassifyArg(type, paramVar->subtype, counts);
  if (!x64State.sysV) {
    windowsParam(paramVar, type, cls);
    x64State.paramIntRegs = counts.ints;
    return;
  }
  x64State.paramIntRegs = counts.ints;
  x64State.paramSseRegs = counts.sse;
  x64State.paramStackOffset = 16 + 8 * counts.stack;
  if (cls.inMemory) {
    fs.varHomes[paramVar] = 16 + 8 * cls.stackBase;
    if (debugInfo())
      x64StabParam(paramVar, 16 + 8 * cls.stackBase);
    return;
  }
  int64_t home = x64VarHome(paramVar);
  if (debugInfo())
    x64StabParam(paramVar, home);
  if (cls.byReference) {
    // A list comes as the address of the caller's: its record is copied in
    // (r10 and r11 hold no argument; al may still count xmm arguments).
    if (cls.where[0] == X64ArgWhere::Int)
      fs.paramStores += std::string("   mov r10, ") + x64IntArgRegs()[cls.index[0]] + "\n";
    else
      fs.paramStores += "   mov r10, qword ptr [rbp+" + std::to_string(16 + 8 * cls.index[0]) + "]\n";
    for (int64_t at = 0; at < symCalcLen(type, paramVar->subtype); at += 8) {
      fs.paramStores += "   mov r11, qword ptr [r10+" + std::to_string(at) + "]\n";
      fs.paramStores += "   mov qword ptr [rbp" + std::to_string(home + at) + "], r11\n";
    }
    return;
  }
  bool structure = dtypeBasePtr(type) == DT_STRUCT;
  for (int64_t k = 0; k < cls.count; k++) {
    std::string slot = "[rbp" + std::to_string(home + 8 * k) + "]";
    switch (cls.where[k]) {
      case X64ArgWhere::Int:
        fs.paramStores += std::string("   mov qword ptr ") + slot + ", " + x64IntArgRegs()[cls.index[k]] + "\n";
        break;
      case X64ArgWhere::Sse: {
        std::string xmm = "xmm" + std::to_string(cls.index[k]);
        bool single = !structure && dtypeBasePtr(type) == DT_SINGLE;
        fs.paramStores += (single ? "   movd dword ptr " : "   movq qword ptr ") + slot + ", " + xmm + "\n";
        break;
      }
      case X64ArgWhere::Stack:
        fs.paramStores += "   mov rax, qword ptr [rbp+" + std::to_string(16 + 8 * cls.index[k]) + "]\n";
        fs.paramStores += "   mov qword ptr " + slot + ", rax\n";
        break;
    }
  }
}

int64_t x64FrameTemp(int64_t bytes) { return allocFrame(std::max<int64_t>((bytes + 7) / 8 * 8, 8)); }

void x64ProcAllocLocal(Symbol*, Symbol* var) {
  int64_t home = x64VarHome(var);
  if (debugInfo())
    x64StabLocalVar(var, false, home);
}

void x64EmitDecl(Symbol* var) {
  if (x64State.inProc && !(var->attrib & (SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED))) {
    x64VarHome(var);
  } else {
    int64_t previous = x64State.buffer;
    defineVar(var);
    x64State.buffer = previous;
  }
}

void x64EmitProcStatics(Symbol* firstLocal) {
  int64_t previous = x64State.buffer;
  defineStatics(firstLocal);
  x64State.buffer = previous;
}

void x64EmitProcBegin(Symbol* proc, Symbol*) {
  irResetRegNumbers();
  x64ForgetOwnDescs();
  // Label symbols die with their procedure and their records are reused.
  fs.labels.clear();
  fs.varHomes.clear();
  fs.regHomes.clear();
  fs.paramStores.clear();
  fs.addressTaken.clear();
  x64State.prologueText.clear();
  x64State.bodyText.clear();
  x64State.epilogueText.clear();
  x64State.callArgSlots = 0;
  x64State.paramIntRegs = 0;
  x64State.paramSseRegs = 0;
  x64State.paramStackOffset = 16;
  // Below rbp: the save slots of the callee-saved registers, then locals.
  x64State.frameSize = x64State.sysV ? 40 : 56;
  x64State.resultSlot = 0;
  x64State.resultStoreAt = 0;
  x64State.resultStoreEnd = 0;
  x64State.jumpsIndirectly = false;
  x64State.opaqueBody = false;
  // Like the slot promotion, the passes over the finished body are for
  // optimised builds: on the short procedures where they would pay, reading
  // the text back costs unoptimised builds about as much as writing it.
  x64State.rereadLimit = cfgGetOption(CFG_OPT_OPTLEVEL) >= 1 ? SIZE_MAX : 0;
  x64State.spillLimit = 0;
  x64State.cmpVreg = X64_REG_FREE;
  x64State.cmpCountdown = 0;
  x64State.inCallSetup = false;
  x64RegsProcBegin();
  x64State.variadic = proc->proc.paramList.tail != nullptr && proc->proc.paramList.tail->param.paramMode == PARAM_VARARG;
  // The register save area of a variadic procedure: rbp-216 to rbp-41.
  if (x64State.variadic && x64State.sysV)
    x64State.frameSize += 176;
  x64State.inProc = true;
  x64State.indent = 1;
  Dtype result = resultType(proc);
  if (dtypeBasePtr(result) != DT_ANY && result != DT_NOTYPE)
    x64State.resultSlot = allocFrame(16);
  x64Debug.pendingLine = -1;
  if (debugInfo())
    x64StabProcBegin(proc);
  x64State.buffer = X64_BUF_BODY;
}

namespace {
void finishProc(Symbol* proc, const std::string& name);
bool bodySettled();
X64BodyFacts bodyFacts();
void forwardParams();
void promoteSlots();
void dropUnreadStores();
void retAndFinish(Symbol* proc, const std::string& name, bool cfi, bool seh);
void nakedEnd(Symbol* proc, const std::string& name, bool cfi, bool seh);
}  // namespace

void x64EmitProcEnd(Symbol* proc, Symbol*, Symbol* exitLabel) {
  std::string name = x64SymName(proc);
  // Windows callees may use the 32-byte shadow area above the return address.
  if (!x64State.sysV && x64State.callArgSlots > 0)
    x64State.callArgSlots = std::max<int64_t>(x64State.callArgSlots, 4);
  int64_t frame = (x64State.frameSize + 8 * x64State.callArgSlots + 15) / 16 * 16;
  bool cfi = cfgGetOption(CFG_OPT_UNWINDINFO) != 0;
  bool seh = !x64State.sysV && x64State.target == CFG_SYS_WIN32 && cfi;
  x64State.buffer = X64_BUF_PROLOGUE;
  x64State.indent = 0;
  x64EmitLine("", 1);
  x64EmitLine(".text", 1);
  x64State.section = ".text";
  x64EmitLine(".balign 16", 1);
  if (!(proc->attrib & SYM_ATTRIB_PRIVATE))
    x64EmitLine(".globl " + name, 1);
  if (x64State.sysV)
    x64EmitLine(".type " + name + ", @function", 1);
  if (seh)
    x64EmitLine(".seh_proc " + name, 1);
  x64EmitLine(name + ":", 1);
  if (cfi)
    x64EmitLine(".cfi_startproc", 1);
  x64State.indent = 1;
  // A naked procedure is its body alone: the user's own code returns.
  if (proc->pattrib & SYM_PATTRIB_NAKED) {
    nakedEnd(proc, name, cfi, seh);
    return;
  }
  // The call frame: the return address at rsp on entry, rbp saved below it
  // (DWARF register 6), then rbp the base of the rest of the procedure.
  x64EmitLine("push rbp", 1);
  if (seh)
    x64EmitLine(".seh_pushreg rbp", 1);
  if (cfi) {
    x64EmitLine(".cfi_def_cfa_offset 16", 1);
    x64EmitLine(".cfi_offset 6, -16", 1);
  }
  x64EmitLine("mov rbp, rsp", 1);
  if (seh)
    x64EmitLine(".seh_setframe rbp, 0", 1);
  if (cfi)
    x64EmitLine(".cfi_def_cfa_register 6", 1);
  bool saveArea = x64State.variadic && x64State.sysV;
  bool stackCheck = cfgGetOption(CFG_OPT_NULLPTRCHECK) != 0;
  int64_t stackLimit = x64State.sysV ? 8388608 : cfgGetOption(CFG_OPT_STACKSIZE);
  if (stackCheck) {
    // A running total of live frame bytes: a frame that takes it to the
    // limit prints the message and ends the program with code 4.
    x64State.stackCheckUsed = true;
    x64EmitLine("add qword ptr $totalstacksize[rip], " + std::to_string(frame), 1);
    x64EmitLine("cmp qword ptr $totalstacksize[rip], " + std::to_string(stackLimit), 1);
    std::string message = ".Lzqstk" + std::to_string(++fs.labelCount);
    std::string fine = ".Lzqstk" + std::to_string(++fs.labelCount);
    x64EmitLine(".section .data", 1);
    x64EmitLine(".align 8", 1);
    x64EmitLine(message + ":", 1);
    x64EmitLine(std::string(".ascii \"Aborting : stack overflow ") + zstrEscapeForOutput(cfgEnv.sourceName.c_str()) +
                    " " + name + "\\0\"",
                1);
    x64EmitLine(".text", 1);
    x64EmitLine("jl " + fine, 1);
    const char* const* regs = x64State.sysV ? sysVRegs : winRegs;
    x64EmitLine(std::string("lea ") + regs[0] + ", " + message + "[rip]", 1);
    x64EmitLine("call zq_StrAllocTempDescZ", 1);
    x64EmitLine(std::string("xor ") + (x64State.sysV ? "edi, edi" : "ecx, ecx"), 1);
    x64EmitLine(std::string("mov ") + regs[1] + ", rax", 1);
    x64EmitLine(std::string("mov ") + regs[2] + ", 1", 1);
    x64EmitLine("call zq_PrintString", 1);
    x64EmitLine(std::string("mov ") + regs[0] + ", 4", 1);
    x64EmitLine("call zq_End", 1);
    x64EmitLine(fine + ":", 1);
  }
  if (frame >= stackLimit && stackLimit > 0)
    diagWarningEx(WARN_VAR_TOO_LARGE_FOR_STACK, nullptr, 0, DIAG_COMMA,
                  (" proc=" + name + " STACK OVERFLOW, review array size, use redim/shared or increase stack size").c_str());
  if (frame > 0) {
    x64EmitLine("sub rsp, " + std::to_string(frame), 1);
    if (seh) {
      x64EmitLine(".seh_stackalloc " + std::to_string(frame), 1);
      x64EmitLine(".seh_endprologue", 1);
    }
  }
  forwardParams();
  promoteSlots();
  std::string restores;
  for (auto [reg, offset] : calleeSaved()) {
    if (!(x64State.usedRegs & (1u << reg)))
      continue;
    std::string slot = "QWORD PTR " + std::to_string(offset) + "[rbp]";
    x64EmitLine(std::string("mov ") + slot + ", " + x64RegNames64[reg], 1);
    restores += std::string("   mov  ") + x64RegNames64[reg] + ", " + slot + "\n";
  }
  x64State.indent = 0;
  x64EmitLine(fs.paramStores.empty() ? "" : fs.paramStores.substr(0, fs.paramStores.size() - 1), 1);
  x64State.indent = 1;
  if (x64State.variadic && !x64State.sysV)
    for (int64_t k = x64State.paramIntRegs; k < 4; k++)
      x64EmitLine("mov QWORD PTR [rbp+" + std::to_string(16 + 8 * k) + "], " + x64IntArgRegs()[k], 1);
  if (saveArea) {
    for (int64_t k = x64State.paramIntRegs; k < 6; k++)
      x64EmitLine("mov QWORD PTR [rbp" + std::to_string(-216 + 8 * k) + "], " + x64IntArgRegs()[k], 1);
    std::string skip = ".Lzqsave" + std::to_string(++fs.labelCount);
    // al bounds the count of xmm arguments of a variadic call.
    x64EmitLine("test al, al", 1);
    x64EmitLine("jz " + skip, 1);
    for (int64_t k = x64State.paramSseRegs; k < 8; k++)
      x64EmitLine("movq QWORD PTR [rbp" + std::to_string(-168 + 16 * k) + "], xmm" + std::to_string(k), 1);
    x64EmitLine(skip + ":", 1);
  }
  x64State.indent = 0;

  x64State.buffer = X64_BUF_EPILOGUE;
  x64State.indent = 1;
  if (stackCheck)
    x64EmitLine("sub qword ptr $totalstacksize[rip], " + std::to_string(frame), 1);
  if (debugInfo())
    x64StabProcEnd(false);
  int64_t pair = x64PairOf(resultType(proc), proc->subtype);
  if (x64State.resultSlot != 0 && pair != 0) {
    std::string lo = "qword ptr [rbp" + std::to_string(x64State.resultSlot) + "]";
    std::string hi = "qword ptr [rbp" + std::to_string(x64State.resultSlot + 8) + "]";
    x64EmitLine(std::string(pair == 2 || pair == 3 ? "mov rax, " : "movq xmm0, ") + lo, 1);
    x64EmitLine(std::string(pair == 2 ? "mov rdx, " : pair == 3 ? "movq xmm0, " : pair == 5 ? "mov rax, " : "movq xmm1, ") +
                    hi,
                1);
  } else if (x64State.resultSlot != 0) {
    // The body ends with the result's store: rax still holds it, and the
    // slot is read by no one.
    if (x64State.resultStoreEnd != 0 && x64State.resultStoreEnd == x64State.bodyText.size())
      x64State.bodyText.erase(x64State.resultStoreAt);
    else
      x64EmitLine("mov rax, qword ptr [rbp" + std::to_string(x64State.resultSlot) + "]", 1);
    Dtype result = dtypeBasePtr(resultType(proc));
    if (result == DT_DOUBLE)
      x64EmitLine("movq xmm0, rax", 1);
    else if (result == DT_SINGLE)
      x64EmitLine("movd xmm0, eax", 1);
  }
  if (!restores.empty()) {
    x64State.indent = 0;
    x64EmitLine(restores.substr(0, restores.size() - 1), 1);
    x64State.indent = 1;
  }
  x64EmitLine("leave", 1);
  if (cfi) {
    x64EmitLine(".cfi_restore 6", 1);
    x64EmitLine(".cfi_def_cfa 7, 8", 1);
  }
  // Unwind and debug records describe one exit; the stack total is
  // counted down at one.
  if (exitLabel != nullptr && !cfi && !debugInfo() && !stackCheck && x64RereadsBody()) {
    X64BodyFacts facts = bodyFacts();
    if (x64DuplicateExit(x64State.bodyText, x64SymNameView(exitLabel), x64State.epilogueText + "   ret\n",
                         x64State.opaqueBody ? nullptr : &facts))
      dropUnreadStores();
  }
  retAndFinish(proc, name, cfi, seh);
}

namespace {

// Settled text (in pieces or in the body's file) is final: no line of it
// can be rewritten.
bool bodySettled() { return !x64State.bodyPieces.empty() || x64State.bodyFd >= 0; }

// The body's text changes before the epilogue looks for the result's last
// store, which stays the last line if it was.
void keepResultStore(size_t before) {
  std::string& body = x64State.bodyText;
  if (x64State.resultStoreEnd != 0 && x64State.resultStoreEnd == before) {
    size_t length = x64State.resultStoreEnd - x64State.resultStoreAt;
    x64State.resultStoreEnd = body.size();
    x64State.resultStoreAt = body.size() - length;
  } else {
    x64State.resultStoreEnd = 0;
  }
}

X64BodyFacts bodyFacts() { return {x64State.jumpsIndirectly, &x64State.labelMentions}; }

// Debug builds read every variable from its home, so that a value set in
// the debugger is the one the program goes on with.
void forwardParams() {
  if (debugInfo() || fs.paramStores.empty() || !x64RereadsBody())
    return;
  // Any line the peephole still holds is final now.
  x64PeepholeReset();
  size_t before = x64State.bodyText.size();
  X64BodyFacts facts = bodyFacts();
  x64ForwardParams(x64State.bodyText, fs.paramStores, x64State.opaqueBody ? nullptr : &facts);
  keepResultStore(before);
}

// Optimised builds keep the busiest frame slots in the callee-saved
// registers the body leaves free. Debug information names frame homes, and
// a GOSUB through setjmp would bring back registers from before it.
// Unoptimised builds leave the body as written, which keeps them compiling
// fast.
bool rewritesFrame() {
  if (debugInfo() || cfgGetOption(CFG_OPT_GOSUBSETJMP) || bodySettled())
    return false;
  return cfgGetOption(CFG_OPT_OPTLEVEL) >= 1;
}

// Every frame allocation (offset, bytes), and those that stay in memory.
void frameObjects(std::vector<std::pair<int64_t, int64_t>>& objects, std::vector<std::pair<int64_t, int64_t>>& tainted) {
  for (const auto& [var, home] : fs.varHomes)
    if (home < 0)
      objects.emplace_back(home, std::max<int64_t>(symGetVarTotalSize(var), 8));
  for (int64_t home : fs.regHomes)
    if (home != 0)
      objects.emplace_back(home, 16);
  x64SpillSlotRanges(objects);
  tainted = fs.addressTaken;
  // The epilogue reads the result slot after this.
  if (x64State.resultSlot != 0) {
    objects.emplace_back(x64State.resultSlot, 16);
    tainted.emplace_back(x64State.resultSlot, 16);
  }
}

void promoteSlots() {
  if (!rewritesFrame())
    return;
  uint32_t usable = 0;
  for (auto [reg, offset] : calleeSaved())
    if (!(x64State.usedRegs & (1u << reg)))
      usable |= 1u << reg;
  std::vector<std::pair<int64_t, int64_t>> objects, tainted;
  frameObjects(objects, tainted);
  // Any line the peephole still holds is final now.
  x64PeepholeReset();
  size_t before = x64State.bodyText.size();
  // A register costs its save and restore on every call, and the moves in
  // and out of it; outside loops each access runs once per call at most,
  // so a slot used there only a few times is cheaper left in memory.
  constexpr int64_t worth = 5;
  x64State.usedRegs |= x64PromoteSlots(x64State.bodyText, fs.paramStores, usable, objects, tainted, worth);
  keepResultStore(before);
}

// The exits written at the jumps read no slot that a RETURN stored: such a
// slot may be read by nothing now. The parameters are saved already.
void dropUnreadStores() {
  if (!rewritesFrame())
    return;
  std::vector<std::pair<int64_t, int64_t>> objects, tainted;
  frameObjects(objects, tainted);
  x64DropUnreadStores(x64State.bodyText, fs.paramStores, objects, tainted);
}

void finishProc(Symbol* proc, const std::string& name) {
  x64State.procsText += x64State.prologueText;
  // The body's start waits in its own file: what comes before it goes to
  // the procedures' file, and both files wait in order to be copied once
  // into the output.
  if (x64State.bodyFd >= 0) {
    if (!spillProcs(true))
      x64State.spillFailed = true;
    x64State.doneFds.push_back(std::exchange(x64State.procsFd, -1));
    x64State.doneFds.push_back(std::exchange(x64State.bodyFd, -1));
  }
  // A long body goes into the file as it is rather than copied.
  if (!x64State.bodyPieces.empty() || x64State.bodyText.size() >= (1u << 20)) {
    auto& pieces = x64State.procsPieces;
    pieces.push_back(std::move(x64State.procsText));
    for (std::string& piece : x64State.bodyPieces)
      pieces.push_back(std::move(piece));
    pieces.push_back(std::move(x64State.bodyText));
    x64State.procsText.clear();
    x64State.bodyPieces.clear();
  } else {
    x64State.procsText += x64State.bodyText;
  }
  x64State.procsText += x64State.epilogueText;
  x64State.prologueText.clear();
  x64State.bodyText.clear();
  x64State.epilogueText.clear();
  spillProcs(false);

  if (proc->attrib & SYM_ATTRIB_EXPORT) {
    // A PE linker puts the procedure into the DLL's export table.
    x64State.buffer = X64_BUF_DATA;
    x64SetSection(".drectve");
    x64EmitLine(".ascii \" -export:" + name + "\"", 1);
  }
  if (proc->stats & (SYM_STATS_MODCTOR | SYM_STATS_MODDTOR)) {
    bool ctor = (proc->stats & SYM_STATS_MODCTOR) != 0;
    x64State.buffer = X64_BUF_DATA;
    // The linker orders the numbered sections by name, before the plain one.
    // A PE start-up walks .ctors from its end, so there the number is
    // 65535 - priority, as gcc writes it.
    int64_t priority = proc->proc.procExt != nullptr ? proc->proc.procExt->ctorPriority : 0;
    std::string section = x64State.sysV ? (ctor ? ".init_array" : ".fini_array") : (ctor ? ".ctors" : ".dtors");
    if (priority != 0) {
      char digits[16];
      std::snprintf(digits, sizeof digits, ".%05d", static_cast<int>(x64State.sysV ? priority : 65535 - priority));
      section += digits;
    }
    x64SetSection(section + ",\"aw\"");
    x64EmitLine(".balign 8", 1);
    x64EmitLine(".quad " + name, 1);
    (ctor ? x64State.ctorCount : x64State.dtorCount)++;
  }
  x64State.buffer = X64_BUF_HEADER;
  x64State.inProc = false;
  fs.varHomes.clear();
  fs.regHomes.clear();
  fs.labels.clear();
  irResetVregs();
}

// The closing "ret", the ends of the unwind and debug records and the
// procedure's size, shared by framed and naked procedures.
void retAndFinish(Symbol* proc, const std::string& name, bool cfi, bool seh) {
  x64EmitLine("ret", 1);
  if (cfi)
    x64EmitLine(".cfi_endproc", 1);
  if (seh)
    x64EmitLine(".seh_endproc", 1);
  if (debugInfo())
    x64StabProcEnd(true);
  x64State.indent = 0;
  if (x64State.sysV)
    x64EmitLine(".size " + name + ", .-" + name, 1);
  finishProc(proc, name);
}

// No frame, saves, parameter homes or result load; the closing "ret" only
// guards a body that falls off its end.
void nakedEnd(Symbol* proc, const std::string& name, bool cfi, bool seh) {
  x64State.buffer = X64_BUF_EPILOGUE;
  x64State.indent = 1;
  if (debugInfo())
    x64StabProcEnd(false);
  retAndFinish(proc, name, cfi, seh);
}

}  // namespace

// ---- the procedure set aside ------------------------------------------------------

namespace {

// The fields of one procedure's writing; the module's texts stay.
void copyProcFields(X64State& to, const X64State& from) {
  to.indent = from.indent;
  to.buffer = from.buffer;
  to.callArgSlots = from.callArgSlots;
  to.paramIntRegs = from.paramIntRegs;
  to.paramSseRegs = from.paramSseRegs;
  to.paramStackOffset = from.paramStackOffset;
  to.frameSize = from.frameSize;
  to.spillLimit = from.spillLimit;
  to.usedRegs = from.usedRegs;
  to.cmpReg = from.cmpReg;
  to.cmpVreg = from.cmpVreg;
  to.cmpCountdown = from.cmpCountdown;
  to.spillCount = from.spillCount;
  to.inCallSetup = from.inCallSetup;
  to.variadic = from.variadic;
  to.resultSlot = from.resultSlot;
  to.resultStoreAt = from.resultStoreAt;
  to.resultStoreEnd = from.resultStoreEnd;
  to.jumpsIndirectly = from.jumpsIndirectly;
  to.opaqueBody = from.opaqueBody;
  to.rereadLimit = from.rereadLimit;
  to.inProc = from.inProc;
}

// The body's text before any line a later line may still edit (the
// peephole's held line, the result's last store) is settled: it leaves the
// growing buffer, so the buffer stays small and is never copied whole.
void settleBody() {
  std::string& body = x64State.bodyText;
  size_t keep = std::min(x64PeepholeHeldAt(), body.size());
  if (x64State.resultStoreEnd != 0)
    keep = std::min(keep, x64State.resultStoreAt);
  if (keep < (1u << 16))
    return;
  // Written out from the buffer itself where the body's file can be had:
  // a piece would copy every settled byte once more.
  int& fd = x64State.bodyFd;
  if (x64State.bodyPieces.empty() && (fd >= 0 || (fd = openSpill()) >= 0)) {
    if (!irWriteAll(fd, std::string_view(body).substr(0, keep)))
      x64State.spillFailed = true;
    body.erase(0, keep);
  } else {
    x64State.bodyPieces.emplace_back(body, 0, keep);
    body.erase(0, keep);
    size_t settled = 0;
    for (const std::string& piece : x64State.bodyPieces)
      settled += piece.size();
    if (settled >= kSpillAt)
      spillPieces(fd, x64State.bodyPieces, nullptr);
  }
  x64PeepholeShift(keep);
  if (x64State.resultStoreEnd != 0) {
    x64State.resultStoreAt -= keep;
    x64State.resultStoreEnd -= keep;
  }
}

void procSuspend() {
  settleBody();
  copyProcFields(held.state, x64State);
  held.state.bodyText.swap(x64State.bodyText);
  held.state.bodyPieces.swap(x64State.bodyPieces);
  std::swap(held.state.bodyFd, x64State.bodyFd);
  x64State.bodyText.clear();
  x64State.bodyPieces.clear();
  held.varHomes.swap(fs.varHomes);
  held.regHomes.swap(fs.regHomes);
  held.labels.swap(fs.labels);
  held.paramStores.swap(fs.paramStores);
  held.addressTaken.swap(fs.addressTaken);
  held.nextReg = irRegNumberMark();
  x64RegsSetAside();
  x64PeepholeSetAside();
  x64OpsSetAside();
  x64State.buffer = X64_BUF_HEADER;
  x64State.inProc = false;
  fs.varHomes.clear();
  fs.regHomes.clear();
  fs.labels.clear();
  fs.paramStores.clear();
  fs.addressTaken.clear();
  // No vreg lives from one statement to the next: their room is reused.
  irResetVregs();
}

void procResume() {
  copyProcFields(x64State, held.state);
  x64State.bodyText.swap(held.state.bodyText);
  x64State.bodyPieces.swap(held.state.bodyPieces);
  std::swap(x64State.bodyFd, held.state.bodyFd);
  fs.varHomes.swap(held.varHomes);
  fs.regHomes.swap(held.regHomes);
  fs.labels.swap(held.labels);
  fs.paramStores.swap(held.paramStores);
  fs.addressTaken.swap(held.addressTaken);
  irSetRegNumberMark(held.nextReg);
  x64RegsTakeUp();
  x64PeepholeTakeUp();
  x64OpsTakeUp();
  held = HeldProc{};
}

// A symbol of a written stretch is about to be freed: nothing the writer
// keeps may be found again by its address, which a later symbol can take.
// Its frame home stays allocated, so the frame is laid out as before. A
// block goes with everything in it.
void procForget(const Symbol* sym) {
  if (sym->symClass == SYM_SCOPE)
    for (const Symbol* m = sym->scp.memberList.head; m != nullptr; m = m->next)
      procForget(m);
  // Only labels are named apart, and a label has no home.
  if (sym->symClass == SYM_LABEL) {
    fs.labels.erase(sym);
    held.labels.erase(sym);
    return;
  }
  fs.varHomes.erase(sym);
  fs.statics.erase(sym);
  fs.defined.erase(sym);
  held.varHomes.erase(sym);
}

}  // namespace

const IrProcSwitch x64ProcSwitch = {procSuspend, procResume, procForget};

// ---- static initialisers -------------------------------------------------------

void x64EmitVarIniBegin(Symbol* var) {
  fs.iniVar = var;
  x64State.buffer = X64_BUF_DATA;
  x64SetSection(".data");
  std::string name = x64SymName(var);
  if (var->attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_COMMON))
    x64EmitLine(".globl " + name, 1);
  x64EmitLine(".balign 16", 1);
  x64EmitLine(name + ":", 1);
}

void x64EmitVarIniEnd(Symbol*) { fs.iniVar = nullptr; }

void x64EmitVarIniI(Symbol* target, int64_t value) {
  int64_t size = (target->attrib & SYM_ATTRIB_REF) ? 8 : symTypeInfo(target->dtype).size;
  if (dtypeBasePtr(target->dtype) == DT_BOOLEAN && value != 0)
    value = 1;
  const char* directive = size == 1 ? ".byte " : size == 2 ? ".short " : size == 4 ? ".long " : ".quad ";
  x64EmitLine(directive + std::to_string(value), 1);
}

void x64EmitVarIniF(Symbol* target, double value) { x64EmitLine(x64FloatText(value, target->dtype, true), 1); }

void x64EmitVarIniOfs(Symbol*, Symbol* addressed, int64_t offset) {
  std::string text = ".quad ";
  if (addressed->attrib & SYM_ATTRIB_LITERAL)
    text += x64LiteralName(addressed);
  else
    text += x64SymName(addressed);
  if (offset != 0)
    text += (offset > 0 ? "+" : "") + std::to_string(offset);
  x64EmitLine(text, 1);
}

void x64EmitVarIniStr(int64_t room, const char* literal, int64_t length) {
  intptr_t decoded = 0;
  const char* bytes = zstrUnescapeLiteral(literal, &decoded);
  int64_t count = std::max<int64_t>(0, std::min<int64_t>(std::min(room, length), decoded));
  std::string text(bytes, static_cast<size_t>(count));
  text.append(static_cast<size_t>(std::max<int64_t>(room + 1 - count, 1)), '\0');
  writeBytes(text);
}

void x64EmitVarIniWstr(int64_t room, const char16_t* literal, int64_t length) {
  intptr_t decoded = 0;
  const char32_t* chars = wstrUnescapeLiteralCodes(literal, &decoded);
  int64_t count = std::max<int64_t>(0, std::min<int64_t>(std::min(room, length), decoded));
  writeWideChars(chars, count, std::max(room, count));
}

void x64EmitVarIniPad(int64_t bytes) {
  if (bytes > 0)
    x64EmitLine(".skip " + std::to_string(bytes), 1);
}

void x64EmitVarIniScopeBegin(Symbol*, int64_t) {}

void x64EmitVarIniScopeEnd() {}

// ---- compile-time information ---------------------------------------------------

void x64EmitCtInfoBegin() {
  x64State.buffer = X64_BUF_DATA;
  x64SetSection(".zqctinf");
}

void x64EmitCtInfoString(const char* text) {
  std::string bytes(text);
  bytes += '\0';
  writeBytes(bytes);
}

void x64EmitCtInfoEnd() {}
