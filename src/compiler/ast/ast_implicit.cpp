// Bodies of the special members a type gets implicitly: the default
// constructor and the destructors are empty (the prologue and epilogue add
// the field work), the copy constructors assign their source to THIS, and
// LET copies field by field so that strings and objects are copied, not
// shared. Built between procedure begin and end while the module's current
// body stays open.
#include "ast/ast.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"

namespace {

AstNode* intConst(int64_t value) { return astNewConstInt(value, DT_INTEGER, nullptr); }

// The address an object parameter holds.
AstNode* objectAddress(Symbol* paramVar, Symbol* udt) {
  return astNewVar(paramVar, 0, dtypeAddrOf(DT_STRUCT), udt);
}

AstNode* objectOf(Symbol* paramVar, Symbol* udt) {
  return astNewDeref(objectAddress(paramVar, udt), DT_STRUCT, udt, 0);
}

AstNode* byteAt(Symbol* paramVar, Symbol* udt, int64_t offset) {
  return astNewDeref(objectAddress(paramVar, udt), DT_UBYTE, nullptr, offset);
}

AstNode* fieldOf(Symbol* paramVar, Symbol* udt, Symbol* field) {
  return astNewField(astNewDeref(objectAddress(paramVar, udt), field->dtype, field->subtype, field->offset), field);
}

// Elements whose assignment does more than move their bytes.
bool needsAssign(const Symbol* field) {
  Dtype b = dtypeBasePtr(field->dtype);
  if (b == DT_STRING) return true;
  return b == DT_STRUCT && field->subtype && !symUdtIsPlain(field->subtype);
}

AstNode* elementOf(Symbol* paramVar, Symbol* udt, Symbol* field, Symbol* counter) {
  // Element number (elements - counter), counting the counter down.
  AstNode* index = astNewBop(AST_OP_SUB, intConst(field->var.elements), astNewVar(counter, 0, DT_INTEGER, nullptr),
                             static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
  AstNode* offset = astNewBop(AST_OP_MUL, index, intConst(field->length), static_cast<Symbol*>(nullptr),
                              AST_OPOPT_ALLOCRES);
  AstNode* address = astNewBop(AST_OP_ADD, objectAddress(paramVar, udt), offset, static_cast<Symbol*>(nullptr),
                               AST_OPOPT_ALLOCRES);
  return astNewDeref(address, field->dtype, field->subtype, field->offset);
}

void copyArrayField(Symbol* dst, Symbol* src, Symbol* udt, Symbol* field) {
  if (!needsAssign(field)) {
    int64_t bytes = field->length * field->var.elements;
    astAppendStatement(
        astNewMem(AST_OP_MEMMOVE, byteAt(dst, udt, field->offset), byteAt(src, udt, field->offset), bytes));
    return;
  }
  Symbol* counter = symAddTempVar(DT_INTEGER, nullptr);
  if (!counter) return;
  Symbol* loop = symAddLabelAnon();
  Symbol* done = symAddLabelAnon();
  astAppendStatement(astBuildCountedLoopHead(nullptr, counter, loop, done, intConst(field->var.elements), 0));
  astAppendStatement(astNewAssign(elementOf(dst, udt, field, counter), elementOf(src, udt, field, counter), 0));
  astAppendStatement(astBuildCountedLoopTail(nullptr, counter, loop, done, 0));
}

AstNode* intVar(Symbol* temp) { return astNewVar(temp, 0, DT_INTEGER, nullptr); }

// A word of a dynamic-array field's descriptor inside the object.
AstNode* descWord(Symbol* paramVar, Symbol* udt, Symbol* desc, int64_t offset) {
  return astNewDeref(objectAddress(paramVar, udt), DT_INTEGER, nullptr, desc->offset + offset);
}

// The destination takes the source's shape, then every element is assigned
// through two addresses running over the source's storage.
void copyDynArrayField(Symbol* dst, Symbol* src, Symbol* udt, Symbol* field) {
  Symbol* desc = field->var.descVar;
  if (!desc) return;
  const SymArrayLayout& layout = symArrayLayout();
  astAppendStatement(rtlCallArrayRedimTo(fieldOf(dst, udt, field), fieldOf(src, udt, field), field->dtype,
                                         field->subtype));
  Symbol* to = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* from = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* end = symAddTempVar(DT_INTEGER, nullptr);
  if (!to || !from || !end) return;
  astAppendStatement(astBuildVarAssign(to, descWord(dst, udt, desc, layout.ptrOffset), 0));
  astAppendStatement(astBuildVarAssign(from, descWord(src, udt, desc, layout.ptrOffset), 0));
  astAppendStatement(astBuildVarAssign(
      end, astNewBop(AST_OP_ADD, intVar(from), descWord(src, udt, desc, layout.sizeOffset),
                     static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES),
      0));
  Symbol* loop = symAddLabelAnon();
  Symbol* done = symAddLabelAnon();
  astAppendStatement(astNewLabel(loop, 0));
  astAppendStatement(astNewBop(AST_OP_GE, intVar(from), intVar(end), done, 0));
  astAppendStatement(astNewAssign(astNewDeref(intVar(to), field->dtype, field->subtype, 0),
                                  astNewDeref(intVar(from), field->dtype, field->subtype, 0), 0));
  astAppendStatement(astBuildVarInc(to, field->length));
  astAppendStatement(astBuildVarInc(from, field->length));
  astAppendStatement(astNewBranch(AST_OP_JMP, loop, nullptr));
  astAppendStatement(astNewLabel(done, 0));
}

void buildLet(Symbol* udt, Symbol* dst, Symbol* src) {
  Symbol* object = symObjectType();
  Symbol* baseField = udt->udt.baseField;
  bool skipBase = baseField && baseField->subtype == object;
  for (Symbol* f = symUdtFirstField(udt); f;) {
    // A dynamic array's descriptor is copied through the array itself.
    if ((f->attrib & SYM_ATTRIB_DESCRIPTOR) || f->var.describes || (skipBase && f == baseField)) {
      f = symUdtNextField(f);
      continue;
    }
    if (f->attrib & SYM_ATTRIB_DYNAMIC) {
      copyDynArrayField(dst, src, udt, f);
      f = symUdtNextField(f);
      continue;
    }
    if (f->stats & SYM_STATS_INUNION) {
      // The run of fields sharing storage is moved as one block.
      int64_t start = f->offset;
      int64_t end = start;
      Symbol* g = f;
      for (; g && (g->stats & SYM_STATS_INUNION) && g->parent == f->parent; g = symUdtNextField(g)) {
        int64_t last = g->offset + g->length * (g->var.elements > 0 ? g->var.elements : 1);
        if (last > end) end = last;
      }
      if (end > start)
        astAppendStatement(astNewMem(AST_OP_MEMMOVE, byteAt(dst, udt, start), byteAt(src, udt, start), end - start));
      f = g;
      continue;
    }
    if (f->var.dimCount > 0)
      copyArrayField(dst, src, udt, f);
    else
      astAppendStatement(astNewAssign(fieldOf(dst, udt, f), fieldOf(src, udt, f), 0));
    f = symUdtNextField(f);
  }
}

Symbol* paramVarAt(Symbol* proc, int position) {
  Symbol* p = proc->proc.paramList.head;
  for (int i = 0; p && i < position; ++i) p = p->next;
  return p ? p->param.paramVar : nullptr;
}

}  // namespace

void astBuildImplicitBody(Symbol* udt, Symbol* proc, int kind) {
  AstNode* outerProc = ast.curProc;
  AstNode* outerScope = ast.curScope;
  SymContext& ctx = symCtx();
  const SymContext saved = ctx;
  astProcBegin(proc, 0);
  Symbol* self = paramVarAt(proc, 0);
  Symbol* rhs = paramVarAt(proc, 1);
  switch (kind) {
    case SYM_IMPL_LET:
      if (self && rhs) buildLet(udt, self, rhs);
      break;
    case SYM_IMPL_COPYCTOR:
    case SYM_IMPL_COPYCTORCONST:
      if (self && rhs) astAppendStatement(astNewAssign(objectOf(self, udt), objectOf(rhs, udt), 0));
      break;
    default: break;
  }
  astProcEnd(0);
  ast.curProc = outerProc;
  ast.curScope = outerScope;
  ctx.scopeLevel = saved.scopeLevel;
  ctx.currentProc = saved.currentProc;
  ctx.currentScopeSym = saved.currentScopeSym;
  ctx.blockSerial = saved.blockSerial;
}
