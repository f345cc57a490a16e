// C back end declarations: procedure headers, variable definitions, the
// statics of procedures, the two declaration passes over module-level
// variables, static initialisers and the compile-time information block.
// The passes declare every shared variable before any initialiser can take
// its address.
#include <algorithm>
#include <cstring>

#include "backend/c/cemit.h"
#include "base/cfg.h"
#include "base/text.h"

namespace {

// Turns symbols into the C text that declares them. Procedure symbols go through one header
// builder that serves prototypes, definitions and pointer declarators; variables end in
// cEmitVarDef, with or without an initialiser. An initialiser is built between cEmitVarIniBegin
// and cEmitVarIniEnd: the value and scope calls in between append to cEmitCtx.iniText, or to
// byteIni while a bitfield record is open, and the end call hands the text to cEmitVarDef. Both
// buffers are shared state, so one initialiser has to be finished before the next begins.
// Module-level variables are steered by cEmitCtx.declPass, and the compile-time information
// collects in a text of its own.
int32_t callConvOf(const Symbol* proc) {
  int32_t conv = proc->proc.callConv;
  return conv == CALLCONV_DEFAULT ? cfgEnv.defaultCallConv : conv;
}

bool isX86() { return cfgGetCpuFamily() == CFG_FAMILY_X86; }

int64_t targetSystem() { return cfgGetOption(CFG_OPT_TARGET); }

// Stack bytes of a procedure's parameters (the stdcall decoration).
int64_t procParamsLen(const Symbol* proc) {
  int64_t total = 0;
  for (Symbol* param = proc->proc.paramList.head; param != nullptr; param = param->next) {
    // A by-value parameter of a type that is not plain counts with its full size, the others with
    // the length stored on the symbol. Lengths of 4 and 8 give 12, which cEmitAsmSymbolName writes
    // as "@12".
    if (param->param.paramMode == PARAM_BYVAL && !symDtypeIsPlain(param->dtype, param->subtype))
      total += symCalcLen(param->dtype, param->subtype);
    else
      total += param->length;
  }
  return total;
}

// A function returning a pointer to a UDT returns it in a register.
bool returnsViaHiddenPtr(const Symbol* proc) { return symProcReturnsViaHiddenPtr(proc) != 0; }

std::string paramText(Symbol* param, bool withName) {
  if (param->param.paramMode == PARAM_VARARG)
    return "...";
  std::string text;
  // A parameter marked as the argument vector is written as char** whatever type its symbol has,
  // to agree with the C signature of main.
  if (param->stats & SYM_STATS_ARGV) {
    text = "char**";
  } else {
    Dtype dtype;
    Symbol* subtype;
    symParamGetRealType(param->dtype, param->subtype, param->param.paramMode, param->param.descType, &dtype,
                        &subtype);
    text = cEmitTypeName(dtype, subtype);
  }
  if (withName && param->param.paramVar != nullptr)
    text += std::string(" ") + cEmitBackendName(param->param.paramVar);
  return text;
}

// Called after each value or closed group. Inside a group it leaves a trailing ", " that
// cEmitVarIniScopeEnd cuts off again; at nesting 0 a lone scalar gets no comma.
void iniSeparator() {
  if (cEmitCtx.iniNesting > 0)
    cEmitCtx.iniText += ", ";
}

// A record with bitfields is declared as an opaque byte array, so its
// initialiser is laid out byte by byte, in the order and with the gaps the
// front end gives, and written as that array's initialiser.
struct ByteIni {
  bool active = false;
  int64_t depth = 0;   // iniNesting that closes the record
  int64_t length = 0;  // the record's size
  std::string bytes;
};
// One record is collected at a time. Groups nested inside it feed the same bytes, so no stack is
// needed.
ByteIni byteIni;

// Accepts either the struct symbol itself or a variable or field of that type. An array gives
// null, so that the group of each element decides for itself; a pointer to a record is a plain
// value and gives null too.
Symbol* iniRecordOf(Symbol* sym, int64_t isArray) {
  if (isArray || sym == nullptr)
    return nullptr;
  Symbol* udt = sym->symClass == SYM_STRUCT ? sym : sym->subtype;
  if (udt == nullptr || udt->symClass != SYM_STRUCT || dtypeIsPtr(sym->dtype))
    return nullptr;
  return udt;
}

// Low byte first: 0x1234 with size 2 appends 0x34, then 0x12. The size must not exceed 8, since
// the shift is done on a 64-bit value.
void bytesAppendInt(uint64_t value, int64_t size) {
  for (int64_t i = 0; i < size; i++)
    byteIni.bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The value's type for an initialiser target: a reference holds a pointer.
Dtype iniTargetType(const Symbol* target) {
  Dtype dtype = dtypeBasePtr(target->dtype);
  return (target->attrib & SYM_ATTRIB_REF) ? dtypeAddrOf(dtype) : dtype;
}

}  // namespace

// The prefix goes on before the stdcall suffix: a procedure F with 8 bytes of parameters becomes
// "_F@8" where the target uses underscores and the caller asks for them. The other conventions get
// no suffix, even those that cEmitProcHeader writes as stdcall.
std::string cEmitAsmSymbolName(Symbol* sym, bool withUnderscore) {
  std::string name = cEmitBackendName(sym);
  if (withUnderscore && cfgEnv.underscorePrefix)
    name = "_" + name;
  if (sym->symClass == SYM_PROC && callConvOf(sym) == CALLCONV_STDCALL && isX86())
    name += "@" + std::to_string(procParamsLen(sym));
  return name;
}

bool cEmitNeedsAsmName(Symbol* proc) {
  int64_t target = targetSystem();
  if (!isX86() || (target != CFG_SYS_WIN32 && target != CFG_SYS_CYGWIN && target != CFG_SYS_XBOX))
    return false;
  int32_t conv = callConvOf(proc);
  return conv == CALLCONV_STDCALL || conv == CALLCONV_STDCALL_MS || conv == CALLCONV_PASCAL;
}

// With leading set, the blank follows the attribute, otherwise it precedes it, so the caller can
// join the text without adding one. A procedure marked both ways is written as a constructor.
// Priority 0 means that none was given.
void cEmitCtorDtorAttrib(std::string& text, Symbol* proc, bool leading) {
  bool ctor = (proc->stats & SYM_STATS_MODCTOR) != 0;
  if (!ctor && !(proc->stats & SYM_STATS_MODDTOR))
    return;
  if (!leading)
    text += ' ';
  text += "__attribute__(( ";
  text += ctor ? "constructor" : "destructor";
  int64_t priority = proc->proc.procExt != nullptr ? proc->proc.procExt->ctorPriority : 0;
  if (priority != 0)
    text += "( " + std::to_string(priority) + " )";
  text += " ))";
  if (leading)
    text += ' ';
}

// Flags of 0 give the header of a definition, with parameter names. CEMIT_HDR_PROTOTYPE leaves the
// names out and allows the trailing asm name and attributes; CEMIT_HDR_POINTER writes "(*name)"
// and drops "static".
std::string cEmitProcHeader(Symbol* proc, int flags) {
  bool prototype = (flags & CEMIT_HDR_PROTOTYPE) != 0;
  bool pointer = (flags & CEMIT_HDR_POINTER) != 0;
  std::string text;
  // GCC rejects attributes placed after the declarator of a function definition, so here they come
  // first; a prototype takes them at its end.
  if (flags == 0)
    cEmitCtorDtorAttrib(text, proc, true);
  if (!pointer && (proc->attrib & SYM_ATTRIB_PRIVATE))
    text += "static ";
  Dtype result = proc->proc.realDtype;
  Symbol* resultSub = proc->proc.realSubtype;
  // The real type, where set, is the one the value is returned as and wins over the declared type.
  // If both are DT_NOTYPE, the result is written as DT_ANY.
  if (result == DT_NOTYPE) {
    result = proc->dtype;
    resultSub = proc->subtype;
  }
  text += cEmitTypeName(result == DT_NOTYPE ? Dtype(DT_ANY) : result, resultSub);
  if (isX86()) {
    bool msNames = targetSystem() == CFG_SYS_WIN32 || targetSystem() == CFG_SYS_XBOX;
    switch (callConvOf(proc)) {
      case CALLCONV_STDCALL:
      case CALLCONV_STDCALL_MS:
      case CALLCONV_PASCAL:
        text += msNames ? " __stdcall" : " __attribute__((stdcall))";
        break;
      case CALLCONV_THISCALL:
        text += msNames ? " __thiscall" : " __attribute__((thiscall))";
        break;
      case CALLCONV_FASTCALL:
        text += msNames ? " __fastcall" : " __attribute__((fastcall))";
        break;
      default:
        break;
    }
  }
  text += ' ';
  const char* name = cEmitBackendName(proc);
  text += pointer ? std::string("(*") + name + ")" : std::string(name);
  text += "( ";
  bool any = false;
  // The address of the result is passed as an extra first parameter, ahead of the declared ones
  // even when their order is reversed. A definition names it after the result variable, because
  // the body refers to it by that name.
  if (returnsViaHiddenPtr(proc)) {
    ProcExtension* ext = proc->proc.procExt;
    Symbol* resultVar = ext != nullptr ? ext->resultVar : nullptr;
    if (!prototype && resultVar != nullptr)
      text += cEmitTypeName(dtypeAddrOf(resultVar->dtype), resultVar->subtype) + " " +
              cEmitBackendName(resultVar);
    else
      text += cEmitTypeName(dtypeAddrOf(DT_STRUCT), proc->subtype);
    any = true;
  }
  // Pascal pushes its arguments left to right, stdcall right to left. Pascal procedures are
  // declared stdcall above, so listing (a, b) as (b, a) gives the stack layout that Pascal
  // expects.
  bool reverse = callConvOf(proc) == CALLCONV_PASCAL;
  for (Symbol* param = reverse ? proc->proc.paramList.tail : proc->proc.paramList.head; param != nullptr;
       param = reverse ? param->prev : param->next) {
    if (any)
      text += ", ";
    text += paramText(param, !prototype);
    any = true;
  }
  // In C before C23 an empty list leaves the parameters unspecified; "void" states that there are
  // none.
  if (!any)
    text += "void";
  text += " )";
  if (prototype && !pointer) {
    if (cEmitNeedsAsmName(proc))
      text += " asm(\"" + cEmitAsmSymbolName(proc, true) + "\")";
    cEmitCtorDtorAttrib(text, proc, false);
  }
  return text;
}

// Skips procedures that were not queued, prototypes that serve procedure pointers, and symbols
// without a name. The line goes to the header section whatever section is being written, and the
// previous one is selected again afterwards.
void cEmitProcPrototype(Symbol* proc) {
  if (!(proc->stats & SYM_STATS_QUEUED) || (proc->stats & SYM_STATS_PROCPTRPROTO) || *cEmitBackendName(proc) == 0)
    return;
  int previous = cEmitSectionSelect(CEMIT_SECTION_HEADER);
  cEmitLine(cEmitProcHeader(proc, CEMIT_HDR_PROTOTYPE) + ";", false);
  cEmitSectionRestore(previous);
}

namespace {

// Attributes that keep a local from being declared register: it has another storage class or
// linkage, or is handled as a dynamic array.
constexpr uint64_t kNotRegister = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_COMMON |
                                  SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC | SYM_ATTRIB_IMPORT | SYM_ATTRIB_EXPORT;

}  // namespace

// The variadic-list test comes first, so that a va_list is refused even on targets where it is a
// plain pointer.
bool cEmitRegisterType(Dtype dtype, const Symbol* subtype) {
  if (symGetVaListKind(dtype, subtype) != VALIST_NONE || dtypeRemappedFrom(dtype) == DT_VALIST)
    return false;
  return dtypeIsPtr(dtype) || symTypeInfo(dtype).dclass == DATACLASS_INTEGER;
}

void cEmitVarDef(bool asExtern, Symbol* sym, const std::string* initText) {
  CEmitScratch line;
  std::string& text = line.text;
  uint64_t attrib = sym->attrib;
  // A file-level variable that no other module names (module-level DIMs,
  // SHARED ones, temporaries) is the module's own: two modules may both have one.
  bool fileLevel = cEmitCtx.declPass != 0;
  if (asExtern)
    text += "extern ";
  else if (((attrib & SYM_ATTRIB_STATIC) || fileLevel) &&
           !(attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC)))
    text += "static ";
  Dtype dtype;
  Symbol* subtype;
  symGetStorageType(sym, &dtype, &subtype);
  cEmitAppendTypeName(text, dtype, subtype);
  text += ' ';
  text += cEmitBackendName(sym);
  text += cEmitArrayDims(sym);
  // An extern declaration defines nothing, so the attribute is left to the definition.
  if ((attrib & SYM_ATTRIB_COMMON) && !asExtern)
    text += " __attribute__((common))";
  if (initText != nullptr) {
    text += " = ";
    text += *initText;
  }
  text += ';';
  cEmitLine(text, false);
  // This has to follow cEmitLine directly, because the candidate is located from the length of the
  // line just written. A declaration with an initialiser, at file level or of a C array is not
  // offered.
  if (cEmitCtx.registerLocals && !asExtern && initText == nullptr && !fileLevel && cEmitInProcedure() &&
      sym->symClass == SYM_VAR && !(attrib & kNotRegister) && !cEmitSymIsCArray(sym) &&
      cEmitRegisterType(dtype, subtype))
    cEmitRegisterCandidate(sym, text.size());
}

// Dynamic arrays and arrays passed by descriptor get no declaration here; walkStatics declares the
// descriptor variable separately. A static with an initialiser tree goes through irEmitSymbolIni,
// the rest are declared bare.
void cEmitLocalStatic(Symbol* var) {
  if (var->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))
    return;
  if ((var->attrib & SYM_ATTRIB_STATIC) && !(var->attrib & SYM_ATTRIB_LITERAL) && var->var.initTree != nullptr)
    irEmitSymbolIni(var);
  else
    cEmitVarDef(false, var, nullptr);
}

bool cEmitIsStaticWithDtor(Symbol* var) {
  return (var->attrib & SYM_ATTRIB_STATIC) && !(var->attrib & SYM_ATTRIB_REF) && symHasDtor(var);
}

namespace {

void walkStatics(Symbol* sym) {
  for (; sym != nullptr; sym = sym->next) {
    // Statics of nested blocks are members of the scope symbol, not of the procedure's own list,
    // hence the recursion.
    if (sym->symClass == SYM_SCOPE) {
      walkStatics(sym->scp.memberList.head);
    } else if (sym->symClass == SYM_VAR && cEmitIsStaticWithDtor(sym)) {
      cEmitLocalStatic(sym);
      if (sym->var.descVar != nullptr)
        cEmitLocalStatic(sym->var.descVar);
    }
  }
}

}  // namespace

// Statics with a destructor are written to the header section, at file level, where code outside
// their procedure can name them too. Other statics are not touched here.
void cEmitProcStatics(Symbol* firstLocal) {
  int previous = cEmitSectionSelect(CEMIT_SECTION_HEADER);
  walkStatics(firstLocal);
  cEmitSectionRestore(previous);
}

// A variable with an initialiser is written if it was queued or is public, so an unused private
// one produces no data. Without an initialiser it is written regardless.
void cEmitGlobalVarDef(Symbol* var) {
  if (var->var.initTree == nullptr)
    cEmitVarDef(false, var, nullptr);
  else if ((var->stats & SYM_STATS_QUEUED) || (var->attrib & SYM_ATTRIB_PUBLIC))
    irEmitSymbolIni(var);
}

void cEmitGlobalVar(Symbol* var) {
  uint64_t attrib = var->attrib;
  if (attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_LITERAL))
    return;
  if ((attrib & SYM_ATTRIB_EXTERN) && !(var->stats & SYM_STATS_QUEUED))
    return;
  // A named local of a module-level block is declared where the statement
  // layer meets its DECL; a file-level copy would clash with a same-named
  // variable of another block.
  if (var->scope > 0 && (attrib & SYM_ATTRIB_LOCAL) &&
      !(attrib & (SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED | SYM_ATTRIB_TEMP)))
    return;
  // Pass 1 writes extern declarations for common, extern and public variables and defines the
  // private ones; pass 2 defines the common and public ones. A private initialiser that takes the
  // address of a public variable thus finds it declared already. A variable that is extern alone
  // gets no definition, and with declPass at 0 nothing is written.
  if (cEmitCtx.declPass == 1) {
    if (attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_PUBLIC))
      cEmitVarDef(true, var, nullptr);
    else
      cEmitGlobalVarDef(var);
  } else if (cEmitCtx.declPass == 2) {
    if (attrib & (SYM_ATTRIB_COMMON | SYM_ATTRIB_PUBLIC))
      cEmitGlobalVarDef(var);
  }
}

void cEmitGlobalVarCheck(Symbol* var) {
  if (!symIsDataDescType(var))
    cEmitGlobalVar(var);
}

void cEmitExportDirective(Symbol* proc) {
  if (!(proc->attrib & SYM_ATTRIB_EXPORT))
    return;
  // The text is unescaped twice more, by the C compiler and by the assembler. For F the C file
  // holds "\t.ascii \" -export:\\\"F\\\"\"\n", the assembler reads .ascii " -export:\"F\"", and
  // the linker sees -export:"F" with a blank in front that separates it from the directive before.
  // The name is passed without the underscore prefix.
  cEmitCtx.exportText += "\t\"\\t.ascii \\\" -export:\\\\\\\"" + cEmitAsmSymbolName(proc, false) +
                         "\\\\\\\"\\\"\\n\"\n";
}

// ---- static data ---------------------------------------------------------

void cEmitVarIniBegin(Symbol*) {
  cEmitCtx.iniText.clear();
  cEmitCtx.iniNesting = 0;
  byteIni = ByteIni{};
}

// The text is swapped out first, which leaves the shared buffer empty before cEmitVarDef runs.
void cEmitVarIniEnd(Symbol* var) {
  std::string text;
  text.swap(cEmitCtx.iniText);
  cEmitVarDef(false, var, &text);
}

void cEmitVarIniI(Symbol* target, int64_t value) {
  Dtype dtype = dtypeBasePtr(target->dtype);
  // Any non-zero value counts as true but is stored as 1, in the byte form as well as in the C
  // text.
  if (dtype == DT_BOOLEAN && value != 0)
    value = 1;
  if (byteIni.active) {
    // A reference occupies a pointer, not the size of the type it refers to.
    int64_t size = (target->attrib & SYM_ATTRIB_REF) ? symPointerSize() : symTypeInfo(target->dtype).size;
    bytesAppendInt(static_cast<uint64_t>(value), size);
    return;
  }
  CExprNode* constant = cEmitExprNewIntConst(value, dtype);
  cEmitCtx.iniText += cEmitExprText(cEmitExprNewCast(iniTargetType(target), target->subtype, constant), false);
  iniSeparator();
}

void cEmitVarIniF(Symbol* target, double value) {
  if (byteIni.active) {
    // The value is narrowed to float before its bits are taken; the low half of the double would
    // be a different number. 1.0 as a single is 0x3F800000 and ends up as the bytes 0, 0, 128, 63.
    if (dtypeBasePtr(target->dtype) == DT_SINGLE) {
      float single = static_cast<float>(value);
      uint32_t bits = 0;
      std::memcpy(&bits, &single, sizeof bits);
      bytesAppendInt(bits, 4);
    } else {
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      bytesAppendInt(bits, 8);
    }
    return;
  }
  CExprNode* constant = cEmitExprNewFloatConst(value, dtypeBasePtr(target->dtype));
  cEmitCtx.iniText += cEmitExprText(cEmitExprNewCast(iniTargetType(target), target->subtype, constant), false);
  iniSeparator();
}

void cEmitVarIniOfs(Symbol* target, Symbol* sym, int64_t offset) {
  CExprNode* address = cEmitExprAddrOf(sym, offset);
  cEmitCtx.iniText += cEmitExprText(cEmitExprNewCast(iniTargetType(target), target->subtype, address), false);
  iniSeparator();
}

void cEmitVarIniStr(int64_t room, const char* literal, int64_t length) {
  intptr_t decoded = 0;
  const char* bytes = zstrUnescapeLiteral(literal, &decoded);
  // The text is cut to the shortest of the target's room, the given length and what unescaping
  // produced, and a negative result counts as empty.
  int64_t count = std::min<int64_t>(std::min(room, length), decoded);
  if (count < 0)
    count = 0;
  if (byteIni.active) {
    byteIni.bytes.append(bytes, static_cast<size_t>(count));
    // Fills up to room + 1 bytes, with at least one NUL. With room for 5 characters, "abc" gives 3
    // bytes and 3 NULs, so the next field starts at its proper offset.
    byteIni.bytes.append(static_cast<size_t>(std::max<int64_t>(room + 1 - count, 1)), '\0');
    return;
  }
  // cEmitStrLiteral expects a length that includes the terminator, hence count + 1.
  cEmitStrLiteral(cEmitCtx.iniText, std::string_view(bytes, static_cast<size_t>(count)), count + 1);
  iniSeparator();
}

void cEmitVarIniWstr(int64_t room, const char16_t* literal, int64_t length) {
  intptr_t decoded = 0;
  const char32_t* chars = wstrUnescapeLiteralCodes(literal, &decoded);
  int64_t count = std::min<int64_t>(std::min(room, length), decoded);
  static const char hex[] = "0123456789ABCDEF";
  // Two hexadecimal digits per byte of a wide character: with a size of 2, code 0xE9 is written as
  // \x00E9.
  int digits = static_cast<int>(2 * symWcharSize());
  if (byteIni.active) {
    count = std::max<int64_t>(count, 0);
    // The bound is inclusive to make space for the terminator. Room for 3 characters of 2 bytes,
    // holding 2, gives 4 units or 8 bytes, the last two units zero.
    for (int64_t i = 0; i <= std::max(room, count); i++)
      bytesAppendInt(i < count ? static_cast<uint32_t>(chars[i]) : 0u, symWcharSize());
    return;
  }
  std::string& out = cEmitCtx.iniText;
  // Written as a list of single character constants. No terminator is listed: C zeroes the
  // elements of the array that the list does not reach.
  out += "{ ";
  for (int64_t i = 0; i < count; i++) {
    if (i > 0)
      out += ", ";
    uint32_t c = chars[i];
    out += "L'";
    if (c < 32 || c > 126 || c == '\\' || c == '\'') {
      out += "\\x";
      for (int d = digits - 1; d >= 0; d--)
        out += hex[(c >> (4 * d)) & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    out += '\'';
  }
  out += " }";
  iniSeparator();
}

// In an ordinary initialiser the C compiler places the gaps itself, so padding matters just for a
// record laid out as bytes.
void cEmitVarIniPad(int64_t bytes) {
  if (byteIni.active && bytes > 0)
    byteIni.bytes.append(static_cast<size_t>(bytes), '\0');
}

void cEmitVarIniScopeBegin(Symbol* sym, int64_t isArray) {
  // Counted even while bytes are being collected, so that cEmitVarIniScopeEnd can tell an inner
  // group from the end of the record.
  cEmitCtx.iniNesting++;
  if (byteIni.active)
    return;
  cEmitCtx.iniText += "{ ";
  Symbol* udt = iniRecordOf(sym, isArray);
  if (udt != nullptr && (udt->udt.udtFlags & UDT_HASBITFIELD)) {
    byteIni.active = true;
    byteIni.depth = cEmitCtx.iniNesting;
    byteIni.length = udt->length;
    byteIni.bytes.clear();
  }
}

void cEmitVarIniScopeEnd() {
  std::string& text = cEmitCtx.iniText;
  if (byteIni.active) {
    // With the record opened at nesting 2, an inner group closes at 3 and merely lowers the count
    // to 2; the next close matches the depth and writes the record.
    if (cEmitCtx.iniNesting-- != byteIni.depth)
      return;
    byteIni.active = false;
    // Bytes beyond the record's size are dropped, since they would overfill the array; if there
    // are fewer, C zeroes the rest.
    int64_t n = std::min<int64_t>(byteIni.length, static_cast<int64_t>(byteIni.bytes.size()));
    text += "{ ";
    for (int64_t i = 0; i < n; i++) {
      if (i > 0)
        text += ", ";
      text += std::to_string(static_cast<unsigned char>(byteIni.bytes[static_cast<size_t>(i)]));
    }
    // One brace closes the byte array, the other the record that cEmitVarIniScopeBegin opened.
    text += " } }";
    iniSeparator();
    return;
  }
  // Removes the separator left by the last element. An empty group has none and keeps its opening
  // "{ " intact.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0)
    text.resize(text.size() - 2);
  text += " }";
  // The count drops before the separator is added, so the outermost group is not followed by a
  // comma.
  cEmitCtx.iniNesting--;
  iniSeparator();
}

// ---- compile-time information ---------------------------------------------

namespace {

// Items are separated by NUL bytes written as a three-digit octal escape,
// so an item that starts with a digit cannot extend the escape.
constexpr std::string_view ctInfoSeparator = "\\000";

}  // namespace

void cEmitCtInfoBegin() {
  cEmitLine("", true);
  // Mach-O section names need a segment in front. The "used" attribute keeps the array, which
  // nothing in the C code refers to, from being discarded.
  const char* section = targetSystem() == CFG_SYS_DARWIN ? "__DATA,zqctinf" : ".zqctinf";
  cEmitCtx.ctInfoText = std::string("static const char __attribute__((used, section(\"") + section +
                        "\"))) __zqctinf[] = \"";
}

void cEmitCtInfoString(const char* text) {
  cEmitCtx.ctInfoText += cEmitEscapeCText(text);
  cEmitCtx.ctInfoText += ctInfoSeparator;
}

void cEmitCtInfoEnd() {
  std::string& text = cEmitCtx.ctInfoText;
  // The last separator goes because the string literal ends in a NUL of its own: the items a and b
  // are written as "a\000b".
  if (text.size() >= ctInfoSeparator.size() &&
      text.compare(text.size() - ctInfoSeparator.size(), ctInfoSeparator.size(), ctInfoSeparator) == 0)
    text.resize(text.size() - ctInfoSeparator.size());
  text += "\";";
  cEmitLine(text, true);
  text.clear();
}
