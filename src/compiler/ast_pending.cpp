// Stand-ins for the runtime-call builders and shared tree builders that
// calls and assignments use, for as long as their own modules are not part
// of the build. Each is a weak definition in its simplest form; the owner's
// definition replaces it. A builder that needs the runtime's declarations
// answers null, which every caller treats as a refused operation.
#include "ast.h"

#define AST_STANDIN [[gnu::weak]]

AST_STANDIN AstNode* rtlCallStrAssign(AstNode*, AstNode*, int) { return nullptr; }
AST_STANDIN AstNode* rtlCallWstrAssign(AstNode*, AstNode*, int) { return nullptr; }
AST_STANDIN AstNode* rtlCallStrAllocTempDesc(AstNode*) { return nullptr; }
AST_STANDIN AstNode* rtlCallToStr(AstNode*, int) { return nullptr; }
AST_STANDIN AstNode* rtlCallToWstr(AstNode*) { return nullptr; }
AST_STANDIN AstNode* rtlCallAllocate(int64_t, AstNode*, Dtype, Symbol*) { return nullptr; }
AST_STANDIN AstNode* rtlCallDeallocate(int64_t, AstNode*, Dtype, Symbol*) { return nullptr; }

// Without the string release the result is kept and ignored.
AST_STANDIN AstNode* rtlCallStrDelete(AstNode* operand) {
  astSetType(operand, 0, nullptr);
  return operand;
}

AST_STANDIN AstNode* rtlErrorCheck(AstNode* call) {
  astSetType(call, 0, nullptr);
  return call;
}

AST_STANDIN AstNode* astBuildVarClear(AstNode* var) {
  int64_t bytes = symCalcLen(var->dtype, var->subtype);
  if (var->sym && var->sym->length > 0) bytes = var->sym->length;
  return astNewMem(AST_OP_MEMCLEAR, var, astNewConstInt(bytes, DT_INTEGER, nullptr), 0);
}

// The character pointer at the start of a string descriptor.
AST_STANDIN AstNode* astBuildStrDataPtr(AstNode* str) {
  Dtype zptr = dtypeAddrOf(DT_ZSTRING);
  AstNode* at = astNewConv(dtypeAddrOf(zptr), nullptr, astNewAddrOf(str), AST_CONVOPT_NOPTRCHECK, nullptr);
  return astNewDeref(at, zptr, nullptr, 0);
}
