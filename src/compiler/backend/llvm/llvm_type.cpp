// LLVM type texts: base types, pointers, record and enum types (defined in
// the header the first time they are named), full storage types with array
// dimensions, and procedure headers for definitions, declarations and
// procedure-pointer types.
#include <algorithm>
#include <map>
#include <set>

#include "backend/llvm/llvm.h"
#include "base/cfg.h"

namespace {

// Names given to record and enum types in this file: two symbols that
// share a name (descriptor types per dimension count) get distinct ones.
std::map<const Symbol*, std::string> typeNameOf;
std::set<std::string> typeNamesTaken;

std::string typeNames[DT_COUNT] = {
    "i8",  "i8",  "i8",    "i8",     "i8",  "i16",       "i16", "",   "i64", "i64", "", "i32", "i32",
    "i64", "i64", "float", "double", "%ZQSTRING", "i8", "%struct.va_list", "", "", "", "i8", "", "",
};

int32_t callConvOf(const Symbol* proc) {
  int32_t conv = proc->proc.callConv;
  return conv == CALLCONV_DEFAULT ? cfgEnv.defaultCallConv : conv;
}

// A function returning a pointer to a UDT returns it in a register.
bool returnsViaHiddenPtr(const Symbol* proc) { return symProcReturnsViaHiddenPtr(proc) != 0; }

// The texts of the types without a subtype, by base type and pointer depth:
// named by nearly every instruction, so each is made once per file.
constexpr int plainDepths = 4;
std::string plainTypes[DT_COUNT][plainDepths];

void clearPlainTypes() {
  for (auto& row : plainTypes)
    for (std::string& text : row)
      text.clear();
}

}  // namespace

void llvmEmitTypeNamesInit(bool is64Bit) {
  typeNames[DT_INTEGER] = is64Bit ? "i64" : "i32";
  typeNames[DT_UINTEGER] = typeNames[DT_INTEGER];
  clearPlainTypes();
}

const char* llvmEmitBackendName(Symbol* sym) {
  const char* name = symGetBackendName(sym);
  return name != nullptr ? name : "";
}

std::string llvmEmitTypeName(Dtype dtype, Symbol* subtype) {
  int depth = dtypePtrDepth(dtype);
  DataType base = dtypeBase(dtype);
  // Records, enums, procedures and the list type name their definition as well.
  bool plain = base != DT_ENUM && base != DT_STRUCT && base != DT_VALIST && base != DT_FUNCTION;
  if (plain && depth >= 0 && depth < plainDepths && !plainTypes[base][depth].empty())
    return plainTypes[base][depth];
  std::string text;
  switch (base) {
    case DT_ANY:
      text = depth == 0 ? "void" : "i8";
      break;
    case DT_ZSTRING:
      text = "i8";
      break;
    case DT_WSTRING:
      text = symWcharSize() == 2 ? "i16" : "i32";
      break;
    case DT_ENUM:
      if (subtype != nullptr) {
        llvmEmitNamedType(subtype);
        text = llvmEmitUdtNameText(subtype);
      } else {
        text = typeNames[DT_INTEGER];
      }
      break;
    case DT_STRUCT:
      if (subtype != nullptr) {
        llvmEmitNamedType(subtype);
        text = llvmEmitUdtNameText(subtype);
      } else {
        text = "i8";
      }
      break;
    case DT_VALIST:
      llvmEmitDefineVaList();
      text = typeNames[DT_VALIST];
      break;
    case DT_FUNCTION:
      if (subtype != nullptr) {
        text = llvmEmitProcHeader(subtype, true, true) + "*";
        depth--;
      } else {
        text = "i8";
      }
      break;
    default:
      text = typeNames[base];
      if (text.empty())
        text = "i8";
      break;
  }
  for (int i = 0; i < depth; i++)
    text += '*';
  if (plain && depth >= 0 && depth < plainDepths)
    plainTypes[base][depth] = text;
  return text;
}

void llvmEmitNamedType(Symbol* sym) {
  if (sym == nullptr || (sym->stats & LLVM_STATS_TYPEEMITTED))
    return;
  int64_t saved = llvmCtx.section;
  // Types exist only at module level in the IR, so local ones go there too.
  llvmCtx.section = LLVM_SECT_HEADER;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.indent = 0;
  if (sym->symClass == SYM_ENUM) {
    sym->stats |= LLVM_STATS_TYPEEMITTED;
    llvmEmitWriteParts({llvmEmitUdtNameText(sym), " = type ", llvmEmitTypeName(DT_ENUM, nullptr)});
  } else if (sym->symClass == SYM_STRUCT) {
    llvmEmitTypeDecl(sym);
  }
  llvmCtx.indent = savedIndent;
  llvmCtx.section = saved;
}

namespace {

std::map<const Symbol*, LlvmRecordLayout> layouts;

int64_t alignUp(int64_t n, int64_t a) { return a > 1 ? (n + a - 1) / a * a : n; }

// LLVM's own alignment of a field's storage type under the data layout the
// file declares: what a struct without explicit padding would follow.
int64_t naturalAlignOf(Symbol* f) {
  int64_t ptr = symPointerSize();
  Dtype bp = dtypeBasePtr(f->dtype);
  if (f->attrib & SYM_ATTRIB_REF)
    return ptr;
  if (dtypeIsPtr(f->dtype))
    return ptr;
  switch (dtypeBase(f->dtype)) {
    case DT_FIXSTR:
    case DT_ZSTRING:
    case DT_WSTRING:
      return bp == dtypeBase(f->dtype) ? 1 : ptr;
    case DT_STRING:
      return ptr;
    case DT_STRUCT:
      return f->subtype != nullptr ? llvmEmitRecordLayout(f->subtype).align : 1;
    default:
      // The data layouts of the targets align scalars as the C ABI does
      // (i64 and double to 4 bytes on 32-bit x86 outside Windows).
      return symCalcTypeAlign(f->dtype, nullptr);
  }
}

int64_t storageSize(Symbol* f) {
  if (f->attrib & SYM_ATTRIB_REF)
    return symPointerSize();
  return f->length * (f->var.elements > 0 ? f->var.elements : 1);
}

void addFiller(LlvmRecordLayout& layout, int64_t from, int64_t to) {
  if (to > from)
    layout.members.push_back({from, to - from, llvmEmitArrayTypeText(to - from), nullptr});
}

}  // namespace

// The members of a record's LLVM type at the offsets the symbol table gave
// its fields: fields that share storage (union members, bitfields of one
// unit) are represented by the first of them, gaps and the tail by byte
// fillers; the struct is packed where LLVM's own layout would place a member
// elsewhere, so every back end agrees on offsets, size and initialisers.
namespace {

const LlvmRecordLayout& buildLayout(Symbol* udt) {
  LlvmRecordLayout& layout = layouts[udt];
  layout.align = 1;
  int64_t cursor = 0, end = 0;
  for (Symbol* f = symUdtFirstField(udt); f != nullptr; f = symUdtNextField(f)) {
    if (f->attrib & SYM_ATTRIB_DYNAMIC)
      continue;
    int64_t size = storageSize(f);
    if (f->offset < end || (size == 0 && f->offset < cursor)) {
      end = std::max(end, f->offset + size);
      continue;
    }
    addFiller(layout, cursor, f->offset);
    layout.members.push_back({f->offset, size, llvmEmitGlobalTypeText(f), f});
    cursor = end = f->offset + size;
  }
  addFiller(layout, cursor, std::max(end, udt->length));
  int64_t at = 0, maxAlign = 1;
  bool natural = true;
  for (const LlvmMember& m : layout.members) {
    int64_t a = m.field != nullptr ? naturalAlignOf(m.field) : 1;
    maxAlign = std::max(maxAlign, a);
    at = alignUp(at, a);
    if (at != m.offset)
      natural = false;
    at += m.size;
  }
  if (alignUp(at, maxAlign) != udt->length)
    natural = false;
  layout.packed = !natural || udt->udt.packing == 1;
  layout.align = layout.packed ? 1 : maxAlign;
  return layout;
}

}  // namespace

// Laid out while its type is defined, so that a field pointing back to the
// record meets the definition under way and not a half-built layout.
const LlvmRecordLayout& llvmEmitRecordLayout(Symbol* udt) {
  auto known = layouts.find(udt);
  if (known == layouts.end()) {
    llvmEmitNamedType(udt);
    known = layouts.find(udt);
  }
  return known != layouts.end() ? known->second : buildLayout(udt);
}

std::string llvmEmitAlignText(Dtype dtype, Symbol* subtype) {
  // A fixed wide string is stored as bytes, but the C library reads it in
  // whole wide characters.
  if (dtypeBasePtr(dtype) == DT_WSTRING)
    return ", align " + std::to_string(symWcharSize());
  if (dtypeBase(dtype) != DT_STRUCT || dtypeIsPtr(dtype) || subtype == nullptr || subtype->symClass != SYM_STRUCT)
    return "";
  int64_t want = subtype->udt.naturalAlign;
  if (subtype->udt.packing > 0 && subtype->udt.packing < want)
    want = subtype->udt.packing;
  if (want <= llvmEmitRecordLayout(subtype).align)
    return "";
  return ", align " + std::to_string(want);
}

void llvmEmitTypeDecl(Symbol* udt) {
  if (udt->stats & LLVM_STATS_TYPEEMITTING)
    return;
  udt->stats |= LLVM_STATS_TYPEEMITTING;
  for (Symbol* f = symUdtFirstField(udt); f != nullptr; f = symUdtNextField(f))
    if (dtypeBase(f->dtype) == DT_STRUCT || dtypeBase(f->dtype) == DT_ENUM)
      llvmEmitNamedType(f->subtype);
  if (udt->stats & LLVM_STATS_TYPEEMITTED) {
    udt->stats &= ~uint64_t(LLVM_STATS_TYPEEMITTING);
    return;
  }
  udt->stats |= LLVM_STATS_TYPEEMITTED;
  const LlvmRecordLayout& layout = buildLayout(udt);
  std::string line = llvmEmitUdtNameText(udt) + " = type " + (layout.packed ? "<{ " : "{ ");
  for (size_t i = 0; i < layout.members.size(); i++)
    line += (i > 0 ? ", " : "") + layout.members[i].type;
  line += layout.packed ? " }>" : " }";
  llvmEmitWriteLine(line);
  udt->stats &= ~uint64_t(LLVM_STATS_TYPEEMITTING);
}

void llvmEmitTypeNamesReset() {
  clearPlainTypes();
  layouts.clear();
  typeNameOf.clear();
  typeNamesTaken.clear();
}

std::string llvmEmitUdtNameText(Symbol* sym) {
  auto known = typeNameOf.find(sym);
  if (known != typeNameOf.end())
    return known->second;
  std::string text = "%";
  Symbol* global = symGlobalNamespace();
  for (Symbol* ns = sym->parent; ns != nullptr && ns != global; ns = ns->parent) {
    if (ns->symClass != SYM_NAMESPACE && ns->symClass != SYM_STRUCT)
      break;
    if (ns->name != nullptr)
      text += std::string(ns->name) + ".";
  }
  if (sym->alias != nullptr)
    text += sym->alias;
  else if (sym->name != nullptr)
    text += sym->name;
  else
    text += "T";
  if (text.find_first_not_of("%.$_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
      std::string::npos)
    text = "%\"" + text.substr(1) + "\"";
  std::string unique = text;
  for (int n = 1; typeNamesTaken.count(unique) != 0; n++)
    unique = text + "." + std::to_string(n);
  typeNamesTaken.insert(unique);
  typeNameOf[sym] = unique;
  return unique;
}

std::string llvmEmitGlobalTypeText(Symbol* sym) { return llvmEmitStorageTypeText(sym, 0); }

std::string llvmEmitStorageTypeText(Symbol* sym, int64_t fromDim) {
  std::string text;
  Dtype bp = dtypeBasePtr(sym->dtype);
  if (sym->attrib & SYM_ATTRIB_REF)
    text = llvmEmitTypeName(dtypeAddrOf(sym->dtype), sym->subtype);
  else if (bp == DT_FIXSTR || bp == DT_ZSTRING || bp == DT_WSTRING)
    text = llvmEmitArrayTypeText(sym->length);
  else
    text = llvmEmitTypeName(sym->dtype, sym->subtype);
  if (!(sym->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC)) &&
      (sym->symClass == SYM_VAR || sym->symClass == SYM_FIELD))
    for (int64_t i = sym->var.dimCount - 1; i >= fromDim; i--) {
      const ArrayDimension& d = sym->var.dims[i];
      int64_t n = d.ubound - d.lbound + 1;
      text = "[" + std::to_string(n > 0 ? n : 0) + " x " + text + "]";
    }
  return text;
}

std::string llvmEmitArrayTypeText(int64_t count) { return "[" + std::to_string(count) + " x i8]"; }

void llvmEmitParamType(Symbol* param, Dtype* dtype, Symbol** subtype) {
  if (param->stats & SYM_STATS_ARGV) {
    *dtype = dtypeAddrOf(dtypeAddrOf(DT_ZSTRING));
    *subtype = nullptr;
    return;
  }
  symParamGetRealType(param->dtype, param->subtype, param->param.paramMode, param->param.descType, dtype,
                      subtype);
}

namespace {

std::string sysvRegisterForm(const Symbol* udt) {
  int classes[2];
  if (!symUdtSysvClassify(udt, classes))
    return "";
  // Each eightbyte as the register that carries it; the last one only as
  // wide as the bytes it holds.
  std::string part[2];
  for (int i = 0; i < 2 && i * 8 < udt->length; i++) {
    int64_t bytes = std::min<int64_t>(8, udt->length - i * 8);
    if (classes[i] == SYSV_SSE)
      part[i] = bytes <= 4 ? "float" : "double";
    else
      part[i] = "i" + std::to_string(bytes * 8);
  }
  return udt->length <= 8 ? part[0] : "{ " + part[0] + ", " + part[1] + " }";
}

// In memory: a copy in the callee's argument area.
LlvmRecordArg memoryForm(Symbol* udt) {
  std::string record = llvmEmitTypeName(DT_STRUCT, udt);
  return {record + "*", true, " byval(" + record + ")"};
}

}  // namespace

std::string llvmEmitResultCoercion(const Symbol* proc) {
  Symbol* udt = proc->proc.realSubtype;
  if (proc->proc.realDtype != DT_STRUCT || udt == nullptr)
    return "";
  if (symTargetIsSysv64())
    return sysvRegisterForm(udt);
  // Windows x64 returns only records of 1, 2, 4 or 8 bytes, as an integer.
  if (cfgGetCpuFamily() == CFG_FAMILY_X86_64)
    return "i" + std::to_string(udt->length * 8);
  return "";
}

bool llvmEmitIsSysvList(Dtype dtype, const Symbol* subtype) {
  return dtypeBasePtr(dtype) == DT_STRUCT && subtype != nullptr && subtype->symClass == SYM_STRUCT &&
         ((subtype->udt.udtFlags & UDT_VALIST_MASK) >> 20) == VALIST_X86_64_SYSV;
}

LlvmRecordArg llvmEmitRecordArgForm(Dtype dtype, Symbol* subtype) {
  LlvmRecordArg form;
  // The System V list is an array of one record to C: it travels as the
  // address of the record, never as the record itself.
  if (llvmEmitIsSysvList(dtype, subtype)) {
    form.type = llvmEmitTypeName(DT_STRUCT, subtype) + "*";
    form.indirect = true;
    return form;
  }
  if (dtype != DT_STRUCT || subtype == nullptr || subtype->symClass != SYM_STRUCT)
    return form;
  std::string record = llvmEmitTypeName(DT_STRUCT, subtype);
  int64_t len = subtype->length;
  if (symTargetIsSysv64()) {
    form.type = sysvRegisterForm(subtype);
    if (!form.type.empty())
      return form;
  } else if (cfgGetCpuFamily() == CFG_FAMILY_X86_64) {
    // Windows x64: a record of 1, 2, 4 or 8 bytes as an integer, any other
    // by reference to a copy the caller makes.
    if (len == 1 || len == 2 || len == 4 || len == 8) {
      form.type = "i" + std::to_string(len * 8);
      return form;
    }
    form.type = record + "*";
    form.indirect = true;
    return form;
  } else if (cfgGetCpuFamily() != CFG_FAMILY_X86) {
    return form;
  }
  return memoryForm(subtype);
}

LlvmRecordArg llvmEmitParamArgForm(Symbol* proc, Symbol* param) {
  Dtype dtype;
  Symbol* subtype;
  llvmEmitParamType(param, &dtype, &subtype);
  LlvmRecordArg form = llvmEmitRecordArgForm(dtype, subtype);
  if (form.type.empty() || form.indirect || !symTargetIsSysv64())
    return form;
  // System V: a record travels in registers only when every eightbyte of it
  // finds one left; else it goes in memory whole and takes none.
  int gpr = returnsViaHiddenPtr(proc) ? 1 : 0, sse = 0;
  for (Symbol* p = proc->proc.paramList.head; p != nullptr && p->param.paramMode != PARAM_VARARG; p = p->next) {
    Dtype d;
    Symbol* s;
    llvmEmitParamType(p, &d, &s);
    int needGpr = 0, needSse = 0, classes[2];
    bool record = d == DT_STRUCT && s != nullptr;
    if (record) {
      if (symUdtSysvClassify(s, classes))
        for (int i = 0; i < 2 && i * 8 < s->length; i++)
          (classes[i] == SYSV_SSE ? needSse : needGpr)++;
    } else if (symTypeInfo(d).dclass == DATACLASS_FLOAT && !dtypeIsPtr(d)) {
      needSse = 1;
    } else {
      needGpr = 1;
    }
    bool fits = gpr + needGpr <= 6 && sse + needSse <= 8;
    if (p == param)
      return fits ? form : memoryForm(subtype);
    if (fits) {
      gpr += needGpr;
      sse += needSse;
    }
  }
  return form;
}

std::string llvmEmitResultTypeText(Symbol* proc) {
  std::string coerced = llvmEmitResultCoercion(proc);
  if (!coerced.empty())
    return coerced;
  // The place of a hidden result is the sret argument; the IR returns nothing.
  if (returnsViaHiddenPtr(proc))
    return "void";
  if (proc->proc.realDtype == DT_NOTYPE)
    return llvmEmitTypeName(proc->dtype, proc->subtype);
  return llvmEmitTypeName(proc->proc.realDtype, proc->proc.realSubtype);
}

std::string llvmEmitProcHeader(Symbol* proc, bool omitNames, bool typeOnly) {
  // A function type carries no calling convention: calls through it name one.
  std::string text = (typeOnly ? "" : llvmEmitCallConvText(proc)) + llvmEmitResultTypeText(proc) + " ";
  if (!typeOnly)
    text += llvmEmitBackendName(proc);
  text += "( ";
  bool any = false;
  if (returnsViaHiddenPtr(proc)) {
    ProcExtension* ext = proc->proc.procExt;
    Symbol* resultVar = ext != nullptr ? ext->resultVar : nullptr;
    text += llvmEmitTypeName(dtypeAddrOf(DT_STRUCT), proc->subtype);
    // sret: the callee pops the pointer where the C convention says so
    // (32-bit x86 outside Windows) and hands it back.
    if (!typeOnly)
      text += " sret(" + llvmEmitTypeName(DT_STRUCT, proc->subtype) + ")";
    if (!omitNames && resultVar != nullptr)
      text += " " + llvmEmitParamName(resultVar);
    any = true;
  }
  bool reverse = callConvOf(proc) == CALLCONV_PASCAL;
  for (Symbol* param = reverse ? proc->proc.paramList.tail : proc->proc.paramList.head; param != nullptr;
       param = reverse ? param->prev : param->next) {
    if (any)
      text += ", ";
    any = true;
    if (param->param.paramMode == PARAM_VARARG) {
      text += "...";
      continue;
    }
    Dtype dtype;
    Symbol* subtype;
    llvmEmitParamType(param, &dtype, &subtype);
    LlvmRecordArg form = llvmEmitParamArgForm(proc, param);
    if (form.type.empty())
      text += llvmEmitTypeName(dtype, subtype) + (typeOnly ? "" : llvmEmitRegParamAttr(proc, param));
    else
      text += form.type + (typeOnly ? "" : form.attr);
    if (!omitNames && param->param.paramVar != nullptr)
      text += " " + llvmEmitParamName(param->param.paramVar);
  }
  text += " )";
  if (!typeOnly) {
    text += " nounwind";
    // An inlined naked body would run its own ret inside the caller.
    if (proc->pattrib & SYM_PATTRIB_NAKED)
      text += " naked noinline";
  }
  return text;
}

// LLVM's fastcall puts exactly the arguments marked inreg into ecx and edx,
// in order: the register parameters the symbol table chose. On Linux it
// carries THISCALL too, whose register parameter is then the only one
// marked (LLVM's own thiscall would take the first dword of any argument).
namespace {

bool marksRegParams(const Symbol* proc) {
  if (cfgGetCpuFamily() != CFG_FAMILY_X86)
    return false;
  int32_t conv = callConvOf(proc);
  return conv == CALLCONV_FASTCALL || (conv == CALLCONV_THISCALL && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_LINUX);
}

}  // namespace

std::string llvmEmitRegParamAttr(const Symbol* proc, const Symbol* param) {
  return param != nullptr && param->param.paramReg != 0 && marksRegParams(proc) ? " inreg" : "";
}

std::string llvmEmitCallConvText(Symbol* proc) {
  if (cfgGetCpuFamily() != CFG_FAMILY_X86)
    return "";
  switch (callConvOf(proc)) {
    case CALLCONV_STDCALL:
    case CALLCONV_STDCALL_MS:
    case CALLCONV_PASCAL:
      return "x86_stdcallcc ";
    case CALLCONV_THISCALL:
      return marksRegParams(proc) ? "x86_fastcallcc " : "x86_thiscallcc ";
    case CALLCONV_FASTCALL:
      return "x86_fastcallcc ";
    default:
      return "";
  }
}

void llvmEmitDefineVaList() {
  if (llvmCtx.vaListDefined)
    return;
  llvmCtx.vaListDefined = true;
  const char* body = "i8*";
  switch (cfgGetVaListKind()) {
    case VALIST_X86_64_SYSV:
      body = "{ i32, i32, i8*, i8* }";
      break;
    case VALIST_AARCH64:
      body = "{ i8*, i8*, i8*, i32, i32 }";
      break;
    case VALIST_ARM:
      body = "{ i8* }";
      break;
    default:
      break;
  }
  int64_t saved = llvmCtx.section;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.indent = 0;
  llvmEmitWriteParts({std::string("%struct.va_list = type "), body});
  llvmCtx.section = saved;
  llvmCtx.indent = savedIndent;
}

std::string llvmEmitParamName(Symbol* sym) { return std::string(llvmEmitBackendName(sym)) + "$"; }
