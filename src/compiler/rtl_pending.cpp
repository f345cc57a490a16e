// Stand-ins for services that the runtime-procedure declarations call and
// whose owners (procedure creation and overload resolution in the symbol
// table, calls, arguments, assignments and addresses in the tree layer, the
// link-library set of the option store) are not in the build yet. Each is a
// weak definition with the owner's name and meaning in its simplest form;
// the owner's definition replaces it, and this file goes when all are there.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ast.h"
#include "cfg.h"
#include "diag.h"
#include "hash.h"
#include "rtl.h"

#define RTL_STANDIN [[gnu::weak]]

namespace {
int64_t protoSerial;

void moveParams(Symbol* from, Symbol* to) {
  to->proc.paramList = from->proc.paramList;
  to->proc.paramList.owner = to;
  for (Symbol* p = to->proc.paramList.head; p; p = p->next) {
    p->list = &to->proc.paramList;
    p->parent = to;
  }
  to->proc.paramCount = from->proc.paramCount;
  to->proc.optParamCount = from->proc.optParamCount;
  to->proc.callConv = from->proc.callConv;
  std::free(from);
}

Symbol* addProc(Symbol* header, const char* name, const char* alias, Dtype dtype, Symbol* subtype, uint64_t attrib,
                uint64_t pattrib, int32_t callConv, int options) {
  Symbol* ns = symCurrentNamespace();
  ScopeHashNode* hash = symCurrentHashNode();
  Symbol* existing = nullptr;
  if (name && *name) existing = symLookupByNameAndClass(ns, name, SYM_PROC, options & 0x1, false);
  int newOptions = SYM_NEW_HASHED | (options & 0x1);
  if (existing) {
    if (!(existing->pattrib & SYM_PATTRIB_OVERLOADED) || !(pattrib & SYM_PATTRIB_OVERLOADED)) return nullptr;
    newOptions |= SYM_NEW_NOCHECK;
  } else if (options & 0x80) {
    newOptions |= SYM_NEW_NOCHECK;
  }
  Symbol* sym = symNew(newOptions, nullptr, symCurrentList(), hash, SYM_PROC, name ? name : "", alias, dtype, subtype,
                       attrib | SYM_ATTRIB_SHARED, pattrib);
  if (!sym) return nullptr;
  moveParams(header, sym);
  sym->proc.callConv = callConv;
  if (alias) sym->stats |= SYM_STATS_ALIASGIVEN;
  if (options & 0x10) sym->stats |= SYM_STATS_RTLPROC;
  if (options & 0x4) sym->stats |= SYM_STATS_PROCDEFINED;
  int16_t count = sym->proc.paramCount;
  if (existing) {
    sym->proc.nextOverload = existing->proc.nextOverload;
    existing->proc.nextOverload = sym;
    if (count < existing->proc.minParams) existing->proc.minParams = count;
    if (count > existing->proc.maxParams) existing->proc.maxParams = count;
  } else {
    sym->proc.minParams = sym->proc.maxParams = count;
  }
  symProcCalcRealResult(sym);
  return sym;
}

AstNode* nthParamArg(AstNode* call, int64_t n) {
  AstNode* a = call->left;
  for (int64_t i = 0; a && i < n; i++) a = a->right;
  return a;
}
}  // namespace

RTL_STANDIN Symbol* symNewProcHeader(const char*) {
  auto* h = static_cast<Symbol*>(std::calloc(1, sizeof(Symbol)));
  h->symClass = SYM_PROC;
  h->dtype = DT_NOTYPE;
  h->proc.realDtype = DT_NOTYPE;
  h->proc.callConv = cfgEnv.defaultCallConv;
  h->proc.paramList.owner = h;
  return h;
}

RTL_STANDIN Symbol* symAddParameter(Symbol* proc, const char* name, Dtype dtype, Symbol* subtype, int64_t descDims,
                                    int64_t mode, uint64_t attrib) {
  Symbol* p = symNew(0, nullptr, &proc->proc.paramList, nullptr, SYM_PARAM, name ? name : "", nullptr, dtype, subtype,
                     attrib, 0);
  if (!p) return nullptr;
  p->parent = proc;
  p->param.paramMode = int32_t(mode);
  p->param.descDims = descDims;
  p->length = mode == PARAM_VARARG ? 0 : symCalcParamLen(dtype, subtype, int(mode));
  proc->proc.paramCount++;
  return p;
}

RTL_STANDIN void symParamSetDefault(Symbol* proc, Symbol* param, AstNode* expr) {
  if (!expr) return;
  param->param.defaultExpr = expr;
  proc->proc.optParamCount++;
}

RTL_STANDIN Symbol* symAddProcDecl(Symbol* header, const char* name, const char* alias, Dtype dtype, Symbol* subtype,
                                   uint64_t attrib, uint64_t pattrib, int32_t callConv, int32_t options) {
  return addProc(header, name, alias, dtype, subtype, attrib, pattrib, callConv, options);
}

RTL_STANDIN Symbol* symAddProcPtrType(Symbol* header, Dtype dtype, Symbol* subtype, uint64_t attrib,
                                      uint64_t pattrib, int32_t callConv) {
  std::string name = "{zqfp}" + std::to_string(++protoSerial);
  Symbol* proto = addProc(header, name.c_str(), nullptr, dtype, subtype, attrib, pattrib, callConv, 0x85);
  if (proto) proto->stats |= SYM_STATS_PROCPTRPROTO;
  return proto;
}

RTL_STANDIN ProcExtension* symProcGetExtension(Symbol* proc) {
  if (!proc->proc.procExt) proc->proc.procExt = static_cast<ProcExtension*>(std::calloc(1, sizeof(ProcExtension)));
  return proc->proc.procExt;
}

RTL_STANDIN Symbol* symGetOpOverloads(Symbol*, int64_t) { return nullptr; }

RTL_STANDIN Symbol* symFindBestOverload(Symbol* proc, int64_t argCount, CallArg* first, int* errNum, int) {
  *errNum = 0;
  Symbol* best = nullptr;
  int bestScore = 0;
  for (Symbol* p = proc; p; p = p->proc.nextOverload) {
    if (p->proc.paramCount < argCount) continue;
    int score = 0;
    bool fits = true;
    Symbol* param = p->proc.paramList.head;
    for (CallArg* a = first; a; a = a->next, param = param->next) {
      int s = symTypeMatchScore(param->dtype, param->subtype, param->param.paramMode, a->expr->dtype,
                                a->expr->subtype);
      if (s <= 0) fits = false;
      score += s;
    }
    if (fits && score > bestScore) {
      best = p;
      bestScore = score;
    }
  }
  return best;
}

RTL_STANDIN CallArg* symArgListAdd(LinkedList* pool, CallArgList* list, int atHead) {
  auto* a = static_cast<CallArg*>(listNewNode(pool));
  std::memset(a, 0, sizeof(CallArg));
  if (atHead) {
    a->next = list->head;
    list->head = a;
    if (!list->tail) list->tail = a;
  } else {
    if (list->tail) list->tail->next = a;
    else list->head = a;
    list->tail = a;
  }
  list->count++;
  return a;
}

RTL_STANDIN void symArgListFree(LinkedList* pool, CallArgList* list) {
  for (CallArg* a = list->head; a;) {
    CallArg* next = a->next;
    listDeleteNode(pool, a);
    a = next;
  }
  *list = {};
}

// A CALL keeps its ARG nodes as a chain from `left` through their `right`
// words; an ARG holds its expression in `left` and its parameter in `sym`.
RTL_STANDIN AstNode* astNewCall(Symbol* proc, AstNode* ptrExpr) {
  AstNode* call = astNewNode(AST_NODECLASS_CALL, proc->dtype, proc->subtype);
  call->sym = proc;
  call->w1.i = 0;  // argument count; pooled nodes keep stale words
  call->w2.node = ptrExpr;
  if (proc->proc.rtlCallback) proc->proc.rtlCallback(proc);
  return call;
}

RTL_STANDIN AstNode* astNewArg(AstNode* call, AstNode* arg, Dtype dtype, int64_t mode) {
  Symbol* proc = call->sym;
  int64_t index = call->w1.i;
  Symbol* param = proc->proc.paramList.head;
  for (int64_t i = 0; param && i < index; i++) {
    if (param->param.paramMode == PARAM_VARARG) break;
    param = param->next;
  }
  if (!param) {
    diagErrorEx(1, nullptr, 0, 0, nullptr);
    return nullptr;
  }
  if (!arg) {
    if (!param->param.defaultExpr) {
      diagErrorEx(1, nullptr, 0, 0, nullptr);
      return nullptr;
    }
    arg = astCloneTree(param->param.defaultExpr);
  }
  AstNode* node = astNewNode(AST_NODECLASS_ARG, dtype == DT_NOTYPE ? arg->dtype : dtype, arg->subtype);
  node->left = arg;
  node->sym = param;
  node->w1.i = mode < 0 ? param->param.paramMode : mode;
  if (index == 0) call->left = node;
  else nthParamArg(call, index - 1)->right = node;
  call->w1.i = index + 1;
  return call;
}

RTL_STANDIN AstNode* astNewAssign(AstNode* dst, AstNode* src, int64_t) {
  AstNode* n = astNewNode(AST_NODECLASS_ASSIGN, dst->dtype, dst->subtype);
  n->left = dst;
  n->right = src;
  return n;
}

RTL_STANDIN AstNode* astNewAddrOf(AstNode* expr, int64_t op) {
  AstNode* n = astNewNode(AST_NODECLASS_ADDROF, dtypeAddrOf(expr->dtype), expr->subtype);
  n->left = expr;
  n->w1.i = op;
  return n;
}

RTL_STANDIN AstNode* astBuildVarClear(AstNode* var) {
  AstNode* n = astNewNode(AST_NODECLASS_MEM, 0, nullptr);
  n->w1.i = AST_OP_MEMCLEAR;
  n->left = astCloneTree(var);
  return n;
}

RTL_STANDIN AstNode* astBuildVarAddrOf(Symbol* sym) {
  return astNewAddrOf(astNewVar(sym, 0, sym->dtype, sym->subtype), AST_OP_ADDROF);
}

RTL_STANDIN void cfgAddLibrary(std::string_view name) {
  if (name == "zqgfx?") {
    cfgSetOption(CFG_OPT_GFX, -1);
    return;
  }
  if (cfgEnv.moduleLibraries) nameSetAdd(cfgEnv.moduleLibraries, name, 0);
}
