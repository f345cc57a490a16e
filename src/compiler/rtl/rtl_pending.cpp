// Stand-in for a tree-layer builder that the array builders call and that
// the tree layer has not built yet: a weak definition with the owner's name
// and meaning in its simplest form, replaced by the owner's definition.
#include "ast/ast.h"
#include "rtl/rtl.h"

#define RTL_STANDIN [[gnu::weak]]

RTL_STANDIN AstNode* astBuildVarAddrOf(Symbol* sym) {
  return astNewAddrOf(astNewVar(sym, 0, sym->dtype, sym->subtype), AST_OP_ADDROF);
}
