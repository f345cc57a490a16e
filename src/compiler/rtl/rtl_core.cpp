// Declaration of the runtime library's procedures from the static family
// tables, the per-module lookup cache of fixed slots, and the helpers that
// every family's call builders share. A cache slot only points into the
// module's symbol table, so rtlEnd must clear it before that table dies.
#include <array>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

// State shared by the lookup and call helpers. The cache holds borrowed symbols, while the pool
// owns the argument nodes that rtlCallOverloaded takes and gives back within one call.
struct RtlState {
  std::array<Symbol*, RTL_PROCS> cache;  // by RtlProcId
  LinkedList argPool;                    // CallArg nodes of rtlCallOverloaded
  bool poolOpen;
};
// Static storage starts zeroed, so before the first rtlInit the cache slots are null and the pool
// counts as closed.
RtlState rs;

// The start and end steps of one family; either may be null, since rtlInit and rtlEnd test the
// pointer before calling it.
struct RtlFamily {
  void (*init)();
  void (*end)();
};

// In declaration order.
constexpr std::array<RtlFamily, 15> families = {{
    {rtlArrayModInit, rtlArrayModEnd},
    {rtlConsoleModInit, rtlConsoleModEnd},
    {rtlDataModInit, rtlDataModEnd},
    {rtlErrorModInit, rtlErrorModEnd},
    {rtlFileModInit, rtlFileModEnd},
    {rtlGfxModInit, rtlGfxModEnd},
    {rtlMacroModInit, rtlMacroModEnd},
    {rtlMathModInit, rtlMathModEnd},
    {rtlMemModInit, rtlMemModEnd},
    {rtlPrintModInit, rtlPrintModEnd},
    {rtlProfileModInit, rtlProfileModEnd},
    {rtlStringModInit, rtlStringModEnd},
    {rtlSystemModInit, rtlSystemModEnd},
    {rtlGosubModInit, rtlGosubModEnd},
    {rtlTypeTestModInit, rtlTypeTestModEnd},
}};

int32_t dialect() { return int32_t(cfgGetOption(CFG_OPT_LANG)); }

bool rowApplies(const RtlProcDef& row) {
  bool yes = true;
  if (row.flags & RTL_MT) yes = cfgDialectHas(DIALECT_THREADS);
  if ((row.flags & RTL_X86ONLY) && cfgGetCpuFamily() != CFG_FAMILY_X86) yes = false;
  // The dialect tests below assign to yes instead of combining with it. Without this guard, a row
  // already refused for threads or CPU family would be let back in by a matching dialect.
  if (yes) {
    if (row.flags & RTL_QBONLY) yes = dialect() == CFG_LANG_QB;
    if (row.flags & RTL_ZQONLY) yes = dialect() == CFG_LANG_ZQ;
    if (row.flags & RTL_NOTZQ) yes = dialect() != CFG_LANG_ZQ;
  }
  return yes;
}

bool isFloat(Dtype d) {
  Dtype t = dtypeBasePtr(d);
  return t == DT_SINGLE || t == DT_DOUBLE;
}

// The default tree of one slot; null when it has none.
AstNode* slotDefault(const RtlParamDef& p) {
  // A null result is what marks the parameter as having no default when it reaches
  // symParamSetDefault.
  if (!p.optional) return nullptr;
  Dtype t = dtypeBasePtr(p.dtype);
  // The table stores defaults as integers, so a floating-point slot converts its value here; a
  // default of 1 becomes 1.0.
  if (isFloat(p.dtype)) return astNewConstFloat(double(p.defaultValue), p.dtype);
  if (t == DT_STRING) return astNewStrLiteral("");
  return astNewConstInt(p.defaultValue, p.dtype, nullptr);
}

// The prototype of a procedure-pointer parameter at slot i; i moves past its
// parameter and result slots.
Symbol* declareProto(const RtlProcDef& row, int64_t& i) {
  // In a procedure-pointer slot, defaultValue is not a default but the number of prototype
  // parameters that follow. With i = 2, a count of 2 and paramCount 6, slots 3 and 4 become the
  // parameters and slot 5 the result. i is left at 5, so the caller's own i++ moves on to 6.
  int64_t count = row.params[i].defaultValue;
  Symbol* header = symNewProcHeader({});
  for (int64_t k = 0; k < count && i + 1 < row.paramCount; k++) {
    const RtlParamDef& p = row.params[++i];
    Symbol* param = symAddParameter(header, {}, p.dtype, nullptr, p.mode == PARAM_BYDESC ? -1 : 0, int(p.mode), 0);
    if (param) symParamSetDefault(header, param, slotDefault(p));
  }
  // When no slot is left for the result, the prototype gets result type 0.
  Dtype result = i + 1 < row.paramCount ? row.params[++i].dtype : 0;
  return symAddProcPtrType(header, result, nullptr, 0, 0, cfgEnv.defaultCallConv);
}

}  // namespace

// Answers true once per restart count. The first call under a new count clears done, sets it to -1
// and returns true; later calls return false until the count changes, so work done before a
// restart is done again after it.
bool rtlOnceDue(RtlOnceMarker& marker) {
  int64_t count = cfgGetRestartCount();
  if (marker.restartCount != count) {
    marker.restartCount = count;
    marker.done = 0;
  }
  if (marker.done) return false;
  marker.done = -1;
  return true;
}

void rtlDeclareTable(const RtlProcDef* table) {
  // Both names of a qb row are copied by the symbol table, so the buffers
  // serve the next row again.
  std::string qbName, qbAlias;
  for (const RtlProcDef* row = table; row->name; row++) {
    int32_t callConv = row->callConv == CALLCONV_DEFAULT ? cfgEnv.defaultCallConv : int32_t(row->callConv);
    if (!rowApplies(*row)) continue;

    Symbol* header = symNewProcHeader({});
    for (int64_t i = 0; i < row->paramCount; i++) {
      const RtlParamDef& p = row->params[i];
      // A slot without a type is declared as an any pointer.
      Dtype dtype = p.dtype == DT_NOTYPE ? rtlPtr(DT_ANY) : p.dtype;
      Symbol* proto = nullptr;
      AstNode* dflt = nullptr;
      if (dtypeBasePtr(p.dtype) == rtlPtr(DT_FUNCTION) && p.optional) {
        // declareProto moves i past the prototype's slots, so the index of the pointer slot itself
        // has to be kept for its type and mode.
        int64_t at = i;
        proto = declareProto(*row, i);
        Symbol* param = symAddParameter(header, {}, row->params[at].dtype, proto, 0, int(row->params[at].mode), 0);
        // The slot's defaultValue was used up as the parameter count, so no default tree is built
        // from it.
        if (param) symParamSetDefault(header, param, nullptr);
        continue;
      }
      dflt = slotDefault(p);
      Symbol* param = symAddParameter(header, {}, dtype, nullptr, p.mode == PARAM_BYDESC ? -1 : 0, int(p.mode), 0);
      if (param) symParamSetDefault(header, param, dflt);
    }

    uint64_t attrib = (row->flags & RTL_DOLLAR) ? uint64_t(SYM_ATTRIB_SUFFIXED) : 0;
    uint64_t pattrib = (row->flags & RTL_OVERLOADED) ? uint64_t(SYM_PATTRIB_OVERLOADED) : 0;
    const char* name = row->name;
    const char* alias = row->alias;
    // In the qb dialect such a row is declared with two leading underscores. The link name must
    // not change with it, so a row without an alias first takes its plain name as alias: a row foo
    // is then declared as __foo but still links to foo.
    if ((row->flags & RTL_QBUNDERSCORE) && dialect() == CFG_LANG_QB) {
      if (!alias) {
        qbAlias = name;
        alias = qbAlias.c_str();
      }
      qbName = std::string("__") + name;
      name = qbName.c_str();
    }
    if (!alias) alias = name;

    Symbol* proc = symAddProcDecl(header, name, alias, row->result, nullptr, attrib, pattrib, callConv, 0x14);
    // The header was not taken over by a procedure, so it is deleted here. The error names the
    // row, and the remaining rows are still declared.
    if (!proc) {
      symDelete(header, false);
      diagErrorEx(ERR_DUPLICATED_DEFINITION, row->name, 0, DIAG_COMMA, nullptr);
      continue;
    }
    proc->proc.rtlCallback = row->callback;
    if (row->flags & RTL_ERRORCHECK) proc->stats |= SYM_STATS_ERRORRESULT;
    if (row->flags & RTL_NOSIDEEFFECTS) proc->stats |= SYM_STATS_NOSIDEEFFECTS;
  }
}

// Only registers the entry points; no procedure is declared until the rtlInit hook runs.
void rtlInstallHooks() {
  cfgModuleHooks.rtlInit = rtlInit;
  cfgModuleHooks.rtlEnd = rtlEnd;
}

// Matches the whole name, case included, by a linear search. The array size must equal the number
// of entries, because spare elements would be empty views and would match an empty link name.
bool rtlIsCLibraryName(std::string_view linkName) {
  static constexpr std::array<std::string_view, 34> names = {
      "__divdi3", "__udivdi3", "__moddi3", "__umoddi3", "__fixunsdfdi", "pow",    "asinf",  "asin",   "acosf",
      "acos",     "tanf",      "tan",      "atanf",     "atan",         "abs",    "llabs",  "fabsf",  "fabs",
      "atan2f",   "atan2",     "malloc",   "calloc",    "realloc",      "free",   "memset", "memmove", "memcpy",
      "__main",   "atexit",    "_mcount",  "mcount",    "_monstartup", "setjmp", "_setjmp"};
  for (std::string_view n : names)
    if (n == linkName) return true;
  return false;
}

void rtlInit() {
  listInit(&rs.argPool, 32, int32_t(sizeof(CallArg)), LF_THREAD_FREE | LF_TRACK_USED);
  rs.poolOpen = true;
  for (const RtlFamily& f : families)
    if (f.init) f.init();
}

void rtlEnd() {
  // Families end in the reverse of their start order, so a later one can still rely on an earlier
  // one while it shuts down.
  for (auto f = families.rbegin(); f != families.rend(); ++f)
    if (f->end) f->end();
  // The flag keeps the pool from being ended twice, or ended when rtlInit has not run.
  if (rs.poolOpen) listEnd(&rs.argPool);
  rs.poolOpen = false;
  rs.cache.fill(nullptr);
}

Symbol* rtlLookupProc(const char* name, int32_t slot) {
  // A filled slot is returned without looking at name, so each slot must be used with one name
  // only.
  if (rs.cache[slot]) return rs.cache[slot];
  std::string looked = name;
  SymbolChain* chain = symLookupAt(symGlobalNamespace(), looked, false, false);
  // Finds the rows that rtlDeclareTable declared with the underscore prefix. The plain name is
  // tried first, so it wins when both exist.
  if (!chain && dialect() == CFG_LANG_QB) {
    looked = std::string("__") + name;
    chain = symLookupAt(symGlobalNamespace(), looked, false, false);
  }
  if (!chain) {
    diagErrorEx(ERR_UNDEFINED_SYMBOL, looked.c_str(), 0, DIAG_COMMA, nullptr);
    return nullptr;
  }
  // Only a hit is cached; a failed lookup reports its error again on the next call. For an
  // overloaded name, the slot holds the first symbol of the chain.
  rs.cache[slot] = chain->sym;
  return chain->sym;
}

// Resolves the overload on a temporary argument list, then builds the call from the same
// expressions. The list nodes go back to the shared pool on each way out. A null second means a
// call with one argument. When no overload fits, the result is null and no error is reported here.
AstNode* rtlCallOverloaded(Symbol* proc, AstNode* first, AstNode* second) {
  CallArgList list{};
  CallArg* arg = symArgListAdd(&rs.argPool, &list, false);
  arg->expr = first;
  arg->mode = PARAM_BYVAL;
  if (second) {
    arg = symArgListAdd(&rs.argPool, &list, false);
    arg->expr = second;
    arg->mode = PARAM_BYVAL;
  }
  int err = 0;
  Symbol* best = symFindBestOverload(proc, list.count, &list, &err, 0);
  if (!best) {
    symArgListFree(&rs.argPool, &list);
    return nullptr;
  }
  AstNode* call = astNewCall(best, nullptr);
  for (CallArg* a = list.head; a; a = a->next) {
    if (!astNewArg(call, a->expr, DT_NOTYPE, PARAM_BYVAL)) {
      symArgListFree(&rs.argPool, &list);
      return nullptr;
    }
  }
  symArgListFree(&rs.argPool, &list);
  return call;
}

// Gives the length that runtime string procedures take: -1 for pointers and for types without a
// fixed length, such as STRING, and 0 for a length that is not known. A WSTRING counts characters,
// so a symbol of 40 bytes with 4-byte characters gives 10.
int64_t rtlCalcStrLen(AstNode* expr, Dtype dtype) {
  if (dtypeIsPtr(dtype)) return -1;
  const Symbol* sym = expr ? expr->sym : nullptr;
  // The symbol's length is used only when its type is that of the expression; otherwise it would
  // describe something else.
  bool own = sym && dtypeBasePtr(sym->dtype) == dtypeBasePtr(dtype);
  switch (dtypeBase(dtype)) {
    case DT_BYTE:
    case DT_UBYTE: return 0;
    case DT_ZSTRING:
    case DT_FIXSTR: return own ? sym->length : 0;
    case DT_WSTRING: return own ? sym->length / symWcharSize() : 0;
    default: return -1;
  }
}

// For a WSTRING this gives characters, as rtlCalcStrLen does; for types other than the three
// string ones it gives the size from symCalcLen.
int64_t rtlCalcExprLen(AstNode* expr) {
  Dtype d = dtypeBasePtr(expr->dtype);
  if (d == DT_ZSTRING || d == DT_WSTRING || d == DT_FIXSTR) return rtlCalcStrLen(expr, expr->dtype);
  return symCalcLen(expr->dtype, expr->subtype);
}

AstNode* rtlNewCall(const char* name, int32_t slot) {
  Symbol* proc = rtlLookupProc(name, slot);
  return proc ? astNewCall(proc, nullptr) : nullptr;
}

bool rtlArg(AstNode* call, AstNode* arg, Dtype dtype, int64_t mode) {
  return astNewArg(call, arg, dtype, mode) != nullptr;
}

AstNode* rtlIntConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }
// The bits pass through a signed value: the largest 64-bit number travels as -1 and is unsigned
// again by its type.
AstNode* rtlUintConst(uint64_t value) { return astNewConstInt(int64_t(value), DT_UINTEGER, nullptr); }

// INTEGER, UINTEGER and ENUM are as wide as a pointer of the target, so their size follows
// symPointerSize.
int64_t rtlIntTypeSize(Dtype d) {
  switch (dtypeBase(d)) {
    case DT_INTEGER:
    case DT_UINTEGER:
    case DT_ENUM: return symPointerSize();
    default: return symCalcLen(dtypeBase(d), nullptr);
  }
}
