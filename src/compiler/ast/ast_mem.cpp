// MEM nodes (block moves, swaps and clears of a known byte count), and the
// trees of NEW and DELETE. A block larger than the back end moves inline is
// passed by address; smaller ones keep their lvalue operands. NEW[] never
// allocates a block whose size wrapped around: such a count yields null.
#include "ast/ast.h"
#include "backend/ir.h"
#include "base/diag.h"
#include "rtl/rtl.h"

namespace {

AstNode* uintConst(uint64_t v) { return astNewConstInt(int64_t(v), DT_UINTEGER, nullptr); }
AstNode* varOf(Symbol* s) { return astNewVar(s, 0, s->dtype, s->subtype); }
// Address arithmetic goes through this conversion so that amounts count bytes, not elements.
AstNode* asUint(AstNode* e) { return astNewConv(DT_UINTEGER, nullptr, e, AST_CONVOPT_NOPTRCHECK, nullptr); }
Symbol* newLabel() { return symLookupOrAddLabel({}, SYM_LABEL_DEFINE); }

AstNode* store(AstNode* dst, AstNode* value) {
  return astNewAssign(dst, value, AST_ASSIGN_INIT | AST_ASSIGN_NOCHECK | AST_ASSIGN_NOOVERLOAD);
}

// p = p + bytes (negative to step back), on the pointer's bytes.
AstNode* stepPointer(Symbol* p, int64_t bytes) {
  int64_t op = bytes < 0 ? AST_OP_SUB : AST_OP_ADD;
  // Negating as unsigned gives the right magnitude even for the smallest int64_t. A step of -24
  // becomes a subtraction of 24.
  uint64_t by = bytes < 0 ? uint64_t(0) - uint64_t(bytes) : uint64_t(bytes);
  AstNode* sum = astNewBop(op, asUint(varOf(p)), uintConst(by), nullptr, AST_OPOPT_ALLOCRES);
  return store(varOf(p), astNewConv(p->dtype, p->subtype, sum, AST_CONVOPT_NOPTRCHECK, nullptr));
}

// A compare-and-branch: to label when value is 0.
AstNode* branchIfZero(AstNode* value, Symbol* label) {
  return astNewBop(AST_OP_EQ, asUint(value), uintConst(0), label, 0);
}

// The destruction of one element: the release of a string or the type's
// destructor.
AstNode* destroyElement(AstNode* obj) {
  // Consumes obj either way. Null means the element has nothing to run, and callers can link that
  // null as an empty side.
  AstNode* d = astBuildExprDestructor(obj);
  if (!d) astDeleteTree(obj);
  return d;
}

// counter = count: top: IF counter = 0 GOTO exit: body: element += step:
// counter -= 1: GOTO top: exit:
AstNode* countedLoop(AstNode* count, Symbol* element, AstNode* body, int64_t step, bool stepFirst) {
  Symbol* counter = symAddTempVar(DT_UINTEGER, nullptr);
  if (!counter) return nullptr;
  Symbol* top = newLabel();
  Symbol* exit = newLabel();
  // The count is evaluated once, into the counter, so later changes to its operands do not alter
  // the number of rounds.
  AstNode* t = store(varOf(counter), asUint(count));
  t = astNewLink(t, astNewLabel(top, 0), 0);
  // The test comes before the body, so a count of 0 runs nothing.
  t = astNewLink(t, branchIfZero(varOf(counter), exit), 0);
  // Stepping first suits a walk that starts one past the end and goes down; stepping after the
  // body suits one that starts on the first element.
  if (stepFirst) t = astNewLink(t, stepPointer(element, step), 0);
  t = astNewLink(t, body, 0);
  if (!stepFirst) t = astNewLink(t, stepPointer(element, step), 0);
  AstNode* less = astNewBop(AST_OP_SUB, varOf(counter), uintConst(1), nullptr, AST_OPOPT_ALLOCRES);
  t = astNewLink(t, store(varOf(counter), less), 0);
  t = astNewLink(t, astNewBranch(AST_OP_JMP, top, nullptr), 0);
  return astNewLink(t, astNewLabel(exit, 0), 0);
}

// The kind is settled before the uses of the count are added up, because CtorLoop and Clear each
// need the count once more.
enum class InitKind { None, Expand, Ctor, DefaultCtor, CtorLoop, Clear };

// Hands out the count expression once per use: copies while more uses
// remain, the expression itself at the last.
struct CountUses {
  AstNode* expr;
  int left;
  // With left = 3, three calls give a copy, a copy and then the original, so no node ends up under
  // two parents.
  AstNode* take() {
    if (left <= 0) return astCloneTree(expr);
    return --left > 0 ? astCloneTree(expr) : expr;
  }
  void drop() {
    // A remainder above 0 means the original was not handed out and still belongs here.
    if (left > 0) astDeleteTree(expr);
  }
};

}  // namespace

AstNode* astNewMem(int64_t op, AstNode* dst, AstNode* src, int64_t bytes) {
  BackendTable& be = irActive();
  uint64_t limit = be.irGetOptionValue ? uint64_t(be.irGetOptionValue(1)) : 0;
  uint64_t n = uint64_t(bytes);
  // For a clear, src holds the byte count. One that is not constant cannot be compared now, so
  // limit + 1 forces the form that passes an address.
  if (op == AST_OP_MEMCLEAR) n = src && src->cls == AST_NODECLASS_CONST ? uint64_t(astConstGetInt(src)) : limit + 1;
  // A limit of 0, also used when the back end has no irGetOptionValue, passes the destination by
  // address whatever its size.
  if (limit == 0 || n > limit) {
    dst = astNewAddrOf(dst);
    if (op == AST_OP_MEMMOVE) src = astNewAddrOf(src);
  }
  AstNode* m = astNewNode(AST_NODECLASS_MEM, 0, nullptr);
  // The length of a clear travels in the right child, so this field stays 0.
  m->w1.i = op == AST_OP_MEMCLEAR ? 0 : bytes;
  m->w2.i = op;
  m->left = dst;
  m->right = src;
  return m;
}

IrVreg* astLoadMem(AstNode* node) {
  if (!node->left) return nullptr;
  // The destination is lowered before the source. Both are loaded even without emission, since
  // their handlers release what hangs below them.
  IrVreg* d = astLoad(node->left);
  astFreeNode(node->left);
  IrVreg* s = nullptr;
  if (node->right) {
    s = astLoad(node->right);
    astFreeNode(node->right);
  }
  node->left = node->right = nullptr;
  if (ast.emit) irActive().irEmitMem(int32_t(node->w2.i), d, s, node->w1.i);
  return nullptr;
}

bool astNewArraySize(uint64_t count, uint64_t size, uint64_t header, uint64_t* total) {
  const uint64_t max = symPointerSize() >= 8 ? UINT64_MAX : UINT32_MAX;
  // Dividing avoids a product that could itself wrap. With 4-byte pointers, size 16 and header 4
  // the highest count is 4294967291 / 16 = 268435455, for a total of 4294967284; one more element
  // would pass the maximum. Size 0 skips the division, and on failure total is not written.
  if (size != 0 && count > (max - header) / size) return false;
  *total = count * size + header;
  return true;
}

AstNode* astBuildDeclCtorLoop(Symbol* sym) {
  Symbol* element = symAddTempVar(dtypeAddrOf(sym->dtype), sym->subtype);
  if (!element) return nullptr;
  AstNode* first = store(varOf(element), astNewAddrOf(astNewVar(sym, 0, sym->dtype, sym->subtype)));
  AstNode* body = astBuildElementCtorCall(sym->subtype, astNewDeref(varOf(element), DT_NOTYPE, nullptr, 0));
  // A variable without a positive element count is constructed as a single object.
  int64_t elements = sym->var.elements > 0 ? sym->var.elements : 1;
  int64_t size = symCalcLen(sym->dtype, sym->subtype);
  return astNewLink(first, countedLoop(uintConst(uint64_t(elements)), element, body, size, false), 0);
}

AstNode* astBuildNew(int64_t op, Symbol* ptrVar, AstNode* count, AstNode* init, Dtype dtype, Symbol* subtype,
                     int64_t doInit, AstNode* placement) {
  const bool vec = op == AST_OP_NEW_VEC;
  Symbol* udt = dtypeBasePtr(dtype) == DT_STRUCT ? subtype : nullptr;
  // An explicit initialiser wins over a default constructor, and doInit matters only when there is
  // neither.
  InitKind kind = InitKind::None;
  if (init)
    kind = symDtypeHasCtor(dtype, subtype) && init->cls == AST_NODECLASS_CALLCTOR ? InitKind::Ctor : InitKind::Expand;
  else if (symDtypeHasDefaultCtor(dtype, subtype))
    kind = vec ? InitKind::CtorLoop : InitKind::DefaultCtor;
  else if (doInit)
    kind = InitKind::Clear;

  // astBuildDelete looks for the count by the same symDtypeNeedsDtor test. The two must agree, or
  // it would read a word that was never written and release the wrong address.
  const bool header = vec && !placement && symDtypeNeedsDtor(dtype, subtype);
  const uint64_t size = uint64_t(symCalcLen(dtype, subtype));
  const uint64_t headerSize = header ? uint64_t(symPointerSize()) : 0;
  const uint64_t maxWord = symPointerSize() >= 8 ? UINT64_MAX : UINT32_MAX;

  // A constant count is checked now; any other count before the allocation.
  bool sizeCheck = false;
  if (!placement) {
    if (count->cls == AST_NODECLASS_CONST) {
      uint64_t total;
      // Works on a copy, because the count itself is still needed for the trees below.
      if (!astNewArraySize(uint64_t(astConstToInt(astCloneTree(count), DT_UINTEGER)), size, headerSize, &total)) {
        diagError(ERR_ARRAY_TOO_BIG);
        astDeleteTree(count);
        astDeleteTree(init);
        return nullptr;
      }
    } else {
      // With one-byte elements and no header the total equals the count, so nothing can wrap.
      sizeCheck = size > 1 || headerSize > 0;
    }
  }

  // One use each for the allocation size, the header word, the run-time check and the element loop
  // or clear; a variable count with all four gives 4. This has to match the take() calls below: a
  // sum too low would hand out the original early and leave later calls copying a tree already
  // given away.
  int uses = (placement ? 0 : 1) + (header ? 1 : 0) + (sizeCheck ? 1 : 0) +
             (kind == InitKind::CtorLoop || kind == InitKind::Clear ? 1 : 0);
  AstNode* result = nullptr;
  if (uses >= 2 && astTreeHasCall(count)) {
    // Evaluated once, whatever the number of uses.
    Symbol* once = symAddTempVar(DT_UINTEGER, nullptr);
    if (!once) return nullptr;
    result = store(varOf(once), asUint(count));
    count = varOf(once);
  }
  CountUses counts{count, uses};

  Symbol* end = newLabel();
  Dtype elemPtr = ptrVar->dtype;
  if (sizeCheck) {
    const uint64_t limit = (maxWord - headerSize) / size;
    // Null is stored first because the branch to end skips the allocation. A negative count turns
    // into a huge unsigned value and leaves the same way.
    result = astNewLink(result, store(varOf(ptrVar), astNewConstInt(0, elemPtr, ptrVar->subtype)), 0);
    result = astNewLink(result, astNewBop(AST_OP_GT, asUint(counts.take()), uintConst(limit), end, 0), 0);
  }

  AstNode* address = placement;
  if (!placement) {
    // With 8-byte pointers, 10 elements of 24 bytes and a header ask for 10 * 24 + 8 = 248 bytes.
    AstNode* bytes = astNewBop(AST_OP_MUL, asUint(counts.take()), uintConst(size), nullptr, AST_OPOPT_ALLOCRES);
    if (header) bytes = astNewBop(AST_OP_ADD, bytes, uintConst(headerSize), nullptr, AST_OPOPT_ALLOCRES);
    address = rtlCallAllocate(op, bytes, dtype, subtype);
    // Without an allocation call, the statements built so far, the untaken count and the
    // initialiser are all released here.
    if (!address) {
      counts.drop();
      astDeleteTree(result);
      astDeleteTree(init);
      return nullptr;
    }
  }
  result = astNewLink(result, store(varOf(ptrVar), address), 0);
  // A null block jumps over the header and the initialisation, which would otherwise write through
  // it.
  result = astNewLink(result, branchIfZero(varOf(ptrVar), end), 0);

  // The count is written while the pointer still addresses the start of the block; then the
  // pointer moves on to the first element. A block at 1000 with an 8-byte header leaves 1008 in
  // ptrVar.
  if (header) {
    AstNode* slot = astNewDeref(astNewConv(dtypeAddrOf(DT_UINTEGER), nullptr, varOf(ptrVar), AST_CONVOPT_NOPTRCHECK,
                                           nullptr),
                                DT_UINTEGER, nullptr, 0);
    result = astNewLink(result, store(slot, asUint(counts.take())), 0);
    result = astNewLink(result, stepPointer(ptrVar, int64_t(headerSize)), 0);
  }

  // Builds a fresh tree on each call, since a node has one parent. By the time it runs, ptrVar has
  // passed any header.
  auto object = [&] { return astNewDeref(varOf(ptrVar), DT_NOTYPE, nullptr, 0); };
  AstNode* setup = nullptr;
  switch (kind) {
    case InitKind::None:
      astDeleteTree(init);
      break;
    case InitKind::Expand:
      // A list fills the fresh block item by item; nothing can read it yet.
      if (init->cls == AST_NODECLASS_TYPEINI)
        setup = astTypeIniExpand(object(), init, -1, AST_ASSIGN_INIT);
      else
        setup = astNewAssign(object(), init, AST_ASSIGN_INIT);
      break;
    case InitKind::Ctor: {
      // The call built on a temporary object now constructs the block.
      AstNode* call = astRetargetCallCtor(init);
      setup = call ? astAddCallArg(call, object()) : nullptr;
      if (!setup) astDeleteTree(call);
      break;
    }
    case InitKind::DefaultCtor:
      setup = astBuildDefaultCtorCall(udt, object());
      break;
    case InitKind::CtorLoop: {
      // A second pointer walks the elements, so that ptrVar still addresses the first one when the
      // loop ends.
      Symbol* element = symAddTempVar(elemPtr, ptrVar->subtype);
      if (!element) break;
      AstNode* first = store(varOf(element), varOf(ptrVar));
      AstNode* body = astBuildElementCtorCall(udt, astNewDeref(varOf(element), DT_NOTYPE, nullptr, 0));
      setup = astNewLink(first, countedLoop(counts.take(), element, body, int64_t(size), false), 0);
      break;
    }
    case InitKind::Clear: {
      // The header is left out of this length, because the clear starts at the first element.
      AstNode* bytes = astNewBop(AST_OP_MUL, asUint(counts.take()), uintConst(size), nullptr, AST_OPOPT_ALLOCRES);
      setup = astNewMem(AST_OP_MEMCLEAR, object(), bytes, 0);
      break;
    }
  }
  counts.drop();
  result = astNewLink(result, setup, 0);
  // A copy of the tree gets a label of its own.
  return astNewLoop(end, astNewLink(result, astNewLabel(end, 0), 0));
}

AstNode* astBuildDelete(int64_t op, AstNode* ptr) {
  if (!ptr) return nullptr;
  AstNode* result = nullptr;
  // The pointer is needed for the null test, the destructors and the release, so a call in it must
  // run only once.
  if (astTreeHasCall(ptr)) {
    Symbol* once = symAddTempVar(ptr->dtype, ptr->subtype);
    if (!once) return nullptr;
    result = store(varOf(once), ptr);
    ptr = varOf(once);
  }
  Symbol* end = newLabel();
  // A null pointer skips both the destructors and the release.
  result = astNewLink(result, branchIfZero(astCloneTree(ptr), end), 0);

  const Dtype elem = dtypeDeref(ptr->dtype);
  Symbol* sub = ptr->subtype;
  if (symDtypeNeedsDtor(elem, sub)) {
    const int64_t intSize = symPointerSize();
    if (op == AST_OP_DEL_VEC) {
      // The count lives in the word before the first element.
      Symbol* count = symAddTempVar(DT_INTEGER, nullptr);
      Symbol* element = symAddTempVar(ptr->dtype, sub);
      if (!count || !element) return nullptr;
      AstNode* at = astNewBop(AST_OP_SUB, asUint(astCloneTree(ptr)), uintConst(uint64_t(intSize)), nullptr,
                              AST_OPOPT_ALLOCRES);
      AstNode* word = astNewDeref(astNewConv(dtypeAddrOf(DT_UINTEGER), nullptr, at, AST_CONVOPT_NOPTRCHECK, nullptr),
                                  DT_UINTEGER, nullptr, 0);
      result = astNewLink(result, store(varOf(count), word), 0);
      // One past the last element, then backwards.
      int64_t size = symCalcLen(elem, sub);
      AstNode* past = astNewBop(AST_OP_ADD, asUint(astCloneTree(ptr)),
                                astNewBop(AST_OP_MUL, asUint(varOf(count)), uintConst(uint64_t(size)), nullptr,
                                          AST_OPOPT_ALLOCRES),
                                nullptr, AST_OPOPT_ALLOCRES);
      // With pointer 1008, count 3 and size 16 the walk starts at 1056 and destroys the elements
      // at 1040, 1024 and 1008, the reverse of the order in which astBuildNew constructs them.
      result = astNewLink(result,
                          store(varOf(element), astNewConv(element->dtype, sub, past, AST_CONVOPT_NOPTRCHECK, nullptr)),
                          0);
      AstNode* body = destroyElement(astNewDeref(varOf(element), DT_NOTYPE, nullptr, 0));
      result = astNewLink(result, countedLoop(varOf(count), element, body, -size, true), 0);
      // The allocation began at the header, so that address is released: 1000 for a pointer of
      // 1008 and an 8-byte word. This is the last use of ptr, which therefore goes in without a
      // copy.
      AstNode* start = astNewBop(AST_OP_SUB, asUint(ptr), uintConst(uint64_t(intSize)), nullptr, AST_OPOPT_ALLOCRES);
      ptr = astNewConv(dtypeAddrOf(DT_ANY), nullptr, start, AST_CONVOPT_NOPTRCHECK, nullptr);
    } else {
      result = astNewLink(result, destroyElement(astNewDeref(astCloneTree(ptr), DT_NOTYPE, nullptr, 0)), 0);
    }
  }
  // The element type was taken before ptr could be replaced; deriving it from ptr here would yield
  // DT_ANY after the vector branch.
  AstNode* release = rtlCallDeallocate(op, ptr, elem, sub);
  if (!release) {
    astDeleteTree(result);
    return nullptr;
  }
  result = astNewLink(result, release, 0);
  return astNewLink(result, astNewLabel(end, 0), 0);
}
