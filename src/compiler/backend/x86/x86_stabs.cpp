// 32-bit back end debug information: stabs directives written into the
// assembly text (.stabs/.stabn/.stabd), which the assembler collects into
// the object's stabs table. Line records are valued relative to their
// procedure's label, so each one marks where its line's code begins.
#include <string>

#include "backend/stabs_types.h"
#include "backend/x86/x86.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "base/util.h"

namespace {

// Writes a module's debug records into the assembly text while the rest of the back end writes its
// code. The module begin resets the shared state in st, names the source and defines the base
// types; the procedure functions add parameters, variables and scope brackets; the line functions
// pair each piece of body text with a source line. Line records depend on st and lineLabel from
// one call to the next, so a line's begin and end must surround the text it produced.
constexpr int64_t N_FUN = 36;
constexpr int64_t N_STSYM = 38;
constexpr int64_t N_LCSYM = 40;
constexpr int64_t N_MAIN = 42;
constexpr int64_t N_SO = 100;
constexpr int64_t N_LSYM = 128;
constexpr int64_t N_SOL = 132;
constexpr int64_t N_PSYM = 160;

// The source language in an N_SO record's description. Stabs has no code of
// BASIC's own; C is the language whose expressions a debugger then reads.
constexpr int64_t N_SO_C = 2;

struct StabsState {
  // The next free type number. The type writer holds this field's address, so st is reset by
  // assignment and never replaced by another object.
  int64_t nextType = 1;
  const char* lastInclude = nullptr;  // compared by identity: the lexer's stored name
  // 0 means that no line is open.
  int64_t pendingLine = 0;
  // Size of the body text when the open line began; only growth beyond it earns a line record.
  size_t lineStart = 0;
  // Stays false after a line that produced no text, so the next line reuses that label.
  bool newLabel = true;
};

StabsState st;

// The type number of each base data type; the wide-character entry follows
// the target.
int64_t baseNumbers[DT_COUNT] = {7, 16, 2, 3, 4, 5, 6, 6, 1, 8, 1, 1, 8, 9, 10, 11, 12, 13, 14, 17};

bool on() { return cfgGetOption(CFG_OPT_DEBUGINFO) != 0; }

// Turns a null result into empty text, since a std::string must not be built from a null pointer.
std::string escaped(const std::string& text) {
  const char* e = zstrEscapeForOutput(text.c_str());
  return e != nullptr ? e : "";
}

std::string procName(Symbol* proc) { return symGetBackendName(proc); }

std::string plainName(const Symbol* sym) { return sym->name != nullptr ? sym->name : ""; }

// Escapes the text itself, so callers pass it plain. The value goes out as given: a label, a frame
// offset such as -8, or a difference of two labels.
void writeStabs(const std::string& text, int64_t type, int64_t desc, const std::string& value) {
  x86WriteText("\t.stabs \"" + escaped(text) + "\"," + std::to_string(type) + ",0," + std::to_string(desc) + "," +
               value + "\n");
}

void writeStabn(int64_t type, int64_t desc, const std::string& value, bool tab) {
  x86WriteText(std::string(tab ? "\t" : "") + ".stabn " + std::to_string(type) + ",0," + std::to_string(desc) + "," +
               value + "\n");
}

void defineType(const std::string& text) { writeStabs(text, N_LSYM, 0, "0"); }

std::string debugName(Symbol* sym) { return symGetDebugInfoName(sym); }

StabsTypeWriter types{&st.nextType, baseNumbers, defineType, debugName};

// A null name keeps the current file. Equal text at another address counts as a new file and only
// costs one more record.
void includeFile(const char* name) {
  if (name == nullptr || name == st.lastInclude)
    return;
  // A procedure body is text already, and switching there would leave the
  // section cache out of step with the module text.
  if (!x86State.inBody)
    x86SetSection(X86_SECT_TEXT, 0);
  // The record refers to the label written right after it, which marks where code from the new
  // file starts.
  std::string label = x86NewLabel();
  writeStabs(name, N_SOL, 0, label);
  x86WriteLabel(label);
  st.lastInclude = name;
}

// Drops an open line without writing it. The current include file is kept, as it stays valid
// across procedures.
void resetLines() {
  st.newLabel = true;
  st.pendingLine = 0;
  st.lineStart = 0;
}

std::string lineLabel;

// Written after the line's code, yet valued by the label in front of that code.
void emitLine(Symbol* proc) { writeStabn(68, st.pendingLine, lineLabel + "-" + procName(proc), false); }

size_t position() { return x86State.bodyText.size(); }

// An automatic variable x at frame offset -8 becomes an N_LSYM record with value -8. A static one
// is described by its label instead, and only once it is queued; otherwise nothing is written for
// it.
void localVar(Symbol* var, bool isStatic) {
  if (!isStatic) {
    writeStabs(plainName(var) + ":" + types.typeText(var, 0), N_LSYM, 0, std::to_string(var->offset));
    return;
  }
  if (var->stats & SYM_STATS_QUEUED)
    writeStabs(plainName(var) + ":V" + types.typeText(var, 0), var->var.initTree != nullptr ? N_STSYM : N_LCSYM, 0,
               symGetBackendName(var));
}

constexpr uint64_t kParamAttribs =
    SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF;

// Writes a block's own variables, then its opening record, the nested scopes by recursion, and its
// closing record. A scope lacking either label is left out together with everything inside it.
void scopeBlocks(Symbol* proc, const SymbolList& list, const std::string& begin, const std::string& end) {
  bool scopes = false;
  for (Symbol* s = list.head; s != nullptr; s = s->next) {
    if (s->symClass == SYM_SCOPE) {
      scopes = true;
      continue;
    }
    if (s->symClass != SYM_VAR)
      continue;
    // Parameters are skipped because the procedure's begin writes them as N_PSYM records.
    if (s->attrib & (SYM_ATTRIB_FUNCRESULT | kParamAttribs | SYM_ATTRIB_TEMP | SYM_ATTRIB_DYNAMIC |
                     SYM_ATTRIB_LITERAL))
      continue;
    if (s->stats & SYM_STATS_AUTOVAR)
      continue;
    localVar(s, (s->attrib & SYM_ATTRIB_STATIC) != 0);
  }
  // The main module's plain DIM variables live in the entry procedure's
  // frame but are module-level symbols, not members of its local list.
  if (&list == &proc->proc.localList && (proc->stats & SYM_STATS_MAINPROC))
    for (Symbol* s = symGlobalList()->head; s != nullptr; s = s->next)
      if (s->symClass == SYM_VAR && (s->attrib & SYM_ATTRIB_LOCAL) && s->offset != 0 && x86IsFrameVar(s) &&
          !(s->attrib & (SYM_ATTRIB_TEMP | SYM_ATTRIB_LITERAL | SYM_ATTRIB_DYNAMIC)) && !(s->stats & SYM_STATS_AUTOVAR))
        localVar(s, false);
  writeStabn(192, 0, begin + "-" + procName(proc), true);
  if (scopes)
    for (Symbol* s = list.head; s != nullptr; s = s->next)
      if (s->symClass == SYM_SCOPE && s->scp.beginLabel != nullptr && s->scp.endLabel != nullptr)
        scopeBlocks(proc, s->scp.memberList, symGetBackendName(s->scp.beginLabel),
                    symGetBackendName(s->scp.endLabel));
  writeStabn(224, 0, end + "-" + procName(proc), true);
}

}  // namespace

void x86StabsInit() {
  // Must run before a type text that uses the wide-character entry is made.
  baseNumbers[DT_WSTRING] = symWcharSize() == 2 ? 6 : symWcharSize() == 1 ? 3 : 8;
}

void x86StabsModuleBegin(const std::string& path) {
  if (!on())
    return;
  st = StabsState{};
  std::string label = x86NewLabel();
  x86WriteText("\t.file \"" + escaped(path) + "\"\n");
  // A relative path needs its directory first, ending in a slash: "/work/" and then "src/a.bas".
  // Both records share one label, which is written only after the switch to the text section.
  if (!utilIsAbsolutePath(path)) {
    std::string dir = utilCurDir();
    if (dir.empty() || dir.back() != '/')
      dir += '/';
    writeStabs(dir, N_SO, N_SO_C, label);
  }
  writeStabs(path, N_SO, N_SO_C, label);
  x86SetSection(X86_SECT_TEXT, 0);
  x86WriteLabel(label);
  for (const std::string& text : stabsPredefinedTypes(4)) {
    writeStabs(text, N_LSYM, 0, "0");
    // Keeps numbers given to later types clear of the predefined ones.
    st.nextType++;
  }
  x86WriteText("\n");
}

void x86StabsModuleEnd() {
  if (!on())
    return;
  x86SetSection(X86_SECT_TEXT, 0);
  std::string label = x86NewLabel();
  // An empty name closes the module's N_SO record, its value being the end of the text section's
  // code.
  writeStabs("", N_SO, 0, label);
  x86WriteLabel(label);
}

void x86StabsVariable(Symbol* var, int kind) {
  if (!on() || (var->attrib & SYM_ATTRIB_LOCAL))
    return;
  std::string text = debugName(var);
  // Tested before static, so a variable that is both public and static is described as global.
  if (var->attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_PUBLIC))
    text += ":G";
  else if (var->attrib & SYM_ATTRIB_STATIC)
    text += ":S";
  else
    text += ":";
  text += types.typeText(var, 0);
  writeStabs(text, kind == 1 ? N_STSYM : N_LCSYM, 0, symGetBackendName(var));
}

void x86StabsProcBegin(Symbol* proc) {
  if (!on())
    return;
  ProcExtension* ext = symProcGetExtension(proc);
  includeFile(ext != nullptr ? ext->sourceFile : nullptr);
  std::string name;
  if (proc->stats & SYM_STATS_MAINPROC) {
    writeStabs(cfgGetEntryName(), N_MAIN, 1, procName(proc));
    x86WriteText("\t.stabd 68,0,1\n");
    if (ext != nullptr) {
      ext->startMark = 1;
      if (diagHooks.lineNumber != nullptr)
        ext->endMark = diagHooks.lineNumber();
    }
    name = cfgGetEntryName();
  } else {
    name = debugName(proc);
  }
  name += (proc->attrib & SYM_ATTRIB_PUBLIC) ? ":F" : ":f";
  name += types.baseText(dtypeBasePtr(proc->dtype), proc->subtype, 0, nullptr);
  writeStabs(name, N_FUN, ext != nullptr ? ext->startMark : 0, procName(proc));
  for (Symbol* s = proc->proc.localList.head; s != nullptr; s = s->next) {
    if (s->symClass != SYM_VAR || !(s->attrib & kParamAttribs))
      continue;
    // Parameters by reference and by descriptor both become "v", as their frame slot holds an
    // address.
    std::string kind = (s->attrib & SYM_ATTRIB_PARAMVAR_BYVAL) ? "p" : "v";
    writeStabs(plainName(s) + ":" + kind + types.typeText(s, 0), N_PSYM, 0, std::to_string(s->offset));
  }
  resetLines();
}

void x86StabsProcLines(Symbol* proc, int64_t line, const std::string& label) {
  if (on())
    writeStabn(68, line, label + "-" + procName(proc), true);
}

void x86StabsProcEnd(Symbol* proc, const std::string& startLabel, const std::string& exitLabel) {
  if (!on())
    return;
  scopeBlocks(proc, proc->proc.localList, startLabel, exitLabel);
  // A label behind the last instruction: its distance from the procedure's own label is the
  // procedure's size, the value of the closing N_FUN record.
  std::string label = x86NewLabel();
  x86WriteLabel(label);
  writeStabs("", N_FUN, 0, label + "-" + procName(proc));
  resetLines();
}

void x86StabsLineBegin(Symbol* proc, int64_t line, const char* file) {
  if (!on() || proc == nullptr)
    return;
  // Closes a line that was never ended, before includeFile can switch files, so that its record
  // still belongs to the old file.
  if (st.pendingLine != 0 && position() > st.lineStart) {
    emitLine(proc);
    st.newLabel = true;
  }
  includeFile(file);
  st.pendingLine = line;
  if (st.newLabel) {
    lineLabel = x86NewLabel();
    x86WriteLabel(lineLabel);
    st.newLabel = false;
  }
  // Taken last, so that the label and any file record written above do not count as the line's
  // code.
  st.lineStart = position();
}

void x86StabsLineEnd(Symbol* proc) {
  if (!on() || proc == nullptr || st.pendingLine == 0)
    return;
  if (position() > st.lineStart) {
    emitLine(proc);
    st.newLabel = true;
  }
  st.pendingLine = 0;
}

// Makes the label even when debug information is off; x86StabsScopeLabel decides whether it is
// written.
void x86StabsScopeBegin(Symbol* scope) {
  if (diagHooks.lineNumber != nullptr)
    scope->scp.beginLine = diagHooks.lineNumber();
  scope->scp.beginLabel = symAddLabelAnon();
}

void x86StabsScopeEnd(Symbol* scope) {
  if (diagHooks.lineNumber != nullptr)
    scope->scp.endLine = diagHooks.lineNumber();
  scope->scp.endLabel = symAddLabelAnon();
}

void x86StabsScopeLabel(Symbol* label) {
  if (on() && label != nullptr)
    x86WriteLabel(symGetBackendName(label));
}
