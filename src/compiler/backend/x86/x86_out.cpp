// 32-bit back end module output: the line writers, the section cache, the
// data directives, module and static variables, literals, constructor
// tables and compile-time information. The file is written in one go when
// the module ends, through the writer every back end shares.
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "backend/x86/x86.h"
#include "backend/x86/x86_queue.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "base/util.h"

// Every writer here goes through this one record. inBody picks the buffer, sectKind and
// sectPriority remember the section last selected, and written holds the variables already put
// out. Text only gathers in memory until x86CloseOutput hands moduleText over, so code that
// changes inBody must put it back if a body is still being built.
X86State x86State;

namespace {

// Backs the pointer that x86SectionDirective returns, so that pointer is good only until the next
// call that changes section.
std::string sectionText;

// The choice is made afresh on each call, so flipping inBody redirects every writer at once.
std::string& out() { return x86State.inBody ? x86State.bodyText : x86State.moduleText; }

bool isLiteral(const Symbol* sym) { return (sym->attrib & SYM_ATTRIB_LITERAL) != 0; }

// Doubles are aligned to 8; longints and pointers to 4.
int64_t dtypeAlign(Dtype t) { return dtypeBasePtr(t) == DT_DOUBLE ? 8 : 4; }

// A reference takes 4 even when its type is double, because what is stored is an address.
int64_t symbolAlign(const Symbol* sym) { return (sym->attrib & SYM_ATTRIB_REF) ? 4 : dtypeAlign(sym->dtype); }

void emitBssVar(Symbol* sym) {
  x86SetSection(X86_SECT_BSS, 0);
  const char* name = symGetBackendName(sym);
  const char* directive = ".lcomm";
  // COMMON is tested first, so a symbol with both attributes gets .comm. A symbol with neither
  // stays local to the module.
  if (sym->attrib & SYM_ATTRIB_COMMON) {
    x86WriteGlobl(name);
    directive = ".comm";
  } else if (sym->attrib & SYM_ATTRIB_PUBLIC) {
    x86WriteGlobl(name);
  }
  x86WriteBalign(symbolAlign(sym));
  x86StabsVariable(sym, 2);
  int64_t size = symGetVarTotalSize(sym);
  // A size of zero or less still reserves one byte, so the name has storage of its own.
  out() += std::string("\t") + directive + "\t" + name + "," + std::to_string(size > 0 ? size : 1) + "\n";
}

void emitLiteral(Symbol* sym) {
  Dtype t = dtypeBasePtr(sym->dtype);
  std::string value;
  if (t == DT_ZSTRING) {
    // litText holds characters for the string types, but for every other type it is the number
    // already written out as text.
    const char* text = static_cast<const char*>(sym->var.litText);
    const char* escaped = text != nullptr ? zstrEscapeForOutput(text) : "";
    value = std::string("\"") + (escaped != nullptr ? escaped : "") + "\\0\"";
  } else if (t == DT_WSTRING) {
    const char16_t* text = static_cast<const char16_t*>(sym->var.litText);
    auto bytes = static_cast<int32_t>(symWcharSize());
    const char* escaped = text != nullptr ? wstrEscapeForOutput(text, bytes) : nullptr;
    value = std::string("\"") + (escaped != nullptr ? escaped : "");
    // The terminator is as wide as one character: with 2-byte characters the value ends in \0\0,
    // with 4-byte ones in four zero bytes.
    for (int32_t i = 0; i < bytes; i++)
      value += "\\0";
    value += "\"";
  } else {
    const char* text = static_cast<const char*>(sym->var.litText);
    value = text != nullptr ? text : "0";
  }
  x86SetSection(x86IsLinux() ? X86_SECT_CONST : X86_SECT_DATA, 0);
  // An alignment set on the symbol itself wins over the one its type asks for.
  x86WriteBalign(sym->var.align != 0 ? sym->var.align : dtypeAlign(t));
  out() += std::string(symGetBackendName(sym)) + ":\t" + x86DataDirective(t) + "\t" + value + "\n";
}

void emitGlobalVar(Symbol* sym) { x86EmitVar(sym); }

void emitCtorTable(const std::vector<Symbol*>& procs, int64_t kind) {
  for (Symbol* proc : procs) {
    // A procedure without procExt counts as priority 0, which gets no section suffix. Neighbours
    // with equal priority share one section line, since x86SetSection writes nothing when the
    // section is unchanged.
    int64_t priority = proc->proc.procExt != nullptr ? proc->proc.procExt->ctorPriority : 0;
    x86SetSection(kind, priority);
    x86DataAddress(symGetBackendName(proc), 0);
  }
}

// A linker directive that puts an EXPORT'ed procedure into the DLL's export
// table, under its C name.
void emitExport(Symbol* proc) {
  if (!(proc->attrib & SYM_ATTRIB_EXPORT))
    return;
  x86SetSection(X86_SECT_DIRECTIVES, 0);
  std::string name = symGetBackendName(proc);
  // With the prefix on, the first character of the backend name is the underscore, so _Foo is
  // exported as Foo.
  if (cfgEnv.underscorePrefix && !name.empty())
    name.erase(0, 1);
  x86WriteText("\t.ascii \" -export:" + name + "\"\n\n");
}

}  // namespace

bool x86IsLinux() { return cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_LINUX; }

bool x86Debug() { return cfgGetOption(CFG_OPT_DEBUG) != 0; }

namespace {

// "mov M, R" then "mov R, M": the load gives R what it already holds.
bool reloadsLastStore(std::string_view last, std::string_view text) {
  if (last.substr(0, 4) != "mov " || text.substr(0, 4) != "mov ")
    return false;
  // The last comma is the one that splits the operands.
  size_t comma = last.rfind(", ");
  if (comma == std::string_view::npos)
    return false;
  std::string_view memory = last.substr(4, comma - 4);
  std::string_view reg = last.substr(comma + 2);
  // The earlier line must be a store: brackets in the destination and none in the source.
  if (memory.find('[') == std::string_view::npos || reg.find('[') != std::string_view::npos)
    return false;
  // After "mov dword ptr [ebp-4], eax", the text "mov eax, dword ptr [ebp-4]" matches: 4 + 3 + 2 +
  // 17 is its full 26 characters. Checking the length first keeps each substr in range and rules
  // out trailing text. The memory operand has to be spelled identically, size words included.
  return text.size() == 4 + reg.size() + 2 + memory.size() && text.substr(4, reg.size()) == reg &&
         text.substr(4 + reg.size(), 2) == ", " && text.substr(6 + reg.size()) == memory;
}

}  // namespace

namespace {

// While a body is queued, a line a writer finishes becomes a node that
// keeps its place among the queued operations.
bool queueLine() { return x86State.inBody && iqQueueing(); }

}  // namespace

void x86WriteInsn(std::string_view text) {
  if (iqDiscarding())
    return;
  if (queueLine()) {
    // The flag tells the queue that this is an instruction; plain text and labels pass false.
    iqQueueLine(text, true);
    return;
  }
  std::string& o = out();
  // Only straight after the store: a label line in between ends the match.
  if (x86State.inBody && !x86State.lastInsn.empty() && o.size() == x86State.lastInsnEnd &&
      reloadsLastStore(x86State.lastInsn, text))
    return;
  if (x86Debug())
    o += '\t';
  o += text;
  o += '\n';
  x86State.lastInsn.assign(text);
  // Anything appended later moves the buffer's end past this mark, which is how a label in between
  // is noticed. A dropped reload leaves both fields alone, so a second identical reload is dropped
  // too.
  x86State.lastInsnEnd = o.size();
}

void x86WriteText(std::string_view text) {
  if (iqDiscarding())
    return;
  if (queueLine()) {
    iqQueueLine(text, false);
    return;
  }
  out() += text;
}

void x86WriteLabel(std::string_view name) {
  if (iqDiscarding())
    return;
  if (queueLine()) {
    iqQueueLine(std::string(name) + ":\n", false);
    return;
  }
  std::string& o = out();
  o += name;
  o += ":\n";
}

void x86WriteBalign(int64_t n) { x86WriteText(".balign " + std::to_string(n) + "\n"); }

void x86WriteGlobl(std::string_view name) { x86WriteText("\n.globl " + std::string(name) + "\n"); }

const char* x86SectionDirective(int64_t kind, int64_t priority) {
  // Null means the section is already current. Otherwise the cache is updated straight away, so
  // the caller must write the text it gets or the cache and the output will disagree.
  if (kind == x86State.sectKind && priority == x86State.sectPriority)
    return nullptr;
  x86State.sectKind = kind;
  x86State.sectPriority = priority;
  int64_t target = cfgGetOption(CFG_OPT_TARGET);
  bool darwin = target == CFG_SYS_DARWIN;
  bool winLike = target == CFG_SYS_WIN32 || target == CFG_SYS_CYGWIN || target == CFG_SYS_DOS || target == CFG_SYS_XBOX;
  std::string suffix;
  // The priority is inverted and padded to five digits so that sorting by name also sorts by
  // number: 101 gives .65434 and 65000 gives .00535. Only the constructor and destructor sections
  // use the suffix.
  if (priority > 0 && !darwin) {
    std::string digits = "00000" + std::to_string(65535 - priority);
    suffix = "." + digits.substr(digits.size() - 5);
  }
  std::string name;
  switch (kind) {
    case X86_SECT_CONST: name = darwin ? "const" : winLike ? "rdata" : "rodata"; break;
    case X86_SECT_DATA: name = "data"; break;
    case X86_SECT_BSS: name = "bss"; break;
    case X86_SECT_TEXT: name = "text"; break;
    case X86_SECT_DIRECTIVES: name = "drectve"; break;
    case X86_SECT_CTORS:
    case X86_SECT_DTORS:
      name = darwin ? (kind == X86_SECT_CTORS ? "constructor" : "destructor")
                    : std::string(kind == X86_SECT_CTORS ? "ctors" : "dtors") + suffix;
      if (target == CFG_SYS_LINUX)
        name += ", \"aw\", @progbits";
      break;
    // Any kind not listed above, X86_SECT_CTINFO included, lands in the compile-time information
    // section.
    default: name = darwin ? "section __DATA,zqctinf" : "zqctinf"; break;
  }
  sectionText = "\n";
  // On Darwin the name is itself the directive, as in .const; elsewhere it follows .section, as in
  // .section .rodata.
  if (!darwin)
    sectionText += ".section ";
  sectionText += "." + name;
  return sectionText.c_str();
}

void x86SetSection(int64_t kind, int64_t priority) {
  if (const char* text = x86SectionDirective(kind, priority)) {
    x86WriteText(text);
    x86WriteText("\n");
  }
}

const char* x86DataDirective(Dtype dtype) {
  // Pointers are tested first because a pointer to any type takes 4 bytes, whatever it points to.
  if (dtypeIsPtr(dtype))
    return ".long";
  switch (dtypeBase(dtype)) {
    case DT_BOOLEAN: case DT_BYTE: case DT_UBYTE: return ".byte";
    case DT_ZSTRING: case DT_WSTRING: case DT_FIXSTR: return ".ascii";
    case DT_SHORT: case DT_USHORT: return ".short";
    case DT_INTEGER: case DT_UINTEGER: case DT_ENUM: return ".int";
    // SINGLE and DOUBLE use the integer directives .long and .quad because x86DataFloat writes
    // their bit patterns, not decimal numbers.
    case DT_LONG: case DT_ULONG: case DT_SINGLE: case DT_POINTER: return ".long";
    case DT_LONGINT: case DT_ULONGINT: case DT_DOUBLE: return ".quad";
    // The assembler knows no such directive, so an unexpected type stops the build instead of
    // producing data of the wrong size.
    default: return ".INVALID";
  }
}

// The counter is not reset in x86OpenOutput, so numbers keep rising from one module to the next.
std::string x86NewLabel() { return ".Lzx" + std::to_string(++x86State.localLabels); }

void x86Unsupported(std::string_view what) {
  // A memory form reported it when it was queued.
  if (iqReplaying())
    return;
  std::string text = "32-bit assembly back end cannot generate " + std::string(what);
  diagErrorEx(ERR_INTERNAL, text.c_str(), 0, DIAG_COMMA, nullptr);
}

std::string x86CName(std::string_view name) {
  return (cfgEnv.underscorePrefix ? "_" : "") + std::string(name);
}

// ---- the file --------------------------------------------------------------------

bool x86OpenOutput() {
  const std::string& name = cfgEnv.backendOutputName;
  // An old file is removed rather than written through, so a link that
  // happens to stand at the output path is replaced, not followed.
  ::unlink(name.c_str());
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  // On failure x86State is left as it was; the reset below happens only once the file is open.
  if (fd < 0)
    return false;
  x86State.fd = fd;
  x86State.open = true;
  x86State.moduleText.clear();
  x86State.bodyText.clear();
  x86State.inBody = false;
  // No section has kind -1, so the first x86SetSection of the module always writes its line.
  x86State.sectKind = -1;
  x86State.sectPriority = -1;
  x86State.ctors.clear();
  x86State.dtors.clear();
  x86State.written.clear();
  x86StabsModuleBegin(cfgEnv.sourceName);
  // Instructions are written destination first with bare register names, which the assembler
  // accepts only in this mode.
  x86WriteText("\t.intel_syntax noprefix\n");
  return true;
}

void x86CloseOutput() {
  // From here on everything must reach moduleText, the only buffer written to the file. Body text
  // has to have been moved there before this call.
  x86State.inBody = false;
  symForEachGlobal(SYM_VAR, emitGlobalVar);
  irForEachGlobalSym(emitGlobalVar);
  if (cfgGetOption(CFG_OPT_EXPORT) && (cfgEnv.targetFlags & CFG_TFLAG_EXPORTDIRS))
    symForEachGlobal(SYM_PROC, emitExport);
  emitCtorTable(x86State.ctors, X86_SECT_CTORS);
  emitCtorTable(x86State.dtors, X86_SECT_DTORS);
  // On Linux this empty section tells the linker that the module does not need an executable
  // stack.
  if (cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_LINUX)
    x86WriteText("\n.section .note.GNU-stack,\"\",@progbits\n");
  x86StabsModuleEnd();
  irWriteOutputFile(&x86State.fd, {x86State.moduleText});
  x86State.moduleText.clear();
  x86State.open = false;
  cfgEnv.outFileNum = 0;
}

int64_t x86GetOptionValue(int64_t option) {
  // Option 1 answers 16; any other option is reported as an internal error and yields 0.
  if (option == 1)
    return 16;
  diagErrorEx(ERR_INTERNAL, "_GETOPTIONVALUE", 0, DIAG_COMMA, nullptr);
  return 0;
}

// ---- variables ----------------------------------------------------------------------

void x86EmitVar(Symbol* sym) {
  // The global list and the DATA tables can both name a variable.
  if (!x86State.written.insert(sym).second)
    return;
  // A variable can be met in the middle of a procedure. Clearing inBody sends its data to
  // moduleText and also keeps its lines out of the instruction queue; the old value is restored at
  // the end.
  bool saved = x86State.inBody;
  x86State.inBody = false;
  if (isLiteral(sym)) {
    Dtype t = dtypeBasePtr(sym->dtype);
    // String literals are written only when marked as queued, numeric ones in every case.
    if ((t != DT_ZSTRING && t != DT_WSTRING) || (sym->stats & SYM_STATS_QUEUED))
      emitLiteral(sym);
  } else if (!(sym->stats & SYM_STATS_JUMPTB) && !(sym->attrib & (SYM_ATTRIB_EXTERN | SYM_ATTRIB_DYNAMIC)) &&
             !x86IsFrameVar(sym)) {
    // Without an initialiser the variable is always reserved in bss. With one, it is written only
    // if it is queued or public, since a public name can be used from other modules.
    if (sym->var.initTree == nullptr) {
      emitBssVar(sym);
    } else if (sym->stats & (SYM_STATS_QUEUED) || (sym->attrib & SYM_ATTRIB_PUBLIC)) {
      x86SetSection(X86_SECT_DATA, 0);
      x86StabsVariable(sym, 1);
      irEmitSymbolIni(sym);
    }
  }
  x86State.inBody = saved;
}

void x86EmitProcStatics(Symbol* first) {
  for (Symbol* sym = first; sym != nullptr; sym = sym->next) {
    // Statics can be declared in nested blocks, so each scope's own list is walked as well. Locals
    // that are not static are passed over.
    if (sym->symClass == SYM_SCOPE)
      x86EmitProcStatics(sym->scp.memberList.head);
    else if (sym->symClass == SYM_VAR && (sym->attrib & SYM_ATTRIB_STATIC)) {
      x86EmitVar(sym);
      // The symbol dies with its procedure and its record is reused.
      x86State.written.erase(sym);
    }
  }
}

// ---- initialised data ---------------------------------------------------------------

void x86DataBegin(Symbol* sym) {
  x86SetSection(X86_SECT_DATA, 0);
  // Alignment comes before the label; the other way round, the label could point at the padding.
  x86WriteBalign(symbolAlign(sym));
  if (sym->attrib & SYM_ATTRIB_PUBLIC)
    x86WriteGlobl(symGetBackendName(sym));
  x86WriteLabel(symGetBackendName(sym));
}

void x86DataInt(Dtype dtype, int64_t value) {
  std::string text = std::string(x86DataDirective(dtype)) + " ";
  // Any nonzero value becomes 1, so a true held as -1 is stored as the byte 1.
  if (dtype == DT_BOOLEAN) {
    text += value != 0 ? "1" : "0";
  } else if (dtype == DT_LONGINT || dtype == DT_ULONGINT) {
    // 64-bit values are written as unsigned hex, so -1 becomes 0xFFFFFFFFFFFFFFFF. That takes 18
    // characters and a terminator, which fits in 24.
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%" PRIX64, static_cast<uint64_t>(value));
    text += digits;
  } else {
    text += std::to_string(value);
  }
  x86WriteText(text + "\n");
}

void x86DataFloat(Dtype dtype, double value) {
  x86WriteText(std::string(x86DataDirective(dtype)) + " " + utilFloatBitsHex(value, dtype) + "\n");
}

void x86DataAddress(std::string_view name, int64_t offset) {
  std::string text = ".int " + std::string(name);
  // A negative offset comes out as "name + -4", which the assembler evaluates correctly.
  if (offset != 0)
    text += " + " + std::to_string(offset);
  x86WriteText(text + "\n");
}

// The text goes between the quotes unchanged, so quotes and backslashes in it must already be
// escaped.
void x86DataZString(std::string_view text) { x86WriteText(".ascii \"" + std::string(text) + "\\0\"\n"); }

void x86DataWString(std::string_view text) {
  std::string line = ".ascii \"" + std::string(text);
  for (int64_t i = 0; i < symWcharSize(); i++)
    line += "\\0";
  x86WriteText(line + "\"\n");
}

void x86DataSkip(int64_t bytes) {
  // A count of zero or less writes nothing, so callers can pass a computed gap without testing it.
  if (bytes > 0)
    x86WriteText(".skip " + std::to_string(bytes) + ",0\n");
}

void x86InfoBegin() {
  // Unlike x86EmitVar, this does not restore inBody, so writing stays in moduleText after
  // x86InfoEnd.
  x86State.inBody = false;
  x86SetSection(X86_SECT_CTINFO, 0);
}

// text must not be null and must already be escaped for a quoted string.
void x86InfoString(const char* text) { x86WriteText(std::string(".ascii \"") + text + "\\0\"\n"); }

void x86InfoEnd() { x86WriteText("\n"); }
