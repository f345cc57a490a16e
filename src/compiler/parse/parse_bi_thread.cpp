// THREADCALL sub(args): the SUB's ordinary call is parsed, so arguments are
// matched and defaults filled in as for any call, and is then rewritten into
// one call of the runtime's variadic thread starter. That call carries a type
// code and the address of every argument, so the runtime can rebuild the call
// on the new thread; values that are not variables go through temporaries.
#include <algorithm>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

// CODE_UDT is the one code that is followed by more: a field count, then the code of each field.
// The other two stand alone.
constexpr int64_t CODE_UDT = 12, CODE_POINTER = 13, CODE_STRCOPY = 14;

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// The field count and the field codes sent after it both rest on this test, so they agree. A
// static member takes no room in the object and is left out of both.
bool isDataField(const Symbol* s) { return s->symClass == SYM_FIELD && !(s->attrib & SYM_ATTRIB_STATIC); }

int64_t dataFieldCount(const Symbol* udt) {
  int64_t n = 0;
  for (const Symbol* f = udt->udt.memberList.head; f; f = f->next) n += isDataField(f);
  return n;
}

const Symbol* firstDataField(const Symbol* udt) {
  for (const Symbol* f = udt->udt.memberList.head; f; f = f->next)
    if (isDataField(f)) return f;
  return nullptr;
}

// A struct with one data field takes that field's code: one holding just a DOUBLE gives 11, one
// holding just a STRING is refused. Unions, structs with a packing value and structs without data
// fields give -1.
int64_t udtCode(const Symbol* udt) {
  if (!udt || (udt->udt.udtFlags & (UDT_UNION | UDT_HASANONUNION)) || udt->udt.packing) return -1;
  int64_t n = dataFieldCount(udt);
  if (n == 0) return -1;
  if (n == 1) return parseThreadCallTypeCode(const_cast<Symbol*>(firstDataField(udt)), -1);
  return CODE_UDT;
}

// The argument trees of a call, in parameter order, each with the passing
// mode written at the call site; taken out of their ARG nodes.
struct CallArgs {
  std::vector<AstNode*> exprs;
  std::vector<int64_t> modes;
};

CallArgs takeArgs(AstNode* call) {
  CallArgs args;
  // Inserting at the front turns the chain's order round. Clearing left detaches the expression,
  // so it survives when the caller deletes the call; the mode must be read while the ARG node
  // still exists.
  for (AstNode* a = call->right; a; a = a->right) {
    args.exprs.insert(args.exprs.begin(), a->left);
    args.modes.insert(args.modes.begin(), astArgPassMode(a));
    a->left = nullptr;
  }
  return args;
}

void freeArgs(CallArgs& args, size_t from) {
  for (size_t i = from; i < args.exprs.size(); i++) astDeleteTree(args.exprs[i]);
}

// A string argument held by a temporary of the calling statement: that
// temporary is gone before the thread reads it, so the runtime copies it.
bool isStringTemp(const Symbol* param, const AstNode* arg) {
  if (param->param.paramMode == PARAM_BYDESC || dtypeBasePtr(param->dtype) != DT_STRING) return false;
  // The value of a link is its right side, while an address or conversion wraps its left. What
  // lies beneath decides: a named string variable is no temporary and keeps CODE_POINTER.
  for (;;) {
    if (arg && arg->cls == AST_NODECLASS_LINK) arg = arg->right;
    else if (arg && (arg->cls == AST_NODECLASS_ADDROF || arg->cls == AST_NODECLASS_CONV)) arg = arg->left;
    else break;
  }
  return arg && arg->cls == AST_NODECLASS_VAR && arg->sym && (arg->sym->attrib & SYM_ATTRIB_TEMP);
}

// 1 for cdecl anywhere, 0 for stdcall on win32; -1 refused.
int64_t convCode(const Symbol* proc) {
  // A SUB that names no convention is judged by the configured default.
  int32_t conv = proc->proc.callConv == CALLCONV_DEFAULT ? cfgEnv.defaultCallConv : proc->proc.callConv;
  if (conv == CALLCONV_CDECL) return 1;
  if ((conv == CALLCONV_STDCALL || conv == CALLCONV_STDCALL_MS) && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32)
    return 0;
  return -1;
}

}  // namespace

int64_t parseThreadCallTypeCode(Symbol* sym, int asField) {
  Dtype d = sym->dtype;
  // Bitfields and arrays are refused as struct fields only; for a parameter this test is skipped.
  if (asField && (sym->var.bits || sym->var.dimCount != 0)) return -1;
  // Pointers must be caught before the switch, which sees only the base type: a DOUBLE PTR is 13,
  // not 11.
  if (dtypeIsPtr(d)) return CODE_POINTER;
  bool wide = symPointerSize() == 8;
  switch (dtypeBase(d)) {
    case DT_BYTE: return 2;
    case DT_UBYTE:
    case DT_ZSTRING: return 3;
    case DT_SHORT: return 4;
    case DT_USHORT: return 5;
    case DT_LONG: return 6;
    case DT_ULONG: return 7;
    case DT_LONGINT: return 8;
    case DT_ULONGINT: return 9;
    case DT_INTEGER:
    // INTEGER has the pointer's width, so it shares LONGINT's code on 64-bit targets and LONG's on
    // 32-bit ones.
    case DT_ENUM: return wide ? 8 : 6;
    case DT_UINTEGER: return wide ? 9 : 7;
    case DT_SINGLE: return 10;
    case DT_DOUBLE: return 11;
    case DT_STRING: return asField ? -1 : CODE_POINTER;
    case DT_STRUCT: return udtCode(sym->subtype);
    default: return -1;
  }
}

// Reports a refused type, so callers pass -1 straight in. On false the partly built call still
// belongs to the caller.
bool parseThreadCallAddCode(AstNode* call, int64_t code, Symbol* subtype) {
  if (code == -1) {
    diagError(ERR_UNSUPPORTED);
    return false;
  }
  if (!rtlArg(call, intConst(code))) return false;
  return code != CODE_UDT || parseThreadCallUdtCodes(call, subtype);
}

// Recurses through parseThreadCallAddCode for nested structs. A struct of a LONG and a DOUBLE is
// sent as 12, 2, 6, 11: its own code, the count, then the fields.
bool parseThreadCallUdtCodes(AstNode* call, Symbol* udt) {
  if (!rtlArg(call, intConst(dataFieldCount(udt)))) return false;
  for (Symbol* f = udt->udt.memberList.head; f; f = f->next) {
    if (!isDataField(f)) continue;
    if (!parseThreadCallAddCode(call, parseThreadCallTypeCode(f, -1), f->subtype)) return false;
  }
  return true;
}

// Replaces *arg by its address and returns the assignment that must run first, or null when the
// argument was already a variable.
AstNode* parseThreadCallArgAddr(AstNode** arg) {
  AstNode* pre = nullptr;
  AstNode* expr = *arg;
  if (expr->cls != AST_NODECLASS_VAR) {
    Symbol* temp = symAddTempVar(expr->dtype, expr->subtype);
    pre = astNewAssign(astNewVar(temp, 0, expr->dtype, expr->subtype), expr, AST_ASSIGN_NOCHECK);
    expr = astNewVar(temp, 0, temp->dtype, temp->subtype);
  }
  *arg = astNewAddrOf(expr);
  return pre;
}

// Takes over the parsed call and deletes it. The new call receives the SUB's address, the
// convention code, a zero and the argument count, then the type codes and the address of each
// argument in turn.
AstNode* parseThreadCallBuild(AstNode* call) {
  Symbol* sub = call->sym;
  CallArgs args = takeArgs(call);
  astDeleteTree(call);
  AstNode* tc = rtlNewCall("zq_ThreadCall", RTL_PROC_THREADCALL);
  if (!tc) {
    freeArgs(args, 0);
    return nullptr;
  }
  int64_t conv = convCode(sub);
  if (conv < 0) diagError(ERR_UNSUPPORTED);
  if (conv < 0 || !rtlArg(tc, astBuildVarAddrOf(sub)) || !rtlArg(tc, intConst(conv)) || !rtlArg(tc, intConst(0)) ||
      !rtlArg(tc, intConst(int64_t(args.exprs.size())))) {
    freeArgs(args, 0);
    astDeleteTree(tc);
    return nullptr;
  }
  std::vector<Symbol*> params;
  for (Symbol* p = sub->proc.paramList.head; p; p = p->next) params.push_back(p);
  // For PASCAL the collected arguments pair with the parameters from last to first.
  if (sub->proc.callConv == CALLCONV_PASCAL) std::reverse(params.begin(), params.end());
  AstNode* pre = nullptr;
  size_t j = 0;
  for (; j < params.size() && j < args.exprs.size(); j++) {
    Symbol* param = params[j];
    int64_t code = parseThreadCallTypeCode(param, 0);
    int32_t mode = param->param.paramMode;
    if (mode == PARAM_BYREF || mode == PARAM_BYDESC) {
      // The address itself is what travels, so any describable type becomes a pointer. A type that
      // has no code stays refused even by reference.
      if (code != -1) code = CODE_POINTER;
    } else if (mode != PARAM_BYVAL) {
      code = -1;
    }
    if (code == CODE_POINTER && isStringTemp(param, args.exprs[j])) code = CODE_STRCOPY;
    bool ok = parseThreadCallAddCode(tc, code, param->subtype);
    if (ok) {
      // Here one address is not enough: the second pass stores the first address in a temporary
      // and takes the address of that, so the call gets a pointer to a pointer value, as
      // CODE_POINTER requires.
      bool anyByref = dtypeBase(args.exprs[j]->dtype) == DT_ANY && mode == PARAM_BYREF && args.modes[j] != PARAM_BYVAL;
      pre = astNewLink(pre, parseThreadCallArgAddr(&args.exprs[j]), 2);
      if (anyByref) pre = astNewLink(pre, parseThreadCallArgAddr(&args.exprs[j]), 2);
      AstNode* addr = args.exprs[j];
      args.exprs[j] = nullptr;
      ok = rtlArg(tc, addr);
    }
    if (!ok) {
      freeArgs(args, j + 1);
      astDeleteTree(pre);
      astDeleteTree(tc);
      return nullptr;
    }
  }
  freeArgs(args, j);
  // The assignments precede the call in the link, so the temporaries are filled before it runs.
  return astNewLink(pre, tc, 2);
}

AstNode* parseThreadCall() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  Symbol* parent = nullptr;
  // Compared after the lookup, so a name the resolver has already complained about is not reported
  // twice.
  int32_t errors = diagGetErrorCount();
  SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_TYPE_QUALIFIES | QN_NO_FIELDS);
  if (!chain) {
    // No name at all is not the resolver's to report.
    if (diagGetErrorCount() == errors) diagError(ERR_EXPECTED_SUB);
    return nullptr;
  }
  Symbol* sub = symChainFindByClass(chain, SYM_PROC);
  // A SUB is told from a FUNCTION by its result type, which is DT_ANY.
  if (!sub || sub->dtype != DT_ANY) {
    diagError(ERR_EXPECTED_SUB);
    return nullptr;
  }
  lexAdvance(LEXCHECK_SUFFIXDIALECT);
  bool parens = lexAccept('(', 0);
  // The parentheses may be left out only when the SUB has no parameters.
  if (!parens && sub->proc.paramCount > 0) {
    diagError(ERR_EXPECTED_LPAREN);
    return nullptr;
  }
  CallArgList args{};
  parser.parenDepth = 0;
  uint64_t savedFlags = parser.flags;
  if (parens) parser.flags &= ~PCTX_ARGS_NOPARENS;
  else parser.flags |= PCTX_ARGS_NOPARENS;
  AstNode* call = parseProcArgList(parent, sub, nullptr, &args, parens ? int64_t(CALLOPT_INEXPR) : int64_t(0));
  // Only the one bit goes back to its former state; other flags keep what the argument parser left
  // in them.
  parser.flags = (parser.flags & ~PCTX_ARGS_NOPARENS) | (savedFlags & PCTX_ARGS_NOPARENS);
  if (parens && !lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    astDeleteTree(call);
    return nullptr;
  }
  if (!call) return nullptr;
  return parseThreadCallBuild(call);
}

void parseThreadInstall() {
  // A null result makes the dispatcher try parseGfxFunction, which knows no handler for this token
  // and returns null as well.
  parseBuiltinRegisterFunc(TK_THREADCALL, [](TokenId) { return parseThreadCall(); }, true);
}
