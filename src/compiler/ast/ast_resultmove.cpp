// A function returning a plain local string it is done with hands the
// local's buffer to its result instead of copying the text: `RETURN t`, or
// `FUNCTION = t` with nothing after it but the way out. Run over a finished
// body, once every jump out of a scope has its clean-up in place.
#include "ast/ast.h"
#include "rtl/rtl.h"

namespace {

constexpr uint64_t kNotPlain = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC | SYM_ATTRIB_COMMON | SYM_ATTRIB_EXTERN |
                               SYM_ATTRIB_REF | SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_IMPORT | SYM_ATTRIB_FUNCRESULT |
                               SYM_ATTRIB_PARAMVAR_BYVAL | SYM_ATTRIB_PARAMVAR_BYREF | SYM_ATTRIB_PARAMVAR_BYDESC |
                               SYM_ATTRIB_INSTANCEPARAM;

struct Procs {
  Symbol* init;
  Symbol* assign;
  Symbol* del;
};

// The variable a call argument names: `@v` or `v`, through no-op conversions.
const AstNode* namedVar(const AstNode* e) {
  while (e && (e->cls == AST_NODECLASS_CONV || e->cls == AST_NODECLASS_ADDROF) && !e->sym) e = e->left;
  return e && e->cls == AST_NODECLASS_VAR && e->sym && e->w1.i == 0 ? e : nullptr;
}

bool ownsItsText(const Symbol* s) {
  return s->symClass == SYM_VAR && s->dtype == DT_STRING && s->var.dimCount == 0 &&
         (s->attrib & SYM_ATTRIB_LOCAL) && !(s->attrib & kNotPlain);
}

const AstNode* argOf(const AstNode* call, const Symbol* param) {
  for (const AstNode* a = call->right; a; a = a->right)
    if (a->sym == param) return a->left;
  return nullptr;
}

// dst and src of a string store into the result; init tells StrInit (the
// result holds nothing yet) from an assignment.
bool storeOf(const AstNode* s, const Procs& p, const Symbol* result, Symbol** src, bool* init) {
  const AstNode *d = nullptr, *v = nullptr;
  if (s->cls == AST_NODECLASS_ASSIGN && s->dtype == DT_STRING) {
    d = s->left;
    v = s->right;
    *init = false;
  } else if (s->cls == AST_NODECLASS_CALL && s->sym && (s->sym == p.init || s->sym == p.assign) &&
             astCallArgCount(const_cast<AstNode*>(s)) == 5) {
    const Symbol* first = s->sym->proc.paramList.head;
    const Symbol* third = first && first->next ? first->next->next : nullptr;
    if (!third) return false;
    d = argOf(s, first);
    v = argOf(s, third);
    *init = s->sym == p.init;
  } else {
    return false;
  }
  d = namedVar(d);
  v = namedVar(v);
  if (!d || !v || d->sym != result || d->dtype != DT_STRING || v->dtype != DT_STRING) return false;
  *src = v->sym;
  return true;
}

// Whether what runs after a statement up to the procedure's exit leaves t
// unread: clean-up of strings, the descriptor words of kept loop buffers,
// labels and line records. Anything else keeps the copy.
bool onlyWayOut(const AstNode* s, const Procs& p, const Symbol* exit) {
  for (; s; s = s->next) {
    switch (s->cls) {
      case AST_NODECLASS_LABEL:
        if (s->sym == exit) return true;
        break;
      case AST_NODECLASS_BRANCH:
        return s->w1.i == AST_OP_JMP && s->w3.sym == exit && !s->left;
      case AST_NODECLASS_DBG:
      case AST_NODECLASS_NOP:
      case AST_NODECLASS_SCOPEEND:
        break;
      case AST_NODECLASS_CALL:
        if (s->sym != p.del) return false;
        break;
      case AST_NODECLASS_LINK:
      case AST_NODECLASS_ASSIGN: {
        // A hand-over of a kept buffer: word stores of constants and words.
        bool ok = true;
        auto words = [&](auto&& self, const AstNode* n) -> void {
          if (!ok || !n) return;
          if (n->cls == AST_NODECLASS_LINK) {
            self(self, n->left);
            self(self, n->right);
          } else if (n->cls != AST_NODECLASS_ASSIGN || n->dtype != DT_INTEGER || !n->left ||
                     n->left->cls != AST_NODECLASS_VAR || !n->right ||
                     (n->right->cls != AST_NODECLASS_VAR && n->right->cls != AST_NODECLASS_CONST)) {
            ok = false;
          }
        };
        words(words, s);
        if (!ok) return false;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

AstNode* word(Symbol* sym, int k) { return astNewVar(sym, k * symPointerSize(), DT_INTEGER, nullptr); }

AstNode* move(Symbol* result, Symbol* t, bool init) {
  AstNode* tree = nullptr;
  if (!init) tree = rtlCallStrDelete(astNewVar(result, 0, DT_STRING, nullptr));
  for (int k = 0; k < 3; k++) tree = astNewLink(tree, astNewAssign(word(result, k), word(t, k), 0), 0);
  for (int k = 0; k < 3; k++)
    tree = astNewLink(tree, astNewAssign(word(t, k), astNewConstInt(0, DT_INTEGER, nullptr), 0), 0);
  return tree;
}

}  // namespace

void astMoveStringResults(AstNode* procNode) {
  Symbol* proc = procNode->sym;
  if (!proc || procNode->w8.i || (proc->pattrib & (SYM_PATTRIB_RETURNS_BYREF | SYM_PATTRIB_NAKED))) return;
  if (proc->dtype != DT_STRING) return;
  Symbol* result = symProcGetResultVar(proc);
  if (!result || result->dtype != DT_STRING) return;
  Procs p{rtlLookupProc("zq_StrInit", RTL_PROC_STRINIT), rtlLookupProc("zq_StrAssign", RTL_PROC_STRASSIGN),
          rtlLookupProc("zq_StrDelete", RTL_PROC_STRDELETE)};
  Symbol* exit = procNode->w5.sym;
  for (AstNode* s = procNode->left; s; s = s->next) {
    Symbol* t = nullptr;
    bool init = false;
    if (!storeOf(s, p, result, &t, &init) || !ownsItsText(t) || !onlyWayOut(s->next, p, exit)) continue;
    AstNode* tree = move(result, t, init);
    if (!tree) continue;
    // The statement keeps its place in the list; its contents become the move.
    AstNode* prev = s->prev;
    AstNode* next = s->next;
    AstNode old = *s;
    *s = *tree;
    s->prev = prev;
    s->next = next;
    *tree = old;
    tree->prev = tree->next = nullptr;
    astDeleteTree(tree);
  }
}
