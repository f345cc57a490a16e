// The smaller symbol classes: enums and their constants, labels, block
// scopes, type aliases, forward references (every user is patched when the
// type arrives) and the DEF letter table of default types.
#include "symbols/sym.h"

#include <string_view>
#include <unordered_set>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/list.h"

namespace {

// Creates, looks up and removes enums, labels, block scopes, type aliases and forward references,
// and holds the table of default types by first letter. A name used before its type is known
// becomes a forward reference that collects its users; when an enum or alias of that name is
// added, the users get the real type and the reference is freed. symFwdRefModuleInit must come
// first, because it opens the pool for the user nodes. It also zeroes the letter table, so
// symResetDefTypes has to follow it.
struct MiscState {
    LinkedList userPool;     // FwdRefUser nodes
    bool userPoolOpen;
    // While this is zero, new enums and aliases skip the search for a reference of their name.
    int64_t pendingFwdRefs;  // forward references not yet resolved
    // Indexed by code minus 65, so "A" is entry 0 and "_" (95) is entry 30.
    Dtype defTypes[31];      // DEF letters for character codes 65 to 95
};
MiscState ms;

Dtype dialectDefault() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? DT_SINGLE : DT_INTEGER; }

void defineLabel(Symbol* label) {
    const SymContext& c = symCtx();
    label->lbl.defined = -1;
    label->lbl.defScope = c.currentScopeSym;
    label->lbl.defProc = c.currentProc;
    label->lbl.blockSerial = c.blockSerial;
    label->scope = uint16_t(c.scopeLevel);
}

}  // namespace

Symbol* symAddEnum(std::string_view name, const char* alias, uint64_t attrib, bool withTable) {
    std::string aliasText;
    if (!alias && symCtx().externMode != 0) {
        aliasText = std::string(name);  // as written: EXTERN names link case-sensitively
        alias = aliasText.c_str();
    }
    Symbol* e = symNew(SYM_NEW_HASHED, nullptr, nullptr, nullptr, SYM_ENUM, name, alias, DT_ENUM, nullptr, attrib, 0);
    if (!e) return nullptr;
    e->enm.memberList = {e, nullptr, nullptr};
    e->enm.hashNode = {e, nullptr, nullptr, nullptr};
    if (withTable) symHashNodeInit(&e->enm.hashNode, e, 16);
    e->enm.ext = nullptr;
    e->enm.elementCount = 0;
    e->enm.debugTypeNo = -1;
    e->length = symCalcLen(DT_ENUM, nullptr);
    // Comes last because resolving hands the enum to other symbols, which must find it complete.
    if (ms.pendingFwdRefs > 0) symFwdRefResolveByName(e);
    return e;
}

Symbol* symAddEnumElement(Symbol* enm, std::string_view name, int64_t value, uint64_t attrib) {
    // The cast keeps the bit pattern, so -1 is stored with all 64 bits set.
    Symbol* c = symAddConst(name, DT_ENUM, enm, uint64_t(value), attrib);
    enm->enm.elementCount++;
    return c;
}

void symDelEnum(Symbol* enm) {
    // The contents go before the enum, which holds their list and name table.
    symDelNamespaceContents(enm, enm->enm.hashNode.table != nullptr);
    symFree(enm);
}

Symbol* symEnumFirstConst(const Symbol* enm) {
    for (Symbol* s = enm->enm.memberList.head; s; s = s->next)
        if (s->symClass == SYM_CONST) return s;
    return nullptr;
}

// Continues a walk begun with symEnumFirstConst, passing over symbols of other classes in the same
// list.
Symbol* symNextConst(const Symbol* sym) {
    for (Symbol* s = sym->next; s; s = s->next)
        if (s->symClass == SYM_CONST) return s;
    return nullptr;
}

// Without SYM_LABEL_DEFINE this is a mere use, which creates an undefined label if none is found;
// a later definition finds that symbol by name and completes it. Null means that the label was
// already defined or that symNew failed.
Symbol* symLookupOrAddLabel(std::string_view name, int flags) {
    SymContext& c = symCtx();
    if (!name.empty()) {
        Symbol* l = symLookupByNameAndClass(symCurrentNamespace(), name, SYM_LABEL, false, true);
        // A jump of module-level code names no label of a procedure: the
        // procedure's label of that name is its own, and the jump's stays
        // undefined (reported at the end, as a jump back to it would be).
        bool inProc = c.currentProc && c.currentProc != c.moduleProc;
        if (l && (flags & SYM_LABEL_DEFINE) && inProc && !l->lbl.defined && !(l->attrib & SYM_ATTRIB_LOCAL) &&
            !l->lbl.forData) {
            // Only the name is withdrawn. The symbol stays in its list, where
            // symCheckUndefinedLabels can still find it.
            symHashRemove(l);
            l = nullptr;
        }
        if (l) {
            if (!(flags & SYM_LABEL_DEFINE)) return l;
            if (l->lbl.defined) return nullptr;
            defineLabel(l);
            return l;
        }
    }
    // An automatic name lives in the name buffer until symNew copies it.
    std::string named;
    const char* alias;
    if (name.empty() || (flags & SYM_LABEL_AUTONAME)) {
        alias = symNewLabelName();
    } else {
        named = name;
        alias = named.c_str();
    }
    Symbol* g = symGlobalNamespace();
    SymbolList* list;
    ScopeHashNode* node;
    uint64_t attrib = 0;
    if (flags & SYM_LABEL_GLOBAL) {
        list = symGlobalList();
        node = &g->ns.hashNode;
    } else if (c.currentProc && c.currentProc != c.moduleProc) {
        // The symbol belongs to the whole procedure, but its name is entered in the scope that is
        // current now.
        list = &c.currentProc->proc.localList;
        node = symCurrentHashNode();
        attrib = SYM_ATTRIB_LOCAL;
    } else if (symCurrentNamespace() != g) {
        list = symCurrentList();
        node = symCurrentHashNode();
    } else {
        list = symGlobalList();
        node = &g->ns.hashNode;
    }
    // A label without a name is not hashed, so it can be reached only through the returned
    // pointer.
    Symbol* l = symNew(name.empty() ? 0 : SYM_NEW_HASHED, nullptr, list, node, SYM_LABEL, name, alias,
                       DT_NOTYPE, nullptr, attrib, 0);
    if (!l) return nullptr;
    l->lbl = {};
    l->lbl.forData = (flags & SYM_LABEL_GLOBAL) ? 1 : 0;
    if (flags & SYM_LABEL_DEFINE) defineLabel(l);
    return l;
}

Symbol* symAddLabelAnon() { return symLookupOrAddLabel({}, SYM_LABEL_DEFINE); }

void symDelLabel(Symbol* label) {
    if (label) symFree(label);
}

int symCheckUndefinedLabels(Symbol* first) {
    int count = 0;
    // A procedure's label hides the module's undefined one of that name (see
    // symLookupOrAddLabel), so a jump after the procedure makes another: the
    // name is reported once.
    std::unordered_set<std::string_view> named;
    // Labels without a name are neither counted nor reported. The count includes repeated names:
    // two undefined labels X and one Y give 3, with two messages.
    for (Symbol* s = first; s; s = s->next)
        if (s->symClass == SYM_LABEL && !s->lbl.defined && s->name) {
            bool once = named.insert(s->name).second;
            if (!s->lbl.reported && once) diagErrorEx(ERR_UNDEFINED_LABEL, s->name, -1, DIAG_COMMA, nullptr);
            // Set for silent duplicates too, so that another pass over the list does not report
            // them.
            s->lbl.reported = 1;
            count++;
        }
    return count;
}

Symbol* symAddBlockScope(AstNode* treeNode) {
    Symbol* s = symNew(0, nullptr, nullptr, nullptr, SYM_SCOPE, {}, nullptr, DT_NOTYPE, nullptr, 0, 0);
    s->scp = {};
    s->scp.scopeNode = treeNode;
    // The assignment of an empty scp above clears the owner, so it has to be set after it.
    s->scp.memberList.owner = s;
    return s;
}

void symDelBlockScope(Symbol* scope) {
    SymbolList* list = &scope->scp.memberList;
    while (list->tail) symDelete(list->tail, true);
    symFree(scope);
}

// Takes the names out of the hash tables and ends imports, but leaves the other symbols in the
// list; symDelBlockScope is what deletes them.
void symDelScopeContents(Symbol* scope) {
    for (Symbol* s = scope->scp.memberList.tail; s; s = s->prev) {
        if (s->symClass == SYM_NSIMPORT)
            symDelImport(s, true);
        else
            symHashRemove(s);
    }
}

Symbol* symAddTypeAlias(std::string_view name, Dtype dtype, Symbol* subtype, int64_t length) {
    Symbol* a = symNew(SYM_NEW_HASHED, nullptr, nullptr, nullptr, SYM_TYPEDEF, name, nullptr, dtype, subtype, 0, 0);
    if (!a) return nullptr;
    a->length = length;
    if (ms.pendingFwdRefs > 0) symFwdRefResolveByName(a);
    return a;
}

Symbol* symAddForwardRef(std::string_view name) {
    Symbol* f = symNew(SYM_NEW_HASHED | SYM_NEW_KEEPCASE, nullptr, nullptr, nullptr, SYM_FWDREF, name, nullptr,
                       DT_NOTYPE, nullptr, 0, 0);
    if (!f) return nullptr;
    f->fwd.users = nullptr;
    ms.pendingFwdRefs++;
    return f;
}

void symFwdRefModuleInit() {
    ms = MiscState{};
    listInit(&ms.userPool, 500, int32_t(sizeof(FwdRefUser)), LF_THREAD_FREE | LF_TRACK_USED);
    ms.userPoolOpen = true;
}

void symFwdRefModuleEnd() {
    if (ms.userPoolOpen) listEnd(&ms.userPool);
    ms.userPoolOpen = false;
    ms.pendingFwdRefs = 0;
}

int64_t symFwdRefPendingCount() { return ms.pendingFwdRefs; }

// A symbol registered twice gets two nodes, and symFwdRefRemoveUser takes out only one of them per
// call.
void symFwdRefAddUser(Symbol* fwd, Symbol* sym) {
    if (fwd->symClass != SYM_FWDREF || !ms.userPoolOpen) return;
    auto* u = static_cast<FwdRefUser*>(listNewNode(&ms.userPool));
    u->sym = sym;
    u->next = fwd->fwd.users;
    fwd->fwd.users = u;
}

void symFwdRefRemoveUser(Symbol* fwd, Symbol* sym) {
    if (fwd->symClass != SYM_FWDREF) return;
    // The walk goes over the links rather than the nodes, so removing the first user needs no
    // special case.
    for (FwdRefUser** p = &fwd->fwd.users; *p; p = &(*p)->next)
        if ((*p)->sym == sym) {
            FwdRefUser* gone = *p;
            *p = gone->next;
            listDeleteNode(&ms.userPool, gone);
            return;
        }
}

void symFwdRefResolveByName(Symbol* newSym) {
    // Both directions have to be searched, as the reference may stand before or after the new
    // symbol among its namesakes. The walk must end at the first hit, because symFwdRefResolve
    // frees s.
    for (Symbol* s = newSym; s; s = s->nextNamesake)
        if (s->symClass == SYM_FWDREF) return symFwdRefResolve(s, newSym);
    for (Symbol* s = newSym->prevNamesake; s; s = s->prevNamesake)
        if (s->symClass == SYM_FWDREF) return symFwdRefResolve(s, newSym);
}

void symFwdRefResolve(Symbol* fwd, Symbol* target) {
    Dtype dtype;
    Symbol* subtype;
    if (target->symClass == SYM_ENUM) {
        dtype = DT_ENUM;
        subtype = target;
    } else if (target->symClass == SYM_STRUCT) {
        dtype = DT_STRUCT;
        subtype = target;
    } else {
        // Users of an alias get the type it stands for, not the alias symbol itself.
        dtype = target->dtype;
        subtype = target->subtype;
    }
    // Resolving may register users again (a user's new type can itself be a
    // forward reference), so detach the list first.
    FwdRefUser* users = fwd->fwd.users;
    fwd->fwd.users = nullptr;
    while (users) {
        // Read before the node goes back to the pool.
        FwdRefUser* next = users->next;
        Symbol* user = users->sym;
        listDeleteNode(&ms.userPool, users);
        symFwdRefUserResolve(user, dtype, subtype);
        users = next;
    }
    // Only now, since resolving a parameter still passes the user's old subtype to the hook.
    symFree(fwd);
    ms.pendingFwdRefs--;
}

void symFwdRefUserResolve(Symbol* user, Dtype dtype, Symbol* subtype) {
    // Must precede symSetType, which replaces the old subtype that the hook is given to find in
    // the default expression.
    if (user->symClass == SYM_PARAM && user->param.defaultExpr && symHooks.resolveFwdRefInTree)
        symHooks.resolveFwdRefInTree(user->param.defaultExpr, user->subtype, dtype, subtype);
    // The user's own pointer levels and const bits are kept and combined with the new type: a
    // pointer to T, with T an alias of a pointer, ends up with both levels.
    Dtype own = user->dtype & (DT_PTR_MASK | DT_CONST_MASK);
    symSetType(user, symAddPtrLevels(own, dtype), subtype);
}

Dtype symGetDefType(std::string_view name) {
    int c = name.empty() ? 0 : (unsigned char)name[0];
    // Lower case is folded first: "c" (99) becomes 67 and reads entry 2. An empty name or a
    // character outside 65 to 95 gets the dialect's default.
    if (c >= 'a' && c <= 'z') c -= 32;
    if (c >= 65 && c <= 95) return ms.defTypes[c - 65];
    return dialectDefault();
}

void symSetDefType(int from, int to, Dtype dtype) {
    // Codes outside the table move to its nearest end, which keeps the writes in bounds.
    // Lower-case letters would all become 95, so callers must pass upper case.
    auto clamp = [](int c) { return c < 65 ? 65 : c > 95 ? 95 : c; };
    from = clamp(from);
    to = clamp(to);
    // A reversed range is accepted: 67 to 65 sets the same three entries as 65 to 67.
    if (from > to) std::swap(from, to);
    for (int c = from; c <= to; c++) ms.defTypes[c - 65] = dtype;
}

void symResetDefTypes() {
    Dtype d = dialectDefault();
    for (Dtype& t : ms.defTypes) t = d;
}
