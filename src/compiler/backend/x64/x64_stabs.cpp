// 64-bit back end debug information: stabs collected in a table while the
// module is generated and written at its end as .stabs/.stabn directives,
// which the assembler gathers into the object's .stab and .stabstr sections,
// where debuggers read them. Values are label expressions, so their place in
// the text does not matter, only the order of the records.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/stabs_types.h"
#include "backend/x64/x64.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "base/util.h"

X64DebugState x64Debug;

namespace {

struct StabEntry {
  bool named;        // a .stabs record with a text, else a .stabn one
  std::string text;
  int64_t type;
  int64_t desc;
  std::string value;
};

std::vector<StabEntry> entries;
size_t openingEntry = 0;  // the open procedure's N_FUN, its first N_SLINE after it

// The line of the first line record from entry `from` on, 1 without one.
int64_t firstBodyLine(size_t from) {
  for (size_t at = from; at < entries.size(); at++)
    if (entries[at].type == N_SLINE_STAB && entries[at].desc > 0)
      return entries[at].desc;
  return 1;
}

std::string newLabel() { return ".Lzqdbg" + std::to_string(++x64State.localLabels); }

// The type number that stands for a data type needing no definition; the
// wide-character entry follows the target.
int64_t baseNumbers[DT_COUNT] = {7, 16, 2, 3, 4, 5, 6, 6, 9, 10, 9, 1, 8, 9, 10, 11, 12, 13, 14, 17};

std::string plainName(const Symbol* sym) { return sym->name != nullptr ? sym->name : ""; }

// The debug name of a symbol: a mangled one goes by the name the code uses
// (asking the symbol table for it would fix a back-end name of its own).
std::string debugName(Symbol* sym) {
  bool typeLike = sym->symClass == SYM_NAMESPACE || sym->symClass == SYM_ENUM || sym->symClass == SYM_STRUCT ||
                  sym->symClass == SYM_CLASS;
  if (symIsMangled(sym))
    return typeLike && sym->alias != nullptr ? sym->alias : x64SymName(sym);
  return symGetDebugInfoName(sym);
}

void defineType(const std::string& text);

StabsTypeWriter types{&x64Debug.nextTypeNumber, baseNumbers, defineType, debugName};

void defineType(const std::string& text) { x64StabAdd(text, N_LSYM_STAB, 0, "0"); }

std::vector<Symbol*> frameLocals;  // the open procedure's frame variables, in their order
std::map<int64_t, std::pair<std::string, std::string>> scopeLabels;  // a SCOPE's symbol: its code's labels

void frameRecord(Symbol* sym, int64_t frameOffset) {
  x64StabAdd(plainName(sym) + ":" + x64StabTypeText(sym, 0), N_LSYM_STAB, 0, std::to_string(frameOffset));
}

bool moduleFrameVar(const Symbol* s) {
  return s->symClass == SYM_VAR && (s->attrib & SYM_ATTRIB_LOCAL) && x64IsFrameVar(s) &&
         !(s->attrib & (SYM_ATTRIB_TEMP | SYM_ATTRIB_LITERAL | SYM_ATTRIB_STATIC | SYM_ATTRIB_DYNAMIC)) &&
         !(s->stats & SYM_STATS_AUTOVAR);
}

void scopeMembers(const SymbolList& list, std::set<const Symbol*>& members) {
  for (Symbol* s = list.head; s != nullptr; s = s->next) {
    if (s->symClass != SYM_SCOPE)
      continue;
    for (Symbol* m = s->scp.memberList.head; m != nullptr; m = m->next)
      members.insert(m);
    scopeMembers(s->scp.memberList, members);
  }
}

// The SCOPE blocks in list: each one's variables, then its block, with the
// blocks inside it; the variables of a block without code go to the one
// around it.
void scopeBlocks(const SymbolList& list, const std::set<const Symbol*>& declared, bool moduleLevel) {
  const std::string proc = x64SymName(x64Debug.currentProc);
  for (Symbol* s = list.head; s != nullptr; s = s->next) {
    if (s->symClass != SYM_SCOPE)
      continue;
    for (Symbol* m = s->scp.memberList.head; m != nullptr; m = m->next)
      if (declared.count(m) != 0 || (moduleLevel && moduleFrameVar(m)))
        frameRecord(m, x64VarHome(m));
    auto labels = scopeLabels.find(reinterpret_cast<int64_t>(s));
    bool block = labels != scopeLabels.end() && !labels->second.second.empty();
    if (block)
      x64StabAdd("", N_LBRAC_STAB, 0, labels->second.first + "-" + proc);
    scopeBlocks(s->scp.memberList, declared, moduleLevel);
    if (block)
      x64StabAdd("", N_RBRAC_STAB, 0, labels->second.second + "-" + proc);
  }
}

}  // namespace

void x64StabAdd(const std::string& name, int64_t type, int64_t desc, const std::string& value) {
  // A closing record has no text: the end of a file or a procedure.
  bool named = !name.empty() || type == N_SO_STAB || type == N_FUN_STAB;
  entries.push_back({named, name, type, desc, value});
}

void x64StabReset() {
  entries.clear();
  x64Debug.nextTypeNumber = 1;
  x64Debug.pendingLine = -1;
}

void x64StabNoteSourceFile(const std::string& file) {
  if (file == x64Debug.lastFile)
    return;
  x64StabAdd(file, N_SOL_STAB, 0, "0");
  x64Debug.lastFile = file;
}

void x64StabBegin(const std::string& file) {
  x64StabReset();
  baseNumbers[DT_WSTRING] = symWcharSize() == 2 ? 6 : symWcharSize() == 1 ? 3 : 8;
  x64EmitLine(std::string(".file \"") + zstrEscapeForOutput(file.c_str()) + "\"", 0);
  std::string label = newLabel();
  if (!utilIsAbsolutePath(file)) {
    std::string dir = utilCurDir();
    if (dir.empty() || dir.back() != '/')
      dir += '/';
    x64StabAdd(dir, N_SO_STAB, N_SO_C_STAB, label);
  }
  x64StabAdd(file, N_SO_STAB, N_SO_C_STAB, label);
  x64EmitLine(label + ":", 0);
  for (const std::string& text : stabsPredefinedTypes(8)) {
    x64StabAdd(text, N_LSYM_STAB, 0, "0");
    x64Debug.nextTypeNumber++;
  }
}

std::string x64StabPointerText(Dtype& dt) { return types.pointerText(dt); }

std::string x64StabTypeText(Symbol* sym, int64_t dims) { return types.typeText(sym, dims); }

void x64StabProcBegin(Symbol* proc) {
  frameLocals.clear();
  scopeLabels.clear();
  // The file by the name the line records use, so that both name one file.
  x64StabNoteSourceFile(cfgEnv.sourceName);
  std::string name;
  int64_t firstLine = proc->proc.procExt != nullptr ? proc->proc.procExt->startMark : 0;
  if (proc->stats & SYM_STATS_MAINPROC) {
    x64StabAdd(cfgGetEntryName(), 42, 1, x64SymName(proc));
    firstLine = 1;
    name = cfgGetEntryName();
  } else {
    name = debugName(proc);
  }
  x64Debug.currentProc = proc;
  name += (proc->attrib & SYM_ATTRIB_PUBLIC) ? ":F" : ":f";
  name += types.baseText(dtypeBasePtr(proc->dtype), proc->subtype, 0, nullptr);
  openingEntry = entries.size();
  x64StabAdd(name, N_FUN_STAB, firstLine, x64SymName(proc));
  x64StabAdd("", N_SLINE_STAB, firstLine, "0");
}

// Written into the epilogue: the end of the block before the frame is torn
// down, the end of the procedure after its ret.
void x64StabProcEnd(bool afterRet) {
  Symbol* proc = x64Debug.currentProc;
  if (proc == nullptr)
    return;
  if (!afterRet) {
    // The header's line is known by now; a line 0 would end the line table.
    int64_t line = proc->proc.procExt != nullptr ? proc->proc.procExt->startMark : 0;
    if (line <= 0)
      line = firstBodyLine(openingEntry + 2);
    for (size_t at = openingEntry; at < openingEntry + 2 && at < entries.size(); at++)
      if (entries[at].desc <= 0)
        entries[at].desc = line;
    // The variables before it belong to the procedure's block, those of
    // its SCOPE blocks to theirs. The main module's plain DIM variables live
    // in the entry procedure's frame but are module-level symbols, not
    // members of its local list.
    std::set<const Symbol*> inScopes;
    scopeMembers(proc->proc.localList, inScopes);
    bool moduleLevel = (proc->stats & SYM_STATS_MAINPROC) != 0;
    if (moduleLevel)
      scopeMembers(*symGlobalList(), inScopes);
    for (Symbol* s : frameLocals)
      if (inScopes.count(s) == 0)
        frameRecord(s, x64VarHome(s));
    if (moduleLevel)
      for (Symbol* s = symGlobalList()->head; s != nullptr; s = s->next)
        if (moduleFrameVar(s) && inScopes.count(s) == 0)
          frameRecord(s, x64VarHome(s));
    x64StabAdd("", N_LBRAC_STAB, 0, "0");
    std::set<const Symbol*> declared(frameLocals.begin(), frameLocals.end());
    scopeBlocks(proc->proc.localList, declared, false);
    if (moduleLevel)
      scopeBlocks(*symGlobalList(), declared, true);
    frameLocals.clear();
    scopeLabels.clear();
  }
  std::string label = newLabel();
  x64StabAdd("", afterRet ? N_FUN_STAB : N_RBRAC_STAB, 0, label + "-" + x64SymName(x64Debug.currentProc));
  x64EmitLine(label + ":", 1);
}

void x64StabGlobalVar(Symbol* sym, int kind) {
  if (sym->attrib & SYM_ATTRIB_LOCAL)
    return;
  std::string name = debugName(sym);
  if (sym->attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_PUBLIC))
    name += ":G";
  else if (sym->attrib & SYM_ATTRIB_STATIC)
    name += ":S";
  else
    name += ":";
  name += x64StabTypeText(sym, 0);
  x64StabAdd(name, kind == 0 ? N_FUN_STAB : kind == 2 ? 40 : 38, 0, x64SymName(sym));
}

void x64StabLocalVar(Symbol* sym, bool isStatic, int64_t frameOffset) {
  if (isStatic) {
    x64StabAdd(plainName(sym) + ":V" + x64StabTypeText(sym, 0), sym->var.initTree != nullptr ? 38 : 40, 0,
               x64SymName(sym));
    return;
  }
  // Written with its block when the procedure ends; the compiler's own
  // slots (temporaries, the result) are no user's variables.
  (void)frameOffset;
  if (!(sym->attrib & (SYM_ATTRIB_FUNCRESULT | SYM_ATTRIB_TEMP | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_LITERAL)) &&
      !(sym->stats & SYM_STATS_AUTOVAR))
    frameLocals.push_back(sym);
}

void x64StabParam(Symbol* sym, int64_t frameOffset) {
  std::string kind = (sym->attrib & SYM_ATTRIB_PARAMVAR_BYVAL) ? "p" : "v";
  x64StabAdd(plainName(sym) + ":" + kind + x64StabTypeText(sym, 0), 160, 0, std::to_string(frameOffset));
}

// The pending line stab: its label goes before the line that caused it.
void x64StabLineBefore() {
  if (x64Debug.pendingLine < 0 || x64Debug.currentProc == nullptr)
    return;
  x64StabNoteSourceFile(x64Debug.currentFile);
  std::string label = newLabel();
  x64StabAdd("", N_SLINE_STAB, x64Debug.pendingLine, label + "-" + x64SymName(x64Debug.currentProc));
  x64Debug.pendingLine = -1;
  x64EmitLine(label + ":", 1);
}

void x64StabModuleEnd() {
  std::string label = newLabel();
  x64StabAdd("", N_SO_STAB, 0, label);
  x64EmitLine(".text", 1);
  x64EmitLine(label + ":", 1);
  // A stabs value has 32 bits, and a win64 image lies above 4 GiB: its
  // addresses would not fit, so Windows programs get no records.
  if (!x64State.sysV)
    return;
  for (const StabEntry& e : entries) {
    std::string head = "\t.stabn ";
    if (e.named)
      head = std::string("\t.stabs \"") + zstrEscapeForOutput(e.text.c_str()) + "\",";
    x64EmitLine(head + std::to_string(e.type) + ",0," + std::to_string(e.desc) + "," + e.value, 0);
  }
}

void x64EmitDbg(int32_t op, Symbol*, int64_t value, const char* file) {
  switch (op) {
    case AST_OP_DBG_LINEINI:
      if (!cfgGetOption(CFG_OPT_DEBUGINFO))
        return;
      x64Debug.currentFile = file != nullptr ? file : "";
      x64Debug.pendingLine = value;
      return;
    case AST_OP_DBG_SCOPEINI:
    case AST_OP_DBG_SCOPEEND: {
      // Where a SCOPE block's code begins and ends.
      if (x64Debug.currentProc == nullptr)
        return;
      std::string label = newLabel();
      auto& labels = scopeLabels[value];
      (op == AST_OP_DBG_SCOPEINI ? labels.first : labels.second) = label;
      x64EmitLine(label + ":", 1);
      return;
    }
    case AST_OP_DBG_LINEEND:
      return;
    default:
      x64EmitError("Other emitdbg not handled=" + std::to_string(op) + "for ref AST_OP_DBG_LINEEND=114");
  }
}
