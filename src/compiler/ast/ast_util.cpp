// Tree utilities shared by the constructors, and the temporary-destructor
// list: every temporary that needs destruction is recorded under the marker
// on top of the marker stack and destroyed by the flush of that marker, or
// forgotten when no tree refers to it any more.
#include <cmath>
#include <cstdlib>
#include <string>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/diag.h"
#include "base/util.h"
#include "rtl/rtl.h"

namespace {

constexpr int32_t DTOR_POOL_CHUNK = 64;
constexpr int64_t MARK_STACK_STEP = 8;
// On a procedure: a run-time check whose calls have no side effects.
constexpr uint64_t STATS_RTCHECKPROC = 0x80000;

bool isTemp(const Symbol* sym) { return sym && (sym->attrib & SYM_ATTRIB_TEMP); }

// A temporary may have more than one record. Searching from the tail finds the one added last,
// which is the one that the use counts and removals apply to.
AstDtorRecord* newestRecord(const Symbol* temp) {
  for (auto* r = static_cast<AstDtorRecord*>(listTail(&ast.dtorPool)); r;
       r = static_cast<AstDtorRecord*>(listPrev(r)))
    if (r->temp == temp) return r;
  return nullptr;
}

// Two different temporaries count as the same symbol, so trees that were built alike but got their
// own temporaries compare equal. astIsTreeEqualStrict does not use this.
bool sameSymbol(const Symbol* a, const Symbol* b) { return a == b || (isTemp(a) && isTemp(b)); }

bool constValuesEqual(const AstNode* a, const AstNode* b) {
  // Floats are compared by value, so 0.0 equals -0.0 and a NaN equals nothing, not even itself.
  if (symTypeInfo(a->dtype).dclass == DATACLASS_FLOAT) return a->w1.f == b->w1.f;
  return a->w1.i == b->w1.i;
}

bool isParamByRef(const Symbol* sym) {
  return sym->attrib & (SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_PARAMVAR_BYDESC);
}

// A static local is left out because its storage outlives the call.
bool isLocalAuto(const Symbol* sym) {
  return (sym->attrib & SYM_ATTRIB_LOCAL) && !(sym->attrib & SYM_ATTRIB_STATIC);
}

// A variable of the running procedure's own frame: every parameter was bound
// before that frame existed, so no parameter can stand for it.
bool outOfParamsReach(const Symbol* sym) {
  constexpr uint64_t kBoundElsewhere = SYM_ATTRIB_SHARED | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN | SYM_ATTRIB_IMPORT |
                                       SYM_ATTRIB_REF | SYM_ATTRIB_PARAMVAR_BYDESC | SYM_ATTRIB_PARAMVAR_BYVAL |
                                       SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_FUNCRESULT | SYM_ATTRIB_INSTANCEPARAM;
  return sym->symClass == SYM_VAR && isLocalAuto(sym) && !(sym->attrib & kBoundElsewhere);
}

}  // namespace

// ---- temporary-destructor list -----------------------------------------

void astDtorListInit() {
  listInit(&ast.dtorPool, DTOR_POOL_CHUNK, sizeof(AstDtorRecord), LF_THREAD_FREE | LF_TRACK_USED);
  // The stack starts without memory; the first push allocates it, since growing from a null
  // pointer is a plain allocation.
  ast.markStack = nullptr;
  ast.markCount = 0;
  ast.markCapacity = 0;
  ast.lastMarker = 0;
  ast.flushTemps = -1;
}

void astDtorListEnd() {
  std::free(ast.markStack);
  ast.markStack = nullptr;
  ast.markCount = ast.markCapacity = 0;
  listEnd(&ast.dtorPool);
}

// Three kinds need it: types with a destructor, dynamic strings, and WSTRING pointers marked as
// owning an allocated buffer. The list functions that take a temporary ask this first, so calling
// them for any other variable has no effect.
int astVarNeedsTempDtor(Symbol* sym) {
  if (symHasDtor(sym)) return -1;
  if (dtypeBasePtr(sym->dtype) == DT_STRING) return -1;
  if (dtypeBasePtr(sym->dtype) == (Dtype{DT_WSTRING} + DT_PTR_STEP) && (sym->stats & SYM_STATS_WSTRALLOC)) return -1;
  return 0;
}

void astDtorListAdd(Symbol* temp) {
  if (!astVarNeedsTempDtor(temp)) return;
  auto* r = static_cast<AstDtorRecord*>(listNewNode(&ast.dtorPool));
  r->temp = temp;
  // With no marker on the stack the record gets 0, the marker that astDtorListFlush(0) releases.
  r->marker = ast.markCount ? ast.markStack[ast.markCount - 1] : 0;
  r->uses = 0;
}

void astDtorListAddUse(Symbol* temp) {
  if (!astVarNeedsTempDtor(temp)) return;
  if (AstDtorRecord* r = newestRecord(temp)) r->uses++;
}

// Counterpart of astDtorListAddUse. Dropping the last use removes the record, so the temporary
// will not be destroyed: a count of 2 goes to 1, and the next call deletes it. A record that never
// had a use is deleted by the first call.
void astDtorListDropUse(Symbol* temp) {
  if (!astVarNeedsTempDtor(temp)) return;
  AstDtorRecord* r = newestRecord(temp);
  if (!r) return;
  if (r->uses <= 1)
    listDeleteNode(&ast.dtorPool, r);
  else
    r->uses--;
}

// Removes the newest record whatever its use count, so the temporary no longer gets a destructor
// call through that record.
void astDtorListRemove(Symbol* temp) {
  if (!astVarNeedsTempDtor(temp)) return;
  if (AstDtorRecord* r = newestRecord(temp)) listDeleteNode(&ast.dtorPool, r);
}

void astDtorListMarkPush(int64_t marker) {
  // Passing 0 asks for a new number, since 0 itself stands for records made outside any marker.
  // Another value is pushed as it is, which lets a caller go back to an earlier marker.
  if (marker == 0) marker = ++ast.lastMarker;
  if (ast.markCount == ast.markCapacity) {
    // Capacity grows in steps of 8, so the first push allocates 8 entries and the ninth raises the
    // capacity to 16.
    ast.markCapacity += MARK_STACK_STEP;
    ast.markStack = static_cast<int64_t*>(
        utilCheckedRealloc(ast.markStack, static_cast<int32_t>(ast.markCapacity * sizeof(int64_t))));
  }
  ast.markStack[ast.markCount++] = marker;
}

// Popping only changes what new records are filed under. Existing records keep the marker until
// they are flushed, released or discarded. An empty stack yields 0.
int64_t astDtorListMarkPop() { return ast.markCount ? ast.markStack[--ast.markCount] : 0; }

// Returns the destructor calls for the records of one marker as a linked tree, or null if there
// are none, and deletes those records. Records of other markers stay.
AstNode* astDtorListFlush(int64_t marker) {
  AstNode* tree = nullptr;
  auto* r = static_cast<AstDtorRecord*>(listTail(&ast.dtorPool));
  while (r) {
    // The neighbour is fetched first because the current record may be deleted below.
    auto* prev = static_cast<AstDtorRecord*>(listPrev(r));
    // Discarded records are swept out by whichever flush comes next, without a destructor call.
    if (r->marker == AST_DTORMARK_DISCARDED) {
      listDeleteNode(&ast.dtorPool, r);
    } else if (r->marker == marker) {
      // Newest first: a temporary made from an older one goes before it.
      AstNode* dtor = astBuildVarDestructor(r->temp, 0);
      listDeleteNode(&ast.dtorPool, r);
      if (dtor) tree = astNewLink(tree, dtor, 0);
    }
    r = prev;
  }
  // Numbering starts again after the flush of marker 0. A record still filed under an older number
  // would then be mixed up with the new marker of that number, so markers should be settled before
  // this point.
  if (marker == 0) ast.lastMarker = 0;
  return tree;
}

void astDtorListRemark(int64_t from, int64_t to) {
  for (auto* r = static_cast<AstDtorRecord*>(listHead(&ast.dtorPool)); r;
       r = static_cast<AstDtorRecord*>(listNext(r)))
    if (r->marker == from) r->marker = to;
}

// The records join those of marker 0 and are destroyed by its next flush.
void astDtorListRelease(int64_t marker) { astDtorListRemark(marker, 0); }

void astDtorListDiscard(int64_t marker) { astDtorListRemark(marker, AST_DTORMARK_DISCARDED); }

// ---- tree utilities ----------------------------------------------------

void astSetType(AstNode* node, Dtype dtype, Symbol* subtype) {
  // The type is set on the node and then on whichever child supplies its value, so that the whole
  // chain agrees. A LINK passes it to the left for kind 1 and to the right for kind 2. Kind 0 has
  // no value side, and the walk ends.
  while (node) {
    node->dtype = dtype;
    node->subtype = subtype;
    switch (node->cls) {
      case AST_NODECLASS_LINK:
        node = node->w1.i == 1 ? node->left : node->w1.i == 2 ? node->right : nullptr;
        break;
      case AST_NODECLASS_FIELD:
      case AST_NODECLASS_IIF:
        node = node->left;
        break;
      case AST_NODECLASS_CALLCTOR:
        node = node->right;
        break;
      default:
        node = nullptr;
        break;
    }
  }
}

// Structural comparison that returns -1 for equal and 0 for different. Two null trees are equal, a
// null and a non-null tree are not. Temporaries are treated as interchangeable.
int astIsTreeEqual(AstNode* a, AstNode* b) {
  if (!a || !b) return (!a && !b) ? -1 : 0;
  if (a->cls != b->cls || a->dtype != b->dtype) return 0;
  if (a->subtype != b->subtype) {
    // Procedure pointers can carry separate symbols for the same signature, so different subtypes
    // are still accepted if the signatures match.
    bool procPtrs = dtypeBase(a->dtype) == DT_FUNCTION && a->subtype && b->subtype &&
                    symCompareOverride(a->subtype, b->subtype);
    if (!procPtrs) return 0;
  }
  switch (a->cls) {
    case AST_NODECLASS_LINK: if (a->w1.i != b->w1.i) return 0; break;
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_OFFSET:
      if (!sameSymbol(a->sym, b->sym) || a->w1.i != b->w1.i) return 0;
      break;
    case AST_NODECLASS_FIELD: if (!sameSymbol(a->sym, b->sym)) return 0; break;
    case AST_NODECLASS_CONST: if (!constValuesEqual(a, b)) return 0; break;
    case AST_NODECLASS_DEREF: if (a->w1.i != b->w1.i) return 0; break;
    case AST_NODECLASS_IDX: if (a->w1.i != b->w1.i || a->w2.i != b->w2.i) return 0; break;
    case AST_NODECLASS_BOP:
    case AST_NODECLASS_UOP:
      if (a->w1.i != b->w1.i || a->w2.i != b->w2.i) return 0;
      break;
    case AST_NODECLASS_ADDROF:
      if (!sameSymbol(a->sym, b->sym) || a->w1.i != b->w1.i) return 0;
      break;
    case AST_NODECLASS_CALL: if (a->sym != b->sym) return 0; break;
    default: break;
  }
  return (astIsTreeEqual(a->left, b->left) && astIsTreeEqual(a->right, b->right)) ? -1 : 0;
}

// Differs from astIsTreeEqual in that temporaries must be the very same symbol, subtypes must be
// identical, and a binary operator's w3 is compared as well.
int astIsTreeEqualStrict(AstNode* a, AstNode* b) {
  if (!a || !b) return (!a && !b) ? -1 : 0;
  if (a->cls != b->cls || a->dtype != b->dtype || a->subtype != b->subtype) return 0;
  switch (a->cls) {
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_OFFSET:
      if (a->sym != b->sym || a->w1.i != b->w1.i) return 0;
      break;
    case AST_NODECLASS_FIELD: if (a->sym != b->sym) return 0; break;
    case AST_NODECLASS_CONST: {
      int cls = symTypeInfo(a->dtype).dclass;
      if ((cls == DATACLASS_FLOAT || cls == DATACLASS_INTEGER) && !constValuesEqual(a, b)) return 0;
      break;
    }
    case AST_NODECLASS_DEREF: if (a->w1.i != b->w1.i) return 0; break;
    case AST_NODECLASS_IDX: if (a->w1.i != b->w1.i || a->w2.i != b->w2.i) return 0; break;
    case AST_NODECLASS_BOP:
      if (a->w1.i != b->w1.i || a->w2.i != b->w2.i || a->w3.ptr != b->w3.ptr) return 0;
      break;
    case AST_NODECLASS_UOP:
      if (a->w1.i != b->w1.i || a->w2.i != b->w2.i) return 0;
      break;
    case AST_NODECLASS_ADDROF:
      if (a->sym != b->sym || a->w1.i != b->w1.i) return 0;
      break;
    case AST_NODECLASS_LOAD: case AST_NODECLASS_ASSIGN: case AST_NODECLASS_BRANCH:
    case AST_NODECLASS_CALL: case AST_NODECLASS_LINK:
      // These nodes are never equal, not even to themselves. A call, for example, may have effects
      // or return something else the second time.
      return 0;
    default: break;
  }
  return (astIsTreeEqualStrict(a->left, b->left) && astIsTreeEqualStrict(a->right, b->right)) ? -1 : 0;
}

int astTreeHasCall(AstNode* tree) {
  if (!tree) return 0;
  // Adds every node visited to the optimiser's step count, so large trees show up there.
  ast.optSteps++;
  // A run-time check is not counted as a call, but its arguments are still searched, as one of
  // them may contain a real call.
  if (tree->cls == AST_NODECLASS_CALL && !(tree->sym && (tree->sym->stats & STATS_RTCHECKPROC))) return -1;
  return (astTreeHasCall(tree->left) || astTreeHasCall(tree->right)) ? -1 : 0;
}

// Answers on the side of caution: -1 means that the tree might touch sym, and 0 that none of its
// nodes was found to. A pointer access can reach anything, so a DEREF settles it at once.
int astTreeMayAccessSymbol(Symbol* sym, AstNode* tree) {
  if (!tree) return 0;
  switch (tree->cls) {
    case AST_NODECLASS_DEREF:
      return -1;
    case AST_NODECLASS_ADDROF:
      // Taking the address of another plain variable or element reads nothing
      // of sym; the operand itself is checked below like any other.
      if (!tree->sym && tree->left && tree->left->sym &&
          (tree->left->cls == AST_NODECLASS_VAR || tree->left->cls == AST_NODECLASS_IDX))
        return astTreeMayAccessSymbol(sym, tree->left);
      [[fallthrough]];
    case AST_NODECLASS_VAR: case AST_NODECLASS_IDX:
    case AST_NODECLASS_FIELD: case AST_NODECLASS_OFFSET:
      // A by-reference parameter may stand for any variable that existed before the call. It
      // therefore matches a shared sym, but not a plain local of the running procedure. A node
      // without a symbol cannot be ruled out either.
      if (!tree->sym || tree->sym == sym || (isParamByRef(tree->sym) && !outOfParamsReach(sym))) return -1;
      break;
    default:
      break;
  }
  return (astTreeMayAccessSymbol(sym, tree->left) || astTreeMayAccessSymbol(sym, tree->right)) ? -1 : 0;
}

// Rewrites the symbols in place throughout the tree. Apart from sym itself, only the listed
// classes hold a symbol in w3 or w1; in other classes those words have other uses and must not be
// compared.
void astReplaceSymbolInTree(AstNode* tree, Symbol* oldSym, Symbol* newSym) {
  if (!tree) return;
  if (tree->sym == oldSym) tree->sym = newSym;
  switch (tree->cls) {
    case AST_NODECLASS_BOP: case AST_NODECLASS_UOP: case AST_NODECLASS_BRANCH: case AST_NODECLASS_LOOP:
      // This is where a comparison keeps the label it branches to, as set by astBuildCondBranch.
      if (tree->w3.sym == oldSym) tree->w3.sym = newSym;
      break;
    case AST_NODECLASS_IIF:
      if (tree->w1.sym == oldSym) tree->w1.sym = newSym;
      break;
    default:
      break;
  }
  astReplaceSymbolInTree(tree->left, oldSym, newSym);
  astReplaceSymbolInTree(tree->right, oldSym, newSym);
}

void astResolveFwdRefInTree(AstNode* tree, Symbol* fwd, Dtype dtype, Symbol* subtype) {
  if (!tree) return;
  // Both the symbol and the forward base type must match. The pointer levels of the reference are
  // put on top of the real type, so a pointer to the forward type becomes a pointer to the
  // resolved one.
  if (tree->subtype == fwd && dtypeBase(tree->dtype) == DT_FWDREF) {
    tree->dtype = symAddPtrLevels(tree->dtype, dtype);
    tree->subtype = subtype;
  }
  astResolveFwdRefInTree(tree->left, fwd, dtype, subtype);
  astResolveFwdRefInTree(tree->right, fwd, dtype, subtype);
}

// Constant here also means not writable: a symbol declared CONST or a type that is const at its
// outermost level counts, even if the value is unknown at compile time.
int astIsConst(AstNode* tree) {
  if (!tree) return 0;
  if (tree->sym && (tree->sym->attrib & SYM_ATTRIB_CONST)) return -1;
  if (tree->cls == AST_NODECLASS_CONST) return -1;
  return dtypeIsConstAt(tree->dtype, 0) ? -1 : 0;
}

Symbol* astGetLiteralSymbol(AstNode* tree) {
  if (tree && tree->cls == AST_NODECLASS_VAR && tree->sym && (tree->sym->attrib & SYM_ATTRIB_LITERAL))
    return tree->sym;
  return nullptr;
}

int astIsRelationalBop(AstNode* tree) {
  if (!tree || tree->cls != AST_NODECLASS_BOP) return 0;
  int64_t op = tree->w1.i;
  // The operator number is used as a table index, so it is checked against the table's bounds
  // first.
  if (op < 0 || op >= AST_OP_COUNT) return 0;
  return (AstOpTable[op].flags & AST_OPFLAG_COMPARISON) ? -1 : 0;
}

// The negation of a floating comparison is no comparison: with a NaN
// operand both a > b and a <= b are false.
bool astIsInvertibleRelBop(AstNode* tree) {
  if (!astIsRelationalBop(tree)) return false;
  for (AstNode* operand : {tree->left, tree->right})
    if (operand && symTypeInfo(operand->dtype).dclass == DATACLASS_FLOAT) return false;
  return true;
}

int64_t astGetExprSize(AstNode* tree, int* isFixedLen) {
  *isFixedLen = 0;
  Dtype b = dtypeBasePtr(tree->dtype);
  if ((b == DT_ZSTRING || b == DT_WSTRING || b == DT_FIXSTR) && tree->sym) {
    *isFixedLen = -1;
    // The type alone does not tell how long a fixed string is, so its length is taken from the
    // symbol. Without a symbol the size comes from the type and the flag stays 0.
    return tree->sym->length;
  }
  return symCalcLen(tree->dtype, tree->subtype);
}

// Tells whether the expression's storage belongs to the running procedure's frame, as is the case
// for a non-static local. A call always counts as such, and unlisted node classes never do.
int astExprRefersToLocal(AstNode* tree) {
  if (!tree) return 0;
  switch (tree->cls) {
    case AST_NODECLASS_CALL:
      return -1;
    case AST_NODECLASS_VAR:
      return tree->sym && isLocalAuto(tree->sym) ? -1 : 0;
    case AST_NODECLASS_IDX:
      // The elements of an array passed by descriptor belong to the caller, even though the
      // parameter itself is local.
      if (!tree->sym || (tree->sym->attrib & SYM_ATTRIB_PARAMVAR_BYDESC)) return 0;
      return isLocalAuto(tree->sym) ? -1 : 0;
    case AST_NODECLASS_FIELD: {
      AstNode* operand = tree->left;
      if (operand && operand->cls == AST_NODECLASS_DEREF) {
        AstNode* sum = operand->left;
        // Recognises a field reached through the address of a variable plus an offset and looks at
        // that variable. What any other pointer refers to cannot be seen here, so it gives 0.
        if (sum && sum->cls == AST_NODECLASS_BOP && sum->w1.i == AST_OP_ADD && sum->left &&
            sum->left->cls == AST_NODECLASS_ADDROF)
          return astExprRefersToLocal(sum->left->left);
        return 0;
      }
      return astExprRefersToLocal(operand);
    }
    default:
      return 0;
  }
}

// A non-pointer is accepted only if it is the integer constant 0. Between pointers, ANY is judged
// by depth, and other types by the match score.
int astIsPtrCompatible(Dtype dtype, Symbol* subtype, int64_t matchMode, AstNode* expr) {
  if (!dtypeIsPtr(expr->dtype)) {
    bool zero = expr->cls == AST_NODECLASS_CONST && symTypeInfo(expr->dtype).dclass == DATACLASS_INTEGER &&
                astIsConstZero(expr);
    return zero ? -1 : 0;
  }
  int wanted = dtypePtrDepth(dtype);
  int own = dtypePtrDepth(expr->dtype);
  // Anything fits an ANY pointer that is no deeper than itself: an INTEGER PTR goes into an ANY
  // PTR but not into an ANY PTR PTR. An expression that is itself an ANY pointer fits at any
  // depth.
  if (dtypeBase(dtype) == DT_ANY) return (dtypeBase(expr->dtype) != DT_ANY && own < wanted) ? 0 : -1;
  // The other direction requires at least as many levels on the wanted side: an ANY PTR may become
  // an INTEGER PTR PTR, but an ANY PTR PTR may not become an INTEGER PTR.
  if (dtypeBase(expr->dtype) == DT_ANY) return wanted >= own ? -1 : 0;
  return symTypeMatchScore(dtype, subtype, static_cast<int>(matchMode), expr->dtype, expr->subtype) > 0 ? -1 : 0;
}

// Only warns and never changes the constant. While ast.optNesting is not 0 it stays silent.
void astCheckConstConvRange(Dtype dtype, AstNode* constant) {
  bool isFloat = symTypeInfo(constant->dtype).dclass == DATACLASS_FLOAT;
  bool isSigned = symTypeInfo(constant->dtype).isSigned != 0;
  bool fits = true;
  // The value as the constant's own representation, compared against a range.
  auto within = [&](double lo, double hi) {
    if (isFloat) return constant->w1.f >= lo && constant->w1.f <= hi;
    if (isSigned) return static_cast<double>(constant->w1.i) >= lo && static_cast<double>(constant->w1.i) <= hi;
    return static_cast<double>(static_cast<uint64_t>(constant->w1.i)) <= hi;
  };
  if (dtypeRowType(dtype) == DT_SINGLE) {
    double mag = std::fabs(astConstGetFloat(constant));
    // Zero and infinity convert exactly. Other magnitudes outside the bounds would lose their
    // value in a SINGLE.
    fits = mag == 0.0 || (mag >= 2e-45 && mag <= 3e38) || std::isinf(mag);
  } else if (dtypeRowType(dtype) == DT_BOOLEAN) {
    int64_t v = astConstGetInt(constant);
    fits = v >= -1 && v <= 1;
  } else {
    switch (symTypeInfo(dtype).valueKind) {
      // Each width accepts the signed and unsigned ranges together, so that bit patterns can be
      // written either way: 255 to a signed byte is quiet, and 256 warns.
      case VK_S8: case VK_U8: fits = within(-128, 255); break;
      case VK_S16: case VK_U16: fits = within(-32768, 65535); break;
      case VK_S32: case VK_U32: fits = within(-2147483648.0, 4294967295.0); break;
      case VK_S64: case VK_U64:
        // An integer constant always fits into 64 bits, so only a float can be out of range here.
        fits = !isFloat || (constant->w1.f >= -9223372036854775808.0 && constant->w1.f <= 18446744073709551616.0);
        break;
      default: break;
    }
  }
  if (!fits && ast.optNesting == 0) diagWarning(WARN_CONST_OVERFLOW);
}

// Turns string additions into runtime calls from the bottom up, so a + b + c becomes the
// concatenation of c to the result for a and b. The walk ends at a subtree of another type, which
// is returned as it is.
AstNode* astRewriteStrConcat(AstNode* tree) {
  if (!tree) return nullptr;
  Dtype b = dtypeBasePtr(tree->dtype);
  if (b != DT_WSTRING && b != DT_STRING && b != DT_FIXSTR) return tree;
  tree->left = astRewriteStrConcat(tree->left);
  tree->right = astRewriteStrConcat(tree->right);
  if (tree->cls != AST_NODECLASS_BOP || tree->w1.i != AST_OP_ADD) return tree;
  AstNode* l = tree->left;
  AstNode* r = tree->right;
  AstNode* call = b == DT_WSTRING ? rtlCallWstrConcat(l, l->dtype, r, r->dtype)
                                  : rtlCallStrConcat(l, l->dtype, r, r->dtype);
  // The operands now belong to the call, so only the operator node is released.
  astFreeNode(tree);
  return call;
}

// A bitfield has no address of its own. For a LINK the side that carries the value decides, and a
// link without a value side is refused.
int astIsAddressable(AstNode* tree) {
  if (!tree) return 0;
  switch (tree->cls) {
    case AST_NODECLASS_VAR: case AST_NODECLASS_IDX: case AST_NODECLASS_DEREF: case AST_NODECLASS_CALLCTOR:
    case AST_NODECLASS_IIF: case AST_NODECLASS_TYPEINI:
      return -1;
    case AST_NODECLASS_FIELD:
      return (tree->sym && tree->sym->var.bits > 0) ? 0 : -1;
    case AST_NODECLASS_LINK:
      if (tree->w1.i == 1) return astIsAddressable(tree->left);
      if (tree->w1.i == 2) return astIsAddressable(tree->right);
      return 0;
    default:
      return 0;
  }
}

// Builds the jump to label taken when cond is non-zero, or zero if branchIfTrue is 0. The cheapest
// form is tried first: a fixed decision for a constant, then the label put into the comparison,
// then a branch on an arithmetic result, and finally a comparison with 0. A refused operand is
// deleted and null returned.
AstNode* astBuildCondBranch(AstNode* cond, Symbol* label, int64_t branchIfTrue, int64_t keepTemps) {
  if (!cond) return nullptr;
  if (symTypeInfo(cond->dtype).dclass == DATACLASS_STRING) {
    astDeleteTree(cond);
    return nullptr;
  }
  Dtype base = dtypeBasePtr(cond->dtype);
  if ((base == DT_ZSTRING || base == DT_WSTRING) && cond->cls != AST_NODECLASS_DEREF) {
    astDeleteTree(cond);
    return nullptr;
  }
  if (base == DT_STRUCT) {
    // A type without CAST operators is named with the operator it lacks.
    std::string extra;
    if (cond->subtype && cond->subtype->name)
      extra = std::string(" \"") + cond->subtype->name + ".cast()\"";
    diagError(ERR_NO_MATCHING_OVERLOAD, false, extra.empty() ? nullptr : extra.c_str());
    astDeleteTree(cond);
    return nullptr;
  }

  bool tempsEmpty = listHead(&ast.dtorPool) == nullptr;
  // A direct branch is built only when no temporary waits for destruction or the caller passes -1
  // to keep them. Otherwise the jump would leave before they are released.
  if (tempsEmpty || keepTemps == -1) {
    AstNode* holder = nullptr;  // the LINK whose side holds the value
    AstNode* v = cond;
    // Statements can precede the value, so the links are followed down their value side. holder
    // remembers where the replacement has to go.
    while (v && v->cls == AST_NODECLASS_LINK && v->w1.i != 0) {
      holder = v;
      v = v->w1.i == 1 ? v->left : v->right;
    }
    AstNode* replacement = nullptr;
    if (v && v->cls == AST_NODECLASS_CONST) {
      bool zero = astIsConstZero(v) != 0;
      // The jump is unconditional when the constant agrees with the wish: 5 with branchIfTrue set,
      // or 0 with it clear. In the other two cases the branch is never taken and a no-op remains.
      replacement = (zero != (branchIfTrue != 0)) ? astNewBranch(AST_OP_JMP, label, nullptr) : astNewNop();
      astFreeNode(v);
    } else if (v && v->cls == AST_NODECLASS_BOP && v->w1.i >= AST_OP_EQ && v->w1.i <= AST_OP_LE &&
               (branchIfTrue || astIsInvertibleRelBop(v))) {
      // The label turns the comparison itself into the branch. To branch on false the operator is
      // inverted, which a float comparison does not allow, so that case goes on to the comparison
      // with 0 below.
      v->w3.sym = label;
      if (!branchIfTrue) v->w1.i = astInvertRelOp(v->w1.i);
      replacement = v;
    } else if (v && v->cls == AST_NODECLASS_BOP) {
      switch (v->w1.i) {
        case AST_OP_ADD: case AST_OP_SUB: case AST_OP_AND: case AST_OP_OR: case AST_OP_XOR:
        case AST_OP_IMP: case AST_OP_SHL: case AST_OP_SHR: {
          uint32_t caps = irActive().capFlags;
          int cls = symTypeInfo(v->left ? v->left->dtype : v->dtype).dclass;
          Dtype opBase = dtypeBasePtr(v->left ? v->left->dtype : v->dtype);
          bool ok = false;
          if (cls == DATACLASS_INTEGER) {
            ok = caps & IRCAP_INTCONDBRANCH;
            // 64-bit operands need a second capability of the back end in addition to the one for
            // integers.
            if (opBase == DT_LONGINT || opBase == DT_ULONGINT) ok = ok && (caps & IRCAP_OTHERCONDBRANCH);
          } else if (cls == DATACLASS_FLOAT) {
            ok = caps & IRCAP_FLOATCONDBRANCH;
          }
          if (ok) replacement = astNewBranch(branchIfTrue ? AST_OP_JNE : AST_OP_JEQ, label, v);
          break;
        }
        default:
          break;
      }
    }
    if (replacement) {
      if (!holder) return replacement;
      if (holder->w1.i == 1)
        holder->left = replacement;
      else
        holder->right = replacement;
      // The links above the value stay in place, so the original root is returned with the value
      // replaced inside it.
      return cond;
    }
  }

  Dtype cmpType = cond->dtype;
  if (base == DT_ZSTRING || base == DT_WSTRING) {
    // A dereferenced string stands for a single character here. Retyping it to the remapped type
    // makes the comparison with 0 a numeric one.
    cmpType = symTypeInfo(cond->dtype).remap;
    astSetType(cond, cmpType, nullptr);
  }
  AstNode* store = nullptr;
  if (!tempsEmpty && keepTemps == 0) {
    // The statement's temporaries are released before the jump, so that
    // neither path skips their release; the value waits in a temporary.
    Symbol* subtype = cond->subtype;
    Symbol* value = symAddTempVar(cmpType, subtype);
    if (!value) return nullptr;
    store = astBuildVarAssign(value, cond, AST_ASSIGN_INIT);
    if (!store) return nullptr;
    // The order is store, destructors, compare: the condition may still read the temporaries,
    // while the copy no longer depends on them.
    store = astNewLink(store, astDtorListFlush(0), 0);
    cond = astNewVar(value, 0, cmpType, subtype);
  }
  AstNode* zero = astBuildDefaultValue(cmpType, cond->subtype);
  AstNode* cmp = astNewBop(branchIfTrue ? AST_OP_NE : AST_OP_EQ, cond, zero, label, 0);
  // A comparison compared with 0 comes back as the comparison itself.
  if (cmp && astIsRelationalBop(cmp) && !cmp->w3.sym) cmp->w3.sym = label;
  return astNewLink(store, cmp, 0);
}
