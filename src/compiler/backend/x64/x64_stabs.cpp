// 64-bit back end debug information: stabs collected in two tables while
// the module is generated and written at its end as the data sections
// ".dbgstr" (the strings) and ".dbgdat" (16-byte entries in the 64-bit nlist
// layout: 32-bit string offset, type, other, 16-bit desc, 64-bit value).
#include <cinttypes>
#include <cstdio>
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

struct StabString {
  int64_t offset;
  std::string text;
};

struct StabEntry {
  uint32_t strx;
  uint8_t type;
  uint16_t desc;
  std::string value;
};

std::vector<StabString> strings;
std::vector<StabEntry> entries;

std::string newLabel() { return ".Lzqdbg" + std::to_string(++x64State.localLabels); }

int64_t addString(const std::string& text, bool appendOnly) {
  if (!appendOnly)
    for (const StabString& s : strings)
      if (s.text == text)
        return s.offset;
  strings.push_back({x64Debug.nextStringOffset, text});
  x64Debug.nextStringOffset += static_cast<int64_t>(text.size()) + 1;
  return strings.back().offset;
}

// The type number that stands for a data type needing no definition.
const int64_t baseNumbers[DT_COUNT] = {7, 16, 2, 3, 4, 5, 6, 6, 9, 10, 9, 1, 8, 9, 10, 11, 12, 13, 14, 17};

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

}  // namespace

void x64StabAdd(const std::string& name, int64_t type, int64_t desc, const std::string& value) {
  uint32_t strx = 0;
  if (!name.empty())
    strx = static_cast<uint32_t>(addString(name, type != N_SO_STAB && type != N_SOL_STAB));
  entries.push_back({strx, static_cast<uint8_t>(type), static_cast<uint16_t>(desc), value});
}

void x64StabReset() {
  strings.clear();
  entries.clear();
  x64Debug.nextTypeNumber = 1;
  x64Debug.nextStringOffset = 1;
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
  x64EmitLine(std::string(".file \"") + zstrEscapeForOutput(file.c_str()) + "\"", 0);
  std::string label = newLabel();
  x64StabAdd("DUMMY", 0, 0, "0");
  x64StabAdd(std::string("Zorquil ") + CFG_VERSION_TEXT, 255, 0, "0");
  if (!utilIsAbsolutePath(file))
    x64StabAdd(std::string(utilCurDir()) + "\\", N_SO_STAB, 0, label);
  x64StabAdd(file, N_SO_STAB, 0, label);
  x64EmitLine(label + ":", 0);
  for (const std::string& text : stabsPredefinedTypes(8)) {
    x64StabAdd(text, N_LSYM_STAB, 0, "0");
    x64Debug.nextTypeNumber++;
  }
}

std::string x64StabPointerText(Dtype& dt) { return types.pointerText(dt); }

std::string x64StabTypeText(Symbol* sym, int64_t dims) { return types.typeText(sym, dims); }

void x64StabProcBegin(Symbol* proc) {
  std::string file = cfgEnv.sourceName;
  for (char& c : file)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  x64StabNoteSourceFile(file);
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
  x64StabAdd(name, N_FUN_STAB, firstLine, x64SymName(proc));
  x64StabAdd("", N_SLINE_STAB, 1, "0");
}

// Written into the epilogue: the end of the block before the frame is torn
// down, the end of the procedure after its ret.
void x64StabProcEnd(bool afterRet) {
  if (x64Debug.currentProc == nullptr)
    return;
  std::string label = newLabel();
  x64StabAdd("", afterRet ? N_FUN_STAB : 224, 0, label + "-" + x64SymName(x64Debug.currentProc));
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
  x64StabAdd(plainName(sym) + ":" + x64StabTypeText(sym, 0), N_LSYM_STAB, 0, std::to_string(frameOffset));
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
  const char* flags = x64State.sysV ? ",\"a\"" : ",\"dr\"";
  x64SetSection(std::string(".dbgdat") + flags);
  for (const StabEntry& e : entries) {
    uint64_t word = e.strx | (static_cast<uint64_t>(e.type) << 32) | (static_cast<uint64_t>(e.desc) << 48);
    char line[96];
    std::snprintf(line, sizeof line, ".quad 0x%" PRIX64 " # %d %d %d", word,
                  static_cast<int>(static_cast<int16_t>(e.type)), static_cast<int>(static_cast<int16_t>(e.desc)),
                  static_cast<int>(static_cast<int32_t>(e.strx)));
    x64EmitLine(line, 1);
    x64EmitLine(".quad " + e.value, 1);
  }
  x64SetSection(std::string(".dbgstr") + flags);
  x64EmitLine(".byte 0", 1);
  for (const StabString& s : strings) {
    std::string text;
    for (char c : s.text) {
      if (c == '\\' || c == '"')
        text += '\\';
      text += c;
    }
    x64EmitLine(".ascii \"" + text + "\\0\"", 1);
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
    case AST_OP_DBG_LINEEND:
    case AST_OP_DBG_SCOPEINI:
    case AST_OP_DBG_SCOPEEND:
      return;
    default:
      x64EmitError("Other emitdbg not handled=" + std::to_string(op) + "for ref AST_OP_DBG_LINEEND=114");
  }
}
