// Stand-ins for the shared tree builders that calls and assignments use, for
// as long as their own module is not part of the build. Each is a weak
// definition in its simplest form; the owner's definition replaces it.
#include "ast/ast.h"

#define AST_STANDIN [[gnu::weak]]

AST_STANDIN AstNode* astBuildVarClear(AstNode* var) {
  int64_t bytes = symCalcLen(var->dtype, var->subtype);
  if (var->sym && var->sym->length > 0) bytes = var->sym->length;
  return astNewMem(AST_OP_MEMCLEAR, var, astNewConstInt(bytes, DT_INTEGER, nullptr), 0);
}
