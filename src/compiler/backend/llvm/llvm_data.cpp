// LLVM static initialisers (one global definition line built item by
// item), the compile-time information block, literal comments, inline
// assembly and source line information.
#include <vector>

#include "ast/ast.h"
#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"

namespace {

// One open group of the initialiser being built: a record, whose values go
// to the members of its LLVM type (members skipped are zero), or an array
// dimension, whose missing elements are zero.
struct IniGroup {
  bool isArray;
  const LlvmRecordLayout* layout;  // record
  size_t next;                     // record: next member to write
  Symbol* sym;                     // array: the variable or field
  int64_t dim;                     // array: its dimension
  int64_t written;
  int64_t expected;  // array: element count, -1 when not known
  std::string elemType;
  bool skip;  // storage without a member of its own: parsed, not written
};
std::vector<IniGroup> groups;

bool packedGroup(const IniGroup& g) { return !g.isArray && g.layout != nullptr && g.layout->packed; }

// Starts a value for the target (a field in a record group; null: the next
// field). False when the target has no member of its own (a later union
// member, a further bitfield of a unit): its value is not written.
bool beginItem(Symbol* target) {
  if (groups.empty())
    return true;
  IniGroup& g = groups.back();
  if (g.skip)
    return false;
  std::string& text = llvmCtx.iniText;
  if (g.isArray) {
    text += g.elemType + " ";
    g.written++;
    return true;
  }
  const std::vector<LlvmMember>& members = g.layout->members;
  size_t at = g.next;
  while (at < members.size() && (target != nullptr ? members[at].field != target : members[at].field == nullptr))
    at++;
  if (at >= members.size())
    return false;
  for (; g.next < at; g.next++)
    text += members[g.next].type + " zeroinitializer, ";
  text += members[at].type + " ";
  g.next = at + 1;
  return true;
}

void separator() {
  if (!groups.empty())
    llvmCtx.iniText += ", ";
}

Dtype targetType(const Symbol* sym) {
  return (sym->attrib & SYM_ATTRIB_REF) ? dtypeAddrOf(sym->dtype) : sym->dtype;
}

}  // namespace

void llvmEmitVarIniBegin(Symbol* sym) {
  llvmCtx.iniText = std::string(llvmEmitBackendName(sym)) + " = " + llvmEmitGlobalLinkage(sym) + "global " +
                    llvmEmitGlobalTypeText(sym) + " ";
  llvmCtx.iniLevel = 0;
  llvmCtx.iniKind[0] = 0;
  groups.clear();
}

void llvmEmitVarIniEnd(Symbol* sym) {
  int64_t saved = llvmCtx.section;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.indent = 0;
  if (!(sym->attrib & SYM_ATTRIB_REF))
    llvmCtx.iniText += llvmEmitAlignText(sym->dtype, sym->subtype);
  llvmEmitWriteLine(llvmCtx.iniText);
  llvmCtx.section = saved;
  llvmCtx.indent = savedIndent;
  llvmCtx.iniText.clear();
  groups.clear();
}

void llvmEmitVarIniI(Symbol* sym, int64_t v) {
  if (!beginItem(sym))
    return;
  Dtype dtype = targetType(sym);
  if (dtypeBasePtr(dtype) == DT_BOOLEAN && v != 0)
    v = 1;
  if (dtypeIsPtr(dtype))
    llvmCtx.iniText += v == 0 ? std::string("null") : llvmEmitConstIntExpr(dtype, sym->subtype, v);
  else if (symTypeInfo(dtype).size == 8)
    llvmCtx.iniText += llvmEmitConstInt(v);
  else
    llvmCtx.iniText += llvmEmitConstIntExpr(dtype, sym->subtype, v);
  separator();
}

void llvmEmitVarIniF(Symbol* sym, double x) {
  if (!beginItem(sym))
    return;
  if (dtypeBasePtr(sym->dtype) == DT_SINGLE)
    x = static_cast<double>(static_cast<float>(x));
  llvmCtx.iniText += llvmEmitConstFloat(x);
  separator();
}

void llvmEmitVarIniOfs(Symbol* sym, Symbol* target, int64_t offset) {
  if (!beginItem(sym))
    return;
  llvmEmitLiteralNamed(target);
  std::string e = llvmEmitBackendName(target);
  Dtype pd = dtypeAddrOf(target->dtype);
  std::string p = llvmEmitTypeName(pd, target->subtype);
  if (target->symClass == SYM_VAR && (target->var.dimCount > 0 || llvmEmitIsStringConst(target))) {
    // Arrays and strings are stored as array types: their first element.
    e = "bitcast (" + llvmEmitGlobalTypeText(target) + "* " + e + " to " + p + ")";
  } else if (target->symClass == SYM_PROC) {
    pd = dtypeAddrOf(DT_FUNCTION);
    p = llvmEmitTypeName(pd, target);
  }
  if (offset != 0) {
    std::string i = llvmEmitTypeName(DT_UINTEGER, nullptr);
    e = "ptrtoint (" + p + " " + e + " to " + i + ")";
    e = "add (" + i + " " + e + ", " + i + " " + std::to_string(offset) + ")";
    e = "inttoptr (" + i + " " + e + " to " + p + ")";
  }
  Dtype to = targetType(sym);
  std::string toText = llvmEmitTypeName(to, sym->subtype);
  if (toText != p) {
    std::string_view op = llvmEmitCastOpcode(to, pd);
    if (!op.empty())
      e = std::string(op) + " (" + p + " " + e + " to " + toText + ")";
  }
  llvmCtx.iniText += e;
  separator();
}

void llvmEmitVarIniStr(int64_t n, const char* literal, int64_t m) {
  if (!beginItem(nullptr))
    return;
  intptr_t count = 0;
  const char* bytes = zstrUnescapeLiteral(literal, &count);
  if (m > count)
    m = count;
  // A text longer than its field is cut to leave room for the NUL.
  if (m > n)
    m = n;
  llvmCtx.iniText += "c\"";
  llvmEmitZStringLiteral(llvmCtx.iniText, n + 1, bytes, m);
  llvmCtx.iniText += "\"";
  separator();
}

void llvmEmitVarIniWstr(int64_t n, const char16_t* literal, int64_t m) {
  if (!beginItem(nullptr))
    return;
  int64_t w = symWcharSize();
  intptr_t count = 0;
  const char32_t* chars = wstrUnescapeLiteralCodes(literal, &count);
  if (m > count)
    m = count;
  if (m > n)
    m = n;
  llvmCtx.iniText += "c\"";
  llvmEmitWStringLiteral(llvmCtx.iniText, n + 1, chars, m, w);
  llvmCtx.iniText += "\"";
  separator();
}

// Gaps and missing items are known from the groups' own types, which the
// scope ends fill with zero members and elements.
void llvmEmitVarIniPad(int64_t) {}

void llvmEmitVarIniScopeBegin(Symbol* sym, int64_t isArray) {
  IniGroup g{};
  g.isArray = isArray != 0;
  g.expected = -1;
  if (g.isArray) {
    g.sym = sym;
    g.dim = !groups.empty() && groups.back().isArray && groups.back().sym == sym ? groups.back().dim + 1 : 0;
    if (sym != nullptr && (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD) && g.dim < sym->var.dimCount) {
      const ArrayDimension& d = sym->var.dims[g.dim];
      g.expected = d.ubound - d.lbound + 1;
      g.elemType = llvmEmitStorageTypeText(sym, g.dim + 1);
    } else if (sym != nullptr) {
      g.elemType = llvmEmitTypeName(sym->dtype, sym->subtype);
    }
  } else {
    Symbol* udt = sym == nullptr ? nullptr : sym->symClass == SYM_STRUCT ? sym : sym->subtype;
    if (udt == nullptr || udt->symClass != SYM_STRUCT)
      g.skip = true;
    else
      g.layout = &llvmEmitRecordLayout(udt);
  }
  bool inArrayOfSym = !groups.empty() && groups.back().isArray;
  if (!beginItem(!inArrayOfSym && sym != nullptr && sym->symClass == SYM_FIELD ? sym : nullptr))
    g.skip = true;
  llvmCtx.iniLevel++;
  if (llvmCtx.iniLevel > 127) {
    diagError(ERR_INTERNAL, false, "global variable/array initializer nesting level too deep (MAXVARINISCOPES=128)");
    llvmCtx.iniLevel--;
  }
  llvmCtx.iniKind[llvmCtx.iniLevel] = g.isArray ? 1 : 0;
  if (!g.skip)
    llvmCtx.iniText += g.isArray ? "[ " : packedGroup(g) ? "<{ " : "{ ";
  groups.push_back(std::move(g));
}

void llvmEmitVarIniScopeEnd() {
  if (groups.empty())
    return;
  IniGroup& g = groups.back();
  std::string& text = llvmCtx.iniText;
  if (g.skip) {
    groups.pop_back();
    if (llvmCtx.iniLevel > 0)
      llvmCtx.iniLevel--;
    return;
  }
  if (g.isArray) {
    for (; g.written < g.expected; g.written++)
      text += g.elemType + " zeroinitializer, ";
  } else if (g.layout != nullptr) {
    for (; g.next < g.layout->members.size(); g.next++)
      text += g.layout->members[g.next].type + " zeroinitializer, ";
  }
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0)
    text.resize(text.size() - 2);
  text += g.isArray ? " ]" : packedGroup(g) ? " }>" : " }";
  groups.pop_back();
  if (llvmCtx.iniLevel > 0)
    llvmCtx.iniLevel--;
  separator();
}

// ---- compile-time information ----------------------------------------------

void llvmEmitCtInfoBegin() { llvmEmitWriteLine(""); }

void llvmEmitCtInfoString(const char* text) {
  // Escaped, so a quote or backslash in an item cannot end the constant.
  std::string_view item(text);
  llvmEmitZStringLiteral(llvmCtx.ctInfoText, static_cast<int64_t>(item.size()) + 1, text,
                         static_cast<int64_t>(item.size()));
  llvmCtx.ctInfoLen += static_cast<int64_t>(item.size()) + 1;
}

void llvmEmitCtInfoEnd() {
  std::string type = llvmEmitArrayTypeText(llvmCtx.ctInfoLen);
  const char* section = cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_DARWIN ? "__DATA,zqctinf" : ".zqctinf";
  llvmEmitWriteParts({"@__zqctinf = internal constant ", type,
                      " c\"", llvmCtx.ctInfoText, "\", section \"", section, "\""});
  llvmEmitWriteParts({"@llvm.used = appending global [1 x i8*] [i8* bitcast (", type,
                      "* @__zqctinf to i8*)], section \"llvm.metadata\""});
  llvmCtx.ctInfoText.clear();
  llvmCtx.ctInfoLen = 0;
}

// ---- comments, inline assembly, line information ----------------------------

void llvmEmitComment(const char* text) {
  // A comment ends at the line end: further lines stay comments.
  std::string line = text != nullptr ? text : "";
  for (char& c : line)
    if (c == '\n' || c == '\r')
      c = ' ';
  llvmEmitWriteParts({"; ", line});
}

namespace {

// What an assembly line may change besides its memory operands: like the C
// back end, every general register, the flags and memory.
std::string asmClobbers() {
  std::string text;
  auto add = [&](const char* reg) { text += std::string(",~{") + reg + "}"; };
  int32_t family = cfgGetCpuFamily();
  if (family == CFG_FAMILY_X86_64) {
    for (const char* r : {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "r8", "r9", "r10", "r11", "r12", "r13", "r14",
                          "r15"})
      add(r);
  } else if (family == CFG_FAMILY_X86) {
    for (const char* r : {"eax", "ebx", "ecx", "edx", "edi", "esi"})
      add(r);
  }
  if ((family == CFG_FAMILY_X86 || family == CFG_FAMILY_X86_64) && cfgGetOption(CFG_OPT_FPU) == 1) {
    int xmm = family == CFG_FAMILY_X86_64 ? 16 : 8;
    for (int i = 0; i < xmm; i++)
      add(("xmm" + std::to_string(i)).c_str());
  }
  for (const char* r : {"dirflag", "fpsr", "flags", "memory"})
    add(r);
  return text;
}

// The size keyword GCC's Intel syntax puts before a memory operand, which
// LLVM leaves out: without it "mov x, -1" has no operand size. None where
// the line already names one.
std::string sizePrefix(Symbol* sym, const std::string& before) {
  size_t end = before.find_last_not_of(" \t");
  if (end != std::string::npos && end >= 2) {
    std::string last = before.substr(end - 2, 3);
    for (char& c : last)
      c = static_cast<char>(c | 0x20);
    if (last == "ptr")
      return "";
  }
  int64_t size = (sym->attrib & SYM_ATTRIB_REF) ? symPointerSize() : sym->length;
  switch (size) {
    case 1: return "byte ptr ";
    case 2: return "word ptr ";
    case 4: return "dword ptr ";
    case 8: return "qword ptr ";
    case 10: return "tbyte ptr ";
    case 16: return "xmmword ptr ";
    default: return "";
  }
}

std::string withoutSigil(std::string name) {
  if (!name.empty() && (name[0] == '@' || name[0] == '%'))
    name.erase(0, 1);
  return name;
}

}  // namespace

// Inside a procedure a line is an inline-assembly call in the Intel
// dialect: each variable it names becomes a memory operand ($N with an
// indirect "*m" constraint), so LLVM puts in the variable's real address;
// procedures and labels keep their names. At module level the line is
// module assembly, where names are all there is.
void llvmEmitAsmLine(AstAsmItem* first) {
  bool inProc = llvmCtx.indent > 0;
  std::string line;
  std::string constraints, operands;
  int64_t count = 0;
  // Labels it jumps to are operands after the variables, and the call
  // becomes a callbr that may continue at any of them.
  int64_t varCount = 0;
  std::vector<Symbol*> labels;
  for (AstAsmItem* item = first; item != nullptr; item = item->next)
    if (item->kind == 1 && item->sym != nullptr && item->sym->symClass == SYM_VAR)
      varCount++;
  bool dropClose = false;  // the next text opens with the ']' of a dropped "[name]"
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind == 0) {
      std::string text = item->text != nullptr ? item->text : "";
      if (dropClose) {
        text.erase(0, text.find(']') + 1);
        dropClose = false;
      }
      if (inProc) {
        // '$' opens an operand in an inline-assembly template; a literal one is doubled.
        for (char c : text) {
          line += c;
          if (c == '$')
            line += '$';
        }
      } else {
        line += text;
      }
      continue;
    }
    Symbol* sym = item->kind == 1 ? item->sym : nullptr;
    if (sym == nullptr)
      continue;
    if (inProc && sym->symClass == SYM_VAR) {
      // "[name]" (the 32-bit style, where a frame variable reads as a base
      // register and its offset): the operand brings its own brackets.
      size_t open = line.find_last_not_of(" \t");
      const char* after = item->next != nullptr && item->next->kind == 0 ? item->next->text : nullptr;
      size_t close = after != nullptr ? std::string_view(after).find_first_not_of(" \t") : std::string::npos;
      if (open != std::string::npos && line[open] == '[' && close != std::string::npos && after[close] == ']') {
        line.erase(open);
        dropClose = true;
      }
      line += sizePrefix(sym, line) + "$" + std::to_string(count++);
      constraints += constraints.empty() ? "*m" : ",*m";
      if (!operands.empty())
        operands += ", ";
      std::string type = llvmEmitGlobalTypeText(sym);
      operands += type + "* elementtype(" + type + ") " + llvmEmitBackendName(sym);
      continue;
    }
    if (inProc && sym->symClass == SYM_LABEL) {
      size_t index = 0;
      while (index < labels.size() && labels[index] != sym)
        index++;
      if (index == labels.size())
        labels.push_back(sym);
      line += "${" + std::to_string(varCount + static_cast<int64_t>(index)) + ":l}";
      continue;
    }
    line += withoutSigil(llvmEmitBackendName(sym));
    if (sym->offset != 0)
      line += (sym->offset > 0 ? "+" : "") + std::to_string(sym->offset);
  }
  // The template is a string constant, escaped like one.
  std::string escaped;
  llvmEmitZStringLiteral(escaped, static_cast<int64_t>(line.size()), line.c_str(),
                         static_cast<int64_t>(line.size()));
  if (!inProc) {
    llvmEmitWriteParts({"module asm \"", escaped, "\""});
    return;
  }
  std::string targets;
  for (Symbol* label : labels) {
    constraints += constraints.empty() ? "X" : ",X";
    if (!operands.empty())
      operands += ", ";
    operands += "i8* " + llvmEmitLabelAddress(label);
    targets += (targets.empty() ? "label %" : ", label %") + std::string(llvmEmitBackendName(label));
  }
  std::string clobbers = asmClobbers();
  if (constraints.empty())
    clobbers.erase(0, 1);
  std::string call = "asm sideeffect inteldialect \"" + escaped + "\", \"" + constraints + clobbers + "\"(" +
                     operands + ")";
  if (labels.empty()) {
    llvmEmitWriteParts({"call void ", call});
    return;
  }
  std::string next = symNewLabelName();
  llvmEmitWriteParts({"callbr void ", call, " to label %", next, " [", targets, "]"});
  llvmEmitWriteLabelLine(next);
}

void llvmEmitDbg(int32_t op, Symbol*, int64_t line, const char* file) {
  if (op == AST_OP_DBG_SCOPEINI || op == AST_OP_DBG_SCOPEEND) {
    llvmEmitWriteLine(llvmDebugScopeMark(op == AST_OP_DBG_SCOPEINI, line));
    return;
  }
  if (op != AST_OP_DBG_LINEINI)
    return;
  std::string name = file != nullptr ? file : cfgEnv.sourceName;
  std::string doubled;
  for (char c : name) {
    if (c == '\n' || c == '\r')
      continue;
    doubled += c;
    if (c == '\\')
      doubled += '\\';
  }
  // The IR has no line directive: the line is kept as a comment.
  llvmEmitWriteParts({"; #line ", std::to_string(line), " \"", doubled, "\""});
  llvmCtx.curLine = line;
}
