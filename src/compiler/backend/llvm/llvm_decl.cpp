// LLVM declarations: module-level globals, string constants, stack slots of
// locals and parameters, external procedure declarations, constructor and
// destructor entries, and the frame of each procedure definition.
#include <set>
#include <unordered_set>

#include "backend/llvm/llvm.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"

namespace {

constexpr uint64_t STATS_BODYDONE = 0x80;  // the body is in this file
constexpr uint64_t GLOBAL_MASK = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                                 SYM_ATTRIB_PUBLIC;

// Stack slots written in the open procedure: a scope entered twice, or a
// temporary announced twice, gets one slot. Only looked up, never walked:
// every symbol freed in a stretch of module-level code is erased from it.
std::unordered_set<const Symbol*> allocated;
// The open procedure, where its text starts, and its address-taken labels.
Symbol* openProc = nullptr;
size_t procTextStart = 0;
std::set<std::string> addressedLabels;
std::set<std::string> declaredNames;  // back-end names declared in this file
// Stack slots go to the entry block, so a slot declared inside a loop is
// made once per call and not once per pass.
std::string frameText;
size_t entryPos = 0;
int64_t slotCount = 0;

// The module-level procedure set aside between two stretches of its code:
// its text so far and the state of its frame. While it is set aside the
// body buffer holds the other procedures' text; while it is open the two
// texts trade places, so neither is copied per stretch.
struct SetAside {
  bool split = false;  // the module-level procedure was set aside once
  std::string text;    // its text while set aside, the others' while open
  Symbol* proc = nullptr;
  size_t entryPos = 0;
  int64_t slotCount = 0;
  std::string frameText;
  std::unordered_set<const Symbol*> allocated;
  std::set<std::string> addressedLabels;
  int64_t nextReg = 0;
  int64_t indent = 0;
  int debugNode = -1;
};
SetAside setAside;
// The module-level procedure's finished text after its entry block, while
// the procedure is not ended; -1 while all of it is in memory.
int moduleFd = -1;

// Types of DATA tables in the module-level procedure's text, at the offset
// (from the procedure's start) of the line that names them.
struct TableType {
  size_t lineAt;
  Symbol* table;
  std::string type;
};
std::vector<TableType> tableTypes;

// The tables that grew after their type was written get their final type:
// in place where the text keeps its length, else in one copy of the text.
void updateTableTypes(std::string& body, size_t from) {
  struct Change {
    size_t at;
    size_t length;
    std::string type;
  };
  std::vector<Change> changes;
  bool sameLength = true;
  for (const TableType& t : tableTypes) {
    std::string now = llvmEmitGlobalTypeText(t.table);
    size_t at = now == t.type ? std::string::npos : body.find(t.type, from + t.lineAt);
    if (at == std::string::npos)
      continue;
    sameLength = sameLength && now.size() == t.type.size();
    changes.push_back({at, t.type.size(), std::move(now)});
  }
  tableTypes.clear();
  if (sameLength) {
    for (const Change& c : changes)
      body.replace(c.at, c.length, c.type);
    return;
  }
  std::string out;
  out.reserve(body.size() + 16 * changes.size());
  size_t done = 0;
  for (const Change& c : changes) {
    out.append(body, done, c.at - done);
    out += c.type;
    done = c.at + c.length;
  }
  out.append(body, done, std::string::npos);
  body.swap(out);
}

void writeAlloca(std::initializer_list<std::string_view> parts) {
  if (openProc == nullptr) {
    llvmEmitWriteParts(parts);
    return;
  }
  frameText += '\t';
  for (std::string_view p : parts)
    frameText += p;
  frameText += '\n';
}

void writeAlloca(const std::string& line) { writeAlloca(std::initializer_list<std::string_view>{line}); }

int64_t currentLine() { return diagHooks.lineNumber != nullptr ? diagHooks.lineNumber() : 0; }

// Literals written in this file: one that static data names is written as
// soon as it is named, and not again by the file end's walk.
std::set<const Symbol*> literalsWritten;

void writeLiteral(Symbol* sym) {
  Dtype bp = dtypeBasePtr(sym->dtype & ~DT_CONST_MASK);
  if (!(sym->stats & SYM_STATS_QUEUED) || (bp != DT_ZSTRING && bp != DT_WSTRING) || sym->var.litText == nullptr)
    return;
  if (!literalsWritten.insert(sym).second)
    return;
  std::string line = std::string(llvmEmitBackendName(sym)) + " = private constant " +
                     llvmEmitGlobalTypeText(sym) + " c\"";
  intptr_t count = 0;
  if (bp == DT_WSTRING) {
    const char32_t* text = wstrUnescapeLiteralCodes(static_cast<const char16_t*>(sym->var.litText), &count);
    int64_t w = symWcharSize();
    llvmEmitWStringLiteral(line, sym->length / w, text, count + 1, w);
  } else {
    const char* text = zstrUnescapeLiteral(static_cast<const char*>(sym->var.litText), &count);
    llvmEmitZStringLiteral(line, sym->length, text, count + 1);
  }
  llvmEmitWriteParts({line, "\""});
}

}  // namespace

// Only what other modules may name (PUBLIC, COMMON) is visible outside; two
// modules may each have their own SHARED or STATIC variable of one name.
std::string llvmEmitGlobalLinkage(const Symbol* sym) {
  return (sym->attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN)) ? "" : "internal ";
}

void llvmEmitVariable(Symbol* sym) {
  uint64_t attrib = sym->attrib;
  if (attrib & SYM_ATTRIB_LITERAL) {
    writeLiteral(sym);
    return;
  }
  if (sym->var.initTree != nullptr && (!(attrib & SYM_ATTRIB_LOCAL) || (attrib & SYM_ATTRIB_STATIC))) {
    if ((attrib & (SYM_ATTRIB_LOCAL | SYM_ATTRIB_PUBLIC)) || (sym->stats & SYM_STATS_QUEUED))
      irEmitSymbolIni(sym);
    return;
  }
  if (attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC))
    return;
  if ((attrib & SYM_ATTRIB_EXTERN) && !(attrib & (SYM_ATTRIB_PUBLIC | SYM_ATTRIB_COMMON))) {
    // Defined in another module or the runtime: declared only, when used.
    // On Windows the variable is in the same image (an imported one goes
    // through its __imp_ pointer): without dso_local llc reaches it through
    // a ".refptr" section in a COMDAT form that the GNU assembler refuses.
    int64_t sys = cfgGetOption(CFG_OPT_TARGET);
    bool windows = sys == CFG_SYS_WIN32 || sys == CFG_SYS_CYGWIN || sys == CFG_SYS_XBOX;
    if (sym->stats & SYM_STATS_QUEUED)
      llvmEmitWriteParts({llvmEmitBackendName(sym), " = external ", (windows ? "dso_local " : ""), "global ",
                          llvmEmitGlobalTypeText(sym)});
    return;
  }
  if (attrib & SYM_ATTRIB_COMMON) {
    llvmEmitWriteParts({llvmEmitBackendName(sym), " = common global ", llvmEmitGlobalTypeText(sym),
                        " zeroinitializer"});
    return;
  }
  bool global = (attrib & GLOBAL_MASK) != 0;
  if (!global && !allocated.insert(sym).second)
    return;
  const char* name = llvmEmitBackendName(sym);
  std::string type = llvmEmitGlobalTypeText(sym);
  std::string align = (sym->attrib & SYM_ATTRIB_REF) ? "" : llvmEmitAlignText(sym->dtype, sym->subtype);
  if (global)
    llvmEmitWriteParts({name, " = ", llvmEmitGlobalLinkage(sym), "global ", type, " zeroinitializer", align});
  else
    writeAlloca({name, " = alloca ", type, align});
}

namespace {

// Variables of module-level code that are not shared live in the entry
// procedure's frame; their names are local ones.
bool isFrameVar(Symbol* sym) {
  const char* name = llvmEmitBackendName(sym);
  return !(sym->attrib & SYM_ATTRIB_LITERAL) && name[0] == '%';
}

void allocModuleLocal(Symbol* sym) {
  // Parameters (main's argc and argv) get their slots with their stores.
  constexpr uint64_t param = SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF;
  if (symIsDataDescType(sym) || !isFrameVar(sym) || (sym->attrib & param))
    return;
  llvmEmitEchoParts({"localvar ", llvmEmitSymbolText(sym)});
  if (sym->var.initTree != nullptr) {
    // Storage first; the initialiser's values are not static data here.
    if (allocated.insert(sym).second)
      writeAlloca({llvmEmitBackendName(sym), " = alloca ", llvmEmitGlobalTypeText(sym),
                   llvmEmitAlignText(sym->dtype, sym->subtype)});
    return;
  }
  llvmEmitVariable(sym);
}

}  // namespace

void llvmEmitLiteralNamed(Symbol* sym) {
  if (!(sym->attrib & SYM_ATTRIB_LITERAL))
    return;
  sym->stats |= SYM_STATS_QUEUED;
  int64_t saved = llvmCtx.section;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.indent = 0;
  writeLiteral(sym);
  llvmCtx.section = saved;
  llvmCtx.indent = savedIndent;
}

void llvmEmitLocalsReset() {
  setAside = SetAside{};
  llvmEmitSpillClose(&moduleFd);
  tableTypes.clear();
  literalsWritten.clear();
  allocated.clear();
  addressedLabels.clear();
  openProc = nullptr;
}

std::string llvmEmitLabelAddress(Symbol* label) {
  std::string name = llvmEmitBackendName(label);
  if (openProc == nullptr)
    return "null";
  addressedLabels.insert(name);
  return "blockaddress(" + std::string(llvmEmitBackendName(openProc)) + ", %" + name + ")";
}

void llvmEmitGlobalCallback(Symbol* sym) {
  if (!symIsDataDescType(sym) && !isFrameVar(sym))
    llvmEmitVariable(sym);
}

void llvmEmitDeclare(Symbol* proc) {
  if (!(proc->stats & SYM_STATS_QUEUED) || (proc->stats & SYM_STATS_PROCPTRPROTO))
    return;
  if (proc->stats & (STATS_BODYDONE | SYM_STATS_EMITTED))
    return;
  const char* name = llvmEmitBackendName(proc);
  if (*name == 0)
    return;
  // Several procedures can share one back-end name (the runtime's end
  // routine serves END, STOP and SYSTEM); llc takes one declaration of each.
  if (!declaredNames.insert(name).second)
    return;
  int64_t saved = llvmCtx.section;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmEmitWriteParts({"declare ", llvmEmitProcHeader(proc, true, false)});
  llvmCtx.section = saved;
}

void llvmEmitDeclareAll() {
  declaredNames.clear();
  symForEachGlobal(SYM_PROC, llvmEmitDeclare);
  declaredNames.clear();
}

void llvmEmitAddCtorDtor(Symbol* proc) {
  if (proc->stats & SYM_STATS_PROCPTRPROTO)
    return;
  bool ctor = (proc->stats & SYM_STATS_MODCTOR) != 0;
  if (!ctor && !(proc->stats & SYM_STATS_MODDTOR))
    return;
  // A module constructor with no body here (the empty module-level code of a
  // generated module) has nothing to run, and the list may only name what
  // the file defines.
  if (!(proc->stats & SYM_STATS_EMITTED))
    return;
  std::string& list = ctor ? llvmCtx.ctorText : llvmCtx.dtorText;
  (ctor ? llvmCtx.ctorCount : llvmCtx.dtorCount)++;
  int64_t priority = proc->proc.procExt != nullptr ? proc->proc.procExt->ctorPriority : 0;
  // Without a priority of its own an entry runs with the default one, after
  // every prioritised entry.
  if (priority == 0)
    priority = 65535;
  if (!list.empty())
    list += ", ";
  list += "{ i32, void ()*, i8* } { i32 " + std::to_string(priority) + ", void ()* " +
          llvmEmitBackendName(proc) + ", i8* null }";
}

Symbol* llvmCurrentProc() { return openProc; }

std::string llvmEmitFrameSlot(const std::string& type) {
  std::string name = "%slot" + std::to_string(++slotCount);
  // Eight bytes suit every record and register form it holds.
  writeAlloca(name + " = alloca " + type + ", align 8");
  return name;
}

void llvmEmitReinterpret(const std::string& into, const std::string& toType, const std::string& value,
                         const std::string& fromType, const std::string& slotType) {
  std::string slot = llvmEmitFrameSlot(slotType);
  auto view = [&](const std::string& type) {
    if (type == slotType)
      return slot;
    std::string name = slot + "." + (type == fromType ? "in" : "out");
    llvmEmitWriteParts({name, " = bitcast ", slotType, "* ", slot, " to ", type, "*"});
    return name;
  };
  llvmEmitWriteParts({"store ", fromType, " ", value, ", ", fromType, "* ", view(fromType)});
  llvmEmitWriteParts({into, " = load ", toType, ", ", toType, "* ", view(toType)});
}

void llvmEmitSetProcBeginLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr)
    proc->proc.procExt->startMark = currentLine();
}

void llvmEmitSetProcEndLine(Symbol* proc) {
  if (proc->proc.procExt != nullptr)
    proc->proc.procExt->endMark = currentLine();
}

void llvmEmitProcBegin(Symbol* proc, Symbol*) {
  irResetRegNumbers();
  // A later procedure's symbol may take the room of one that ended.
  llvmCtx.ownDescs.clear();
  openProc = proc;
  slotCount = 0;
  procTextStart = llvmCtx.bodyText.size();
  addressedLabels.clear();
  llvmEmitWriteLine("");
  std::string line = "define ";
  if (proc->attrib & SYM_ATTRIB_EXPORT)
    line += "dllexport ";
  else if (proc->attrib & SYM_ATTRIB_PRIVATE)
    line += "private ";
  // The profiler's mcount finds its caller's return address through the
  // frame pointer.
  const char* frame = cfgGetOption(CFG_OPT_PROFILE) ? " \"frame-pointer\"=\"all\"" : "";
  llvmEmitWriteParts({line, llvmEmitProcHeader(proc, false, false), frame, llvmDebugProcBegin()});
  llvmEmitWriteLine("{");
  llvmCtx.indent++;
  frameText.clear();
  entryPos = llvmCtx.bodyText.size();
  // Module-level code, of the main module or another, has its frame here.
  if (proc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC))
    symForEachGlobal(SYM_VAR, allocModuleLocal);
}

void llvmEmitNoteArrayType(Symbol* sym, const std::string& type) {
  if (openProc != nullptr && (openProc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC)) &&
      symIsDataDescType(sym))
    tableTypes.push_back({llvmCtx.bodyText.size() - procTextStart, sym, type});
}

void llvmEmitProcEnd(Symbol* proc, Symbol*, Symbol*) {
  if (!tableTypes.empty() && (proc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC)))
    updateTableTypes(llvmCtx.bodyText, procTextStart);
  if (dtypeBasePtr(proc->dtype) == 0)
    llvmEmitWriteLine("ret void");
  else
    // A function's ret came with its result; the block opened after it (by
    // a label or a branch) still needs a terminator.
    llvmEmitWriteLine("unreachable");
  llvmCtx.indent--;
  llvmEmitWriteLine("}");
  size_t frameEnd = entryPos + frameText.size();
  llvmCtx.bodyText.insert(entryPos, frameText);
  frameText.clear();
  std::string dests;
  for (const std::string& name : addressedLabels)
    dests += (dests.empty() ? "label %" : ", label %") + name;
  std::string& body = llvmCtx.bodyText;
  std::string marker = LLVM_INDIRECT_DESTS;
  for (size_t at = body.find(marker, procTextStart); at != std::string::npos; at = body.find(marker, at))
    body.replace(at, marker.size(), dests);
  llvmDebugProcEnd(proc, body, procTextStart);
  if (setAside.split && proc == setAside.proc) {
    // The procedures that ended meanwhile come first, as when the body is
    // written whole at the module's end.
    if (moduleFd < 0 && llvmCtx.bodyFd < 0) {
      body.insert(0, setAside.text);
    } else {
      if (!llvmEmitSpill(&llvmCtx.bodyFd, setAside.text, 0))
        llvmCtx.spillFailed = true;
      if (moduleFd >= 0) {
        // Its start and frame, then the text that went ahead.
        if (!irWriteAll(llvmCtx.bodyFd, std::string_view(body).substr(0, frameEnd)))
          llvmCtx.spillFailed = true;
        llvmEmitSpillAppendFile(moduleFd);
        moduleFd = -1;
        body.erase(0, frameEnd);
      }
    }
    setAside = SetAside{};
  }
  addressedLabels.clear();
  openProc = nullptr;
  allocated.clear();
  irResetVregs();
  // All of the body is finished text now.
  llvmEmitSpillLarge(&llvmCtx.bodyFd, body, 0);
}

namespace {

// Symbols of the global list the frame of the module-level procedure has
// looked at; those after the last one marked came since.
// (A bit of its own: the tree layer marks the symbols a stretch keeps.)
constexpr uint64_t STATS_FRAMESEEN = uint64_t(1) << 40;

void allocNewModuleLocals(Symbol* s);

void allocListModuleLocals(const SymbolList* list) {
  for (Symbol* s = list->head; s != nullptr; s = s->next)
    allocNewModuleLocals(s);
}

// What the procedure's start does for each global symbol (its walk goes
// into namespaces, types and scopes), for the symbol s.
void allocNewModuleLocals(Symbol* s) {
  switch (s->symClass) {
    case SYM_NAMESPACE:
    case SYM_STRUCT:
      allocListModuleLocals(&s->ns.memberList);
      break;
    case SYM_SCOPE:
      allocListModuleLocals(&s->scp.memberList);
      break;
    case SYM_VAR:
      if (allocated.count(s) == 0)
        allocModuleLocal(s);
      break;
    default:
      break;
  }
}

// The variables the module's code declared since it was set aside get
// their slots as the start of the procedure gave the ones before.
void allocModuleLocalsSince() {
  SymbolList* globals = symGlobalList();
  Symbol* first = globals->tail;
  if (first == nullptr || (first->stats & STATS_FRAMESEEN))
    return;
  while (first->prev != nullptr && !(first->prev->stats & STATS_FRAMESEEN))
    first = first->prev;
  for (Symbol* s = first; s != nullptr; s = s->next) {
    s->stats |= STATS_FRAMESEEN;
    allocNewModuleLocals(s);
  }
}

void procSuspend() {
  std::string& body = llvmCtx.bodyText;
  if (!setAside.split) {
    setAside.text.assign(body, procTextStart, std::string::npos);
    body.resize(procTextStart);
    entryPos -= procTextStart;
    procTextStart = 0;
    setAside.split = true;
    setAside.proc = openProc;
    for (Symbol* s = symGlobalList()->head; s != nullptr; s = s->next)
      s->stats |= STATS_FRAMESEEN;
  } else {
    setAside.text.swap(body);
  }
  // What the procedure wrote after its entry block is finished unless a
  // line of it waits for the procedure's end: a table's type, the
  // destinations of an indirect branch.
  std::string& own = setAside.text;
  if (static_cast<int64_t>(own.size() - entryPos) >= llvmSpillAt && tableTypes.empty() &&
      own.find(LLVM_INDIRECT_DESTS[0], entryPos) == std::string::npos)
    (void)llvmEmitSpill(&moduleFd, own, entryPos);
  setAside.entryPos = entryPos;
  setAside.slotCount = slotCount;
  setAside.frameText.swap(frameText);
  setAside.allocated.swap(allocated);
  setAside.addressedLabels.swap(addressedLabels);
  frameText.clear();
  allocated.clear();
  addressedLabels.clear();
  setAside.nextReg = irRegNumberMark();
  setAside.indent = llvmCtx.indent;
  setAside.debugNode = llvmDebugProcSuspend();
  openProc = nullptr;
  llvmCtx.indent = 0;
  // No vreg lives from one statement to the next: their room is reused.
  irResetVregs();
}

void procResume() {
  setAside.text.swap(llvmCtx.bodyText);
  openProc = setAside.proc;
  procTextStart = 0;
  entryPos = setAside.entryPos;
  slotCount = setAside.slotCount;
  frameText.swap(setAside.frameText);
  allocated.swap(setAside.allocated);
  addressedLabels.swap(setAside.addressedLabels);
  setAside.frameText.clear();
  setAside.allocated.clear();
  setAside.addressedLabels.clear();
  irSetRegNumberMark(setAside.nextReg);
  llvmCtx.indent = setAside.indent;
  llvmDebugProcResume(setAside.debugNode);
  allocModuleLocalsSince();
}

// The one state kept by a variable's address is whether its stack slot
// is written (labels are named in the symbol; types and literals stay).
// A block goes with all that it holds.
void procForget(const Symbol* sym) {
  if (sym->symClass == SYM_SCOPE)
    for (const Symbol* m = sym->scp.memberList.head; m != nullptr; m = m->next)
      procForget(m);
  allocated.erase(sym);
  setAside.allocated.erase(sym);
}

}  // namespace

const IrProcSwitch llvmEmitProcSwitch = {procSuspend, procResume, procForget};
const IrProcSwitch llvmEmitProcSwitchKeeping = {procSuspend, procResume};

void llvmEmitProcAllocArg(Symbol* proc, Symbol* paramVar) {
  if (!allocated.insert(paramVar).second)
    return;
  llvmEmitEchoParts({"paramvar ", llvmEmitSymbolText(paramVar)});
  Dtype dtype;
  Symbol* subtype;
  symGetStorageType(paramVar, &dtype, &subtype);
  std::string name = llvmEmitBackendName(paramVar);
  std::string type = llvmEmitTypeName(dtype, subtype);
  if (llvmEmitIsSysvList(dtype, subtype)) {
    // A list arrives as the address of the caller's own: the parameter is
    // that record, so what is read here moves the caller's list on.
    std::string at = type + "*";
    writeAlloca(name + " = bitcast " + at + " " + llvmEmitParamName(paramVar) + " to " + at);
    return;
  }
  writeAlloca({name, " = alloca ", type, llvmEmitAlignText(dtype, subtype)});
  std::string value = llvmEmitParamName(paramVar);
  Symbol* param = proc->proc.paramList.head;
  while (param != nullptr && param->param.paramVar != paramVar)
    param = param->next;
  LlvmRecordArg form = param != nullptr ? llvmEmitParamArgForm(proc, param) : llvmEmitRecordArgForm(dtype, subtype);
  if (form.indirect) {
    llvmEmitWriteParts({value, ".v = load ", type, ", ", form.type, " ", value});
    value += ".v";
  } else if (!form.type.empty()) {
    llvmEmitReinterpret(value + ".v", type, value, form.type, form.type);
    value += ".v";
  }
  llvmEmitWriteParts({"store ", type, " ", value, ", ", llvmEmitTypeName(dtypeAddrOf(dtype), subtype), " ", name});
}

void llvmEmitProcAllocLocal(Symbol*, Symbol* var) {
  llvmEmitEchoParts({"localvar ", llvmEmitSymbolText(var)});
  llvmEmitVariable(var);
}

namespace {

void walkStatics(Symbol* sym) {
  for (; sym != nullptr; sym = sym->next) {
    if (sym->symClass == SYM_SCOPE) {
      walkStatics(sym->scp.memberList.head);
      continue;
    }
    if (sym->symClass != SYM_VAR || (sym->attrib & SYM_ATTRIB_LITERAL))
      continue;
    if (!(sym->attrib & (SYM_ATTRIB_STATIC | SYM_ATTRIB_SHARED)))
      continue;
    llvmEmitVariable(sym);
  }
}

}  // namespace

// Static locals live at module level: their definitions go to the header.
void llvmEmitProcStatics(Symbol* firstLocal) {
  int64_t saved = llvmCtx.section;
  int64_t savedIndent = llvmCtx.indent;
  llvmCtx.section = LLVM_SECT_HEADER;
  llvmCtx.indent = 0;
  walkStatics(firstLocal);
  llvmCtx.section = saved;
  llvmCtx.indent = savedIndent;
}
