// -g under LLVM: line information and variables as debug metadata. The
// statements' line comments ("; #line N") mark where each source line's code
// begins; when a procedure ends, its instructions get the location of the
// line above them in place of the comments, the procedure its subprogram and
// its frame variables (parameters, locals, the main module's plain DIM
// variables) their declarations. Module-level and static variables are the
// unit's globals. The nodes are written after the code.
#include <unistd.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "symbols/sym.h"

namespace {

std::vector<std::string> nodes;  // text of node !N
std::map<std::string, int> files;
std::map<std::pair<int, int>, int> blockFiles;       // (subprogram, file) -> its lexical block file
std::map<std::tuple<int64_t, int>, int> locations;  // (line, scope) -> location
int unit = -1;
int subroutineType = -1;
int procNode = -1;  // subprogram of the open procedure, -1 without -g

std::map<std::string, int> namedTypes;  // basic and derived types by their text
int stringType = -1;
std::vector<int> globals;                             // the unit's global variable expressions
std::vector<std::pair<std::string, int>> definitions;  // a global's IR name, its expression
bool declareUsed = false;

bool enabled() { return cfgGetOption(CFG_OPT_DEBUGINFO) != 0; }

int newNode(std::string text) {
  nodes.push_back(std::move(text));
  return static_cast<int>(nodes.size()) - 1;
}

std::string ref(int node) { return "!" + std::to_string(node); }

std::string quoted(const std::string& text) {
  std::string out = "\"";
  llvmEmitZStringLiteral(out, static_cast<int64_t>(text.size()), text.c_str(), static_cast<int64_t>(text.size()));
  return out + "\"";
}

int fileNode(const std::string& name) {
  auto known = files.find(name);
  if (known != files.end())
    return known->second;
  std::string dir;
  if (name.empty() || name[0] != '/') {
    char buf[4096];
    if (::getcwd(buf, sizeof buf) != nullptr)
      dir = buf;
  }
  int node = newNode("!DIFile(filename: " + quoted(name) + ", directory: " + quoted(dir) + ")");
  files[name] = node;
  return node;
}

void ensureUnit() {
  if (unit >= 0)
    return;
  int file = fileNode(cfgEnv.sourceName);
  unit = newNode("distinct !DICompileUnit(language: DW_LANG_C99, file: " + ref(file) +
                 ", producer: \"zqc\", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)");
  subroutineType = newNode("!DISubroutineType(types: !{null})");
}

// A "; #line N "file"" comment as llvmEmitDbg writes it.
bool parseLineComment(std::string_view text, int64_t* line, std::string* file) {
  constexpr std::string_view head = "; #line ";
  if (text.substr(0, head.size()) != head)
    return false;
  size_t at = head.size();
  int64_t n = 0;
  bool digits = false;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    n = n * 10 + (text[at++] - '0');
    digits = true;
  }
  if (!digits)
    return false;
  *line = n;
  size_t open = text.find('"', at);
  size_t close = text.rfind('"');
  if (open != std::string_view::npos && close > open) {
    file->clear();
    std::string_view doubled = text.substr(open + 1, close - open - 1);
    for (size_t i = 0; i < doubled.size(); i++) {
      *file += doubled[i];
      if (doubled[i] == '\\' && i + 1 < doubled.size() && doubled[i + 1] == '\\')
        i++;
    }
  }
  return true;
}

int scopeFor(int sp, int spFile, const std::string& file) {
  int f = fileNode(file);
  if (f == spFile)
    return sp;
  auto key = std::make_pair(sp, f);
  auto known = blockFiles.find(key);
  if (known != blockFiles.end())
    return known->second;
  int node = newNode("!DILexicalBlockFile(scope: " + ref(sp) + ", file: " + ref(f) + ", discriminator: 0)");
  blockFiles[key] = node;
  return node;
}

int locationFor(int64_t line, int scope) {
  auto key = std::make_tuple(line, scope);
  auto known = locations.find(key);
  if (known != locations.end())
    return known->second;
  int node = newNode("!DILocation(line: " + std::to_string(line) + ", column: 1, scope: " + ref(scope) + ")");
  locations[key] = node;
  return node;
}


int typeNode(const std::string& text) {
  auto known = namedTypes.find(text);
  if (known != namedTypes.end())
    return known->second;
  int node = newNode(text);
  namedTypes[text] = node;
  return node;
}

std::string optRef(int node) { return node >= 0 ? ref(node) : "null"; }

int64_t pointerBits() { return 8 * symPointerSize(); }

int basicType(const std::string& name, int64_t bits, const char* encoding) {
  return typeNode("!DIBasicType(name: " + quoted(name) + ", size: " + std::to_string(bits) +
                  ", encoding: " + encoding + ")");
}

int derivedType(const char* tag, int base) {
  return typeNode(std::string("!DIDerivedType(tag: ") + tag + ", baseType: " + optRef(base) +
                  ", size: " + std::to_string(pointerBits()) + ")");
}

int charType() { return basicType("char", 8, "DW_ATE_signed_char"); }

int arrayOf(int element, int64_t bits, const std::string& subranges) {
  return typeNode("!DICompositeType(tag: DW_TAG_array_type, baseType: " + optRef(element) + ", size: " +
                  std::to_string(bits) + ", elements: !{" + subranges + "})");
}

std::string subrange(int64_t lower, int64_t count) {
  return "!DISubrange(count: " + std::to_string(count) + ", lowerBound: " + std::to_string(lower) + ")";
}

std::string member(const std::string& name, int type, int64_t bits, int64_t offset, const std::string& extra) {
  return "!DIDerivedType(tag: DW_TAG_member, name: " + quoted(name) + ", baseType: " + optRef(type) +
         ", size: " + std::to_string(bits) + ", offset: " + std::to_string(offset) + extra + ")";
}

// A string is a record whose first field points at its text.
int stringRecord() {
  if (stringType >= 0)
    return stringType;
  int64_t p = pointerBits();
  int integer = basicType("integer", p, "DW_ATE_signed");
  std::string fields = ref(newNode(member("data", derivedType("DW_TAG_pointer_type", charType()), p, 0, ""))) +
                       ", " + ref(newNode(member("len", integer, p, p, ""))) + ", " +
                       ref(newNode(member("size", integer, p, 2 * p, "")));
  stringType = newNode("!DICompositeType(tag: DW_TAG_structure_type, name: \"string\", size: " +
                       std::to_string(3 * p) + ", elements: !{" + fields + "})");
  return stringType;
}

int typeOf(Dtype dt, Symbol* sub);

int storageType(Symbol* v);

// An array descriptor's rows: 6 words of head, then per dimension its
// element count, lower and upper bound.
std::string descriptorWord(int64_t word) {
  return "!DIExpression(DW_OP_push_object_address, DW_OP_plus_uconst, " + std::to_string(word * symPointerSize()) +
         ", DW_OP_deref)";
}

// A dynamic array, or an array passed by descriptor, as the elements that
// its descriptor points at, within the bounds it holds; -1 where the
// descriptor says too little (an unknown dimension count, elements of a
// length it alone knows), and its record stands for it.
int descriptorArray(int64_t dims, Dtype dt, Symbol* sub) {
  Dtype bp = dtypeBasePtr(dt);
  if (dims < 1 || dt == DT_NOTYPE || bp == DT_ANY || bp == DT_ZSTRING || bp == DT_FIXSTR || bp == DT_WSTRING)
    return -1;
  int element = typeOf(dt, sub);
  std::string ranges;
  for (int64_t d = 0; d < dims; d++)
    ranges += (ranges.empty() ? "" : ", ") + std::string("!DISubrange(lowerBound: ") + descriptorWord(6 + 3 * d + 1) +
              ", upperBound: " + descriptorWord(6 + 3 * d + 2) + ")";
  // The allocation is the element at the lower bounds; none before REDIM.
  std::string ptr =
      "DW_OP_push_object_address, DW_OP_plus_uconst, " + std::to_string(symPointerSize()) + ", DW_OP_deref";
  return newNode("!DICompositeType(tag: DW_TAG_array_type, baseType: " + optRef(element) +
                 ", dataLocation: !DIExpression(" + ptr + "), allocated: !DIExpression(" + ptr +
                 "), elements: !{" + ranges + "})");
}

// A record's or enum's node is kept in its symbol, which lives as long as
// the module (a map by address could meet a reused record).
int recordType(Symbol* udt) {
  if (udt->udt.debugTypeNo > 0)
    return static_cast<int>(udt->udt.debugTypeNo);
  // Numbered before its fields, which may point back at it.
  int node = newNode("");
  udt->udt.debugTypeNo = node;
  std::string fields;
  for (Symbol* f = symUdtFirstField(udt); f != nullptr; f = symUdtNextField(f)) {
    if (f->attrib & SYM_ATTRIB_DYNAMIC)
      continue;
    std::string extra;
    int64_t bits = 8 * symGetVarTotalSize(f);
    int64_t offset = 8 * f->offset;
    if (f->var.bits != 0) {
      extra = ", flags: DIFlagBitField, extraData: i64 " + std::to_string(offset);
      bits = f->var.bits;
      offset += f->var.bitPos;
    }
    fields += (fields.empty() ? "" : ", ") + ref(newNode(member(f->name != nullptr ? f->name : "", storageType(f), bits,
                                                                offset, extra)));
  }
  const char* tag = (udt->udt.udtFlags & UDT_UNION) ? "DW_TAG_union_type" : "DW_TAG_structure_type";
  nodes[static_cast<size_t>(node)] = std::string("distinct !DICompositeType(tag: ") + tag +
                                     ", name: " + quoted(symGetDebugInfoName(udt)) + ", size: " +
                                     std::to_string(8 * udt->length) + ", elements: !{" + fields + "})";
  return node;
}

int enumType(Symbol* enm) {
  if (enm->enm.debugTypeNo > 0)
    return static_cast<int>(enm->enm.debugTypeNo);
  std::string items;
  for (Symbol* c = symEnumFirstConst(enm); c != nullptr; c = symNextConst(c)) {
    std::string name = c->name != nullptr ? c->name : "";
    items += (items.empty() ? "" : ", ") +
             ref(newNode("!DIEnumerator(name: " + quoted(name) + ", value: " + std::to_string(c->con.value.i) + ")"));
  }
  int node = newNode("!DICompositeType(tag: DW_TAG_enumeration_type, name: " + quoted(symGetDebugInfoName(enm)) +
                     ", size: " + std::to_string(8 * symTypeInfo(DT_ENUM).size) + ", elements: !{" + items + "})");
  enm->enm.debugTypeNo = node;
  return node;
}

// The type of a value of data type dt; -1 for no type (void).
int typeOf(Dtype dt, Symbol* sub) {
  if (dtypeIsPtr(dt)) {
    int base = typeOf(dtypeDeref(dt), sub);
    return derivedType("DW_TAG_pointer_type", base);
  }
  int64_t bits = 8 * symTypeInfo(dt).size;
  switch (dtypeBase(dt)) {
    case DT_BOOLEAN:
      return basicType("boolean", bits, "DW_ATE_boolean");
    case DT_BYTE:
      return basicType("byte", 8, "DW_ATE_signed_char");
    case DT_UBYTE:
      return basicType("ubyte", 8, "DW_ATE_unsigned_char");
    case DT_ZSTRING:
    case DT_FIXSTR:
      return charType();
    case DT_WSTRING:
      return basicType("wchar", 8 * symWcharSize(), "DW_ATE_unsigned");
    case DT_SHORT:
      return basicType("short", bits, "DW_ATE_signed");
    case DT_USHORT:
      return basicType("ushort", bits, "DW_ATE_unsigned");
    case DT_INTEGER:
      return basicType("integer", bits, "DW_ATE_signed");
    case DT_UINTEGER:
      return basicType("uinteger", bits, "DW_ATE_unsigned");
    case DT_LONG:
      return basicType("long", bits, "DW_ATE_signed");
    case DT_ULONG:
      return basicType("ulong", bits, "DW_ATE_unsigned");
    case DT_LONGINT:
      return basicType("longint", bits, "DW_ATE_signed");
    case DT_ULONGINT:
      return basicType("ulongint", bits, "DW_ATE_unsigned");
    case DT_SINGLE:
      return basicType("single", 32, "DW_ATE_float");
    case DT_DOUBLE:
      return basicType("double", 64, "DW_ATE_float");
    case DT_STRING:
      return stringRecord();
    case DT_ENUM:
      return sub != nullptr && sub->symClass == SYM_ENUM ? enumType(sub) : basicType("long", bits, "DW_ATE_signed");
    case DT_STRUCT:
      return sub != nullptr && sub->symClass == SYM_STRUCT ? recordType(sub) : -1;
    case DT_FUNCTION:
      return subroutineType;
    case DT_POINTER:
    case DT_VALIST:
      return derivedType("DW_TAG_pointer_type", -1);
    default:
      return -1;
  }
}

// A variable's or field's type: fixed-length text as characters, then its
// dimensions around it.
int storageType(Symbol* v) {
  Dtype dt = v->dtype;
  Dtype bp = dtypeBasePtr(dt);
  int type;
  int64_t bits = 8 * v->length;
  if (!dtypeIsPtr(bp) && (bp == DT_FIXSTR || bp == DT_ZSTRING || bp == DT_WSTRING) && v->length > 0) {
    int64_t unit = bp == DT_WSTRING ? symWcharSize() : 1;
    type = arrayOf(typeOf(bp, nullptr), bits, subrange(0, v->length / unit));
  } else if ((v->attrib & SYM_ATTRIB_DESCRIPTOR) && v->symClass == SYM_VAR && v->var.describes != nullptr &&
             (type = descriptorArray(v->var.describes->var.dimCount, v->var.describes->dtype,
                                     v->var.describes->subtype)) >= 0) {
    return type;
  } else {
    type = typeOf(dt, v->subtype);
  }
  if (v->attrib & SYM_ATTRIB_REF)
    type = derivedType("DW_TAG_reference_type", type);
  if ((v->symClass == SYM_VAR || v->symClass == SYM_FIELD) && v->var.dimCount >= 1 && v->var.dims != nullptr &&
      !(v->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))) {
    std::string ranges;
    for (int64_t d = 0; d < v->var.dimCount; d++) {
      const ArrayDimension& dim = v->var.dims[d];
      int64_t count = dim.ubound - dim.lbound + 1;
      ranges += (ranges.empty() ? "" : ", ") + subrange(dim.lbound, count > 0 ? count : 0);
    }
    type = arrayOf(type, 8 * symGetVarTotalSize(v), ranges);
  }
  return type;
}

constexpr uint64_t kParamAttribs =
    SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF;

// What a frame slot holds: a BYREF or BYDESC parameter's slot holds the
// address of what it names.
int frameVarType(Symbol* v) {
  if (v->attrib & SYM_ATTRIB_PARAMVAR_BYDESC) {
    int array = descriptorArray(v->var.dimCount, v->dtype, v->subtype);
    if (array >= 0)
      return derivedType("DW_TAG_reference_type", array);
  }
  if (v->attrib & (SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_PARAMVAR_BYDESC)) {
    Dtype dt;
    Symbol* sub;
    symGetStorageType(v, &dt, &sub);
    if (dtypeIsPtr(dt))
      return derivedType("DW_TAG_reference_type", typeOf(dtypeDeref(dt), sub));
  }
  return storageType(v);
}

bool debuggable(const Symbol* v) {
  return v->symClass == SYM_VAR && v->name != nullptr &&
         !(v->attrib & (SYM_ATTRIB_FUNCRESULT | SYM_ATTRIB_TEMP | SYM_ATTRIB_LITERAL | SYM_ATTRIB_DYNAMIC)) &&
         !(v->stats & SYM_STATS_AUTOVAR);
}

// A module-level or static variable: the definition of its IR name gets the
// expression when the module ends.
void globalVariable(Symbol* v, int scope, int file) {
  std::string name = llvmEmitBackendName(v);
  if (name.empty() || name[0] != '@' || (v->attrib & SYM_ATTRIB_EXTERN))
    return;
  int var = newNode("distinct !DIGlobalVariable(name: " + quoted(v->name) + ", scope: " + ref(scope) +
                    ", file: " + ref(file) + ", type: " + optRef(storageType(v)) + ", isLocal: " +
                    ((v->attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_COMMON)) ? "false" : "true") +
                    ", isDefinition: true)");
  int expr = newNode("!DIGlobalVariableExpression(var: " + ref(var) + ", expr: !DIExpression())");
  globals.push_back(expr);
  definitions.emplace_back(name, expr);
}

struct FrameVars {
  int sp;
  int file;
  int64_t line;
  Symbol* proc;
  std::map<std::string, std::string> slots;  // an alloca's name, its type
  std::set<std::string> declared;
  std::string calls;
  std::map<int64_t, int> blocks;            // a SCOPE's symbol: its lexical block
  std::map<int, int> parents;               // a lexical block: the block around it
  std::set<int> opened;                     // the blocks whose code was found
  std::vector<std::pair<Symbol*, int>> vars;  // a frame variable, its block
};

void declareVar(FrameVars& f, Symbol* v, int scope) {
  std::string name = llvmEmitBackendName(v);
  auto slot = f.slots.find(name);
  if (slot == f.slots.end() || !f.declared.insert(name).second)
    return;
  std::string arg;
  if (v->attrib & kParamAttribs) {
    int index = 1;
    for (Symbol* p = f.proc->proc.paramList.head; p != nullptr; p = p->next, index++)
      if (p->param.paramVar == v) {
        arg = ", arg: " + std::to_string(index);
        break;
      }
  }
  int var = newNode("!DILocalVariable(name: " + quoted(v->name) + arg + ", scope: " + ref(scope) + ", file: " +
                    ref(f.file) + ", line: " + std::to_string(f.line) + ", type: " + optRef(frameVarType(v)) + ")");
  // Its location's scope is where the debugger looks the variable up.
  f.calls += "\tcall void @llvm.dbg.declare(metadata " + slot->second + "* " + name + ", metadata " + ref(var) +
             ", metadata !DIExpression()), !dbg " + ref(locationFor(f.line, scope)) + "\n";
  declareUsed = true;
}

void frameVars(FrameVars& f, const SymbolList& list, int scope);

// A SCOPE block's variables belong to a lexical block of their own, whose
// line and place its marks in the code give.
void scopeBlock(FrameVars& f, Symbol* block, int scope) {
  int node = newNode("");
  f.blocks[reinterpret_cast<int64_t>(block)] = node;
  f.parents[node] = scope;
  frameVars(f, block->scp.memberList, node);
}

void frameVars(FrameVars& f, const SymbolList& list, int scope) {
  for (Symbol* s = list.head; s != nullptr; s = s->next) {
    if (s->symClass == SYM_SCOPE) {
      scopeBlock(f, s, scope);
      continue;
    }
    if (!debuggable(s))
      continue;
    if (s->attrib & SYM_ATTRIB_STATIC)
      globalVariable(s, f.sp, f.file);
    else
      f.vars.emplace_back(s, scope);
  }
}

std::string lexicalBlock(int parent, int file, int64_t line) {
  return "distinct !DILexicalBlock(scope: " + ref(parent) + ", file: " + ref(file) + ", line: " +
         std::to_string(line) + ", column: 1)";
}

// A "; #scope begin|end N" comment as llvmDebugScopeMark writes it: true for
// a begin; the scope's number in *id.
bool parseScopeComment(std::string_view text, bool* begin, int64_t* id) {
  constexpr std::string_view head = "; #scope ";
  if (text.substr(0, head.size()) != head)
    return false;
  text.remove_prefix(head.size());
  *begin = text.substr(0, 6) == "begin ";
  text.remove_prefix(*begin ? 6 : 4);
  *id = 0;
  for (char c : text)
    if (c >= '0' && c <= '9')
      *id = *id * 10 + (c - '0');
  return true;
}

// The allocas at the head of the entry block, and where they end.
size_t readSlots(const std::string& body, size_t from, std::map<std::string, std::string>& slots) {
  size_t at = body.find("{\n", from);
  if (at == std::string::npos)
    return std::string::npos;
  at += 2;
  constexpr std::string_view alloca = " = alloca ";
  while (at < body.size()) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos)
      break;
    std::string_view line(body.data() + at, end - at);
    size_t mid = line.find(alloca);
    if (mid == std::string_view::npos)
      break;
    size_t name = line.find('%');
    std::string_view type = line.substr(mid + alloca.size());
    type = type.substr(0, type.find(", align"));
    if (name != std::string_view::npos && name < mid)
      slots[std::string(line.substr(name, mid - name))] = std::string(type);
    at = end + 1;
  }
  return at;
}

}  // namespace

void llvmDebugReset() {
  nodes.clear();
  files.clear();
  blockFiles.clear();
  locations.clear();
  unit = subroutineType = procNode = -1;
  namedTypes.clear();
  stringType = -1;
  globals.clear();
  definitions.clear();
  declareUsed = false;
}

std::string llvmDebugProcBegin() {
  procNode = -1;
  if (!enabled())
    return "";
  ensureUnit();
  procNode = newNode("");  // filled in when the procedure ends
  return " !dbg " + ref(procNode);
}

int llvmDebugProcSuspend() {
  int node = procNode;
  procNode = -1;
  return node;
}

void llvmDebugProcResume(int node) { procNode = node; }

void llvmDebugProcEnd(Symbol* proc, std::string& body, size_t from) {
  if (procNode < 0)
    return;
  int sp = procNode;
  procNode = -1;
  // The procedure's own line and file: its first line comment, else its header's.
  int64_t line = proc->proc.procExt != nullptr ? proc->proc.procExt->startMark : 0;
  std::string file = cfgEnv.sourceName;
  {
    int64_t first = 0;
    std::string firstFile = file;
    for (size_t at = body.find("; #line ", from); at != std::string::npos; at = body.find("; #line ", at + 1))
      if (parseLineComment(std::string_view(body).substr(at, body.find('\n', at) - at), &first, &firstFile) &&
          first > 0)
        break;
    if (line <= 0)
      line = first;
    file = firstFile;
  }
  if (line <= 0)
    line = 1;
  int spFile = fileNode(file);
  std::string name(llvmEmitSymbolText(proc));
  std::string linkage = llvmEmitBackendName(proc);
  if (!linkage.empty() && linkage[0] == '@')
    linkage.erase(0, 1);
  if (proc->stats & SYM_STATS_MAINPROC)
    name = linkage;
  std::string text = "distinct !DISubprogram(name: " + quoted(name);
  if (linkage != name)
    text += ", linkageName: " + quoted(linkage);
  text += ", scope: " + ref(spFile) + ", file: " + ref(spFile) + ", line: " + std::to_string(line) +
          ", type: " + ref(subroutineType) + ", scopeLine: " + std::to_string(line) +
          ", spFlags: DISPFlagDefinition, unit: " + ref(unit) + ")";
  nodes[static_cast<size_t>(sp)] = text;

  // The frame's variables and the lexical blocks of its SCOPEs.
  FrameVars vars{sp, spFile, line, proc, {}, {}, "", {}, {}, {}, {}};
  frameVars(vars, proc->proc.localList, sp);
  if (proc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC)) {
    for (Symbol* s = symGlobalList()->head; s != nullptr; s = s->next) {
      if (s->symClass == SYM_SCOPE)
        scopeBlock(vars, s, sp);
      else if (debuggable(s) && !(s->attrib & SYM_ATTRIB_STATIC))
        vars.vars.emplace_back(s, sp);
    }
  }

  // Every instruction carries the location of the line comment above it.
  std::string out;
  out.reserve(body.size() - from + body.size() / 8);
  int64_t curLine = line;
  std::string curFile = file;
  bool inSwitch = false;
  std::vector<int> scopes = {sp};  // the open lexical blocks, innermost last
  size_t at = from;
  while (at < body.size()) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos)
      end = body.size();
    std::string_view whole(body.data() + at, end - at);
    size_t tabs = whole.find_first_not_of('\t');
    std::string_view code = tabs == std::string_view::npos ? std::string_view() : whole.substr(tabs);
    bool annotate = false;
    if (tabs != 0 && !code.empty() && code[0] != ';' && code != "{" && code != "}") {
      if (inSwitch) {
        annotate = code == "]";
        inSwitch = !annotate;
      } else if (code.substr(0, 7) == "switch ") {
        inSwitch = true;
      } else {
        annotate = code.find(" = alloca ") == std::string_view::npos && code.find(", !dbg !") == std::string_view::npos;
      }
    } else if (!code.empty() && code[0] == ';') {
      int64_t n;
      bool begin;
      if (parseLineComment(code, &n, &curFile)) {
        // The metadata takes the line comment's place.
        if (n > 0)
          curLine = n;
        at = end + 1;
        continue;
      }
      if (parseScopeComment(code, &begin, &n)) {
        auto block = vars.blocks.find(n);
        if (block != vars.blocks.end() && begin && vars.opened.insert(block->second).second) {
          vars.parents[block->second] = scopes.back();
          nodes[static_cast<size_t>(block->second)] = lexicalBlock(scopes.back(), spFile, curLine);
          scopes.push_back(block->second);
        } else if (block != vars.blocks.end() && !begin && scopes.back() == block->second) {
          scopes.pop_back();
        }
        at = end + 1;
        continue;
      }
    }
    out.append(whole);
    if (annotate)
      out += ", !dbg " + ref(locationFor(curLine, scopeFor(scopes.back(), spFile, curFile)));
    if (end < body.size())
      out += '\n';
    at = end + 1;
  }
  body.resize(from);
  body += out;
  // A block without code has no place in the program: its variables go to
  // the nearest block around it that has, and its node stays unused.
  for (const auto& [id, block] : vars.blocks)
    if (nodes[static_cast<size_t>(block)].empty())
      nodes[static_cast<size_t>(block)] = lexicalBlock(vars.parents[block], spFile, line);
  // The frame's variables are declared after its allocas.
  size_t slotsEnd = readSlots(body, from, vars.slots);
  for (auto [var, block] : vars.vars) {
    while (block != sp && vars.opened.count(block) == 0)
      block = vars.parents[block];
    declareVar(vars, var, block);
  }
  if (slotsEnd != std::string::npos && !vars.calls.empty())
    body.insert(slotsEnd, vars.calls);
}

std::string llvmDebugScopeMark(bool begin, int64_t scope) {
  return std::string("; #scope ") + (begin ? "begin " : "end ") + std::to_string(scope);
}

namespace {

// The variables of the module level and its namespaces, by their own names
// (C, the unit's language, has no qualified ones).
void moduleGlobals(const SymbolList& list, int file, std::set<Symbol*>& seen) {
  for (Symbol* s = list.head; s != nullptr; s = s->next) {
    if (!seen.insert(s).second)
      continue;
    if (s->symClass == SYM_NAMESPACE)
      moduleGlobals(s->ns.memberList, file, seen);
    else if (debuggable(s))
      globalVariable(s, unit, file);
  }
}

// The module-level variables, then ", !dbg" on the definition of each.
void attachGlobals() {
  std::set<Symbol*> seen;
  moduleGlobals(*symGlobalList(), fileNode(cfgEnv.sourceName), seen);
  for (const auto& [name, expr] : definitions)
    for (std::string* text : {&llvmCtx.headerText, &llvmCtx.bodyText}) {
      std::string head = name + " = ";
      size_t at = text->compare(0, head.size(), head) == 0 ? 0 : text->find("\n" + head);
      if (at == std::string::npos)
        continue;
      size_t end = text->find('\n', at + 1);
      text->insert(end == std::string::npos ? text->size() : end, ", !dbg " + ref(expr));
      break;
    }
}

}  // namespace

void llvmDebugFileEnd(std::string& out) {
  if (!enabled())
    return;
  ensureUnit();
  attachGlobals();
  if (!globals.empty()) {
    std::string list;
    for (int g : globals)
      list += (list.empty() ? "" : ", ") + ref(g);
    int all = newNode("!{" + list + "}");
    std::string& cu = nodes[static_cast<size_t>(unit)];
    cu.insert(cu.size() - 1, ", globals: " + ref(all));
  }
  if (declareUsed)
    out += "\ndeclare void @llvm.dbg.declare(metadata, metadata, metadata)\n";
  // DWARF 4: valgrind (3.19) gives up on a program whose DWARF 5 units from
  // llc follow the runtime's DWARF 5 units from gcc; gdb reads either.
  int version = newNode("!{i32 7, !\"Dwarf Version\", i32 4}");
  int info = newNode("!{i32 2, !\"Debug Info Version\", i32 3}");
  out += "\n!llvm.dbg.cu = !{" + ref(unit) + "}\n";
  out += "!llvm.module.flags = !{" + ref(version) + ", " + ref(info) + "}\n";
  for (size_t i = 0; i < nodes.size(); i++)
    out += ref(static_cast<int>(i)) + " = " + nodes[i] + "\n";
}
