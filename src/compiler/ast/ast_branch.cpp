// BRANCH nodes: jumps to labels, calls of labels, returns and jumps through
// a pointer, with an optional operand (a condition value or an address);
// jump tables, loops that own their label, and conditional expressions.
#include <cstdlib>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/util.h"

// Builds the control-flow nodes of the tree and later lowers them to the back end. The builders
// pack labels, counts and operators into the node's w words and hang operands on left and right.
// The astLoad functions read the same slots back, load and free the operands, and emit code only
// while ast.emit is set; the node itself is left to the caller. A jump table also owns two heap
// arrays, which a cloned node must duplicate. The two sides of a conditional expression store into
// one temporary, which is read once both paths have met.
AstNode* astNewBranch(int64_t op, Symbol* label, AstNode* operand) {
  AstNode* n = astNewNode(AST_NODECLASS_BRANCH, operand ? operand->dtype : 0, operand ? operand->subtype : nullptr);
  n->left = operand;
  n->w1.i = op;
  n->w2.i = 1;
  n->w3.sym = label;
  return n;
}

namespace {

// A JEQ/JNE on a value tests what the back end produced last, which holds
// while the operand is an operation. One that the optimizer folded since
// into a constant, a variable or a conversion produced nothing there: a
// constant decides the branch now, anything else is compared with zero.
bool loadFoldedCondBranch(AstNode* node) {
  auto op = static_cast<int32_t>(node->w1.i);
  AstNode* l = node->left;
  // A false return leaves the node untouched, so astLoadBranch goes on with it in the ordinary
  // way.
  if ((op != AST_OP_JEQ && op != AST_OP_JNE) || !l || !node->w3.sym || l->cls == AST_NODECLASS_BOP)
    return false;
  BackendTable& ir = irActive();
  if (l->cls == AST_NODECLASS_CONST) {
    // The jump is emitted when "is zero" agrees with "jump if equal". JEQ on 0 and JNE on 5 both
    // become a plain JMP, while JNE on 0 emits nothing and falls through.
    if (ast.emit && (astIsConstZero(l) != 0) == (op == AST_OP_JEQ)) ir.irEmitBranch(AST_OP_JMP, node->w3.sym);
  } else {
    IrVreg* v = astLoad(l);
    if (ast.emit) {
      IrVreg* zero = ir.irAllocVregImm(v->dtype, v->subtype, 0);
      ir.irEmitBop(op == AST_OP_JEQ ? AST_OP_EQ : AST_OP_NE, v, zero, nullptr, node->w3.sym);
    }
  }
  // The operand is used up here in both cases, and unlinking it keeps the node from pointing at
  // freed memory.
  astFreeNode(l);
  node->left = nullptr;
  return true;
}

}  // namespace

// Returns the operand's register, or null when there was no operand or the folded form handled the
// branch.
IrVreg* astLoadBranch(AstNode* node) {
  IrVreg* v = nullptr;
  if (loadFoldedCondBranch(node)) return nullptr;
  if (node->left) {
    v = astLoad(node->left);
    astFreeNode(node->left);
    node->left = nullptr;
  }
  if (ast.emit) {
    BackendTable& ir = irActive();
    auto op = static_cast<int32_t>(node->w1.i);
    // A label decides first, whatever the operator. Without one, only JUMPPTR and RET emit
    // anything, and JUMPPTR needs the register just loaded from the operand.
    if (node->w3.sym)
      ir.irEmitBranch(op, node->w3.sym);
    else if (op == AST_OP_JUMPPTR)
      ir.irEmitJumpPtr(v);
    else if (op == AST_OP_RET)
      ir.irEmitReturn(0);
  }
  return v;
}

// ---------------------------------------------------------------------------
// Jump tables

namespace {

// An empty or missing source gives null, so a table without entries owns no memory.
template <typename T>
T* copyArray(const T* from, int64_t count) {
  if (count <= 0 || !from) return nullptr;
  auto* to = static_cast<T*>(utilCheckedAlloc(static_cast<int32_t>(count * static_cast<int64_t>(sizeof(T)))));
  for (int64_t i = 0; i < count; i++) to[i] = from[i];
  return to;
}

bool isAsm32() { return cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_GAS; }
bool isLlvm() { return cfgGetOption(CFG_OPT_BACKEND) == CFG_BACKEND_LLVM; }

}  // namespace

// Gives the byte displacement that moves the table's address back by the bias: a bias of 10 with
// 4-byte pointers gives -40. The temporary tree is deleted once its constant has been read.
int64_t astCalcJmpTbOffset(int64_t bias, Dtype dtype) {
  (void)dtype;
  ast.optNesting++;
  AstNode* n = astNewBop(AST_OP_MUL, astNewConstInt(-bias, DT_LONG, nullptr),
                         astNewConstInt(symPointerSize(), DT_LONG, nullptr), nullptr, 0);
  ast.optNesting--;
  int64_t value = n ? astConstGetInt(n) : 0;
  astDeleteTree(n);
  return value;
}

// Both arrays are copied, so the caller keeps its own. They share the length in w3, which is
// stored as 0 for a negative count to agree with the null arrays.
AstNode* astNewJmpTb(AstNode* selector, Symbol* tableVar, const int64_t* values, Symbol* const* labels,
                     int64_t count, Symbol* defaultLabel, int64_t bias, int64_t span) {
  AstNode* n = astNewNode(AST_NODECLASS_JMPTB, 0, nullptr);
  n->left = selector;
  n->sym = tableVar;
  n->w1.ptr = copyArray(values, count);
  n->w2.ptr = copyArray(labels, count);
  n->w3.i = count > 0 ? count : 0;
  n->w4.sym = defaultLabel;
  n->w5.i = bias;
  n->w6.i = span;
  return astNewLink(nullptr, n, 0);
}

// Clearing the pointers makes a second call harmless, since free accepts null.
void astFreeJmpTbArrays(AstNode* node) {
  std::free(node->w1.ptr);
  std::free(node->w2.ptr);
  node->w1.ptr = nullptr;
  node->w2.ptr = nullptr;
}

// Expects a node copied word by word, whose w1 and w2 still point at the original's arrays.
// Without this step both nodes would free the same memory. The original's arrays must still exist
// when it runs.
void astCloneJmpTbArrays(AstNode* copy) {
  copy->w1.ptr = copyArray(static_cast<const int64_t*>(copy->w1.ptr), copy->w3.i);
  copy->w2.ptr = copyArray(static_cast<Symbol* const*>(copy->w2.ptr), copy->w3.i);
}

// The GAS back end gets the range check and the indirect jump as ordinary nodes ahead of the
// table; for other back ends the table node stands alone and carries the bias, span and default
// label itself.
AstNode* astBuildJumpTable(Symbol* selectorVar, const int64_t* values, Symbol* const* labels, int64_t count,
                           Symbol* defaultLabel, int64_t bias, int64_t span) {
  // With no entries, these two back ends need just a jump to the default label. The others still
  // receive an empty table node.
  if ((isAsm32() || isLlvm()) && count <= 0) return astNewBranch(AST_OP_JMP, defaultLabel, nullptr);
  Dtype selType = selectorVar->dtype;
  AstNode* head = nullptr;
  Symbol* tableVar = nullptr;
  if (isAsm32()) {
    tableVar = symAddVariable(symNewLabelName(), nullptr, DT_ANY + DT_PTR_STEP, nullptr, 0, 0, nullptr,
                              SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC, SYM_VAR_PROCLEVEL);
    if (tableVar) tableVar->stats |= SYM_STATS_JUMPTB;
    // Below the bias the unsigned difference wraps above the span.
    AstNode* diff = astNewBop(AST_OP_SUB, astNewVar(selectorVar, 0, DT_NOTYPE, nullptr),
                              astNewConstInt(bias, selType, nullptr), nullptr, AST_OPOPT_ALLOCRES);
    // With bias 10 and span 4, selector 14 gives 4 and stays, while 15 gives 5 and goes to the
    // default label. Selector 9 wraps to a huge value and goes there too.
    AstNode* check = astNewBop(AST_OP_GT, diff, astNewConstInt(span, selType, nullptr), defaultLabel, 0);
    // The index uses the raw selector, without taking off the bias, because the table variable's
    // offset already includes it. With bias 10 and 4-byte pointers, selector 12 gives 48 - 40 = 8,
    // the third entry.
    AstNode* index = astNewBop(AST_OP_MUL, astNewVar(selectorVar, 0, DT_NOTYPE, nullptr),
                               astNewConstInt(symPointerSize(), selType, nullptr), nullptr, AST_OPOPT_ALLOCRES);
    AstNode* entry = tableVar ? astNewIdx(astNewVar(tableVar, astCalcJmpTbOffset(bias, selType), DT_NOTYPE, nullptr),
                                          index)
                              : index;
    // The check has to come before the indirect jump, which would otherwise read outside the
    // table.
    head = astNewLink(check, astNewBranch(AST_OP_JUMPPTR, nullptr, entry), 0);
  }
  AstNode* table = astNewJmpTb(astNewVar(selectorVar, 0, DT_NOTYPE, nullptr), tableVar, values, labels, count,
                               defaultLabel, bias, span);
  return astNewLink(head, table, 0);
}

IrVreg* astLoadJmpTb(AstNode* node) {
  IrVreg* sel = astLoad(node->left);
  astFreeNode(node->left);
  node->left = nullptr;
  // The arrays are freed as soon as this call returns, so the pointers passed here are good only
  // while it runs.
  if (ast.emit)
    irActive().irEmitJmpTb(sel, node->sym, static_cast<const int64_t*>(node->w1.ptr),
                           static_cast<Symbol* const*>(node->w2.ptr), node->w3.i, node->w4.sym, node->w5.i,
                           node->w6.i);
  astFreeJmpTbArrays(node);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Loops

AstNode* astNewLoop(Symbol* label, AstNode* tree) {
  AstNode* n = astNewNode(AST_NODECLASS_LOOP, 0, nullptr);
  n->w1.i = AST_OP_FOR;
  n->w2.ptr = nullptr;
  n->w3.sym = label;
  n->left = tree;
  return n;
}

// Loads the body alone; the label in w3 is not emitted here, and the body's value is dropped.
IrVreg* astLoadLoop(AstNode* node) {
  astLoad(node->left);
  astFreeNode(node->left);
  node->left = nullptr;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Conditional expressions

namespace {

bool isNarrowText(Dtype b) { return b == DT_ZSTRING || b == DT_STRING || b == DT_FIXSTR; }

}  // namespace

// Returns -1 and fills in the result type, or returns 0 and leaves both outputs unset when the
// sides have no common type.
int astIifResultType(Dtype t1, Symbol* s1, Dtype t2, Symbol* s2, Dtype* dtype, Symbol** subtype) {
  bool p1 = dtypeIsPtr(t1);
  bool p2 = dtypeIsPtr(t2);
  Dtype b1 = dtypeBasePtr(t1);
  Dtype b2 = dtypeBasePtr(t2);
  auto integerNotText = [](Dtype t) {
    Dtype b = dtypeBasePtr(t);
    return symTypeInfo(t).dclass == DATACLASS_INTEGER && b != DT_ZSTRING && b != DT_WSTRING;
  };
  if (p1 != p2) {
    // A pointer can stand against an integer, such as a literal 0, and the result takes the
    // pointer's type.
    if (!integerNotText(p1 ? t2 : t1)) return 0;
    *dtype = p1 ? t1 : t2;
    *subtype = p1 ? s1 : s2;
    return -1;
  }
  if (p1) {
    if (b1 != b2 || s1 != s2) return 0;
    *dtype = t1;
    *subtype = s1;
    return -1;
  }
  // Two narrow texts of any kind meet as a dynamic string, even when both are zstrings. Text
  // against a number has no common type.
  if (isNarrowText(b1) || isNarrowText(b2)) {
    if (!isNarrowText(b1) || !isNarrowText(b2)) return 0;
    *dtype = DT_STRING;
    *subtype = nullptr;
    return -1;
  }
  if (b1 == DT_WSTRING || b2 == DT_WSTRING) {
    if (b1 != b2) return 0;
    *dtype = DT_WSTRING;
    *subtype = nullptr;
    return -1;
  }
  if (b1 == DT_STRUCT || b2 == DT_STRUCT) {
    if (b1 != b2 || s1 != s2) return 0;
    *dtype = DT_STRUCT;
    *subtype = s1;
    return -1;
  }
  // Two values of one enum keep that enum; values of different enums fall back to integer.
  if (b1 == DT_ENUM && b2 == DT_ENUM) {
    *dtype = s1 == s2 ? Dtype{DT_ENUM} : Dtype{DT_INTEGER};
    *subtype = s1 == s2 ? s1 : nullptr;
    return -1;
  }
  Dtype m1 = b1 == DT_ENUM ? Dtype{DT_INTEGER} : t1;
  Dtype m2 = b2 == DT_ENUM ? Dtype{DT_INTEGER} : t2;
  symMaxType(m1, b1 == DT_ENUM ? nullptr : s1, m2, b2 == DT_ENUM ? nullptr : s2, dtype, subtype);
  return -1;
}

// The markers name the destructor lists gathered while each side was parsed; 0 stands for none.
AstNode* astNewIif(AstNode* cond, AstNode* a, int64_t markA, AstNode* b, int64_t markB) {
  if (!cond) return nullptr;
  if (cond->cls == AST_NODECLASS_CONST) {
    bool zero = astIsConstZero(cond) != 0;
    astDeleteTree(cond);
    AstNode* drop = zero ? a : b;
    AstNode* keep = zero ? b : a;
    astDeleteTree(drop);
    // The dropped side never runs, so its pending destructors go with it, while those of the kept
    // side are released. For a condition of 0, markA is discarded and markB released.
    if (int64_t m = zero ? markA : markB) astDtorListDiscard(m);
    if (int64_t m = zero ? markB : markA) astDtorListRelease(m);
    return keep;
  }
  if (!a || !b) return nullptr;
  // A string-like object against a string of its kind gives that string.
  auto isText = [](const AstNode* e) {
    Dtype t = dtypeBasePtr(e->dtype);
    return t == DT_ZSTRING || t == DT_WSTRING;
  };
  if (dtypeBasePtr(a->dtype) == DT_STRUCT && isText(b)) astTryUdtStrCast(&a);
  if (dtypeBasePtr(b->dtype) == DT_STRUCT && isText(a)) astTryUdtStrCast(&b);
  Dtype dtype;
  Symbol* subtype;
  if (!astIifResultType(a->dtype, a->subtype, b->dtype, b->subtype, &dtype, &subtype)) return nullptr;
  dtype |= (a->dtype | b->dtype) & DT_CONST_MASK;
  Dtype base = dtypeBasePtr(dtype);
  UdtExtension* ext = base == DT_STRUCT && subtype ? subtype->udt.udtExt : nullptr;
  bool constructed = ext && (ext->ctorHead || ext->defaultCtor);

  Symbol* falseLabel = symAddLabelAnon();
  AstNode* branch = astBuildCondBranch(cond, falseLabel, 0, -1);
  if (!branch) return nullptr;
  if (base == DT_ZSTRING || base == DT_FIXSTR) dtype = (dtype & ~DT_BASEPTR_MASK) | DT_STRING;

  bool wide = base == DT_WSTRING;
  // The const bit is taken off because the sides must store into the temporary. Wide text is held
  // through a pointer to an allocated buffer.
  Symbol* temp = symAddTempVar(wide ? Dtype{DT_WSTRING + DT_PTR_STEP} : dtype & ~DT_CONST_MASK, subtype);
  if (!temp) return nullptr;
  if (wide) temp->stats |= SYM_STATS_WSTRALLOC;
  astDtorListAdd(temp);
  auto tempVar = [&] { return astNewVar(temp, 0, DT_NOTYPE, nullptr); };
  // An object temporary is constructed by each side: by the side's own
  // constructor call, or by the default constructor before a copy.
  int ctorA = 0, ctorB = 0;
  if (constructed) {
    a = astBuildUdtLet(temp, a, -1, &ctorA);
    b = astBuildUdtLet(temp, b, -1, &ctorB);
    if (!a || !b) return nullptr;
    // Without a default constructor a side that merely yields a value has no constructed object to
    // assign to, so both sides must be constructor calls.
    if (!ext->defaultCtor && !(ctorA && ctorB)) return nullptr;
  }
  bool oneSideConstructs = ctorA || ctorB;
  auto side = [&](AstNode* expr, int isCtor, int64_t marker) -> AstNode* {
    AstNode* store = nullptr;
    if (isCtor) {
      store = astAddCallArg(expr, tempVar());
    } else if (wide) {
      // The temporaries of the copy's own calls belong to this side.
      if (marker) astDtorListMarkPush(marker);
      store = astBuildWstrDup(temp, expr, AST_ASSIGN_INIT);
      if (marker) astDtorListMarkPop();
    } else if (constructed) {
      // The temporary is default-constructed first, so the value is assigned
      // to it: a byte copy would share the value's parts with it.
      store = astNewAssign(tempVar(), expr, 0);
      // If the other side constructs the temporary itself, this side has to do it on its own path.
      // If neither does, one call ahead of the branch serves both.
      if (store && oneSideConstructs) store = astNewLink(astBuildDefaultCtorCall(subtype, tempVar()), store, 0);
    } else {
      store = astNewAssign(tempVar(), expr, AST_ASSIGN_INIT);
    }
    if (!store) return nullptr;
    if (ast.typeIniPending > 0) store = astTypeIniExpandPending(store);
    // Temporaries of this side are destroyed on its own path only.
    if (marker) store = astNewLink(store, astDtorListFlush(marker), 0);
    return store;
  };
  AstNode* truePart = side(a, ctorA, markA);
  AstNode* falsePart = side(b, ctorB, markB);
  if (!truePart || !falsePart) return nullptr;
  if (constructed && !oneSideConstructs) branch = astNewLink(astBuildDefaultCtorCall(subtype, tempVar()), branch, 0);

  AstNode* n = astNewNode(AST_NODECLASS_IIF, dtype, subtype);
  n->sym = temp;
  n->left = wide ? astNewDeref(astNewVar(temp, 0, DT_NOTYPE, nullptr), DT_NOTYPE, nullptr, 0)
                 : astNewVar(temp, 0, DT_NOTYPE, nullptr);
  // Fixed links so that lowering always finds both parts.
  AstNode* parts = astNewNode(AST_NODECLASS_LINK, 0, nullptr);
  parts->w1.i = 0;
  parts->left = truePart;
  parts->right = falsePart;
  // The shape is LINK(branch, LINK(true, false)), and astLoadIif takes it apart by position.
  AstNode* outer = astNewNode(AST_NODECLASS_LINK, 0, nullptr);
  outer->w1.i = 0;
  outer->left = branch;
  outer->right = parts;
  n->right = outer;
  n->w1.sym = falseLabel;
  return n;
}

IrVreg* astLoadIif(AstNode* node) {
  BackendTable& ir = irActive();
  if (ast.emit) ir.irEmitSpillRegs();
  // Here parts is the outer link, with the branch on its left; sides is the inner link, which
  // astNewIif calls parts.
  AstNode* parts = node->right;
  AstNode* condBranch = parts ? parts->left : nullptr;
  AstNode* sides = parts ? parts->right : nullptr;
  astLoad(condBranch);
  astFreeNode(condBranch);
  Symbol* end = symAddLabelAnon();
  if (sides) {
    astLoad(sides->left);
    astFreeNode(sides->left);
  }
  if (ast.emit) {
    ir.irEmitBranch(AST_OP_JMP, end);
    ir.irEmitLabelNoFlush(node->w1.sym);
    // The false path is entered from the condition, not from the end of the true side, so register
    // contents left by that side can't be relied on.
    ir.irEmitSpillRegs();
  }
  if (sides) {
    astLoad(sides->right);
    astFreeNode(sides->right);
  }
  if (ast.emit) ir.irEmitLabelNoFlush(end);
  // Read after the end label, so that one load serves whichever side has stored the value.
  IrVreg* result = astLoad(node->left);
  astFreeNode(node->left);
  astFreeNode(sides);
  astFreeNode(parts);
  node->left = node->right = nullptr;
  return result;
}
