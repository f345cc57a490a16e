// Block scopes: their nodes, the lifetime of their variables, frame reuse,
// and the checks of jumps that leave or enter scopes when a procedure ends
// (a jump must stay in its procedure, must not skip the construction of a
// variable that needs clean-up, and destroys what it leaves behind).
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"

namespace {

constexpr int64_t kMaxScopeLevel = 127;
// Variable stats: declared without initialisation (the name of the bit is
// shared with another class's meaning).

// Frame sizes saved at each lowered scope begin, restored at its end.
std::vector<int64_t> savedFrames;
// The symbol lists that were current when each open hidden scope began.
std::vector<SymbolList*> hiddenLists;

// The variables of a scope list ordered by block serial, made once for all
// the jumps of a procedure: scanning the whole list for each jump costs the
// number of jumps times the number of symbols (labels included).
struct SerialEntry {
  int64_t serial;
  size_t position;  // in the list, which decides the order of the reports
  Symbol* var;
};
std::unordered_map<const SymbolList*, std::vector<SerialEntry>> serialIndex;
bool indexing = false;
// Checks made before the procedure ends: a trial run only notes whether the
// check would report anything (and inserts nothing), and the module-level
// list, whose variables come in serial order, is read from its tail.
bool trialRun = false;
bool trialWouldReport = false;
bool checkingEarly = false;

// The module-level jumps sorted for the checks at line ends, so that a line
// end looks only at the jumps it may settle: those made since the last one
// and those whose labels it defined. A jump waits for its label, or for the
// end (a jump to the exit, or one whose check reports: its message comes in
// order); one whose label is defined waits while any other jump waits, as
// only a line end that settles every jump lets the code before it go out.
struct EarlyJumps {
  AstNode* proc = nullptr;
  int64_t made = 0;  // jumps made so far, numbering them in their w6
  std::vector<AstNode*> fresh;
  std::unordered_map<Symbol*, std::vector<AstNode*>> byLabel;  // labels not defined yet
  std::vector<Symbol*> defined;  // labels of waiting jumps defined since
  std::vector<AstNode*> ready;
  int64_t forEnd = 0;
};
EarlyJumps early;
// More jumps settled at once than this: the lists are indexed for them.
constexpr size_t kFewJumps = 16;

const std::vector<SerialEntry>& varsBySerial(const SymbolList* list) {
  auto [it, made] = serialIndex.try_emplace(list);
  if (made) {
    size_t position = 0;
    for (Symbol* v = list->head; v; v = v->next)
      if (v->symClass == SYM_VAR) it->second.push_back({v->var.blockSerial, position++, v});
    std::stable_sort(it->second.begin(), it->second.end(),
                     [](const SerialEntry& a, const SerialEntry& b) { return a.serial < b.serial; });
  }
  return it->second;
}

int64_t currentLine() { return diagHooks.lineNumber ? diagHooks.lineNumber() : 0; }

ProcExtension* currentExt() {
  Symbol* proc = ast.curProc ? ast.curProc->sym : nullptr;
  return proc ? proc->proc.procExt : nullptr;
}

bool isModuleLevelProc(const Symbol* proc) {
  return proc && (proc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC));
}

// The variables of a scope symbol: a block scope's own list, or the
// procedure's (module-level code records its symbols globally).
SymbolList* scopeList(Symbol* scope) {
  if (!scope) return nullptr;
  if (scope->symClass == SYM_SCOPE) return &scope->scp.memberList;
  if (scope->symClass == SYM_PROC) return isModuleLevelProc(scope) ? symGlobalList() : &scope->proc.localList;
  return nullptr;
}

bool rangeHolds(const AstNode* scopeNode, int64_t serial) {
  return scopeNode->w2.i <= serial && serial <= scopeNode->w3.i;
}

AstNode* enclosing(const AstNode* scopeNode) {
  return scopeNode->cls == AST_NODECLASS_SCOPEBEGIN ? scopeNode->w1.node : nullptr;
}

AstNode* nodeOfScope(Symbol* scope) {
  if (scope && scope->symClass == SYM_SCOPE) return scope->scp.scopeNode;
  return ast.curProc;
}

std::string labelPart(const AstNode* br) {
  const Symbol* label = br->sym;
  return label && label->name ? std::string("to label: ") + label->name : std::string();
}

void reportAtJump(bool isError, int32_t number, const AstNode* br, const std::string& extra) {
  if (trialRun) {
    trialWouldReport = true;
    return;
  }
  int64_t show = cfgGetOption(CFG_OPT_SHOWERRLINE);
  cfgSetOption(CFG_OPT_SHOWERRLINE, 0);
  auto line = static_cast<int32_t>(br->w3.i);
  const char* arg = extra.empty() ? nullptr : extra.c_str();
  if (isError)
    diagErrorEx(number, arg, line, DIAG_COMMA, nullptr);
  else  // a warning's argument names an object file; the text follows the message
    diagWarningEx(number, nullptr, line, 0, arg ? (", " + extra).c_str() : nullptr);
  cfgSetOption(CFG_OPT_SHOWERRLINE, show);
}

AstNode* jumpStatement(const AstNode* br) { return br->w5.node; }

}  // namespace

void astReportBranchError(int32_t number, AstNode* br, Symbol* var) {
  std::string text = labelPart(br);
  if (var) {
    if (!text.empty()) text += ", ";
    text += "local ";
    if (dtypeBasePtr(var->dtype) == DT_STRING)
      text += "string: ";
    else if (var->var.dimCount != 0)
      text += "array: ";
    else
      text += "object: ";
    text += var->name ? var->name : "";
  }
  reportAtJump(true, number, br, text);
}

void astReportBranchWarning(int32_t number, AstNode* br, Symbol* var) {
  std::string text = labelPart(br);
  if (var) {
    if (!text.empty()) text += ", ";
    text += std::string("variable: ") + (var->name ? var->name : "");
  }
  reportAtJump(false, number, br, text);
}

AstNode* astScopeBegin() {
  SymContext& ctx = symCtx();
  if (ctx.scopeLevel > kMaxScopeLevel) return nullptr;
  AstNode* n = astNewNode(AST_NODECLASS_SCOPEBEGIN, 0, nullptr);
  // Temporaries still waiting belong to what came before the scope: they
  // are destroyed first, so that the begin is a statement of the body by
  // itself, never wrapped with them (a stretch of module-level code keeps
  // the begin for the later checks of jumps into the scope).
  if (ast.flushTemps)
    if (AstNode* pending = astDtorListFlush(0)) astAppendStatement(pending);
  astAppendStatement(n);
  Symbol* scope = symAddBlockScope(n);
  n->sym = scope;
  n->w1.node = ast.curScope;
  // The range is kept apart from the serials of what stands just before
  // and just after the scope, so a label placed there lies outside it.
  n->w2.i = ++ctx.blockSerial;
  n->w3.i = 0;
  n->w4.ptr = symCurrentList();  // restored at the end
  n->w5.i = 0;                   // set when a named label is defined inside
  n->w6.i = 0;                   // set for a loop body
  ctx.blockSerial++;
  ctx.scopeLevel++;
  ctx.currentScopeSym = scope;
  ast.curScope = n;
  symSetCurrent(symCurrentNamespace(), &scope->scp.memberList, symCurrentHashNode());
  if (auto fn = irActive().irDebugScopeBegin) fn(scope);
  if (AstNode* dbg = astNewDbg(AST_OP_DBG_SCOPEINI, reinterpret_cast<int64_t>(scope), 0)) astAppendStatement(dbg);
  return n;
}

namespace {

// A string declared with an initialiser in a loop body hands its buffer at
// every exit of its scope to a hidden variable of the procedure, and takes
// it back at its declaration: each turn then assigns in place instead of
// allocating and freeing. One descriptor owns the buffer at any time, so a
// path that skips a hand-over only costs the reuse. The records live until
// the procedure ends, as the jumps out of a scope are resolved there.
struct KeptBuffer {
  AstNode* proc;
  Symbol* var;
  Symbol* keep;
};
std::vector<KeptBuffer> keptBuffers;

Symbol* keptBufferOf(const Symbol* var) {
  for (const KeptBuffer& k : keptBuffers)
    if (k.var == var && k.proc == ast.curProc) return k.keep;
  return nullptr;
}

AstNode* descWord(Symbol* sym, int k) { return astNewVar(sym, k * symPointerSize(), DT_INTEGER, nullptr); }

AstNode* setWord(Symbol* sym, int k, AstNode* value) { return astNewAssign(descWord(sym, k), value, 0); }

AstNode* zero() { return astNewConstInt(0, DT_INTEGER, nullptr); }

AstNode* wholeDesc(Symbol* sym) { return astNewVar(sym, 0, DT_STRING, nullptr); }

// Unoptimised C copies a descriptor as a whole in the fewest instructions.
// Elsewhere words: the assembly back ends and unoptimised LLVM copy a block
// through address registers, and optimised code would read the descriptor
// with one wide load just after the runtime stored its words one by one,
// which the processor cannot forward (measured on the string-building
// benchmark: twice the time).
bool copiesWhole() {
  return cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC && cfgGetOption(CFG_OPT_OPTLEVEL) < 1;
}

// keep's data and capacity words become var's: the length is the caller's.
AstNode* takeBuffer(Symbol* to, Symbol* from) {
  if (copiesWhole()) return astNewMem(AST_OP_MEMMOVE, wholeDesc(to), wholeDesc(from), 3 * symPointerSize());
  return astNewLink(setWord(to, 0, descWord(from, 0)), setWord(to, 2, descWord(from, 2)), 0);
}

// The buffer moves from var to keep; var's emptied data word is all that
// says it owns nothing now (it is out of scope, and its declaration sets
// every word again).
AstNode* handOver(Symbol* var, Symbol* keep) { return astNewLink(takeBuffer(keep, var), setWord(var, 0, zero()), 0); }

// What ends var's life at a scope exit.
AstNode* localDtor(Symbol* var) {
  if (Symbol* keep = keptBufferOf(var)) return handOver(var, keep);
  return astBuildVarDestructor(var, -1);
}

bool mentions(const AstNode* tree, const Symbol* sym) {
  if (!tree) return false;
  if (tree->sym == sym) return true;
  return mentions(tree->left, sym) || mentions(tree->right, sym);
}

bool insideLoopBody() {
  for (AstNode* s = ast.curScope; s && s->cls == AST_NODECLASS_SCOPEBEGIN; s = s->w1.node)
    if (s->w6.i) return true;
  return false;
}

}  // namespace

void astScopeDestroyLocals(Symbol* last) {
  for (Symbol* s = last; s; s = s->prev)
    if (s->symClass == SYM_VAR && symVarNeedsDtor(s))
      if (AstNode* t = localDtor(s)) astAppendStatement(t);
}

void astScopeSetLoopBody(AstNode* scopeNode) {
  if (scopeNode && scopeNode->cls == AST_NODECLASS_SCOPEBEGIN) scopeNode->w6.i = -1;
}

AstNode* astLoopStrInit(Symbol* var, AstNode* init) {
  constexpr uint64_t kNotPlain = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                                 SYM_ATTRIB_TEMP | SYM_ATTRIB_REF | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_IMPORT |
                                 SYM_ATTRIB_FUNCRESULT | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF |
                                 SYM_ATTRIB_PARAMVAR_BYDESC;
  AstNode* proc = ast.curProc;
  if (!var || !init || !proc || var->symClass != SYM_VAR || var->dtype != DT_STRING || var->var.dimCount != 0 ||
      !(var->attrib & SYM_ATTRIB_LOCAL) || (var->attrib & kNotPlain) || !cfgDialectHas(DIALECT_BLOCK_SCOPES))
    return nullptr;
  Symbol* procSym = proc->sym;
  if (!procSym || isModuleLevelProc(procSym) || (procSym->pattrib & SYM_PATTRIB_NAKED)) return nullptr;
  if (ast.curScope == proc || var->list != symCurrentList() || !insideLoopBody()) return nullptr;
  // The initialiser reading the variable itself would see the last turn's text.
  for (const AstNode* item = init->cls == AST_NODECLASS_TYPEINI ? init->left : nullptr; item; item = item->right)
    if (mentions(item->left, var)) return nullptr;
  if (init->cls != AST_NODECLASS_TYPEINI) return nullptr;
  Symbol* keep = symAddVariable(symNewTempName(0), nullptr, DT_STRING, nullptr, 0, 0, nullptr, 0, SYM_VAR_PROCLEVEL);
  if (!keep) return nullptr;
  keep->stats |= SYM_STATS_AUTOVAR | SYM_STATS_DECLARED;
  astInsertStatement(astNewDecl(keep, -1));
  keptBuffers.push_back({proc, var, keep});
  // The kept buffer with no text: a read before the store finds "", as a
  // fresh variable holds.
  AstNode* t = takeBuffer(var, keep);
  t = astNewLink(t, setWord(var, 1, zero()), 0);
  t = astNewLink(t, setWord(keep, 0, zero()), 0);
  return astNewLink(t, astTypeIniToSymbol(var, init, 0, 0), 0);
}

void astScopeProcEnd(AstNode* procNode) {
  std::erase_if(keptBuffers, [procNode](const KeptBuffer& k) { return k.proc == procNode; });
}

void astScopeEnd(AstNode* n) {
  SymContext& ctx = symCtx();
  Symbol* scope = n->sym;
  n->w3.i = ++ctx.blockSerial;
  ctx.blockSerial++;
  astScopeDestroyLocals(scope->scp.memberList.tail);
  symDelScopeContents(scope);
  if (auto fn = irActive().irDebugScopeEnd) fn(scope);
  symSetCurrent(symCurrentNamespace(), static_cast<SymbolList*>(n->w4.ptr), symCurrentHashNode());
  ast.curScope = n->w1.node;
  ctx.currentScopeSym = ast.curScope ? ast.curScope->sym : nullptr;
  ctx.scopeLevel--;
  if (AstNode* dbg = astNewDbg(AST_OP_DBG_SCOPEEND, reinterpret_cast<int64_t>(scope), 0)) astAppendStatement(dbg);
  AstNode* end = astNewNode(AST_NODECLASS_SCOPEEND, 0, nullptr);
  end->sym = scope;
  astAppendStatement(end);
}

IrVreg* astLoadScopeBegin(AstNode* node) {
  ProcExtension* ext = currentExt();
  savedFrames.push_back(ext ? ext->localSize : 0);
  if (ast.emit) {
    irActive().irEmitScopeBegin(node->sym);
    astDeclareScopeLocals(node->sym->scp.memberList.head);
  }
  return nullptr;
}

IrVreg* astLoadScopeEnd(AstNode* node) {
  if (ast.emit) irActive().irEmitScopeEnd(node->sym);
  int64_t frame = 0;
  if (!savedFrames.empty()) {
    frame = savedFrames.back();
    savedFrames.pop_back();
  }
  // The next scope reuses this one's frame space.
  if (ProcExtension* ext = currentExt()) ext->localSize = frame;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Jumps across scopes

AstNode* astNewScopeBreak(Symbol* label) {
  AstNode* br = astNewNode(AST_NODECLASS_SCOPE_BREAK, 0, nullptr);
  br->sym = label;
  br->w1.node = ast.curScope;
  br->w2.i = symCtx().scopeLevel;
  br->w3.i = currentLine();
  br->w4.i = symCtx().blockSerial;
  br->left = astNewBranch(AST_OP_JMP, label, nullptr);
  br->w5.node = astAppendStatement(br->left);
  astProcAddScopeBreak(br);
  return br;
}

void astProcAddScopeBreak(AstNode* br) {
  AstNode* proc = ast.curProc;
  br->next = nullptr;
  br->prev = proc->w7.node;
  if (proc->w7.node)
    proc->w7.node->next = br;
  else
    proc->w6.node = br;
  proc->w7.node = br;
  if (isModuleLevelProc(proc->sym)) {
    if (early.proc != proc) {
      early = EarlyJumps{};
      early.proc = proc;
    }
    br->w6.i = ++early.made;
    early.fresh.push_back(br);
  }
}

void astScopeModuleInit() { early = EarlyJumps{}; }

void astScopeLabelDefined(Symbol* label) {
  if (!early.byLabel.empty() && early.byLabel.count(label)) early.defined.push_back(label);
}

int astLabelInOtherProc(Symbol* proc, Symbol* label) {
  // RESTORE makes a label the module's, in whichever procedure it is then
  // defined: that procedure is its own.
  if (label->lbl.forData && label->lbl.defined) {
    Symbol* at = label->lbl.defProc;
    bool same = at == proc || (isModuleLevelProc(at) && isModuleLevelProc(proc));
    return same ? 0 : -1;
  }
  SymbolList* own = isModuleLevelProc(proc) ? symGlobalList() : &proc->proc.localList;
  return label->list == own ? 0 : -1;
}

namespace {

// The variables of a list made between two block serials, in list order.
std::vector<Symbol*> varsBetween(const SymbolList* list, int64_t lo, int64_t hi) {
  std::vector<Symbol*> vars;
  if (checkingEarly && !indexing && list == symGlobalList()) {
    // Only the newest variables can lie past lo: the walk from the tail ends
    // at a variable or a defined label of serial lo or less, as everything
    // before it was made before it.
    for (Symbol* v = list->tail; v; v = v->prev) {
      if (v->symClass == SYM_LABEL) {
        if (v->lbl.defined && v->lbl.blockSerial <= lo) break;
        continue;
      }
      if (v->symClass != SYM_VAR) continue;
      if (v->var.blockSerial <= lo) break;
      if (v->var.blockSerial < hi) vars.push_back(v);
    }
    std::reverse(vars.begin(), vars.end());
  } else if (indexing) {
    const std::vector<SerialEntry>& all = varsBySerial(list);
    auto first = std::upper_bound(all.begin(), all.end(), lo,
                                  [](int64_t value, const SerialEntry& e) { return value < e.serial; });
    std::vector<SerialEntry> found;
    for (auto it = first; it != all.end() && it->serial < hi; ++it) found.push_back(*it);
    std::sort(found.begin(), found.end(),
              [](const SerialEntry& a, const SerialEntry& b) { return a.position < b.position; });
    for (const SerialEntry& e : found) vars.push_back(e.var);
  } else {
    for (Symbol* v = list->head; v; v = v->next)
      if (v->symClass == SYM_VAR && lo < v->var.blockSerial && v->var.blockSerial < hi) vars.push_back(v);
  }
  return vars;
}

}  // namespace

void astCheckScopeCrossing(AstNode* br, Symbol* scope, int64_t lo, int64_t hi) {
  SymbolList* list = scopeList(scope);
  if (!list) return;
  for (Symbol* v : varsBetween(list, lo, hi)) {
    if (symVarNeedsCleanup(v))
      astReportBranchError(ERR_BRANCH_CROSSING_OBJECT, br, v);
    else if (!(v->attrib & (SYM_ATTRIB_TEMP | SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC)) &&
             !(v->stats & SYM_STATS_ANYINI))
      astReportBranchWarning(14, br, v);
  }
}

Symbol* astFindCommonScope(AstNode* n, Symbol* q) {
  AstNode* a = n;
  AstNode* b = nodeOfScope(q);
  auto level = [](AstNode* x) {
    int depth = 0;
    for (AstNode* s = x; s && s->cls == AST_NODECLASS_SCOPEBEGIN; s = s->w1.node) depth++;
    return depth;
  };
  int la = level(a);
  int lb = level(b);
  while (la > lb) a = enclosing(a), la--;
  while (lb > la) b = enclosing(b), lb--;
  while (a && b && a != b) {
    a = enclosing(a);
    b = enclosing(b);
  }
  return a ? a->sym : (ast.curProc ? ast.curProc->sym : nullptr);
}

void astCheckBranchIntoScopes(AstNode* br, Symbol* stop) {
  Symbol* label = br->sym;
  int64_t b = label->lbl.blockSerial;
  int64_t d = br->w4.i;
  if (!stop) stop = br->w1.node->sym;
  Symbol* scope = label->lbl.defScope;
  while (scope) {
    if (scope == stop) {
      if (d < b) astCheckScopeCrossing(br, scope, d, b);
      return;
    }
    astCheckScopeCrossing(br, scope, 0, b);
    if (scope->symClass != SYM_SCOPE || !scope->scp.scopeNode) return;
    AstNode* outer = enclosing(scope->scp.scopeNode);
    scope = outer ? outer->sym : nullptr;
  }
}

AstNode* astInsertScopeDtors(Symbol* scope, int64_t lo, int64_t hi, AstNode* after) {
  SymbolList* list = scopeList(scope);
  if (!list || trialRun) return after;
  std::vector<Symbol*> vars = varsBetween(list, lo, hi);
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
    Symbol* v = *it;
    if (!symVarNeedsDtor(v)) continue;
    if (AstNode* t = localDtor(v)) {
      if (AstNode* placed = astInsertStatementAfter(t, after)) after = placed;
    }
  }
  return after;
}

void astBreakDestroyBackward(AstNode* br) {
  AstNode* jump = jumpStatement(br);
  astInsertScopeDtors(br->w1.node->sym, br->sym->lbl.blockSerial, br->w4.i, jump ? jump->prev : nullptr);
}

void astBreakDestroyOuter(AstNode* br, int finalStep) {
  int64_t b = br->sym->lbl.blockSerial;
  int64_t d = br->w4.i;
  AstNode* jump = jumpStatement(br);
  AstNode* after = jump ? jump->prev : nullptr;
  AstNode* node = br->w1.node;
  // A jump to the procedure's exit leaves every scope, the procedure's own
  // included: its exit label comes after the procedure's locals are destroyed.
  bool leavesProc = !finalStep;
  while (node && (leavesProc || !rangeHolds(node, b))) {
    after = astInsertScopeDtors(node->sym, 0, d, after);
    node = enclosing(node);
  }
  if (finalStep && node && d >= b) astInsertScopeDtors(node->sym, b, d, after);
}

int astCheckScopeBreak(AstNode* procNode, AstNode* br) {
  Symbol* label = br->sym;
  if (!label || !label->lbl.defined || astLabelInOtherProc(procNode->sym, label)) {
    astReportBranchError(ERR_BRANCH_OUT_OF_PROC, br, nullptr);
    return 0;
  }
  int64_t a = label->scope;
  Symbol* q = label->lbl.defScope;
  int64_t b = label->lbl.blockSerial;
  int64_t c = br->w2.i;
  int64_t d = br->w4.i;
  AstNode* n = br->w1.node;
  if (rangeHolds(n, b)) {
    if (c < a) {
      astCheckBranchIntoScopes(br, nullptr);
      if (d >= b) astBreakDestroyBackward(br);
    } else if (d < b) {
      astCheckScopeCrossing(br, q, d, b);
    } else {
      astBreakDestroyBackward(br);
    }
    return -1;
  }
  AstNode* qNode = q && q->symClass == SYM_SCOPE ? q->scp.scopeNode : nullptr;
  if (qNode && !(qNode->w2.i <= n->w2.i && n->w3.i <= qNode->w3.i))
    astCheckBranchIntoScopes(br, astFindCommonScope(n, q));
  else if (d < b)
    astCheckScopeCrossing(br, q, d, b);
  astBreakDestroyOuter(br, -1);
  return -1;
}

int astCheckScopeBreaks(AstNode* procNode) {
  int ok = -1;
  indexing = true;
  // Every bad jump is reported, not only the first of the procedure.
  for (AstNode* br = procNode->w6.node; br; br = br->next) {
    if (br->sym == procNode->w5.sym)
      astBreakDestroyOuter(br, 0);
    else if (!astCheckScopeBreak(procNode, br))
      ok = 0;
  }
  indexing = false;
  serialIndex.clear();
  if (early.proc == procNode) early = EarlyJumps{};
  // The jumps stay in the body; their records are done with.
  for (AstNode* br = procNode->w6.node; br;) {
    AstNode* next = br->next;
    br->left = nullptr;
    astFreeNode(br);
    br = next;
  }
  procNode->w6.node = procNode->w7.node = nullptr;
  return ok;
}

void astCheckScopeBreaksSoFar(AstNode* procNode) {
  if (early.proc != procNode) return;
  for (AstNode* br : early.fresh) {
    Symbol* label = br->sym;
    if (!label || label == procNode->w5.sym)
      early.forEnd++;
    else if (!label->lbl.defined)
      early.byLabel[label].push_back(br);
    else
      early.ready.push_back(br);
  }
  early.fresh.clear();
  for (Symbol* label : early.defined) {
    auto it = early.byLabel.find(label);
    if (it == early.byLabel.end()) continue;
    early.ready.insert(early.ready.end(), it->second.begin(), it->second.end());
    early.byLabel.erase(it);
  }
  early.defined.clear();
  if (early.forEnd > 0 || !early.byLabel.empty() || early.ready.empty()) return;
  std::sort(early.ready.begin(), early.ready.end(),
            [](const AstNode* a, const AstNode* b) { return a->w6.i < b->w6.i; });
  // The procedure's own range reaches to here for now: every label defined
  // so far lies in it, as it will at the end.
  int64_t end = procNode->w3.i;
  procNode->w3.i = symCtx().blockSerial;
  checkingEarly = true;
  indexing = early.ready.size() > kFewJumps;
  for (AstNode* br : early.ready) {
    trialRun = true;
    trialWouldReport = false;
    astCheckScopeBreak(procNode, br);
    trialRun = false;
    if (trialWouldReport) {
      early.forEnd++;
      continue;
    }
    astCheckScopeBreak(procNode, br);
    if (br->prev) br->prev->next = br->next;
    else procNode->w6.node = br->next;
    if (br->next) br->next->prev = br->prev;
    else procNode->w7.node = br->prev;
    br->left = nullptr;
    astFreeNode(br);
  }
  early.ready.clear();
  indexing = false;
  serialIndex.clear();
  checkingEarly = false;
  procNode->w3.i = end;
}

// ---------------------------------------------------------------------------
// Hidden scopes of type initialisers

Symbol* astScopeBeginHidden(Symbol** saved, AstNode* typeIni) {
  SymContext& ctx = symCtx();
  Symbol* scope = symAddBlockScope(typeIni);
  *saved = ctx.currentScopeSym;
  scope->scp.scopeNode = nullptr;
  hiddenLists.push_back(symCurrentList());
  ctx.scopeLevel++;
  ctx.currentScopeSym = scope;
  symSetCurrent(symCurrentNamespace(), &scope->scp.memberList, symCurrentHashNode());
  return scope;
}

void astScopeEndHidden(Symbol* scope, Symbol* saved) {
  SymContext& ctx = symCtx();
  symDelScopeContents(scope);
  SymbolList* previous = hiddenLists.empty() ? symCurrentList() : hiddenLists.back();
  if (!hiddenLists.empty()) hiddenLists.pop_back();
  symSetCurrent(symCurrentNamespace(), previous, symCurrentHashNode());
  if (scope->list) symListRemove(scope);
  // Closed: the initialiser alone owns it now.
  scope->list = nullptr;
  ctx.currentScopeSym = saved;
  ctx.scopeLevel--;
  for (Symbol* s = scope->scp.memberList.head; s; s = s->next)
    if (s->symClass == SYM_VAR) astDtorListRemove(s);
}

void astScopeCloneIntoTree(Symbol* scope, AstNode* tree) {
  for (Symbol* s = scope->scp.memberList.head; s; s = s->next) {
    Symbol* copy = symClone(s);
    if (!copy) continue;
    astReplaceSymbolInTree(tree, s, copy);
    if (copy->symClass == SYM_VAR) astDtorListAdd(copy);
  }
}

void astScopeFreeSymbols(Symbol* scope) {
  for (Symbol* s = scope->scp.memberList.head; s;) {
    Symbol* next = s->next;
    symFreeStorage(s);
    s = next;
  }
  symFreeStorage(scope);
}
