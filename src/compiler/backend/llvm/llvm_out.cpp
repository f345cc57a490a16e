// LLVM back end output model and file frame: the line writer over the three
// text buffers, init and end, the opening of the file and, at its end, the
// declarations that are known only once the whole module has been lowered.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ast/ast.h"
#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "base/diag.h"

// Collects the generated LLVM assembly in three text buffers (header, body, trailer) held in one
// shared context, and joins them into the output file at the end. Line writers append to the
// buffer that the current section selects, so declarations found late still land ahead of the code
// that uses them. Large body text can be moved to spill files, which are copied back in order
// between header and trailer. A module runs from llvmEmitFileBegin, which resets the context and
// leaves the body section selected, to llvmEmitFileEnd, which fills in the header and writes
// everything out. The back end table at the bottom hands these entry points to the shared code.
LlvmEmitCtx llvmCtx;

namespace {

// Indexed by the same row numbers as llvmCtx.intrinsicUsed, so the order here must match the
// LLVM_INTR_ constants. A missing entry would leave a null pointer, which llvmEmitFileEnd would
// then try to write as text.
constexpr const char* intrinsicDecls[LLVM_INTR_COUNT] = {
    "declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i32, i1) nounwind",
    "declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i32, i1) nounwind",
    "declare float  @llvm.sin.f32(float ) nounwind",
    "declare double @llvm.sin.f64(double) nounwind",
    "declare float  @llvm.cos.f32(float ) nounwind",
    "declare double @llvm.cos.f64(double) nounwind",
    "declare float  @llvm.exp.f32(float ) nounwind",
    "declare double @llvm.exp.f64(double) nounwind",
    "declare float  @llvm.log.f32(float ) nounwind",
    "declare double @llvm.log.f64(double) nounwind",
    "declare float  @llvm.sqrt.f32(float ) nounwind",
    "declare double @llvm.sqrt.f64(double) nounwind",
    "declare float  @llvm.floor.f32(float ) nounwind",
    "declare double @llvm.floor.f64(double) nounwind",
    "declare float  @llvm.fabs.f32(float ) nounwind",
    "declare double @llvm.fabs.f64(double) nounwind",
    "declare float  @llvm.nearbyint.f32(float ) nounwind",
    "declare double @llvm.nearbyint.f64(double) nounwind",
    "declare void @llvm.va_start(i8*) nounwind",
    "declare void @llvm.va_end(i8*) nounwind",
    "declare void @llvm.va_copy(i8*, i8*) nounwind",
};

// Open only between llvmEmitFileBegin and llvmEmitFileEnd; -1 means there is no output file.
int outFd = -1;

// Declared early because llvmEmitCtxInit calls it ahead of its definition in a later block of the
// same unnamed namespace.
void closeBodyFiles();

// Any section value other than header or body selects the trailer.
std::string& sectionText() {
  switch (llvmCtx.section) {
    case LLVM_SECT_HEADER:
      return llvmCtx.headerText;
    case LLVM_SECT_BODY:
      return llvmCtx.bodyText;
    default:
      return llvmCtx.trailerText;
  }
}

}  // namespace

// Brings the context back to the state of a new module, so nothing of an earlier one leaks into
// the next file. It leaves the header section selected and spilling allowed; a caller that wants
// spilling off must say so afterwards.
void llvmEmitCtxInit() {
  llvmCtx.indent = 0;
  llvmCtx.curLine = 0;
  llvmCtx.iniText.clear();
  llvmCtx.iniLevel = 0;
  for (uint8_t& k : llvmCtx.iniKind)
    k = 0;
  llvmCtx.ctorText.clear();
  llvmCtx.dtorText.clear();
  llvmCtx.ctorCount = llvmCtx.dtorCount = 0;
  llvmCtx.ctInfoText.clear();
  llvmCtx.ctInfoLen = 0;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.headerText.clear();
  llvmCtx.bodyText.clear();
  llvmCtx.trailerText.clear();
  for (bool& used : llvmCtx.intrinsicUsed)
    used = false;
  llvmCtx.vaListDefined = false;
  llvmCtx.ownDescs.clear();
  closeBodyFiles();
  llvmCtx.spillOff = false;
  llvmCtx.spillFailed = false;
}

// The size at which pending text is worth moving to a file: 1 << 20 is 1048576 bytes.
int64_t llvmSpillAt = int64_t(1) << 20;

// Moves the text from offset `from` onward into the spill file, opening the file on first use.
// False means no file could be used and the text is untouched. True means the text has left
// memory, even when the write failed; that failure is kept in spillFailed and makes
// llvmEmitFileEnd report the output as bad.
bool llvmEmitSpill(int* fd, std::string& text, size_t from) {
  if (*fd < 0) {
    if (llvmCtx.spillOff)
      return false;
    *fd = irOpenSpillFile();
    if (*fd < 0) {
      // One failed open turns spilling off until the next reset, so later calls keep their text in
      // memory instead of trying again.
      llvmCtx.spillOff = true;
      return false;
    }
  }
  if (!irWriteAll(*fd, std::string_view(text).substr(from)))
    llvmCtx.spillFailed = true;
  // Only the spilled tail goes: with 100 bytes of text and `from` at 30, the first 30 stay.
  text.resize(from);
  return true;
}

// The size is compared with `from` first because the subtraction is unsigned and would wrap to a
// huge value if the text were shorter.
void llvmEmitSpillLarge(int* fd, std::string& text, size_t from) {
  if (text.size() >= from && static_cast<int64_t>(text.size() - from) >= llvmSpillAt)
    (void)llvmEmitSpill(fd, text, from);
}

// Takes over the descriptor and makes it the current body file; the previous one joins
// filesBefore, which keeps the files in output order. Text still in bodyText is written after all
// of these files, so whatever belongs before the new file must have been spilled already.
void llvmEmitSpillAppendFile(int fd) {
  if (llvmCtx.bodyFd >= 0)
    llvmCtx.filesBefore.push_back(llvmCtx.bodyFd);
  llvmCtx.bodyFd = fd;
}

namespace {

void closeBodyFiles() {
  for (int& fd : llvmCtx.filesBefore)
    llvmEmitSpillClose(&fd);
  llvmCtx.filesBefore.clear();
  llvmEmitSpillClose(&llvmCtx.bodyFd);
}

}  // namespace

// Resetting the descriptor to -1 makes a second call harmless and lets llvmEmitSpill open a new
// file later.
void llvmEmitSpillClose(int* fd) {
  if (*fd >= 0)
    ::close(*fd);
  *fd = -1;
}

namespace {

// A line is put together in a buffer of its own and appended to the
// section at once: one growth check and one copy per line, where each part
// would take one of each. The parts are short, so they are copied inline.
constexpr size_t lineBufSize = 512;

// Copies with fixed-size moves that may overlap but never read outside the text or write past its
// length. For 13 bytes the loop copies 0 to 7 and the final move copies 5 to 12; for exactly 8 the
// loop does nothing and the final move does it all. Returns the position after the text.
[[gnu::always_inline]] inline char* put(char* to, std::string_view text) {
  const char* from = text.data();
  size_t n = text.size();
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      std::memcpy(to + i, from + i, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    // Two moves of four cover 4 to 7 bytes: for 6 they take 0 to 3 and 2 to 5.
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    to[n - 1] = from[n - 1];
  } else if (n == 1) {
    to[0] = from[0];
  }
  return to + n;
}

// A line of parts after `tabs` tabs and `lead`, with an empty line first
// where `blank` says so. An empty line carries no indent.
struct LineForm {
  bool blank;
  size_t tabs;
  std::string_view lead;
};

// Up to eight tabs always cost one eight-byte store, so the caller must leave eight bytes of room
// at `at`. Surplus tabs lie past the returned position and are overwritten or cut off.
char* putTabs(char* at, size_t tabs) {
  // The buffer has room past the line: eight tabs are stored and as many
  // kept as the indent asks (a deeper indent takes the long way).
  if (tabs <= 8)
    std::memcpy(at, "\t\t\t\t\t\t\t\t", 8);
  else
    std::memset(at, '\t', tabs);
  return at + tabs;
}

// Builds the line directly in the section, for lines too long or too deeply indented for the stack
// buffer. The parts must not point into `out`, since growing it may move its storage.
void writeLongLine(std::string& out, LineForm form, std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view p : parts)
    size += p.size();
  size_t tabs = size != 0 || !form.lead.empty() ? form.tabs : 0;
  size_t at = out.size();
  // Sized for the worst case: a leading newline, the tabs, the lead, the parts, the closing
  // newline and eight spare bytes for putTabs. The last resize cuts it back to what was used.
  out.resize(at + 1 + tabs + form.lead.size() + size + 1 + 8);
  char* start = out.data() + at;
  char* end = start;
  if (form.blank)
    *end++ = '\n';
  end = put(putTabs(end, tabs), form.lead);
  for (std::string_view p : parts)
    end = put(end, p);
  *end++ = '\n';
  out.resize(at + static_cast<size_t>(end - start));
}

// The usual path for a line. Nothing reaches the section until the whole line is ready, so falling
// back to writeLongLine halfway leaves no partial text behind.
void writeLine(LineForm form, std::initializer_list<std::string_view> parts) {
  if (form.tabs > 8) {
    writeLongLine(sectionText(), form, parts);
    return;
  }
  char line[lineBufSize + 8];
  char* at = line;
  if (form.blank)
    *at++ = '\n';
  char* text = put(putTabs(at, form.tabs), form.lead);
  char* end = text;
  for (std::string_view p : parts) {
    // The room is measured without the eight extra bytes of the buffer, so even when the parts
    // fill all 512 the closing newline still fits.
    if (static_cast<size_t>(line + lineBufSize - end) < p.size()) {
      writeLongLine(sectionText(), form, parts);
      return;
    }
    end = put(end, p);
  }
  // When all parts are empty and there is no lead, the tabs are dropped by stepping back to just
  // after the optional blank line.
  if (end == text && form.lead.empty())
    end = at;
  *end++ = '\n';
  sectionText().append(line, static_cast<size_t>(end - line));
}

// The indent is signed and llvmEmitWriteLabelLine lowers it, so a label at indent 0 gives -1; this
// counts as no tabs instead of turning into a huge size.
size_t indentWidth() { return llvmCtx.indent > 0 ? static_cast<size_t>(llvmCtx.indent) : 0; }

}  // namespace

// Lines end with LF: the host's line end, which llc reads either way.
void llvmEmitWriteLine(std::string_view text) { llvmEmitWriteParts({text}); }

// Comments are written straight into the section, without a line of their own.
void llvmEmitWriteComment(std::string_view text) { writeLine({false, indentWidth(), "; "}, {text}); }

void llvmEmitEchoOp(std::string_view text) { writeLine({true, indentWidth(), "; "}, {text}); }

void llvmEmitWriteParts(std::initializer_list<std::string_view> parts) { writeLine({false, indentWidth(), {}}, parts); }

void llvmEmitEchoParts(std::initializer_list<std::string_view> parts) { writeLine({true, indentWidth(), "; "}, parts); }

// A label stands one level left of the code around it: at indent 1 it starts in the first column.
void llvmEmitWriteLabelLine(std::string_view name) {
  llvmCtx.indent--;
  llvmEmitWriteParts({name, ":"});
  llvmCtx.indent++;
}

// Only marks the row; the declaration is written once by llvmEmitFileEnd, however often the
// intrinsic is used. Rows out of range are ignored.
void llvmEmitUseIntrinsic(int row) {
  if (row >= 0 && row < LLVM_INTR_COUNT)
    llvmCtx.intrinsicUsed[row] = true;
}

const char* llvmEmitIntrinsicDecl(int row) {
  return row >= 0 && row < LLVM_INTR_COUNT ? intrinsicDecls[row] : "";
}

namespace {

// Temporaries made while a procedure is lowered get their stack slot there.
void allocProcTemp(Symbol* proc, Symbol* sym) {
  // A positive indent serves as the test for being inside a procedure; otherwise no slot is made.
  if (llvmCtx.indent > 0)
    llvmEmitProcAllocLocal(proc, sym);
}

}  // namespace

void llvmEmitInit() {
  irSharedInit();
  symHooks.procAllocLocal = allocProcTemp;
  irActive().capFlags |= IRCAP_FLOATIMM | IRCAP_HIGHLEVEL;
  llvmEmitTypeNamesInit(cfgIs64Bit() != 0);
}

// Also cleans up after a module that never reached llvmEmitFileEnd, which is why the output file
// and the spill files may still be open here.
void llvmEmitEnd() {
  if (outFd >= 0) {
    ::close(outFd);
    outFd = -1;
  }
  closeBodyFiles();
  // A module that stopped before its end leaves no file open.
  llvmEmitLocalsReset();
  // The hook is cleared only while it is still this back end's own, so one installed by others
  // survives.
  if (symHooks.procAllocLocal == allocProcTemp)
    symHooks.procAllocLocal = nullptr;
  irSharedEnd();
}

namespace {

struct TargetText {
  std::string triple;
  const char* layout;
};

// The triple and data layout LLVM knows the target by; llc's -march only
// overrides the processor, so the system and its ABI come from here.
TargetText targetText() {
  int32_t family = cfgGetCpuFamily();
  int64_t sys = cfgGetOption(CFG_OPT_TARGET);
  bool windows = sys == CFG_SYS_WIN32 || sys == CFG_SYS_CYGWIN || sys == CFG_SYS_XBOX;
  bool darwin = sys == CFG_SYS_DARWIN;
  std::string os;
  switch (sys) {
    case CFG_SYS_WIN32:
    case CFG_SYS_XBOX: os = "pc-windows-gnu"; break;
    case CFG_SYS_CYGWIN: os = "pc-windows-cygnus"; break;
    case CFG_SYS_DOS: os = "pc-msdosdjgpp"; break;
    case CFG_SYS_FREEBSD: os = "unknown-freebsd"; break;
    case CFG_SYS_DRAGONFLY: os = "unknown-dragonfly"; break;
    case CFG_SYS_SOLARIS: os = "pc-solaris2.11"; break;
    case CFG_SYS_OPENBSD: os = "unknown-openbsd"; break;
    case CFG_SYS_DARWIN: os = "apple-macosx10.9.0"; break;
    case CFG_SYS_NETBSD: os = "unknown-netbsd"; break;
    case CFG_SYS_JS: os = "unknown-emscripten"; break;
    default:
      os = family == CFG_FAMILY_ARM                                  ? "unknown-linux-gnueabihf"
           : family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64 ? "pc-linux-gnu"
                                                                     : "unknown-linux-gnu";
      break;
  }
  switch (family) {
    case CFG_FAMILY_X86:
      // On 32-bit x86 the layouts differ in alignment: Windows keeps 64-bit integers on 8 bytes,
      // while f64:32:64 lets a double sit on 4 bytes elsewhere. Record layouts are checked against
      // these rules, so the two must agree.
      return {"i686-" + os, windows ? "e-m:x-p:32:32-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:32-n8:16:32-a:0:32-S32"
                            : darwin ? "e-m:o-p:32:32-p270:32:32-p271:32:32-p272:64:64-f64:32:64-f80:128-n8:16:32-S128"
                                     : "e-m:e-p:32:32-p270:32:32-p271:32:32-p272:64:64-f64:32:64-f80:32-n8:16:32-S128"};
    case CFG_FAMILY_X86_64:
      return {"x86_64-" + os, windows  ? "e-m:w-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:128-n8:16:32:64-S128"
                              : darwin ? "e-m:o-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:128-n8:16:32:64-S128"
                                       : "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:128-n8:16:32:64-S128"};
    case CFG_FAMILY_ARM:
      return {"armv7a-" + os, "e-m:e-p:32:32-Fi8-i64:64-v128:64:128-a:0:32-n32-S64"};
    case CFG_FAMILY_AARCH64:
      return {(darwin ? "arm64-" : "aarch64-") + os,
              darwin ? "e-m:o-i64:64-i128:128-n32:64-S128" : "e-m:e-i8:8:32-i16:16:32-i64:64-i128:128-n32:64-S128"};
    case CFG_FAMILY_POWERPC:
      return {"powerpc-" + os, "E-m:e-p:32:32-i64:64-n32"};
    case CFG_FAMILY_POWERPC64:
      return {"powerpc64-" + os, "E-m:e-i64:64-n32:64-S128-v256:256:256-v512:512:512"};
    case CFG_FAMILY_POWERPC64LE:
      return {"powerpc64le-" + os, "e-m:e-i64:64-n32:64-S128-v256:256:256-v512:512:512"};
    // Every family without a case of its own is written as wasm32.
    default:
      return {"wasm32-" + os, "e-m:e-p:32:32-i64:64-n32:64-S128"};
  }
}

}  // namespace

// Returns false, with the context untouched, when the output cannot be opened. On success the
// target lines and the string type are in the header and the body section is selected.
bool llvmEmitFileBegin() {
  const std::string& name = cfgEnv.backendOutputName;
  // An old file is removed rather than written through, so a link that
  // happens to stand at the output path is replaced, not followed.
  ::unlink(name.c_str());
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  outFd = fd;
  // Must run before spillOff is set, because it clears that flag, and before the first line is
  // written, because it empties the buffers.
  llvmEmitCtxInit();
  // The debug information is attached to the text at the module's end.
  llvmCtx.spillOff = cfgGetOption(CFG_OPT_DEBUGINFO) != 0;
  llvmEmitTypeNamesReset();
  llvmEmitLocalsReset();
  llvmDebugReset();
  TargetText target = targetText();
  llvmEmitWriteParts({std::string("target datalayout = \""), target.layout, "\""});
  llvmEmitWriteParts({"target triple = \"", target.triple, "\""});
  if (cfgGetOption(CFG_OPT_DEBUGINFO))
    llvmEmitDbg(AST_OP_DBG_LINEINI, nullptr, 0, nullptr);
  // A data pointer followed by two integers of pointer width: 24 bytes on 64-bit targets, 12 on
  // 32-bit ones.
  llvmEmitWriteLine(cfgIs64Bit() ? "%ZQSTRING = type { i8*, i64, i64 }" : "%ZQSTRING = type { i8*, i32, i32 }");
  llvmCtx.section = LLVM_SECT_BODY;
  return true;
}

namespace {

// The element count is part of the array type, so it must equal the number of entries in the text;
// two entries give "[2 x { i32, void ()*, i8* }]". With no entries nothing is written.
void writeCtorArray(const char* name, int64_t count, const std::string& entries) {
  if (count <= 0)
    return;
  llvmEmitWriteParts({std::string(name), " = appending global [", std::to_string(count),
                      " x { i32, void ()*, i8* }] [", entries, "]"});
}

}  // namespace

// Goes back to the header for what only the finished module can tell, then writes header, spill
// files in order, remaining body text and trailer. Selecting the header section first is what puts
// these declarations ahead of the code.
void llvmEmitFileEnd() {
  llvmCtx.section = LLVM_SECT_HEADER;
  for (int row = 0; row < LLVM_INTR_COUNT; row++)
    if (llvmCtx.intrinsicUsed[row])
      llvmEmitWriteLine(intrinsicDecls[row]);
  llvmEmitWriteLine("");
  llvmEmitDeclareAll();
  llvmEmitWriteLine("");
  symForEachGlobal(SYM_VAR, llvmEmitGlobalCallback);
  irForEachGlobalSym(llvmEmitVariable);
  symForEachGlobal(SYM_PROC, llvmEmitAddCtorDtor);
  // Written after the walk over all procedures, since count and entries must be final by now.
  writeCtorArray("@llvm.global_ctors", llvmCtx.ctorCount, llvmCtx.ctorText);
  writeCtorArray("@llvm.global_dtors", llvmCtx.dtorCount, llvmCtx.dtorText);
  llvmDebugFileEnd(llvmCtx.bodyText);
  llvmCtx.section = LLVM_SECT_TRAILER;
  // Once a step fails, the && chains skip the later writes, and irCloseOutputFile is told the
  // result. A failed spill counts from the start, as its text is already lost.
  bool ok = !llvmCtx.spillFailed && irWriteAll(outFd, llvmCtx.headerText);
  for (int fd : llvmCtx.filesBefore)
    ok = ok && irCopyFileTo(fd, outFd);
  ok = ok && (llvmCtx.bodyFd < 0 || irCopyFileTo(llvmCtx.bodyFd, outFd)) && irWriteAll(outFd, llvmCtx.bodyText) &&
       irWriteAll(outFd, llvmCtx.trailerText);
  // The spill files must stay open until they have been copied.
  closeBodyFiles();
  irCloseOutputFile(&outFd, ok);
  cfgEnv.outFileNum = 0;
}

// Returns 0 for every option; any option other than 1 also raises an internal error.
int64_t llvmEmitGetOptionValue(int64_t option) {
  if (option != 1)
    diagErrorEx(ERR_INTERNAL, "_GETOPTIONVALUE", 0, DIAG_COMMA, nullptr);
  return 0;
}

namespace {

// Fillers for table entries that need no output here, so that they can still be called.
void doNothingSym(Symbol*) {}
void doNothing() {}

}  // namespace

// The capability flags start at 0 and are added by llvmEmitInit through irActive(), not in this
// constant. Entries set to nullptr have no function behind them and must not be called.
constexpr BackendTable llvmEmitBackendTableData = {
    .irInit = llvmEmitInit,
    .irEnd = llvmEmitEnd,
    .irEmitBegin = llvmEmitFileBegin,
    .irEmitEnd = llvmEmitFileEnd,
    .irGetOptionValue = llvmEmitGetOptionValue,
    .irSupportsOp = llvmEmitSupportsOp,
    .irSetProcBeginLine = llvmEmitSetProcBeginLine,
    .irSetProcEndLine = llvmEmitSetProcEndLine,
    .irProcAllocArg = llvmEmitProcAllocArg,
    .irProcAllocLocal = llvmEmitProcAllocLocal,
    .irProcGetFrameRegName = nullptr,
    .irDebugScopeBegin = doNothingSym,
    .irDebugScopeEnd = doNothingSym,
    .irEmitProcStatics = llvmEmitProcStatics,
    .irEmitConvert = llvmEmitConvert,
    .irEmitLabel = llvmEmitLabel,
    .irEmitLabelNoFlush = llvmEmitLabel,
    .irEmitReturn = nullptr,
    .irEmitProcBegin = llvmEmitProcBegin,
    .irEmitProcEnd = llvmEmitProcEnd,
    .irEmitPushArg = irSharedPushArg,
    .irEmitAsmLine = llvmEmitAsmLine,
    .irEmitComment = llvmEmitComment,
    .irEmitBop = llvmEmitBop,
    .irEmitUop = llvmEmitUop,
    .irEmitStore = llvmEmitStore,
    .irEmitSpillRegs = doNothing,
    .irEmitLoad = llvmEmitLoadVreg,
    .irEmitLoadRes = llvmEmitLoadRes,
    .irEmitStack = nullptr,
    .irEmitAddr = llvmEmitAddr,
    .irEmitCall = llvmEmitCall,
    .irEmitCallPtr = llvmEmitCallPtr,
    .irEmitStackAlign = nullptr,
    .irEmitJumpPtr = llvmEmitJumpPtr,
    .irEmitBranch = llvmEmitBranch,
    .irEmitJmpTb = llvmEmitJmpTb,
    .irEmitMem = llvmEmitMem,
    .irEmitVarArgOp = llvmEmitVarArgOp,
    .irEmitScopeBegin = doNothingSym,
    .irEmitScopeEnd = doNothingSym,
    .irEmitDecl = doNothingSym,
    .irEmitDbg = llvmEmitDbg,
    .irEmitVarIniBegin = llvmEmitVarIniBegin,
    .irEmitVarIniEnd = llvmEmitVarIniEnd,
    .irEmitVarIniI = llvmEmitVarIniI,
    .irEmitVarIniF = llvmEmitVarIniF,
    .irEmitVarIniOfs = llvmEmitVarIniOfs,
    .irEmitVarIniStr = llvmEmitVarIniStr,
    .irEmitVarIniWstr = llvmEmitVarIniWstr,
    .irEmitVarIniPad = llvmEmitVarIniPad,
    .irEmitVarIniScopeBegin = llvmEmitVarIniScopeBegin,
    .irEmitVarIniScopeEnd = llvmEmitVarIniScopeEnd,
    .irEmitCtInfoBegin = llvmEmitCtInfoBegin,
    .irEmitCtInfoString = llvmEmitCtInfoString,
    .irEmitCtInfoEnd = llvmEmitCtInfoEnd,
    .irAllocVreg = irSharedAllocVreg,
    .irAllocVregImm = irSharedAllocVregImm,
    .irAllocVregImmF = irSharedAllocVregImmF,
    .irAllocVregVar = irSharedAllocVregVar,
    .irAllocVregIdx = irSharedAllocVregIdx,
    .irAllocVregPtr = irSharedAllocVregPtr,
    .irAllocVregOfs = irSharedAllocVregOfs,
    .irSetVregDataType = llvmEmitSetVregDataType,
    .irGetDistance = nullptr,
    .irLoadVr = nullptr,
    .irStoreVr = nullptr,
    .irXchgTos = nullptr,
    .capFlags = 0,
};

const BackendTable llvmEmitBackendTable = llvmEmitBackendTableData;
