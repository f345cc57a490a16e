// Stand-ins for the shared tree builders that calls and assignments use, for
// as long as their own module is not part of the build. Each is a weak
// definition in its simplest form; the owner's definition replaces it.
#include "ast.h"

#define AST_STANDIN [[gnu::weak]]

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

// The descriptor's fields in order: data origin, allocation, total size,
// element length, dimension count, flags, then one row {elements, lbound,
// ubound} per dimension (zeroes while the bounds are not fixed).
AST_STANDIN AstNode* astBuildArrayDescTypeIni(Symbol* desc, Symbol* array, AstNode* arrayExpr) {
  if (array->attrib & (SYM_ATTRIB_EXTERN | SYM_ATTRIB_COMMON)) {
    astDeleteTree(arrayExpr);
    return nullptr;
  }
  Symbol* type = desc->subtype;
  const bool fixed = !(array->attrib & (SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_PARAMVAR_BYDESC));
  const int64_t dims = array->var.dimCount;
  const int64_t rows = dims == -1 ? 8 : dims;
  auto integer = [](int64_t v) { return astNewConstInt(v, DT_INTEGER, nullptr); };
  Dtype elementPtr = dtypeAddrOf(array->dtype);

  AstNode* data;
  AstNode* block;
  if (fixed) {
    if (!arrayExpr) arrayExpr = astNewVar(array, 0, array->dtype, array->subtype);
    AstNode* second = astCloneTree(arrayExpr);
    data = astNewBop(AST_OP_ADD, astNewAddrOf(arrayExpr), integer(array->var.diff), nullptr, AST_OPOPT_ALLOCRES);
    block = astNewAddrOf(second);
  } else {
    astDeleteTree(arrayExpr);
    data = astNewConv(elementPtr, array->subtype, integer(0), AST_CONVOPT_NOPTRCHECK, nullptr);
    block = astNewConv(elementPtr, array->subtype, integer(0), AST_CONVOPT_NOPTRCHECK, nullptr);
  }
  int64_t flags = (fixed ? 0x20 : 0) | (dims != -1 ? 0x10 : 0) | (rows & 0x0F);
  AstNode* values[] = {
      data, block, integer(fixed ? symGetVarTotalSize(array) : 0), integer(array->length),
      integer(dims == -1 ? 0 : dims), integer(flags),
  };
  AstNode* tree = astTypeIniBegin(DT_STRUCT, type, -1, 0);
  Symbol* field = symUdtFirstField(type);
  for (AstNode* v : values) {
    astTypeIniAddAssign(tree, v, field, DT_NOTYPE, nullptr, 0);
    field = field ? symUdtNextField(field) : nullptr;
  }
  // field is now the row table.
  Symbol* row = field ? field->subtype : nullptr;
  for (int64_t i = 0; i < rows && row; i++) {
    const ArrayDimension* d = fixed && i < dims ? &array->var.dims[i] : nullptr;
    int64_t words[] = {d ? d->ubound - d->lbound + 1 : 0, d ? d->lbound : 0, d ? d->ubound : 0};
    Symbol* f = symUdtFirstField(row);
    for (int64_t w : words) {
      astTypeIniAddAssign(tree, integer(w), f, DT_NOTYPE, nullptr, 0);
      f = f ? symUdtNextField(f) : nullptr;
    }
  }
  astTypeIniEnd(tree, -1);
  return tree;
}
