// The static contents of a type's run-time type record and virtual table,
// built when the type ends: the record names the type and links its base's,
// the table holds a null slot, the record's address, then the methods.
#include <string>
#include <vector>

#include "ast/ast.h"
#include "symbols/sym.h"

namespace {

constexpr Dtype kAnyPtr = DT_ANY + DT_PTR_STEP;

AstNode* asAnyPtr(AstNode* address) {
  return address ? astNewConv(kAnyPtr, nullptr, address, AST_CONVOPT_NOPTRCHECK, nullptr) : nullptr;
}

// Marks the variable used, so that a record only tables point at is still written.
AstNode* addressOfVar(Symbol* var) { return astBuildVarAddrOf(var); }

Symbol* baseTypeOf(const Symbol* udt) { return udt->udt.baseField ? udt->udt.baseField->subtype : nullptr; }

void buildRttiInit(Symbol* udt, Symbol* rttiVar) {
  Symbol* record = rttiVar->subtype;
  AstNode* tree = astTypeIniBegin(rttiVar->dtype, record, -1, 0);
  astTypeIniScopeBegin(tree, rttiVar, 0);
  Symbol* field = symUdtFirstField(record);
  auto add = [&](AstNode* value) {
    if (!field) {
      astDeleteTree(value);
      return;
    }
    astTypeIniAddAssign(tree, astNewConv(field->dtype, field->subtype, value, AST_CONVOPT_NOPTRCHECK, nullptr),
                        field, DT_NOTYPE, nullptr, 0);
    field = symUdtNextField(field);
  };
  add(astNewConstInt(0, kAnyPtr, nullptr));
  std::string name;
  symMangleTypeIsolated(name, DT_STRUCT, udt);
  add(astNewAddrOf(astNewStrLiteral(name.c_str())));
  Symbol* base = baseTypeOf(udt);
  UdtExtension* bx = base ? symUdtGetExtension(base) : nullptr;
  add(bx && bx->rttiVar ? addressOfVar(bx->rttiVar) : astNewConstInt(0, kAnyPtr, nullptr));
  astTypeIniScopeEnd(tree, rttiVar);
  astTypeIniEnd(tree, 0);
  rttiVar->var.initTree = tree;
}

void buildVtableInit(Symbol* udt, Symbol* vtableVar) {
  UdtExtension* x = symUdtGetExtension(udt);
  int64_t slots = x ? x->vtableSlots : 0;
  if (slots < 2) return;
  std::vector<Symbol*> methods(static_cast<size_t>(slots), nullptr);
  // The most derived definition of a slot wins; an abstract one stays null.
  for (Symbol* t = udt; t && t->symClass == SYM_STRUCT; t = baseTypeOf(t))
    for (Symbol* m = t->udt.memberList.head; m; m = m->next) {
      if (m->symClass != SYM_PROC) continue;
      int64_t slot = symProcGetVtableIndex(m);
      if (slot < 2 || slot >= slots || methods[static_cast<size_t>(slot)]) continue;
      methods[static_cast<size_t>(slot)] = m;
    }
  AstNode* tree = astTypeIniBegin(vtableVar->dtype, nullptr, -1, 0);
  astTypeIniScopeBegin(tree, vtableVar, -1);
  for (int64_t i = 0; i < slots; i++) {
    Symbol* m = methods[static_cast<size_t>(i)];
    AstNode* value = nullptr;
    if (i == 1 && x->rttiVar)
      value = asAnyPtr(addressOfVar(x->rttiVar));
    else if (m && !(m->pattrib & SYM_PATTRIB_ABSTRACT))
      value = asAnyPtr(astBuildVarAddrOf(m));
    astTypeIniAddAssign(tree, value ? value : astNewConstInt(0, kAnyPtr, nullptr), vtableVar, DT_NOTYPE, nullptr,
                        0);
  }
  astTypeIniScopeEnd(tree, vtableVar);
  astTypeIniEnd(tree, 0);
  vtableVar->var.initTree = tree;
}

}  // namespace

void astInstallVtableBuilders() {
  symHooks.buildRttiInit = buildRttiInit;
  symHooks.buildVtableInit = buildVtableInit;
}
