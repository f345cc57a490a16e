// LLVM static initialisers (one global definition line built item by
// item), the compile-time information block, literal comments, inline
// assembly and source line information.
#include "ast.h"
#include "cfg.h"
#include "diag.h"
#include "llvm.h"
#include "text.h"

namespace {

void elementType(Symbol* sym) {
  if (llvmCtx.iniLevel == 0)
    return;
  if (sym->symClass == SYM_STRUCT) {
    // A record element of an array group arrives as its type.
    llvmCtx.iniText += llvmEmitTypeName(DT_STRUCT, sym) + " ";
    return;
  }
  if (llvmCtx.iniKind[llvmCtx.iniLevel] == 1)
    llvmCtx.iniText += llvmEmitTypeName(sym->dtype, sym->subtype) + " ";
  else
    llvmCtx.iniText += llvmEmitGlobalTypeText(sym) + " ";
}

void separator() {
  if (llvmCtx.iniLevel > 0)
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
}

void llvmEmitVarIniEnd(Symbol*) {
  int64_t saved = llvmCtx.section;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.indent = 0;
  llvmEmitWriteLine(llvmCtx.iniText);
  llvmCtx.section = saved;
  llvmCtx.indent = savedIndent;
  llvmCtx.iniText.clear();
}

void llvmEmitVarIniI(Symbol* sym, int64_t v) {
  elementType(sym);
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
  elementType(sym);
  if (dtypeBasePtr(sym->dtype) == DT_SINGLE)
    x = static_cast<double>(static_cast<float>(x));
  llvmCtx.iniText += llvmEmitConstFloat(x);
  separator();
}

void llvmEmitVarIniOfs(Symbol* sym, Symbol* target, int64_t offset) {
  elementType(sym);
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
    std::string op = llvmEmitCastOpcode(to, pd);
    if (!op.empty())
      e = op + " (" + p + " " + e + " to " + toText + ")";
  }
  llvmCtx.iniText += e;
  separator();
}

void llvmEmitVarIniStr(int64_t n, const char* literal, int64_t m) {
  if (llvmCtx.iniLevel > 0)
    llvmCtx.iniText += llvmEmitArrayTypeText(n + 1) + " ";
  intptr_t count = 0;
  const char* bytes = zstrUnescapeLiteral(literal, &count);
  if (m > count)
    m = count;
  llvmCtx.iniText += "c\"";
  llvmEmitZStringLiteral(llvmCtx.iniText, n + 1, bytes, m);
  llvmCtx.iniText += "\"";
  separator();
}

void llvmEmitVarIniWstr(int64_t n, const char16_t* literal, int64_t m) {
  int64_t w = symWcharSize();
  if (llvmCtx.iniLevel > 0)
    llvmCtx.iniText += llvmEmitArrayTypeText((n + 1) * w) + " ";
  intptr_t count = 0;
  const char16_t* chars = wstrUnescapeLiteral(literal, &count);
  if (m > count)
    m = count;
  llvmCtx.iniText += "c\"";
  llvmEmitWStringLiteral(llvmCtx.iniText, n + 1, chars, m, w);
  llvmCtx.iniText += "\"";
  separator();
}

void llvmEmitVarIniPad(int64_t) {}

void llvmEmitVarIniScopeBegin(Symbol* sym, int64_t isArray) {
  if (sym != nullptr)
    elementType(sym);
  llvmCtx.iniLevel++;
  if (llvmCtx.iniLevel > 127) {
    diagError(21, false, "global variable/array initializer nesting level too deep (MAXVARINISCOPES=128)");
    llvmCtx.iniLevel--;
  }
  // Per level: 1 array, 0 record, 2 packed record (written <{ }>).
  Symbol* udt = sym == nullptr ? nullptr : sym->symClass == SYM_STRUCT ? sym : sym->subtype;
  bool packed = isArray == 0 && udt != nullptr && udt->symClass == SYM_STRUCT && udt->udt.packing == 1 &&
                !(udt->udt.udtFlags & UDT_UNION);
  llvmCtx.iniKind[llvmCtx.iniLevel] = isArray != 0 ? 1 : packed ? 2 : 0;
  llvmCtx.iniText += isArray != 0 ? "[ " : packed ? "<{ " : "{ ";
}

void llvmEmitVarIniScopeEnd() {
  std::string& text = llvmCtx.iniText;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0)
    text.resize(text.size() - 2);
  uint8_t kind = llvmCtx.iniKind[llvmCtx.iniLevel];
  text += kind == 1 ? " ]" : kind == 2 ? " }>" : " }";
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
  llvmEmitWriteLine("@__zqctinf = internal constant " + type + " c\"" + llvmCtx.ctInfoText + "\", section \"" +
                    section + "\"");
  llvmEmitWriteLine("@llvm.used = appending global [1 x i8*] [i8* bitcast (" + type +
                    "* @__zqctinf to i8*)], section \"llvm.metadata\"");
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
  llvmEmitWriteLine("; " + line);
}

void llvmEmitAsmLine(AstAsmItem* first) {
  std::string line;
  for (AstAsmItem* item = first; item != nullptr; item = item->next) {
    if (item->kind == 0) {
      line += item->text != nullptr ? item->text : "";
    } else if (item->kind == 1 && item->sym != nullptr) {
      std::string name = llvmEmitBackendName(item->sym);
      if (!name.empty() && (name[0] == '@' || name[0] == '%'))
        name.erase(0, 1);
      line += name;
      if (item->sym->offset != 0)
        line += (item->sym->offset > 0 ? "+" : "") + std::to_string(item->sym->offset);
    }
  }
  // The IR takes assembly only as an inline-assembly call; its text is a
  // string constant, escaped like one.
  std::string escaped;
  llvmEmitZStringLiteral(escaped, static_cast<int64_t>(line.size()), line.c_str(),
                         static_cast<int64_t>(line.size()));
  if (llvmCtx.indent > 0) {
    // '$' opens an operand in an inline-assembly template; a literal one is doubled.
    std::string text;
    for (char c : escaped) {
      text += c;
      if (c == '$')
        text += '$';
    }
    llvmEmitWriteLine("call void asm sideeffect \"" + text + "\", \"~{memory}\"()");
  }
  else {
    llvmEmitWriteLine("module asm \"" + escaped + "\"");
  }
}

void llvmEmitDbg(int32_t op, Symbol*, int64_t line, const char* file) {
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
  llvmEmitWriteLine("; #line " + std::to_string(line) + " \"" + doubled + "\"");
  llvmCtx.curLine = line;
}
