// Procedures, statement lists and lowering. A body is the doubly linked list
// of statements of its PROC node (left = head, right = tail), framed by the
// initial and exit LABELs. A public procedure is lowered when it ends; every
// other one waits for the end of the module-level procedure and is emitted
// only when it is complete and public or used. Module-level code, which ends
// with the module, is lowered a stretch at a time where the back end allows
// it, so that its tree never holds more than the newest statements.
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// Procedure: ended without errors, all labels defined, all jumps valid.
constexpr uint64_t STATS_BODYCOMPLETE = 0x80;
constexpr uint64_t STATS_CTORPROLOGUE = 0x4;  // the constructor prologue was added
constexpr int MAX_CONTEXT_DEPTH = 64;
// Module-level statements held before they are written out: enough to keep
// the per-stretch cost small, few enough to keep the tree small.
constexpr int64_t MODULE_STRETCH = 64;

// What a procedure's symbol context replaced, restored when it is left.
struct SavedContext {
  Symbol* ns;
  SymbolList* list;
  ScopeHashNode* hashNode;
};

struct ProcState {
  int64_t endNesting;  // astProcEnd calls in progress
  SavedContext saved[MAX_CONTEXT_DEPTH];  // entered procedure contexts
  int contextDepth;
  AstNode* moduleBegun;     // the module-level node once its code is partly written out
  int64_t moduleHeld;       // statements of the module-level body not written out yet
  Symbol* moduleDeclared;   // the last of its locals declared to the back end
  std::vector<Symbol*> released;  // symbols of a written stretch that go (room reused)
};
ProcState procState;

// New symbols go to the procedure's own list while its context is entered;
// the full context stack with its own name table comes with the symbol
// table's procedure Parts. Module-level code keeps the global context.
void enterProcContext(Symbol* proc) {
  if (procState.contextDepth < MAX_CONTEXT_DEPTH)
    procState.saved[procState.contextDepth] = {symCurrentNamespace(), symCurrentList(), symCurrentHashNode()};
  procState.contextDepth++;
  symSetCurrent(symCurrentNamespace(), &proc->proc.localList, symCurrentHashNode());
}

void leaveProcContext() {
  if (procState.contextDepth == 0) return;
  procState.contextDepth--;
  if (procState.contextDepth < MAX_CONTEXT_DEPTH) {
    const SavedContext& s = procState.saved[procState.contextDepth];
    symSetCurrent(s.ns, s.list, s.hashNode);
  }
}

void setParseContext(Symbol* proc, bool moduleLevel) {
  SymContext& ctx = symCtx();
  ctx.scopeLevel = moduleLevel ? 0 : 1;
  ctx.currentProc = proc;
  ctx.currentScopeSym = proc;
}

void appendToBody(AstNode* proc, AstNode* tree) {
  if (proc->w8.i) procState.moduleHeld++;
  tree->prev = proc->right;
  tree->next = nullptr;
  if (proc->right)
    proc->right->next = tree;
  else
    proc->left = tree;
  proc->right = tree;
}

void insertAfter(AstNode* proc, AstNode* tree, AstNode* after) {
  if (proc->w8.i) procState.moduleHeld++;
  if (!after) {
    tree->prev = nullptr;
    tree->next = proc->left;
    if (proc->left)
      proc->left->prev = tree;
    else
      proc->right = tree;
    proc->left = tree;
    return;
  }
  tree->prev = after;
  tree->next = after->next;
  if (after->next)
    after->next->prev = tree;
  else
    proc->right = tree;
  after->next = tree;
}

// A body that holds nothing but its initial and exit labels.
bool bodyIsEmpty(const AstNode* proc) {
  int count = 0;
  for (const AstNode* s = proc->left; s; s = s->next)
    if (++count > 2) return false;
  return true;
}

// The vectoriser serves the 32-bit back end only.
void vectorizeIfAsked(AstNode* proc) {
  if (cfgGetOption(CFG_OPT_VECTORIZE) > 0 && cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS)
    astVectorize(proc->left);
}

// Lowers the statements of a body in order, freeing each. A stretch of
// module-level code keeps its scope begins: the jumps checked later read the
// ranges of the scopes their labels stand in.
void loadBody(AstNode* node, bool keepScopes) {
  ast.keepScopeNodes = keepScopes;
  for (AstNode* s = node->left; s;) {
    AstNode* next = s->next;
    astLoad(s);
    astFreeNode(s);
    s = next;
  }
  node->left = node->right = nullptr;
  ast.keepScopeNodes = false;
}

// The module-level procedure's locals made since the last stretch, declared
// before the statements that use them.
void declareNewModuleLocals(Symbol* proc) {
  Symbol* first = procState.moduleDeclared ? procState.moduleDeclared->next : proc->proc.localList.head;
  if (!first) return;
  astDeclareScopeLocals(first);
  procState.moduleDeclared = proc->proc.localList.tail;
}

// Whether module-level code can be written out up to here. Whatever still
// has to change statements near the start of the body or anywhere in it
// keeps it whole: dialects that hoist declarations or GOSUB's counter to the
// body's start, the profiling call, and errors (the body would not be
// emitted). Jumps not checked yet keep what follows them (their checks
// insert destructions before them).
bool moduleStretchAllowed(const AstNode* node) {
  if (!irActiveProcSwitch() || diagGetErrorCount() != 0) return false;
  if (!cfgDialectHas(DIALECT_BLOCK_SCOPES) || cfgDialectHas(DIALECT_GOSUB) || !cfgEnv.optionExplicit) return false;
  if (cfgGetOption(CFG_OPT_PROFILE)) return false;
  if (ast.typeIniPending > 0 || ast.bitfieldPending > 0) return false;
  // The DATA pointer is set right after the start-up call.
  if (cfgEnv.isMainModule && !cfgEnv.entryProcStartNode && procState.moduleBegun != node) return false;
  return true;
}

// Whether a module-level symbol can go once the stretch that made it is
// written out: labels the tree layer made (named ones stay for later
// jumps, RESTORE and DATA, undefined ones for the statement that defines
// them), closed blocks whose range no later jump check reads, and their
// plain locals. What the file end still declares from a block's list
// (static, shared and temporary variables) stays, and so does its block.
bool releasable(const Symbol* s) {
  constexpr uint64_t kept = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                            SYM_ATTRIB_PUBLIC | SYM_ATTRIB_TEMP | SYM_ATTRIB_LITERAL;
  switch (s->symClass) {
    case SYM_LABEL:
      return !s->name && s->lbl.defined && !s->lbl.dataTable;
    case SYM_VAR:
      if (s->scope == 0 || !(s->attrib & SYM_ATTRIB_LOCAL) || (s->attrib & kept)) return false;
      if (s->stats & SYM_STATS_GLOBALINSTANCE) return false;
      if (s->var.descVar && (s->var.descVar->attrib & kept)) return false;
      if ((s->attrib & SYM_ATTRIB_DESCRIPTOR) && s->var.describes && (s->var.describes->attrib & kept)) return false;
      return true;
    default:
      return false;
  }
}

// Gathers what a closed block holds that can go (every test is made
// before anything goes: a member may name another); true when all of it
// can and its range is read by no later check, so the block goes whole.
// A block kept for those checks keeps its variables too (a jump into it
// must not skip their initialisation), not the blocks inside it.
bool gatherBlock(Symbol* scope, std::vector<Symbol*>& gone) {
  size_t mark = gone.size();
  bool checked = scope->scp.scopeNode != nullptr;
  bool all = !checked;
  for (Symbol* m = scope->scp.memberList.head; m; m = m->next) {
    if (m->symClass == SYM_SCOPE ? gatherBlock(m, gone) : !checked && releasable(m))
      gone.push_back(m);
    else
      all = false;
  }
  if (!all) return false;
  gone.resize(mark);
  return true;
}

// After a stretch is written out: the module-level symbols made since the
// last one (the global list's newest), less the procedure's own labels.
void releaseStretchSymbols(AstNode* node, const IrProcSwitch* sw) {
  if (!sw->forget) return;
  std::vector<Symbol*>& gone = procState.released;
  gone.clear();
  for (Symbol* s = symGlobalList()->tail; s && !(s->stats & SYM_STATS_STRETCHKEPT); s = s->prev) {
    bool goes = false;
    if (s != node->w4.sym && s != node->w5.sym)
      goes = s->symClass == SYM_SCOPE ? gatherBlock(s, gone) : releasable(s);
    if (goes)
      gone.push_back(s);
    else
      s->stats |= SYM_STATS_STRETCHKEPT;
  }
  for (Symbol* s : gone) {
    sw->forget(s);
    symDelete(s, true);
  }
  gone.clear();
}

void writeModuleStretch(AstNode* node) {
  Symbol* proc = node->sym;
  BackendTable& ir = irActive();
  const IrProcSwitch* sw = irActiveProcSwitch();
  if (procState.moduleBegun != node) {
    // What the end of the body would insert at its start goes there now:
    // the DATA pointer of the main module (an empty first table when no
    // DATA came yet; later tables follow it) and the error location.
    if (cfgEnv.isMainModule) rtlCallDataRestore(nullptr, cfgEnv.entryProcStartNode);
    astProcAddErrLocationHead(node->left, proc);
    cfgEnv.entryProcStartNode = nullptr;
    node->w9.node = nullptr;
    procState.moduleBegun = node;
    procState.moduleDeclared = nullptr;
    proc->stats |= SYM_STATS_EMITTED;
    ir.irEmitProcBegin(proc, node->w4.sym);
    if (ir.irProcAllocArg)
      for (Symbol* p = proc->proc.paramList.head; p; p = p->next)
        if (p->symClass == SYM_PARAM && p->param.paramVar) ir.irProcAllocArg(proc, p->param.paramVar);
  } else {
    sw->resume();
  }
  ast.emit = -1;
  declareNewModuleLocals(proc);
  loadBody(node, true);
  sw->suspend();
  releaseStretchSymbols(node, sw);
  symReleaseOldChains();
  procState.moduleHeld = 0;
}

// The destruction of module-level variables at the end of module-level
// code that is written out in stretches goes out the same way: a module of
// many strings would otherwise hold a tree for each of them at once.
void destroyModuleLocals(AstNode* node, Symbol* last) {
  for (Symbol* s = last; s; s = s->prev) {
    if (s->symClass != SYM_VAR || !symVarNeedsDtor(s)) continue;
    if (AstNode* t = astBuildVarDestructor(s, -1)) astAppendStatement(t);
    if (procState.moduleBegun == node && procState.moduleHeld >= MODULE_STRETCH && !node->w6.ptr &&
        moduleStretchAllowed(node))
      writeModuleStretch(node);
  }
}

}  // namespace

void astProcListInit() {
  ast.procHead = ast.procTail = ast.curProc = nullptr;
  symHooks.addResultDecl = astAddResultDecl;
  symHooks.arrayDescTypeIni = [](Symbol* desc, Symbol* array) { return astBuildArrayDescTypeIni(desc, array, nullptr); };
  listInit(&ast.globInstPool, 32, sizeof(AstGlobalInstance), LF_THREAD_FREE | LF_TRACK_USED);
  ast.globCtorCount = ast.globDtorCount = 0;
  astStaticDtorsReset();
  procState.endNesting = 0;
  procState.contextDepth = 0;
  procState.moduleBegun = nullptr;
  procState.moduleHeld = 0;
  procState.moduleDeclared = nullptr;
}

void astProcListEnd() {
  procState.moduleBegun = nullptr;
  procState.moduleDeclared = nullptr;
  // The symbol table outlives this module: it must not call into it.
  symHooks.addResultDecl = nullptr;
  symHooks.arrayDescTypeIni = nullptr;
  ast.globCtorCount = ast.globDtorCount = 0;
  listEnd(&ast.globInstPool);
  ast.procHead = ast.procTail = ast.curProc = nullptr;
}

AstNode* astNewProcNode() {
  AstNode* n = astNewNode(AST_NODECLASS_PROC, 0, nullptr);
  n->prev = ast.procTail;
  n->next = nullptr;
  if (ast.procTail)
    ast.procTail->next = n;
  else
    ast.procHead = n;
  ast.procTail = n;
  return n;
}

void astDelProcNode(AstNode* node) {
  node->left = node->right = nullptr;
  if (node->prev)
    node->prev->next = node->next;
  else
    ast.procHead = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    ast.procTail = node->prev;
  astFreeNode(node);
}

AstNode* astProcBegin(Symbol* proc, int64_t moduleLevel) {
  AstNode* node = astNewProcNode();
  proc->proc.localList = {proc, nullptr, nullptr};
  if (ProcExtension* ext = proc->proc.procExt) ext->sourceFile = cfgEnv.sourceNameInterned;

  ast.curProc = ast.curScope = node;
  setParseContext(proc, moduleLevel != 0);
  if (!moduleLevel) enterProcContext(proc);

  Symbol* initLabel = symLookupOrAddLabel({}, SYM_LABEL_DEFINE);
  Symbol* exitLabel = symLookupOrAddLabel({}, 0);
  node->sym = proc;
  node->w1.ptr = nullptr;
  node->w2.i = symCtx().blockSerial;
  node->w3.i = 0;
  node->w4.sym = initLabel;
  node->w5.sym = exitLabel;
  node->w6.ptr = node->w7.ptr = nullptr;
  node->w8.i = moduleLevel;
  node->w9.ptr = nullptr;

  if (auto fn = irActive().irSetProcBeginLine) fn(proc);
  if (!(proc->pattrib & SYM_PATTRIB_NAKED)) {
    astProcAddParamVars(proc);
    bool hasResult = proc->dtype != 0 && proc->dtype != DT_NOTYPE;
    if (hasResult && !symProcGetResultVar(proc)) symAddResultVar(proc);
  }
  if (ProcExtension* ext = proc->proc.procExt) {
    ext->savedErrHandler = ext->savedModName = ext->savedFuncName = nullptr;
    ext->blockSerial = symCtx().blockSerial;
  }
  if (proc->stats & SYM_STATS_MAINPROC) {
    // The program's start-up calls; the driver inserts more after them.
    Symbol* argc = proc->proc.paramList.head ? proc->proc.paramList.head->param.paramVar : nullptr;
    Symbol* argv = proc->proc.paramList.tail ? proc->proc.paramList.tail->param.paramVar : nullptr;
    if (argc && argv)
      cfgEnv.entryProcStartNode = rtlCallInit(astNewVar(argc, 0, argc->dtype, argc->subtype),
                                              astNewVar(argv, 0, argv->dtype, argv->subtype));
  } else if (!(proc->pattrib & SYM_PATTRIB_NAKED) &&
             (proc->pattrib & (SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_DESTRUCTOR0)) && proc->parent &&
             proc->parent->symClass == SYM_STRUCT) {
    if (AstNode* vptr = astBuildVptrInit(proc->parent, proc)) astAppendStatement(vptr);
  }
  astAppendStatement(astNewLabel(initLabel, -1));
  return node;
}

int astProcEnd(int64_t callEnd) {
  AstNode* node = ast.curProc;
  Symbol* proc = node->sym;
  procState.endNesting++;
  node->w3.i = symCtx().blockSerial;

  bool moduleLevel = node->w8.i != 0;
  // Module-level code records its symbols in the global list.
  SymbolList* locals = moduleLevel ? symGlobalList() : &proc->proc.localList;
  if (diagGetErrorCount() == 0) {
    if ((proc->pattrib & SYM_PATTRIB_CONSTRUCTOR) && !(proc->pattrib & SYM_PATTRIB_NAKED) &&
        !(proc->stats & STATS_CTORPROLOGUE)) {
      proc->stats |= STATS_CTORPROLOGUE;
      astProcAddCtorPrologue(node, proc);
    }
    if (moduleLevel)
      destroyModuleLocals(node, locals->tail);
    else
      astScopeDestroyLocals(locals->tail);
  }
  astAppendStatement(astNewLabel(node->w5.sym, -1));
  astBuildGosubExit(proc);
  Symbol* first = locals->head;
  bool ok = symCheckUndefinedLabels(first) == 0;
  bool naked = (proc->pattrib & SYM_PATTRIB_NAKED) != 0;
  if (ok) {
    if ((proc->pattrib & SYM_PATTRIB_DESTRUCTOR) && !naked) astProcAddDtorEpilogue(proc);
    if ((proc->pattrib & SYM_PATTRIB_DESTRUCTOR0) && !naked) astProcAddSelfDelete(proc);
    if (!astCheckScopeBreaks(node)) ok = false;
    if (ok && !naked && diagGetErrorCount() == 0) astMoveStringResults(node);
  }
  if (ok && !naked) {
    if (procState.moduleBegun == node) {
      astProcAddErrLocationTail(proc);
    } else {
      AstNode* head = astProcAddProfileCall(node->left);
      astProcAddErrLocation(head, proc);
    }
    if (callEnd && moduleLevel) rtlCallEnd(nullptr);
    astProcInitResultObject(node->left, proc);
    astProcAddResultLoad(proc);
  }

  if (auto fn = irActive().irSetProcEndLine) fn(proc);

  bool lower = false;
  if (diagGetErrorCount() == 0 && ok) {
    proc->stats |= STATS_BODYCOMPLETE;
    if (procState.endNesting == 1) {
      if (moduleLevel) {
        lower = true;
      } else {
        bool isPublic = !(proc->attrib & SYM_ATTRIB_PRIVATE);
        bool waits = symProcUsesFwdRef(proc) && cfgGetOption(CFG_OPT_BACKEND) != CFG_BACKEND_GAS;
        if (isPublic && !waits)
          lower = true;
        else
          symDeleteList(&proc->proc.localList, true);
      }
    }
  } else {
    // The body is kept until the module-level procedure ends and still
    // refers to these symbols, so they only leave lookup here; releasing
    // the body deletes them.
    symDeleteList(&proc->proc.localList, true);
  }
  if (!moduleLevel) leaveProcContext();
  vectorizeIfAsked(node);

  if (lower) {
    if (moduleLevel)
      astLoadPendingProcs();
    else
      astLoadProc(node, -1);
  }

  astScopeProcEnd(node);
  ast.curProc = ast.curScope = ast.procHead;
  Symbol* entry = cfgEnv.entryProc;
  SymContext& ctx = symCtx();
  ctx.scopeLevel = 0;
  ctx.currentProc = entry;
  ctx.currentScopeSym = entry;
  procState.endNesting--;
  return ok ? -1 : 0;
}

AstNode* astProcessStatement(AstNode* tree) {
  if (!tree) return nullptr;
  if (ast.typeIniPending > 0) tree = astTypeIniExpandPending(tree);
  if (ast.bitfieldPending > 0) tree = astExpandBitfields(tree);
  tree = astOptimizeTree(tree);
  tree = astOptimizeSelfAssign(tree);
  tree = astRewriteStrConcat(tree);
  if (ast.flushTemps) {
    // Most statements leave no temporary: the list's walk is skipped then.
    AstNode* dtors = nullptr;
    if (ast.dtorPool.usedTail)
      dtors = astDtorListFlush(0);
    else
      ast.lastMarker = 0;
    tree = astNewLink(tree, dtors, 0);
  }
  return tree;
}

namespace {

// A call or an assignment whose result is a string or a wide string that
// may need memory.
bool makesString(const AstNode* tree) {
  if (!tree) return false;
  DataType base = dtypeBase(tree->dtype);
  if ((tree->cls == AST_NODECLASS_CALL || tree->cls == AST_NODECLASS_ASSIGN) &&
      (base == DT_STRING || base == DT_WSTRING) && !rtlIsTempDescCall(tree))
    return true;
  return makesString(tree->left) || makesString(tree->right);
}

}  // namespace

AstNode* astAppendStatement(AstNode* tree) {
  tree = astProcessStatement(tree);
  if (!tree) return nullptr;
  appendToBody(ast.curProc, tree);
  // Under error checking a string that could not be allocated is the error
  // of the statement that wanted it (a procedure's end hands over what its
  // statements made).
  if (cfgGetOption(CFG_OPT_ERRORCHECK) && procState.endNesting == 0 && makesString(tree))
    if (AstNode* check = astProcessStatement(rtlNoMemoryCheck())) appendToBody(ast.curProc, check);
  return tree;
}

AstNode* astInsertStatementAfter(AstNode* tree, AstNode* after) {
  tree = astProcessStatement(tree);
  if (!tree) return nullptr;
  insertAfter(ast.curProc, tree, after);
  return tree;
}

void astInsertLabelAfter(Symbol* label, AstNode* after) {
  // A label takes no temporaries: the ones of the statement being parsed
  // stay where they are.
  if (AstNode* node = astNewLabel(label, 1)) insertAfter(ast.curProc, node, after);
}

void astInsertStatement(AstNode* tree) {
  if (!tree) return;
  AstNode* proc = ast.curProc;
  AstNode* at = proc->w9.node ? proc->w9.node : proc->left;
  ast.flushTemps = 0;
  tree = astProcessStatement(tree);
  ast.flushTemps = -1;
  if (!tree) return;
  if (at)
    insertAfter(proc, tree, at);
  else
    appendToBody(proc, tree);
  proc->w9.node = tree;
}

AstNode* astFirstCodeNode(AstNode* procNode) {
  for (AstNode* s = procNode->left; s; s = s->next) {
    switch (s->cls) {
      case AST_NODECLASS_NOP: case AST_NODECLASS_LABEL: case AST_NODECLASS_DECL: case AST_NODECLASS_LIT:
      case AST_NODECLASS_DATASTMT: case AST_NODECLASS_DBG:
        break;
      default:
        return s;
    }
  }
  return nullptr;
}

void astLoadProc(AstNode* node, int64_t emit) {
  Symbol* proc = node->sym;
  // Written out in part already: the back end holds its start.
  bool resumed = procState.moduleBegun == node;
  if (resumed) emit = -1;
  // The exit procedures of its static objects come just before it.
  if (emit) astProcEmitStaticDtors(proc);
  ast.curProc = ast.curScope = node;
  ast.emit = emit;
  bool moduleLevel = node->w8.i != 0;
  setParseContext(proc, moduleLevel);
  if (!moduleLevel) enterProcContext(proc);

  BackendTable& ir = irActive();
  if (resumed) {
    irActiveProcSwitch()->resume();
    declareNewModuleLocals(proc);
    procState.moduleBegun = nullptr;
  } else if (emit) {
    proc->stats |= SYM_STATS_EMITTED;
    ir.irEmitProcBegin(proc, node->w4.sym);
    // Module-level code keeps its variables in the global list, parameters
    // too (main's argc and argv): they reach the back end from here.
    if (moduleLevel && ir.irProcAllocArg)
      for (Symbol* p = proc->proc.paramList.head; p; p = p->next)
        if (p->symClass == SYM_PARAM && p->param.paramVar) ir.irProcAllocArg(proc, p->param.paramVar);
    astDeclareScopeLocals(proc->proc.localList.head);
  }
  loadBody(node, false);
  if (emit) {
    ir.irEmitProcEnd(proc, node->w4.sym, node->w5.sym);
    ir.irEmitProcStatics(proc->proc.localList.head);
  }

  symDeleteList(&proc->proc.localList, false);
  if (!moduleLevel) leaveProcContext();
  vectorizeIfAsked(node);
  astDelProcNode(node);
  ast.emit = -1;
}

void astLoadPendingProcs() {
  astBuildGlobalCtorDtorProcs();
  while (AstNode* node = ast.procHead) {
    Symbol* proc = node->sym;
    bool emit = (proc->stats & STATS_BODYCOMPLETE) &&
                (!(proc->attrib & SYM_ATTRIB_PRIVATE) || (proc->stats & SYM_STATS_QUEUED));
    if (emit && (proc->attrib & SYM_ATTRIB_PRIVATE) && (proc->stats & SYM_STATS_MODLEVELPROC))
      emit = !bodyIsEmpty(node);
    astLoadProc(node, emit ? -1 : 0);
  }
}

void astModuleLevelLineEnd(bool blockOpen) {
  AstNode* node = ast.curProc;
  if (blockOpen || !node || node->w8.i == 0 || ast.curScope != node || procState.endNesting != 0) return;
  if (procState.moduleHeld < MODULE_STRETCH || !moduleStretchAllowed(node)) return;
  if (node->w6.ptr) astCheckScopeBreaksSoFar(node);
  if (node->w6.ptr) return;
  writeModuleStretch(node);
}

bool astModuleLevelBegun() { return procState.moduleBegun != nullptr; }

void astDeclareScopeLocals(Symbol* first) {
  BackendTable& ir = irActive();
  bool cBackend = cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GCC;
  for (Symbol* s = first; s; s = s->next) {
    if (s->symClass != SYM_VAR) continue;
    if (cBackend) {
      if (s->attrib & SYM_ATTRIB_TEMP) ir.irEmitDecl(s);
      continue;
    }
    if (s->attrib & (SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC)) continue;
    if (s->attrib & (SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF))
      ir.irProcAllocArg(ast.curProc->sym, s);
    else
      ir.irProcAllocLocal(ast.curProc->sym, s);
  }
}
