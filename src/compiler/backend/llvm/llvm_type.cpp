// LLVM type texts: base types, pointers, record and enum types (defined in
// the header the first time they are named), full storage types with array
// dimensions, and procedure headers for definitions, declarations and
// procedure-pointer types.
#include <map>
#include <set>

#include "cfg.h"
#include "llvm.h"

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

}  // namespace

void llvmEmitTypeNamesInit(bool is64Bit) {
  typeNames[DT_INTEGER] = is64Bit ? "i64" : "i32";
  typeNames[DT_UINTEGER] = typeNames[DT_INTEGER];
}

const char* llvmEmitBackendName(Symbol* sym) {
  const char* name = symGetBackendName(sym);
  return name != nullptr ? name : "";
}

std::string llvmEmitTypeName(Dtype dtype, Symbol* subtype) {
  int depth = dtypePtrDepth(dtype);
  DataType base = dtypeBase(dtype);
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
    llvmEmitWriteLine(llvmEmitUdtNameText(sym) + " = type " + llvmEmitTypeName(DT_ENUM, nullptr));
  } else if (sym->symClass == SYM_STRUCT) {
    llvmEmitTypeDecl(sym);
  }
  llvmCtx.indent = savedIndent;
  llvmCtx.section = saved;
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
  bool packed = udt->udt.packing == 1;
  std::string line = llvmEmitUdtNameText(udt) + " = type ";
  if (packed)
    line += "<";
  line += "{ ";
  bool any = false;
  if (udt->udt.udtFlags & UDT_UNION) {
    // A union is storage of its size and alignment; members reach it
    // through casts of its address.
    int64_t size = udt->length > 0 ? udt->length : 1;
    int64_t align = udt->udt.naturalAlign;
    if (udt->udt.packing == 1 || (align != 2 && align != 4 && align != 8))
      align = 1;
    line += "[" + std::to_string((size + align - 1) / align) + " x i" + std::to_string(align * 8) + "]";
    any = true;
  } else {
    for (Symbol* f = symUdtFirstField(udt); f != nullptr; f = symUdtNextField(f)) {
      if (f->attrib & SYM_ATTRIB_DYNAMIC)
        continue;
      if (any)
        line += ", ";
      line += llvmEmitGlobalTypeText(f);
      any = true;
    }
  }
  line += " }";
  if (packed)
    line += ">";
  llvmEmitWriteLine(line);
  udt->stats &= ~uint64_t(LLVM_STATS_TYPEEMITTING);
}

void llvmEmitTypeNamesReset() {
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

std::string llvmEmitGlobalTypeText(Symbol* sym) {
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
    for (int64_t i = sym->var.dimCount - 1; i >= 0; i--) {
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

std::string llvmEmitProcHeader(Symbol* proc, bool omitNames, bool typeOnly) {
  Dtype result = proc->proc.realDtype;
  Symbol* resultSub = proc->proc.realSubtype;
  if (result == DT_NOTYPE) {
    result = proc->dtype;
    resultSub = proc->subtype;
  }
  std::string text = llvmEmitCallConvText(proc) + llvmEmitTypeName(result, resultSub) + " ";
  if (!typeOnly)
    text += llvmEmitBackendName(proc);
  text += "( ";
  bool any = false;
  if (returnsViaHiddenPtr(proc)) {
    ProcExtension* ext = proc->proc.procExt;
    Symbol* resultVar = ext != nullptr ? ext->resultVar : nullptr;
    if (omitNames || resultVar == nullptr)
      text += llvmEmitTypeName(dtypeAddrOf(DT_STRUCT), proc->subtype);
    else
      text += llvmEmitTypeName(dtypeAddrOf(resultVar->dtype), resultVar->subtype) + " " +
              llvmEmitParamName(resultVar);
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
    text += llvmEmitTypeName(dtype, subtype);
    if (!omitNames && param->param.paramVar != nullptr)
      text += " " + llvmEmitParamName(param->param.paramVar);
  }
  text += " )";
  if (!typeOnly) {
    text += " nounwind";
    if (proc->pattrib & SYM_PATTRIB_NAKED)
      text += " naked";
  }
  return text;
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
      return "x86_thiscallcc ";
    case CALLCONV_FASTCALL:
      return "x86_fastcallcc ";
    default:
      return "";
  }
}

std::string llvmEmitParamName(Symbol* sym) { return std::string(llvmEmitBackendName(sym)) + "$"; }
