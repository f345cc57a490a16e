// Type initialisers: building TYPEINI trees, flattening nested ones,
// expanding them into statements and handing them to the back end as the
// static data of a variable.
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "symbols/sym.h"

namespace {

constexpr int64_t kAssignNoCheck = 0x10;

bool isTypeIni(const AstNode* n) { return n && n->cls == AST_NODECLASS_TYPEINI; }

// A by-reference symbol takes only a pointer in the initialised data, whatever the length of the
// type it refers to. A null symbol counts as 0 bytes.
int64_t symSlotBytes(const Symbol* sym) {
  if (!sym) return 0;
  return (sym->attrib & SYM_ATTRIB_REF) ? symPointerSize() : sym->length;
}

// While a tree is being built, its left points to the first item and its right to the last, so
// appending needs no walk. Items are chained through their own right links. DT_NOTYPE together
// with a symbol means that the item takes the symbol's type and subtype.
AstNode* addItem(AstNode* tree, AstNodeClass cls, Symbol* sym, Dtype dtype, Symbol* subtype) {
  if (dtype == DT_NOTYPE && sym) {
    dtype = sym->dtype;
    subtype = sym->subtype;
  }
  AstNode* item = astNewNode(cls, dtype, subtype);
  item->sym = sym;
  item->w1.i = 0;
  item->w2.i = 0;
  item->w3.i = 0;
  if (tree->right) {
    tree->right->right = item;
  } else {
    tree->left = item;
  }
  tree->right = item;
  return item;
}

// True only when both sides are structs of different types and the expression's type has the
// slot's type among its bases, that is, at a distance above 0. Equal types and unrelated structs
// give false.
int upcastCase(AstNode* expr, Dtype dtype, Symbol* subtype) {
  return dtypeRowType(dtype) == DT_STRUCT && dtypeRowType(expr->dtype) == DT_STRUCT && expr->subtype != subtype &&
         symUdtBaseDistance(expr->subtype, subtype) > 0;
}

}  // namespace

namespace {
// Hidden scopes opened for initialisers and not yet closed, innermost last:
// a nested initialiser puts its temporaries into the enclosing one's scope.
std::vector<Symbol*> openIniScopes;
}  // namespace

// On the tree node, w1 is the running offset for the next item, w2 the bytes covered so far, w3
// the hidden scope opened here and w4 the scope that was current before it. The last two stay null
// when no scope is opened, and astTypeIniEnd reads them to close it again.
AstNode* astTypeIniBegin(Dtype dtype, Symbol* subtype, int64_t noScope, int64_t baseOffset) {
  AstNode* tree = astNewNode(AST_NODECLASS_TYPEINI, dtype, subtype);
  tree->w1.i = baseOffset;
  tree->w2.i = 0;
  tree->w3.sym = nullptr;
  tree->w4.sym = nullptr;
  Symbol* current = symCtx().currentScopeSym;
  // Only the innermost open scope is compared. If some other scope has been entered since, the new
  // initialiser gets a hidden scope of its own.
  bool insideIni = !openIniScopes.empty() && current == openIniScopes.back();
  if (!noScope && !insideIni) {
    Symbol* saved = nullptr;
    tree->w3.sym = astScopeBeginHidden(&saved, tree);
    tree->w4.sym = saved;
    openIniScopes.push_back(tree->w3.sym);
  }
  return tree;
}

AstNode* astTypeIniAddAssign(AstNode* tree, AstNode* expr, Symbol* sym, Dtype dtype, Symbol* subtype,
                             int64_t upcastCheck) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_ASSIGN, sym, dtype, subtype);
  item->left = expr;
  // The offset is recorded before the tree's running offset moves on, so it is the start of this
  // slot.
  item->w1.i = tree->w1.i;
  // A static address in an initialiser is never loaded, so the variable it
  // names must count as used here or its definition would be left out.
  for (AstNode* n = expr; n; n = n->left)
    if (n->cls == AST_NODECLASS_OFFSET && n->sym) n->sym->stats |= SYM_STATS_QUEUED;
  // A plain value advances the tree by the size of its slot. Without a symbol there is no slot
  // size to read, so the item keeps w2 at 0 and the offset stays where it is.
  if (!isTypeIni(expr)) {
    if (sym) {
      item->w2.i = symSlotBytes(sym);
      tree->w1.i += item->w2.i;
      tree->w2.i += item->w2.i;
    }
    return item;
  }
  // A nested initialiser advances the outer tree by the bytes it covered itself. The exception is
  // a derived struct stored into a slot of its base type, where the slot's length matters and the
  // nested length may exceed it.
  if (!(upcastCheck && upcastCase(expr, dtype, subtype))) {
    tree->w1.i += expr->w2.i;
    tree->w2.i += expr->w2.i;
    return item;
  }
  int64_t baseLen = sym ? sym->length : symCalcLen(dtype, subtype);
  int64_t end = tree->w1.i + expr->w2.i;
  if (baseLen < end) {
    if (!astTypeIniIsConstTree(expr) || symDtypeHasDtor(tree->dtype, tree->subtype)) {
      Dtype target = sym ? dtypeBasePtr(sym->dtype) : dtypeBasePtr(dtype);
      AstNode* conv = astNewConv(target, sym ? sym->subtype : subtype, expr, 0, nullptr);
      if (conv) item->left = conv;
    }
    tree->w1.i += baseLen;
    tree->w2.i += baseLen;
  } else {
    tree->w1.i = end;
    tree->w2.i += expr->w2.i;
  }
  return item;
}

AstNode* astTypeIniAddPad(AstNode* tree, int64_t bytes) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_PAD, nullptr, DT_NOTYPE, nullptr);
  item->dtype = 0;
  item->w1.i = tree->w1.i;
  item->w2.i = bytes;
  tree->w2.i += bytes;
  return item;
}

// The call is stored still lacking the object it works on. That argument can only be added by
// astTypeIniExpand, which knows the target and passes the slot through astAddCallArg.
AstNode* astTypeIniAddCtorCall(AstNode* tree, Symbol* sym, AstNode* ctorCall, Dtype dtype, Symbol* subtype) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_CTORCALL, sym, dtype, subtype);
  item->left = ctorCall;
  item->w1.i = tree->w1.i;
  item->w2.i = sym ? sym->length : 0;
  tree->w1.i += item->w2.i;
  tree->w2.i += item->w2.i;
  return item;
}

AstNode* astTypeIniAddCtorList(AstNode* tree, Symbol* sym, int64_t count, Dtype dtype, Symbol* subtype) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_CTORLIST, sym, dtype, subtype);
  item->w1.i = tree->w1.i;
  // For a constructor list w2 holds the number of objects, not bytes as in the other items that
  // fill storage. The byte size goes into the tree's own counters only: 5 objects of 12 bytes
  // advance both by 60.
  item->w2.i = count;
  int64_t bytes = count * (sym ? sym->length : symCalcLen(dtype, subtype));
  tree->w1.i += bytes;
  tree->w2.i += bytes;
  return item;
}

// Scope markers take no bytes and leave the offset alone. They bracket the items of one array
// level or struct for astTypeIniToStaticData, while astTypeIniExpand builds nothing from them. A
// leading marker is also what astTypeIniCopyTail and astTypeIniReplaceItem look for.
AstNode* astTypeIniScopeBegin(AstNode* tree, Symbol* sym, int64_t isArrayLevel) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_SCOPEINI, sym, DT_NOTYPE, nullptr);
  // addItem has just copied the symbol's type because DT_NOTYPE was passed. A marker stores no
  // value, so the type is cleared again.
  item->dtype = 0;
  item->subtype = nullptr;
  item->w3.i = isArrayLevel;
  return item;
}

AstNode* astTypeIniScopeEnd(AstNode* tree, Symbol* sym) {
  AstNode* item = addItem(tree, AST_NODECLASS_TYPEINI_SCOPEEND, sym, DT_NOTYPE, nullptr);
  item->dtype = 0;
  item->subtype = nullptr;
  return item;
}

// Closes the tree and splices the items of nested initialisers into its own list, so that later
// passes see one flat list with offsets relative to the outer tree. Nested trees must have been
// ended before, because the items spliced in are not examined again.
void astTypeIniEnd(AstNode* tree, int64_t noCount) {
  // The tail pointer is of use only during building. Left in place, it would make a walk over left
  // and right reach the last item twice.
  tree->right = nullptr;
  // ast.typeIniPending counts the ended trees that still wait for expansion, and
  // astTypeIniExpandPending does nothing when it is 0. A nested tree that is spliced in below
  // gives its count back.
  if (!noCount) ast.typeIniPending++;
  AstNode* prev = nullptr;
  AstNode* item = tree->left;
  while (item) {
    AstNode* nested = item->cls == AST_NODECLASS_TYPEINI_ASSIGN ? item->left : nullptr;
    if (!isTypeIni(nested)) {
      prev = item;
      item = item->right;
      continue;
    }
    ast.typeIniPending--;
    int64_t base = item->w1.i;
    if (dtypeRowType(item->dtype) == DT_STRUCT && upcastCase(nested, item->dtype, item->subtype)) {
      // Re-based onto the slot's base type: the first item covers the slot.
      int64_t len = item->sym ? item->sym->length : symCalcLen(item->dtype, item->subtype);
      nested->subtype = item->subtype;
      nested->w2.i = len;
      if (nested->left) {
        nested->left->subtype = item->subtype;
        nested->left->w2.i = len;
        // The subtraction makes the first item land exactly on the slot. With the slot at 16 and
        // the first nested item at 8, base becomes 8, and adding it in the loop below gives 16
        // again.
        base -= nested->left->w1.i;
      }
    }
    AstNode* after = item->right;
    AstNode* first = nested->left;
    AstNode* last = first;
    for (AstNode* n = first; n; n = n->right) {
      // Nested offsets become outer ones: items at 0 and 4 inside a slot at 8 end up at 8 and 12.
      n->w1.i += base;
      last = n;
    }
    if (first) {
      last->right = after;
      if (prev) {
        prev->right = first;
      } else {
        tree->left = first;
      }
      // Continuing from the last spliced item keeps prev directly before the item that follows, so
      // that the next splice links in the right place.
      prev = last;
    } else if (prev) {
      // An empty nested initialiser contributes nothing, and its assign item is simply unlinked.
      prev->right = after;
    } else {
      tree->left = after;
    }
    // The nested items now belong to the outer list, so the links to them are cut before the two
    // emptied nodes are released.
    nested->left = nullptr;
    astFreeNode(nested);
    item->left = nullptr;
    astFreeNode(item);
    item = after;
  }
  if (Symbol* scope = tree->w3.sym) {
    // Scopes close innermost first. The entry is popped only when it is this tree's own, so the
    // stack stays in step with the scopes still open.
    if (!openIniScopes.empty() && openIniScopes.back() == scope) openIniScopes.pop_back();
    astScopeEndHidden(scope, tree->w4.sym);
  }
}

// Removes the last item together with its value. The list is singly linked, so its predecessor has
// to be found by walking. The tree's running offset and byte count are left as they were.
void astTypeIniDropLast(AstNode* tree) {
  AstNode* prev = nullptr;
  AstNode* last = tree->left;
  if (!last) return;
  while (last->right) {
    prev = last;
    last = last->right;
  }
  if (prev) {
    prev->right = nullptr;
  } else {
    tree->left = nullptr;
  }
  // A non-null right means that the tree is still being built, and its tail must step back to the
  // previous item, or to null when the list is now empty. On an ended tree right is already null
  // and stays so.
  if (tree->right) tree->right = prev;
  if (last->left) astDeleteTree(last->left);
  astFreeNode(last);
}

// Appends copies of the assignments from index from onwards, counting from 0 after the opening
// scope marker. With four assignments and from = 2, the third and fourth are copied. The walk
// stops at the first item that is not an assignment, and src is left unchanged.
void astTypeIniCopyTail(AstNode* dst, AstNode* src, int64_t from) {
  if (!src->left || src->left->cls != AST_NODECLASS_TYPEINI_SCOPEINI) return;
  int64_t index = 0;
  for (AstNode* n = src->left->right; n && n->cls == AST_NODECLASS_TYPEINI_ASSIGN; n = n->right, ++index) {
    // DT_NOTYPE lets addItem take the type from the symbol. The offsets are assigned afresh from
    // dst's running offset.
    if (index >= from) astTypeIniAddAssign(dst, astCloneTree(n->left), n->sym, DT_NOTYPE, nullptr, 0);
  }
}

// Indexes as astTypeIniCopyTail does. On a match the old value is deleted and expr becomes the
// item's value, with offset and type unchanged. Without a match expr is not touched and remains
// the caller's.
void astTypeIniReplaceItem(AstNode* tree, int64_t index, AstNode* expr) {
  if (!tree->left || tree->left->cls != AST_NODECLASS_TYPEINI_SCOPEINI) return;
  int64_t i = 0;
  for (AstNode* n = tree->left->right; n && n->cls == AST_NODECLASS_TYPEINI_ASSIGN; n = n->right, ++i) {
    if (i == index) {
      astDeleteTree(n->left);
      n->left = expr;
      return;
    }
  }
}

namespace {

bool itemFits(const AstNode* item, int64_t limit) {
  // A limit of 0 means that the size of the target is not known, so nothing is held back.
  if (limit <= 0) return true;
  if (item->cls == AST_NODECLASS_TYPEINI_PAD) return item->w1.i + item->w2.i <= limit;
  if (item->w1.i + item->w2.i <= limit) return true;
  // With a limit of 8, an item at offset 4 that covers 8 bytes would end at 12 and is dropped. The
  // user hears of it only when the upcast warning is enabled, while padding is dropped without a
  // word.
  if (cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_UPCAST) diagWarning(WARN_UPCAST_DISCARDS_INIT);
  return false;
}

AstNode* slotOf(AstNode* target, const AstNode* item, Symbol* field) {
  // A variable's slot is the variable itself at the item's offset.
  if (target->cls == AST_NODECLASS_VAR) {
    AstNode* slot = astNewVar(target->sym, target->w1.i + item->w1.i, item->dtype, item->subtype);
    if (field && field->symClass == SYM_FIELD) slot = astNewField(slot, field);
    return slot;
  }
  // For other targets each slot is built on a copy, since the target is needed again for the next
  // item. astTypeIniExpand deletes the target at its end.
  return astBuildFieldAccess(astCloneTree(target), item->w1.i, item->dtype, item->subtype, field);
}

void addTree(AstNode** result, AstNode* tree) {
  if (tree) *result = astNewLink(*result, tree, 0);
}

// The default constructor on each of count objects from the item's slot on:
// one call, or a loop stepping a pointer over the elements.
AstNode* expandCtorList(AstNode* result, const AstNode* item, AstNode* target) {
  AstNode* slot = slotOf(target, item, item->sym);
  if (!slot) return result;
  int64_t count = item->w2.i;
  if (count < 2) {
    addTree(&result, astBuildDefaultCtorCall(item->subtype, slot));
    return result;
  }
  Symbol* counter = symAddTempVar(DT_INTEGER, nullptr);
  Symbol* element = symAddTempVar(dtypeAddrOf(item->dtype), item->subtype);
  Symbol* label = symAddLabelAnon();
  // The pointer is set before the label is placed, so that branching back constructs the next
  // element instead of starting over at the first.
  AstNode* loop = astBuildVarAssign(element, astNewAddrOf(slot, AST_OP_ADDROF), AST_ASSIGN_INIT);
  loop = astBuildAssignThenLabel(loop, counter, label, 0, 0);
  loop = astNewLink(loop, astBuildElementCtorCall(item->subtype, astBuildPtrVarDeref(element)), 0);
  loop = astNewLink(loop, astBuildVarInc(element, 1), 0);
  loop = astBuildIncAndBranch(loop, counter, label, astNewConstInt(count, DT_INTEGER, nullptr));
  addTree(&result, loop);
  return result;
}

}  // namespace

// Turns the list into statements that store into target, linked in item order. Both target and
// tree are used up, and the result is null when no item yields a statement. A non-zero dropPending
// takes this tree out of ast.typeIniPending.
AstNode* astTypeIniExpand(AstNode* target, AstNode* tree, int64_t dropPending, int64_t assignOptions) {
  if (dropPending) ast.typeIniPending--;
  int64_t limit = 0;
  if (target && (target->cls == AST_NODECLASS_VAR || target->cls == AST_NODECLASS_FIELD) && target->sym)
    limit = symGetVarTotalSize(target->sym);
  AstNode* result = nullptr;
  // A target with a call is computed once when several items store into it.
  if (target && tree->left && tree->left->right && astTreeHasCall(target)) result = astMakeRefViaPtr(&target);
  AstNode* item = tree->left;
  while (item) {
    AstNode* next = item->right;
    switch (item->cls) {
      case AST_NODECLASS_TYPEINI_ASSIGN:
        if (itemFits(item, limit)) {
          Symbol* field = item->sym;
          // A bitfield store writes only its own bits, so the storage unit is cleared before the
          // first field in it. With fields at bit 0 and bit 3 of one unit, only the field at bit 0
          // triggers the clear. Clearing again at bit 3 would wipe out the value just stored.
          if (field && field->symClass == SYM_FIELD && field->var.bits > 0 && field->var.bitPos == 0) {
            AstNode* slot = slotOf(target, item, nullptr);
            if (slot)
              addTree(&result, astNewMem(AST_OP_MEMCLEAR, slot,
                                         astNewConstInt(symCalcLen(field->dtype, field->subtype), DT_INTEGER, nullptr),
                                         0));
          }
          AstNode* slot = slotOf(target, item, item->sym);
          if (slot) {
            // A refused store leaves both trees with us; the list is consumed
            // either way, so the refusal is reported here.
            AstNode* store = astNewAssign(slot, item->left, assignOptions | kAssignNoCheck);
            if (store) {
              addTree(&result, store);
              // The value now belongs to the store. Clearing the link keeps the cleanup after the
              // switch from deleting it as well.
              item->left = nullptr;
            } else {
              diagError(ERR_INVALID_DATA_TYPES);
              astDeleteTree(slot);
            }
          }
        }
        break;
      case AST_NODECLASS_TYPEINI_PAD:
        if (itemFits(item, limit)) {
          AstNode* slot = slotOf(target, item, nullptr);
          if (slot) addTree(&result, astNewMem(AST_OP_MEMCLEAR, slot, astNewConstInt(item->w2.i, DT_INTEGER, nullptr), 0));
        }
        break;
      case AST_NODECLASS_TYPEINI_CTORCALL:
        if (itemFits(item, limit)) {
          AstNode* slot = slotOf(target, item, item->sym);
          if (slot) {
            addTree(&result, astAddCallArg(item->left, slot));
            item->left = nullptr;
          }
        }
        break;
      // itemFits is not asked here, since it adds w2 as bytes and w2 is a count in this class of
      // item.
      case AST_NODECLASS_TYPEINI_CTORLIST: result = expandCtorList(result, item, target); break;
      default: break;
    }
    // Whatever is still attached was not used by a statement, for instance the value of an item
    // that did not fit, and is deleted with its item.
    if (item->left) astDeleteTree(item->left);
    astFreeNode(item);
    item = next;
  }
  tree->left = nullptr;
  astFreeNode(tree);
  if (target) astDeleteTree(target);
  return result;
}

AstNode* astTypeIniToSymbol(Symbol* sym, AstNode* tree, int64_t dropPending, int64_t assignOptions) {
  return astTypeIniExpand(astNewVar(sym, 0, DT_NOTYPE, nullptr), tree, dropPending, assignOptions);
}

namespace {

AstNode* expandInTree(AstNode* parent, bool inLeft);

AstNode* expandChild(AstNode* node) {
  // The right side is walked first, but the statements of the left side are linked in front of
  // those of the right.
  AstNode* r = node->right ? expandInTree(node, false) : nullptr;
  AstNode* l = node->left ? expandInTree(node, true) : nullptr;
  if (!l) return r;
  if (!r) return l;
  return astNewLink(l, r, 0);
}

// Replaces an initialiser inside an expression with a temporary variable and returns the
// statements that fill it, which must run before the expression. The parent and a side are passed
// because the link to the node has to be rewritten.
AstNode* expandInTree(AstNode* parent, bool inLeft) {
  AstNode* node = inLeft ? parent->left : parent->right;
  if (!node) return nullptr;
  if (!isTypeIni(node)) return expandChild(node);
  Symbol* temp = symAddTempVar(node->dtype, node->subtype);
  AstNode* var = astNewVar(temp, 0, DT_NOTYPE, nullptr);
  if (inLeft) {
    parent->left = var;
  } else {
    parent->right = var;
  }
  astDtorListAdd(temp);
  // The values of the expanded initialiser can contain further initialisers, so the new statements
  // go through the same pass. The call removes this tree from the pending count first, which ends
  // the recursion as soon as none is left.
  return astTypeIniExpandPending(astTypeIniToSymbol(temp, node, 1, 0x40));
}

}  // namespace

AstNode* astTypeIniExpandPending(AstNode* tree) {
  if (ast.typeIniPending <= 0 || !tree) return tree;
  AstNode aux{};
  aux.left = tree;
  AstNode* statements = expandInTree(&aux, true);
  if (!statements) return aux.left;
  // Link kind 2 takes its value from the right side, so the whole still yields the expression's
  // value after the statements have run.
  return astNewLink(statements, aux.left, 2);
}

namespace {

std::u16string widen(const char* text) {
  std::u16string out;
  // Reading through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
  // U+00E9, not U+FFE9. Conversion ends at the first zero byte.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) out += char16_t(*p);
  return out;
}

std::string narrow(const char16_t* text) {
  std::string out;
  // Only ASCII survives. Every unit from 0x80 up becomes a question mark, so a surrogate pair
  // turns into two of them.
  for (const char16_t* p = text; *p; ++p) out += *p < 0x80 ? char(*p) : '?';
  return out;
}

AstNode* offsetOnLeftSpine(AstNode* value) {
  for (AstNode* n = value; n; n = n->left)
    if (n->cls == AST_NODECLASS_OFFSET) return n;
  return nullptr;
}

// Sends one value to the back end as a string literal, an address with offset, a float or an
// integer, tested in that order. An item without a symbol describes the variable itself.
void itemToStaticData(AstNode* item, Symbol* sym) {
  const BackendTable& be = irActive();
  Symbol* target = item->sym ? item->sym : sym;
  Dtype full = target->dtype;
  Dtype t = dtypeBasePtr(full);
  // What is stored for a reference is an address, so the value is matched against the pointer type
  // instead of the type referred to.
  if (target->attrib & SYM_ATTRIB_REF) {
    full = dtypeAddrOf(full);
    t = dtypeBasePtr(full);
  }
  AstNode* value = item->left;
  // The value is detached because it may be replaced by a conversion and is deleted here. The
  // caller would otherwise delete it a second time.
  item->left = nullptr;
  if (!value) return;
  Dtype e = dtypeBasePtr(value->dtype);
  Symbol* lit = (e == DT_ZSTRING || e == DT_WSTRING) ? astGetLiteralSymbol(value) : nullptr;
  int64_t w = symWcharSize();
  if (lit) {
    bool wideLit = dtypeBase(lit->dtype) == DT_WSTRING;
    if (t == DT_WSTRING) {
      if (wideLit) {
        // Lengths are passed in characters without the terminator. With 2-byte wide characters, a
        // target of 20 bytes has room for 20 / 2 - 1 = 9.
        be.irEmitVarIniWstr(target->length / w - 1, static_cast<const char16_t*>(lit->var.litText),
                            lit->length / w - 1);
      } else {
        std::u16string wide = widen(static_cast<const char*>(lit->var.litText));
        be.irEmitVarIniWstr(target->length / w - 1, wide.c_str(), lit->length - 1);
      }
    } else if (wideLit) {
      std::string text = narrow(static_cast<const char16_t*>(lit->var.litText));
      be.irEmitVarIniStr(target->length - 1, text.c_str(), lit->length / w - 1);
    } else {
      be.irEmitVarIniStr(target->length - 1, static_cast<const char*>(lit->var.litText), lit->length - 1);
    }
  } else if (AstNode* ofs = offsetOnLeftSpine(value)) {
    // Conversions around an address are passed over, since the symbol and its offset are all that
    // the back end needs.
    be.irEmitVarIniOfs(target, ofs->sym, ofs->w1.i);
  } else {
    if (e != t) {
      AstNode* conv = astNewConv(full, target->subtype, value, AST_CONVOPT_NOPTRCHECK, nullptr);
      if (conv) value = conv;
    }
    if (symTypeInfo(t).dclass == DATACLASS_FLOAT) {
      be.irEmitVarIniF(target, value->cls == AST_NODECLASS_CONST ? astConstGetFloat(value) : 0.0);
    } else {
      be.irEmitVarIniI(target, value->cls == AST_NODECLASS_CONST ? astConstGetInt(value) : 0);
    }
  }
  astDeleteTree(value);
}

}  // namespace

// Emits the items between a begin and an end call and uses up the tree. Offsets are not handed
// over: the position of a value follows from the order of the calls, the padding and the scopes.
// ast.typeIniPending is not changed here.
void astTypeIniToStaticData(AstNode* tree, Symbol* sym) {
  const BackendTable& be = irActive();
  be.irEmitVarIniBegin(sym);
  AstNode* item = tree->left;
  while (item) {
    AstNode* next = item->right;
    switch (item->cls) {
      case AST_NODECLASS_TYPEINI_PAD: be.irEmitVarIniPad(item->w2.i); break;
      case AST_NODECLASS_TYPEINI_SCOPEINI: be.irEmitVarIniScopeBegin(item->sym, item->w3.i); break;
      case AST_NODECLASS_TYPEINI_SCOPEEND: be.irEmitVarIniScopeEnd(); break;
      default: itemToStaticData(item, sym); break;
    }
    if (item->left) astDeleteTree(item->left);
    astFreeNode(item);
    item = next;
  }
  be.irEmitVarIniEnd(sym);
  tree->left = nullptr;
  astFreeNode(tree);
}

int astTypeIniIsConstTree(AstNode* node) {
  // A missing child does not make a tree non-constant, which lets the recursion end at the leaves
  // and at the end of the item list.
  if (!node) return -1;
  switch (node->cls) {
    case AST_NODECLASS_VAR:
    case AST_NODECLASS_CONST: return -1;
    case AST_NODECLASS_TYPEINI:
    case AST_NODECLASS_TYPEINI_PAD:
    case AST_NODECLASS_TYPEINI_ASSIGN:
    case AST_NODECLASS_TYPEINI_SCOPEINI:
    case AST_NODECLASS_TYPEINI_SCOPEEND:
      return (astTypeIniIsConstTree(node->left) && astTypeIniIsConstTree(node->right)) ? -1 : 0;
    // This covers calls and the constructor items, so a single one anywhere in the list makes the
    // whole tree non-constant.
    default: return 0;
  }
}

namespace {

int itemIsConst(AstNode* item) {
  // A bitfield cannot be given as static data, because itemToStaticData emits whole values only.
  // The error is reported here, and the answer is then the same as for a non-constant item.
  if (item->sym && item->sym->symClass == SYM_FIELD && item->sym->var.bits > 0) {
    diagError(ERR_INVALID_DATA_TYPES, true);
    return 0;
  }
  AstNode* value = item->left;
  if (!value) return -1;
  switch (value->cls) {
    case AST_NODECLASS_CONV: {
      AstNode* n = value;
      while (n && n->cls == AST_NODECLASS_CONV) n = n->left;
      // A conversion qualifies only if an address lies beneath the chain, the same node that
      // itemToStaticData will look for on the left side.
      return (n && n->cls == AST_NODECLASS_OFFSET) ? -1 : 0;
    }
    case AST_NODECLASS_CONST:
    case AST_NODECLASS_OFFSET: return -1;
    default: {
      Dtype e = dtypeBasePtr(value->dtype);
      return ((e == DT_ZSTRING || e == DT_WSTRING) && astGetLiteralSymbol(value)) ? -1 : 0;
    }
  }
}

}  // namespace

// Tells whether the tree can go to astTypeIniToStaticData. Constructors have to run and rule it
// out at once, while padding and scope markers never stand in the way.
int astTypeIniIsConst(AstNode* tree) {
  for (AstNode* item = tree->left; item; item = item->right) {
    switch (item->cls) {
      case AST_NODECLASS_TYPEINI_CTORCALL:
      case AST_NODECLASS_TYPEINI_CTORLIST: return 0;
      case AST_NODECLASS_TYPEINI_ASSIGN:
        if (!itemIsConst(item)) return 0;
        break;
      default: break;
    }
  }
  return -1;
}

// Looks for a VAR node with a local symbol that has none of the attributes in attribMask. Passing
// the static attribute, for example, lets static locals through and reports the others.
int astTreeHasLocalVar(AstNode* tree, uint64_t attribMask) {
  if (!tree) return 0;
  if (tree->cls == AST_NODECLASS_VAR && tree->sym && (tree->sym->attrib & SYM_ATTRIB_LOCAL) &&
      !(tree->sym->attrib & attribMask))
    return -1;
  return (astTreeHasLocalVar(tree->left, attribMask) || astTreeHasLocalVar(tree->right, attribMask)) ? -1 : 0;
}

AstNode* astTypeIniClone(AstNode* tree) {
  AstNode* copy = astCloneTree(tree);
  // The hidden scope holds the temporaries that the items refer to, so the copy is given its own
  // instead of sharing those of the original.
  if (tree->w3.sym) astScopeCloneIntoTree(tree->w3.sym, copy);
  return copy;
}

// Reduces an initialiser with exactly one assignment of the tree's own type to the bare value. In
// every other case the tree comes back unchanged, so callers can use the result either way.
AstNode* astTypeIniUnwrapSingle(AstNode* tree) {
  AstNode* item = tree->left;
  if (!item || item->right || item->cls != AST_NODECLASS_TYPEINI_ASSIGN) return tree;
  if (dtypeBasePtr(item->dtype) != dtypeBasePtr(tree->dtype) || item->subtype != tree->subtype) return tree;
  AstNode* value = item->left;
  item->left = nullptr;
  astFreeNode(item);
  tree->left = nullptr;
  astFreeNode(tree);
  // The initialiser node is gone without having been expanded, so its share of the pending count
  // is returned here.
  ast.typeIniPending--;
  return value;
}

// Frees the symbols of the hidden scope along with the tree. A null tree is accepted, and a tree
// without a scope of its own is just deleted.
void astTypeIniDelete(AstNode* tree) {
  if (!tree) return;
  if (tree->w3.sym) {
    astScopeFreeSymbols(tree->w3.sym);
    tree->w3.sym = nullptr;
  }
  astDeleteTree(tree);
}
