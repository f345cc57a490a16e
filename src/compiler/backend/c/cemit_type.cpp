// C back end type names and type declarations. A type is declared in the
// file the first time its name is written, after every type its fields need,
// so a declaration always precedes its first use; each structure is followed
// by a compile-time check of its size against the symbol table's layout.
#include <cstring>

#include "backend/c/cemit.h"
#include "base/cfg.h"
#include "base/util.h"

namespace {

constexpr const char* baseTypeNames[DT_COUNT] = {
    "void", "boolean", "int8", "uint8", "", "int16", "uint16", "", "int64", "uint64", "",
    "int32", "uint32", "int64", "uint64", "float", "double", "ZQSTRING", "uint8",
    "__builtin_va_list", "", "", "", "void", "", "",
};

bool inGlobalHash(const Symbol* sym) {
  Symbol* global = symGlobalNamespace();
  return sym->hashNode != nullptr && global != nullptr && sym->hashNode->owner == global;
}

// Closes open groups until only `keep` remain.
void closeGroups(size_t keep) {
  while (cEmitCtx.openGroups.size() > keep) {
    cEmitIndentDec();
    cEmitLine("};", true);
    cEmitCtx.openGroups.pop_back();
  }
}

void openGroup(Symbol* nested) {
  cEmitLine((nested->udt.udtFlags & UDT_UNION) ? "union {" : "struct {", true);
  cEmitIndentInc();
  cEmitCtx.openGroups.push_back(nested);
}

// Makes the open groups match the chain of anonymous types holding field.
void enterFieldGroup(Symbol* udt, Symbol* field) {
  Symbol* parent = field->parent;
  if (parent == nullptr || parent == udt) {
    closeGroups(0);
    return;
  }
  std::vector<Symbol*>& groups = cEmitCtx.openGroups;
  int found = -1;
  for (Symbol* anc = parent; anc != nullptr && anc != udt && found < 0; anc = anc->udt.anonParent)
    for (int i = static_cast<int>(groups.size()) - 1; i >= 0; i--)
      if (groups[i] == anc) {
        found = i;
        break;
      }
  closeGroups(static_cast<size_t>(found + 1));
  Symbol* top = found >= 0 ? groups[found] : udt;
  std::vector<Symbol*> chain;
  for (Symbol* anc = parent; anc != nullptr && anc != top; anc = anc->udt.anonParent)
    chain.push_back(anc);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    openGroup(*it);
}

std::string fieldLine(Symbol* udt, Symbol* field) {
  std::string line = cEmitTypeName(field->dtype, field->subtype) + " " + (field->name ? field->name : "") +
                     cEmitArrayDims(field);
  int64_t pack = udt->udt.packing;
  bool udtField = dtypeBasePtr(field->dtype) == DT_STRUCT && field->subtype != nullptr;
  int64_t align = symCalcTypeAlign(field->dtype, field->subtype);
  int64_t ownPack = udtField ? field->subtype->udt.packing : 0;
  bool fits = true;
  if (pack > 0) {
    fits = align <= pack;
    if (udtField && ownPack != 0)
      fits = ownPack <= pack || align <= pack;
    if (!fits)
      line += " __attribute__((packed, aligned(" + std::to_string(pack) + ")))";
  }
  if ((pack == 0 || fits) && udtField) {
    int64_t limit = (pack > 0 && pack < align) ? pack : align;
    if (ownPack != 0 && ownPack < limit)
      line += " __attribute__((aligned(" + std::to_string(limit) + ")))";
  }
  return line + ";";
}

}  // namespace

void cEmitTypeNamesInit(bool is64Bit) {
  for (int i = 0; i < DT_COUNT; i++)
    cEmitCtx.typeNames[i] = baseTypeNames[i];
  cEmitCtx.typeNames[DT_INTEGER] = is64Bit ? "int64" : "int32";
  cEmitCtx.typeNames[DT_UINTEGER] = is64Bit ? "uint64" : "uint32";
}

const char* cEmitBackendName(Symbol* sym) {
  if (sym->backendName != nullptr)
    return sym->backendName;
  // Variables go by the symbol table's names: those keep a% apart from a$,
  // a local from a global, and one namespace's COUNT from another's.
  if (sym->symClass == SYM_VAR)
    return symGetBackendName(sym);
  // Overloads and members need the symbol table's mangled names.
  bool named = sym->alias == nullptr || (sym->stats & SYM_STATS_ALIASGIVEN);
  if (sym->symClass == SYM_PROC && named && symIsMangled(sym))
    return symGetBackendName(sym);
  // Periods in names (the classic dialects): C takes none, so a procedure
  // gets '$' for each, as variables do (an ALIAS the program gave stays).
  // A name the assembler would read as a register, or the name of the
  // string descriptor's C type, gets a '$' after it.
  const char* plain = sym->alias != nullptr ? sym->alias : sym->name;
  bool renamed = sym->symClass == SYM_PROC && plain != nullptr && !(sym->stats & SYM_STATS_ALIASGIVEN);
  bool asmWord = renamed && (symNameClashesWithAsmWord(plain) || std::strcmp(plain, "ZQSTRING") == 0);
  if (renamed && (asmWord || std::strchr(plain, '.') != nullptr)) {
    std::string text = plain;
    for (char& c : text)
      if (c == '.') c = '$';
    if (asmWord) text += '$';
    sym->backendName = static_cast<char*>(utilCheckedAlloc(int32_t(text.size() + 1)));
    std::memcpy(sym->backendName, text.c_str(), text.size() + 1);
    return sym->backendName;
  }
  if (sym->alias != nullptr)
    return sym->alias;
  // Special members (constructors, destructors, operators) have no name of
  // their own; theirs is the mangled one.
  if (sym->symClass == SYM_PROC && sym->name == nullptr)
    return symGetBackendName(sym);
  return sym->name != nullptr ? sym->name : "";
}

std::string cEmitUdtName(Symbol* sym) {
  int kind = symGetVaListKind(sym->dtype, sym);
  if (dtypeRemappedFrom(sym->dtype) == DT_VALIST && kind >= VALIST_X86_64_SYSV && kind <= VALIST_ARM &&
      sym->alias != nullptr)
    return sym->alias;
  // Array descriptor types share their alias per dimension count; the
  // mangled name carries the element type, so each one is its own struct.
  if (sym->symClass == SYM_STRUCT && (sym->attrib & SYM_ATTRIB_DESCRIPTOR))
    return std::string("$") + symGetBackendName(sym);
  return std::string("$") + cEmitBackendName(sym);
}

std::string cEmitUdtTypeText(Symbol* sym) {
  if (sym->symClass == SYM_STRUCT)
    return std::string((sym->udt.udtFlags & UDT_UNION) ? "union " : "struct ") + cEmitUdtName(sym);
  return cEmitUdtName(sym);
}

void cEmitAppendTypeName(std::string& text, Dtype dtype, Symbol* subtype) {
  int kind = symGetVaListKind(dtype, subtype);
  if (kind > VALIST_TYPED_PTR) {
    if (kind == VALIST_ANY_PTR)
      dtype = dtypeDeref(dtype);
    dtype = (dtype & ~Dtype(DT_BASE_MASK)) | DT_VALIST;
  }
  int depth = dtypePtrDepth(dtype);
  DataType base = dtypeBase(dtype);
  switch (base) {
    case DT_ZSTRING:
    case DT_WSTRING:
      text += cEmitCtx.typeNames[symDataTypeTable[base].remap];
      break;
    case DT_ENUM:
    case DT_STRUCT:
      if (subtype != nullptr) {
        cEmitDeclareType(subtype, depth > 0);
        text += cEmitUdtTypeText(subtype);
      } else {
        text += base == DT_ENUM ? cEmitCtx.typeNames[symDataTypeTable[DT_ENUM].remap] : "void";
      }
      break;
    case DT_FIXSTR:
      text += "uint8";
      break;
    case DT_FUNCTION:
      if (depth > 0)
        depth--;
      if (subtype != nullptr) {
        cEmitDeclareType(subtype, depth > 0);
        text += cEmitBackendName(subtype);
      } else {
        text += "void*";
      }
      break;
    default:
      text += cEmitCtx.typeNames[base];
      break;
  }
  if (depth > 0)
    text.append(static_cast<size_t>(depth), '*');
}

std::string cEmitTypeName(Dtype dtype, Symbol* subtype) {
  std::string text;
  cEmitAppendTypeName(text, dtype, subtype);
  return text;
}

void cEmitDeclareType(Symbol* sym, bool throughPointer) {
  if (sym == nullptr || (sym->stats & CEMIT_STATS_EMITTED))
    return;
  int section = CEMIT_SECTION_HEADER;
  if (sym->attrib & SYM_ATTRIB_LOCAL) {
    section = sym->scope + 1;
    if (sym->scope == 0 || inGlobalHash(sym))
      section++;
    if (section > cEmitCtx.current)
      section = cEmitCtx.current;
  }
  int previous = cEmitSectionSelect(section);
  switch (sym->symClass) {
    case SYM_ENUM:
      cEmitLine("typedef " + cEmitCtx.typeNames[symDataTypeTable[DT_ENUM].remap] + " " + cEmitUdtName(sym) + ";",
                false);
      sym->stats |= CEMIT_STATS_EMITTED;
      break;
    case SYM_STRUCT:
      cEmitStructDecl(sym, throughPointer);
      break;
    case SYM_PROC: {
      std::string header = cEmitProcHeader(sym, CEMIT_HDR_PROTOTYPE | CEMIT_HDR_POINTER);
      if (!(sym->stats & CEMIT_STATS_EMITTED)) {
        cEmitLine("typedef " + header + ";", false);
        sym->stats |= CEMIT_STATS_EMITTED;
      }
      break;
    }
    default:
      break;
  }
  cEmitSectionRestore(previous);
}

void cEmitStructDecl(Symbol* udt, bool throughPointer) {
  if (udt->stats & CEMIT_STATS_DECLARING) {
    // Named through a pointer by one of its own fields: a forward declaration
    // serves. Held by value it cannot be complete; C reports that.
    if (throughPointer && !(udt->stats & CEMIT_STATS_FWDDECL)) {
      udt->stats |= CEMIT_STATS_FWDDECL;
      cEmitLine(cEmitUdtTypeText(udt) + ";", false);
    }
    return;
  }
  udt->stats |= CEMIT_STATS_DECLARING;
  bool bitfields = (udt->udt.udtFlags & UDT_HASBITFIELD) != 0;
  if (!bitfields)
    for (Symbol* field = symUdtFirstField(udt); field != nullptr; field = symUdtNextField(field))
      cEmitDeclareType(field->subtype, dtypeIsPtr(field->dtype));
  if (!(udt->stats & CEMIT_STATS_EMITTED)) {
    udt->stats |= CEMIT_STATS_EMITTED;
    const char* keyword = (udt->udt.udtFlags & UDT_UNION) ? "union " : "struct ";
    std::string head = keyword;
    if (udt->udt.packing != 0 && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32)
      head += "__attribute__((gcc_struct)) ";
    cEmitLine(head + cEmitUdtName(udt) + " {", true);
    cEmitIndentInc();
    if (bitfields) {
      // The body keeps the record's alignment, so records holding it lay
      // it out where the other back ends do.
      int64_t align = symCalcTypeAlign(DT_STRUCT, udt);
      if (udt->udt.packing > 0 && udt->udt.packing < align)
        align = udt->udt.packing;
      std::string body = "uint8 __zq_struct_body[" + std::to_string(udt->length) + "]";
      if (align > 1)
        body += " __attribute__((aligned(" + std::to_string(align) + ")))";
      cEmitLine(body + ";", true);
    } else {
      for (Symbol* field = symUdtFirstField(udt); field != nullptr; field = symUdtNextField(field)) {
        enterFieldGroup(udt, field);
        if (field->attrib & SYM_ATTRIB_DYNAMIC)
          continue;
        cEmitLine(fieldLine(udt, field), true);
      }
      closeGroups(0);
    }
    cEmitIndentDec();
    cEmitLine("};", true);
    udt->stats &= ~uint64_t(CEMIT_STATS_DECLARING);
    cEmitStaticAssert("sizeof( " + std::string(keyword) + cEmitUdtName(udt) + " ) == " +
                      std::to_string(udt->length));
  }
  udt->stats &= ~uint64_t(CEMIT_STATS_DECLARING);
}

void cEmitStaticAssert(std::string_view expr) {
  if (!(cEmitCtx.helperMask & CEMIT_HELPER_ASSERT)) {
    cEmitCtx.helperMask |= CEMIT_HELPER_ASSERT;
    int previous = cEmitSectionSelect(CEMIT_SECTION_HEADER);
    cEmitLine("#define __ZQ_STATIC_ASSERT( expr ) extern int __$zq_structsizecheck[(expr) ? 1 : -1]", true);
    cEmitSectionRestore(previous);
  }
  cEmitLine("__ZQ_STATIC_ASSERT( " + std::string(expr) + " );", false);
}

std::string cEmitArrayDims(Symbol* sym) {
  if (sym->attrib & SYM_ATTRIB_IMPORT)
    return "";
  std::string text;
  bool storage = sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD;
  if (storage && !(sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) && sym->var.dims != nullptr)
    for (int64_t i = 0; i < sym->var.dimCount; i++) {
      // An ellipsis bound left without its initialiser was reported already.
      const auto& dim = sym->var.dims[i];
      if (dim.ubound == SYM_ELLIPSIS_BOUND) {
        text += "[1]";
        continue;
      }
      text += "[" + std::to_string(dim.ubound - dim.lbound + 1) + "]";
    }
  if (!(sym->attrib & SYM_ATTRIB_REF)) {
    Dtype basePtr = dtypeBasePtr(sym->dtype);
    int64_t n = 0;
    if (basePtr == DT_FIXSTR || basePtr == DT_ZSTRING)
      n = sym->length;
    else if (basePtr == DT_WSTRING)
      n = sym->length / symWcharSize();
    if (n > 0)
      text += "[" + std::to_string(n) + "]";
  }
  return text;
}
