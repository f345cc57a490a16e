// The vectoriser: merges runs of assignments that store the same single or
// double computation into adjacent memory into one assignment of 2 to 4
// lanes, and sums of adjacent products into a horizontal add. Only the
// 32-bit back end in SSE mode reads the lane counts.
#include <algorithm>

#include "ast/ast.h"
#include "base/cfg.h"

namespace {

struct VecState {
  int64_t maxWidth;  // 4 lanes, 2 as soon as a double is met
  int64_t curWidth;  // widest lane count met in the current pair
};
VecState vec;

void resetWidths() {
  vec.maxWidth = 4;
  vec.curWidth = 0;
}

bool isNode(const AstNode* n, AstNodeClass cls) { return n && n->cls == cls; }

bool isVecFloat(Dtype d) {
  DataType b = dtypeBase(d);
  return b == DT_SINGLE || b == DT_DOUBLE;
}

int64_t baseSize(Dtype d) { return symTypeInfo(dtypeBase(d)).size; }

bool isUop(const AstNode* n, int64_t op) { return isNode(n, AST_NODECLASS_UOP) && n->w1.i == op; }

bool isWrapper(const AstNode* n) { return isUop(n, AST_OP_HADD) || isUop(n, AST_OP_SWZREP); }

int64_t grow(int64_t width) { return width == 0 ? 2 : width + 1; }

AstNode* skipWrappers(AstNode* n, bool doIt) {
  while (isWrapper(n)) {
    if (doIt) n->vectorWidth = grow(n->vectorWidth);
    n = n->left;
  }
  return n;
}

// A float type of a node of its own: a double halves the lane limit.
bool acceptFloat(Dtype d) {
  if (dtypeIsPtr(d)) return false;
  DataType b = dtypeBase(d);
  if (b == DT_DOUBLE) vec.maxWidth = 2;
  return b == DT_SINGLE || b == DT_DOUBLE;
}

bool nodeOk(AstNode* n) {
  switch (n->cls) {
    case AST_NODECLASS_LOAD: case AST_NODECLASS_ASSIGN: case AST_NODECLASS_ADDROF:
    case AST_NODECLASS_IDX: case AST_NODECLASS_DEREF:
      return true;
    case AST_NODECLASS_BOP:
      return n->w1.i == AST_OP_ADD || n->w1.i == AST_OP_SUB || n->w1.i == AST_OP_MUL || n->w1.i == AST_OP_DIV;
    case AST_NODECLASS_UOP:
      return n->w1.i == AST_OP_SWZREP;
    case AST_NODECLASS_CONV: case AST_NODECLASS_CONST:
      return acceptFloat(n->dtype);
    case AST_NODECLASS_VAR:
      if (!n->sym) return false;
      if (!dtypeIsPtr(n->sym->dtype) && dtypeBase(n->sym->dtype) == DT_STRUCT) return true;
      return acceptFloat(n->sym->dtype);
    case AST_NODECLASS_FIELD:
      return n->sym && acceptFloat(n->sym->dtype);
    default:
      return false;
  }
}

bool sameLeaf(const AstNode* a, const AstNode* b) {
  if (a->cls != b->cls) return false;
  if (a->cls == AST_NODECLASS_VAR) return a->sym == b->sym;
  if (a->cls == AST_NODECLASS_CONST) {
    if (dtypeBasePtr(a->dtype) != dtypeBasePtr(b->dtype)) return false;
    if (symTypeInfo(a->dtype).dclass == DATACLASS_FLOAT) return a->w1.f == b->w1.f;
    return a->w1.i == b->w1.i;
  }
  return true;
}

// An index or an address must be the same expression in both statements:
// only then do the offsets tell how far apart the two locations are.
bool sameAccess(AstNode* a, AstNode* b) {
  return a->cls == b->cls && a->w2.i == b->w2.i && a->sym == b->sym && astIsTreeEqual(a->left, b->left) &&
         astIsTreeEqual(a->right, b->right);
}

bool isCompatible(AstNode* a, AstNode* b) {
  if (!a && !b) return true;
  if (!a || !b) return false;
  a = skipWrappers(a, false);
  if (a->cls == AST_NODECLASS_IDX || a->cls == AST_NODECLASS_DEREF) return sameAccess(a, b);
  return nodeOk(a) && sameLeaf(a, b) && isCompatible(a->left, b->left) && isCompatible(a->right, b->right);
}

void sumOffsets(const AstNode* a, const AstNode* b, int64_t& offA, int64_t& offB) {
  offA = offB = 0;
  while (a && b) {
    if (a->cls == AST_NODECLASS_IDX || a->cls == AST_NODECLASS_DEREF || a->cls == AST_NODECLASS_VAR) {
      offA += a->w1.i;
      offB += b->w1.i;
    }
    a = a->left;
    b = b->left;
  }
}

int64_t strideOf(const AstNode* n, Dtype t) {
  if (n->vectorWidth > 0) {
    vec.curWidth = std::max(vec.curWidth, n->vectorWidth);
    return baseSize(t) * vec.curWidth;
  }
  return baseSize(t);
}

bool checkStride(const AstNode* n, int64_t dist, Dtype t) {
  if (!isVecFloat(t)) return true;
  int64_t stride = strideOf(n, t);
  if (dist != 0) return dist == stride;
  return n->vectorWidth == 0;
}

void widen(AstNode* n, int64_t dist) {
  // A conversion carries its lanes like an operator: a scalar conversion
  // over a vector operand would convert lane 0 only.
  if (n->cls == AST_NODECLASS_BOP || n->cls == AST_NODECLASS_UOP || n->cls == AST_NODECLASS_CONV || dist != 0)
    n->vectorWidth = grow(n->vectorWidth);
  else
    n->vectorWidth = 0;
}

// The node turns into a replication of its old contents into every lane;
// it keeps its identity, so its parent is unchanged.
void replicate(AstNode* n) {
  AstNode* copy = astNewNode(n->cls, n->dtype, n->subtype);
  AstNode* prev = copy->prev;
  AstNode* next = copy->next;
  *copy = *n;
  copy->prev = prev;
  copy->next = next;
  copy->vectorWidth = 0;
  n->cls = AST_NODECLASS_UOP;
  n->sym = nullptr;
  n->w1.i = AST_OP_SWZREP;
  n->w2.i = AST_OPOPT_ALLOCRES;
  n->w3.ptr = nullptr;
  n->left = copy;
  n->right = nullptr;
  n->vectorWidth = 2;
}

Dtype leafType(const AstNode* n) {
  while (n) {
    if (n->cls == AST_NODECLASS_CONV) return dtypeBase(n->dtype);
    if ((n->cls == AST_NODECLASS_VAR || n->cls == AST_NODECLASS_FIELD) && n->sym) return dtypeBase(n->sym->dtype);
    n = n->left;
  }
  return 0;
}

bool derefBaseIsFloat(const AstNode* n) { return isVecFloat(leafType(n)); }

bool idxBaseIsFloat(const AstNode* idx) {
  const AstNode* base = idx->right;
  if (!isNode(base, AST_NODECLASS_VAR) || !base->sym) return false;
  return !dtypeIsPtr(base->sym->dtype) && isVecFloat(base->sym->dtype);
}

void replicateOrWiden(AstNode* a, int64_t dist) {
  if (vec.curWidth == 0 && dist == 0)
    replicate(a);
  else
    widen(a, dist);
}

bool merge(AstNode* a, AstNode* b, bool doIt) {
  if (!a || !b) return true;
  a = skipWrappers(a, doIt);
  if (!doIt && (!sameLeaf(a, b) || !nodeOk(a))) return false;

  int64_t offA = 0;
  int64_t offB = 0;
  int64_t dist = 0;
  if (a->cls == AST_NODECLASS_ASSIGN) {
    Dtype t = leafType(a);
    sumOffsets(a, b, offA, offB);
    dist = offB - offA;
    if (!isVecFloat(t) || dist != strideOf(a, t)) return false;
  }
  if (a->vectorWidth == vec.maxWidth) return false;

  switch (a->cls) {
    case AST_NODECLASS_FIELD: {
      if (!doIt && !isCompatible(a, b)) return false;
      sumOffsets(a, b, offA, offB);
      dist = offB - offA;
      if (!checkStride(a, dist, dtypeBase(a->sym->dtype))) return false;
      if (doIt) replicateOrWiden(a, dist);
      return true;
    }
    case AST_NODECLASS_IDX:
    case AST_NODECLASS_DEREF: {
      if (!doIt && !isCompatible(a, b)) return false;
      bool floating = a->cls == AST_NODECLASS_DEREF ? derefBaseIsFloat(a->left) : idxBaseIsFloat(a);
      if (!floating) return false;
      sumOffsets(a, b, offA, offB);
      dist = offB - offA;
      if (!checkStride(a, dist, a->dtype)) return false;
      if (doIt) replicateOrWiden(a, dist);
      return true;
    }
    case AST_NODECLASS_VAR:
      // The same variable at another offset is another value, which a
      // replication would lose.
      if (!doIt && (a->w1.i != b->w1.i || !isCompatible(a, b))) return false;
      if (doIt && vec.curWidth == 0) replicate(a);
      return true;
    case AST_NODECLASS_CONST:
      if (!isVecFloat(b->dtype) || dtypeIsPtr(b->dtype)) return false;
      if (doIt && vec.curWidth == 0) replicate(a);
      return true;
    default:
      if (doIt) widen(a, dist);
      return merge(a->left, b->left, doIt) && merge(a->right, b->right, doIt);
  }
}

// ---- the lanes a run has written, and what the next statement reads ----

struct Location {
  AstNodeClass kind;   // VAR, IDX or DEREF
  const AstNode* at;   // that node
  int64_t offset;
};

// The memory a FIELD/VAR/IDX/DEREF chain designates, or false for a value.
bool locationOf(const AstNode* n, Location& loc) {
  n = skipWrappers(const_cast<AstNode*>(n), false);
  while (isNode(n, AST_NODECLASS_FIELD)) n = n->left;
  if (!n) return false;
  if (n->cls != AST_NODECLASS_VAR && n->cls != AST_NODECLASS_IDX && n->cls != AST_NODECLASS_DEREF) return false;
  loc.kind = n->cls;
  loc.at = n;
  loc.offset = n->w1.i;
  return true;
}

bool sameBase(const Location& w, const Location& r) {
  if (w.kind != r.kind) return false;
  if (w.kind == AST_NODECLASS_VAR) return w.at->sym == r.at->sym;
  return sameAccess(const_cast<AstNode*>(w.at), const_cast<AstNode*>(r.at));
}

bool mayAlias(const Location& w, int64_t wEnd, const AstNode* read) {
  Location r;
  if (!locationOf(read, r)) return false;
  int64_t size = baseSize(read->dtype);
  if (sameBase(w, r)) return size <= 0 || (r.offset < wEnd && w.offset < r.offset + size);
  // Through a pointer any float may be one of the written lanes; a named
  // location is reached only by its own name or through a pointer.
  if (w.kind == AST_NODECLASS_DEREF || r.kind == AST_NODECLASS_DEREF)
    return !dtypeIsPtr(read->dtype) && isVecFloat(read->dtype);
  return w.at->sym == r.at->sym;
}

bool readsWritten(const Location& w, int64_t wEnd, const AstNode* n) {
  if (!n) return false;
  const AstNode* access = n;
  while (isNode(access, AST_NODECLASS_FIELD)) access = access->left;
  if (access && (access->cls == AST_NODECLASS_VAR || access->cls == AST_NODECLASS_IDX ||
                 access->cls == AST_NODECLASS_DEREF)) {
    if (mayAlias(w, wEnd, n)) return true;
    // An index or an address is read as well.
    return access->cls != AST_NODECLASS_VAR && readsWritten(w, wEnd, access->left);
  }
  if (access != n) return readsWritten(w, wEnd, access);
  return readsWritten(w, wEnd, n->left) || readsWritten(w, wEnd, n->right);
}

// Merged, every lane is read before any is written: a statement that reads
// what an earlier lane of the run stores would see the old value.
bool readsEarlierLanes(AstNode* first, AstNode* next) {
  Location w;
  if (!locationOf(first->left, w)) return true;
  int64_t offA = 0;
  int64_t offB = 0;
  sumOffsets(first, next, offA, offB);
  int64_t wEnd = w.offset + (offB - offA);
  return readsWritten(w, wEnd, next->right);
}

// ---- horizontal add ----

bool horizontalAdd(AstNode* n) {
  if (!n) return false;
  if (n->cls == AST_NODECLASS_BOP && n->w1.i == AST_OP_ADD && !n->w3.sym) {
    resetWidths();
    bool ok = merge(n->left, n->right, false);
    if (ok) {
      resetWidths();
      merge(n->left, n->right, true);
      AstNode* left = n->left;
      astDeleteTree(n->right);
      n->right = nullptr;
      if (!isUop(left, AST_OP_HADD)) {
        n->cls = AST_NODECLASS_UOP;
        n->w1.i = AST_OP_HADD;
        n->w2.i = AST_OPOPT_ALLOCRES;
        n->w3.ptr = nullptr;
        n->vectorWidth = left->vectorWidth;
      } else {
        AstNode* prev = n->prev;
        AstNode* next = n->next;
        *n = *left;
        n->prev = prev;
        n->next = next;
        n->vectorWidth = left->left->vectorWidth;
        left->left = nullptr;
        astFreeNode(left);
      }
      return true;
    }
  }
  bool l = horizontalAdd(n->left);
  bool r = horizontalAdd(n->right);
  return l || r;
}

AstNode* nextStmt(AstNode* n) {
  while (n) {
    switch (n->cls) {
      case AST_NODECLASS_SCOPEBEGIN: case AST_NODECLASS_SCOPEEND: case AST_NODECLASS_DBG:
      case AST_NODECLASS_LIT: case AST_NODECLASS_DECL: case AST_NODECLASS_NOP:
        n = n->next;
        break;
      default:
        // A label ends a run: a jump to it must find the statements after
        // it in their place.
        return n;
    }
  }
  return nullptr;
}

void becomeNop(AstNode* n) {
  astDeleteTree(n->left);
  astDeleteTree(n->right);
  n->left = n->right = nullptr;
  n->cls = AST_NODECLASS_NOP;
  n->dtype = 0;
  n->subtype = nullptr;
  n->sym = nullptr;
  n->vectorWidth = 0;
}

}  // namespace

void astVectorize(AstNode* body) {
  int64_t level = cfgGetOption(CFG_OPT_VECTORIZE);
  AstNode* cur = nextStmt(body);
  while (cur) {
    AstNode* first = nullptr;
    bool mergeable = false;
    if (cur->cls == AST_NODECLASS_LINK && isNode(cur->left, AST_NODECLASS_DECL) &&
        isNode(cur->right, AST_NODECLASS_ASSIGN)) {
      first = cur->right;
    } else if (cur->cls == AST_NODECLASS_ASSIGN) {
      first = cur;
      mergeable = true;
    }
    resetWidths();
    AstNode* nxt = cur;
    bool stop = false;
    while (!stop) {
      nxt = nextStmt(nxt->next);
      stop = !(mergeable && isNode(nxt, AST_NODECLASS_ASSIGN));
      if (stop) break;
      resetWidths();
      if (merge(first, nxt, false) && !readsEarlierLanes(first, nxt)) {
        resetWidths();
        merge(first, nxt, true);
        becomeNop(nxt);
      } else {
        stop = true;
      }
    }
    if (first && level > 1) {
      resetWidths();
      while (horizontalAdd(first)) resetWidths();
    }
    cur = nxt;
  }
}
