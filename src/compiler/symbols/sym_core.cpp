// Symbol records: the pools they come from, the one creator symNew, the
// per-owner lists in creation order, deletion and cloning by class, and the
// start and end of the symbol table of one module. Every symbol is in
// exactly one SymbolList; a named one may also head or join a namesake chain.
#include "symbols/sym.h"

#include <cstring>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/hash.h"
#include "base/list.h"
#include "base/util.h"

SymHooks symHooks;

Symbol symGlobalNs;         // the global namespace record
Symbol* symCurrentNs;       // innermost open namespace or type
SymContext symContextState;  // parse position, kept by parser and tree layer

// Returns 0 at scope level zero. Deeper down, the error depends on whether the open procedure is
// the module's own, which means a compound statement, or another one.
int32_t symOutsideModuleLevelError() {
  if (symContextState.scopeLevel == 0) return 0;
  return symContextState.currentProc == symContextState.moduleProc ? ERR_INSIDE_COMPOUND : ERR_INSIDE_FUNCTION;
}

namespace {

// Indexed by class number, so the order must follow the SYM_ values. symClassName guards the range
// 1 to 17, and the assertion below catches a missing entry.
constexpr const char* classNames[] = {
    "",          "variable", "constant", "procedure", "parameter",         "#define", "keyword",
    "label",     "namespace", "enum",    "type",      "class",             "field",   "type alias",
    "forward reference", "scope", "reserved", "namespace import",
};
static_assert(std::size(classNames) == 18);

// symInit fills this and resetState clears it. currentList and currentHash are the defaults symNew
// takes when its caller passes null, and symSetCurrent changes them together with symCurrentNs.
struct SymState {
    bool initialised;
    LinkedList symbolPool;    // Symbol records
    SizePool namePool;        // name texts up to 140 bytes
    SymbolList* currentList;  // where new symbols go by default
    ScopeHashNode* currentHash;  // the table new names go into by default
};
SymState st;

// Back to the state before symInit, the inline-read records included.
void resetState() {
    st = SymState{};
    symGlobalNs = Symbol{};
    symCurrentNs = nullptr;
    symContextState = SymContext{};
}

// Folds only a to z, exactly as LookupKey does for searches. If the two ever differed, names
// stored here would no longer be found.
char* copyName(std::string_view name, bool keepCase) {
    char* text = static_cast<char*>(poolAlloc(&st.namePool, int32_t(name.size() + 1)));
    for (size_t i = 0; i < name.size(); i++) {
        char c = name[i];
        text[i] = (!keepCase && c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    text[name.size()] = 0;
    return text;
}

// Aliases share the names' pool: a symbol is made and freed for every label
// and temporary.
char* aliasCopy(const char* text) {
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(poolAlloc(&st.namePool, int32_t(n + 1)));
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Appending at the tail gives creation order, which symDelGlobals and symDeleteList rely on to
// delete the newest symbol first.
void listAppend(SymbolList* list, Symbol* sym) {
    sym->list = list;
    sym->prev = list->tail;
    sym->next = nullptr;
    if (list->tail)
        list->tail->next = sym;
    else
        list->head = sym;
    list->tail = sym;
}

// Joins sym into the chain headed by head. In qb the leading keywords of a
// chain stay in front, so keywords keep winning the lexer's lookup.
void joinChain(Symbol* head, Symbol* sym) {
    sym->hashItem = head->hashItem;
    if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && head->symClass == SYM_KEYWORD) {
        Symbol* last = head;
        while (last->nextNamesake && last->nextNamesake->symClass == SYM_KEYWORD) last = last->nextNamesake;
        // With keywords K1 and K2 in front of variable V, the new symbol goes between K2 and V.
        // The head does not change, so the hash item needs no update here.
        sym->prevNamesake = last;
        sym->nextNamesake = last->nextNamesake;
        if (last->nextNamesake) last->nextNamesake->prevNamesake = sym;
        last->nextNamesake = sym;
        return;
    }
    sym->prevNamesake = nullptr;
    sym->nextNamesake = head;
    head->prevNamesake = sym;
    // The item must point to the chain's head and use the head's own name as its key, because
    // symHashRemove updates them only when the head leaves.
    sym->hashItem->value = sym;
    sym->hashItem->key = sym->name;
}

// Descends into namespaces, types and block scopes but does not pass those to the callback, even
// if symClass names one of them. Other symbols are passed but not entered.
void forEachIn(const SymbolList* list, int64_t symClass, void (*callback)(Symbol*)) {
    for (Symbol* s = list->head; s;) {
        // Read before the callback runs, so the callback may delete s.
        Symbol* next = s->next;
        switch (s->symClass) {
            case SYM_NAMESPACE:
            case SYM_STRUCT: forEachIn(&s->ns.memberList, symClass, callback); break;
            case SYM_SCOPE: forEachIn(&s->scp.memberList, symClass, callback); break;
            default:
                if (s->symClass == symClass) callback(s);
        }
        s = next;
    }
}

// The symbol table's own texts for the reporter.
const char* diagSymName(const Symbol* sym) { return sym && sym->name ? sym->name : ""; }
uint64_t diagProcAttrib(const Symbol* sym) { return sym ? sym->pattrib : 0; }
uint64_t diagSymStats(const Symbol* sym) { return sym ? sym->stats : 0; }
// position counts from zero. Null means no procedure or no such parameter, while an unnamed
// parameter gives an empty text, so a caller can tell the two apart.
const char* diagParamName(const Symbol* proc, int32_t position) {
    if (!proc || proc->symClass != SYM_PROC) return nullptr;
    const Symbol* p = proc->proc.paramList.head;
    for (int32_t i = 0; p && i < position; i++) p = p->next;
    return p ? (p->name ? p->name : "") : nullptr;
}

// Texts stay valid until the next call of the same hook.
const char* diagProcSignature(const Symbol* proc) {
    static std::string text;
    text = symProcSignatureText(proc);
    return text.c_str();
}
const char* diagProcFullSignature(const Symbol* proc) {
    static std::string text;
    text = symProcFullSignatureText(proc);
    return text.c_str();
}
const char* diagBackendName(const Symbol* sym) { return symGetBackendName(const_cast<Symbol*>(sym)); }

}  // namespace

bool symIsInitialised() { return st.initialised; }
SymbolList* symGlobalList() { return &symGlobalNs.ns.memberList; }
SymbolList* symCurrentList() { return st.currentList; }
ScopeHashNode* symCurrentHashNode() { return st.currentHash; }

// The three values describe one scope and must change together; otherwise new symbols would be
// listed in one scope and hashed in another.
void symSetCurrent(Symbol* ns, SymbolList* list, ScopeHashNode* node) {
    symCurrentNs = ns;
    st.currentList = list;
    st.currentHash = node;
}

// Creates the table but does not put the node on the search chain; symHashPush or one of the
// insert functions does that. The owner recorded here is what the walks outward through enclosing
// scopes follow.
void symHashNodeInit(ScopeHashNode* node, Symbol* owner, int64_t buckets) {
    node->owner = owner;
    node->table = static_cast<HashTable*>(utilCheckedAllocZeroed(sizeof(HashTable)));
    hashInit(node->table, int32_t(buckets), false);
    node->outer = node->inner = nullptr;
}

void symHashNodeEnd(ScopeHashNode* node) {
    if (!node->table) return;
    // A symbol hashed here but owned by another list (an undeclared name in a
    // type's field initialiser) outlives this scope, which may be freed with
    // its owner: it forgets the table now instead of reaching into it later.
    HashTable* table = node->table;
    // This has to run before hashEnd, while the items can still be walked. The test on hashNode
    // leaves alone any symbol that records another table.
    for (size_t b = 0; b < table->bucketCount; b++)
        for (HashItem* item = table->buckets[b].head; item; item = item->next)
            for (Symbol* s = static_cast<Symbol*>(item->value); s; s = s->nextNamesake)
                if (s->hashNode == node) {
                    s->hashItem = nullptr;
                    s->hashNode = nullptr;
                }
    hashEnd(node->table);
    std::free(node->table);
    node->table = nullptr;
}

const char* symClassName(int64_t symClass) {
    return symClass >= 1 && symClass <= 17 ? classNames[symClass] : "";
}

std::string symDumpClassAndName(const Symbol* sym) {
    std::string text = symClassName(sym->symClass);
    text += ' ';
    if (sym->name) text += sym->name;
    return text;
}

// Builds a symbol in a fixed order: record, names, hash table, list. The name check comes before
// the list append, so a refusal has only the texts and the record to undo. Null list and hashNode
// mean the current scope. A null record is taken from the pool; a caller's record stays the
// caller's on failure. Returns null only when the name is refused.
Symbol* symNew(int options, Symbol* record, SymbolList* list, ScopeHashNode* hashNode, int64_t symClass,
               std::string_view name, const char* alias, Dtype dtype, Symbol* subtype, uint64_t attrib,
               uint64_t pattrib) {
    const SymContext& c = symContextState;
    // Without an explicit list, the parse position decides SYM_ATTRIB_LOCAL and overrides what the
    // caller passed. With an explicit list, the caller's attrib is kept as it is.
    if (!list) {
        list = st.currentList;
        if (c.currentProc != c.moduleProc || c.scopeLevel != 0) {
            attrib |= SYM_ATTRIB_LOCAL;
        } else {
            attrib &= ~uint64_t(SYM_ATTRIB_LOCAL);
            if (symCurrentNs == &symGlobalNs) list = symGlobalList();
        }
    }
    if (!hashNode) hashNode = st.currentHash;
    bool fromPool = !record;
    if (fromPool) {
        record = static_cast<Symbol*>(listNewNode(&st.symbolPool));
        // Clears the class-specific members, which the assignments below do not touch. A caller's
        // own record is not cleared.
        std::memset(record, 0, sizeof(Symbol));
    }
    Symbol* s = record;
    s->symClass = symClass;
    s->attrib = attrib;
    s->pattrib = pattrib;
    s->stats = 0;
    s->mangling = c.externMode;
    s->dtype = dtype;
    s->subtype = subtype;
    // The scope comes from the enclosing procedure instead of the block depth: 0 at module level,
    // otherwise one more than the procedure's own, so inside a procedure of scope 1 it is 2.
    if (options & SYM_NEW_PROCSCOPE) {
        const Symbol* proc = c.currentProc;
        if (!proc || (proc->stats & (SYM_STATS_MAINPROC | SYM_STATS_MODLEVELPROC)))
            s->scope = 0;
        else
            s->scope = uint16_t(proc->scope + 1);
    } else {
        s->scope = uint16_t(c.scopeLevel);
    }
    if (name.empty()) {
        s->name = nullptr;
        // A symbol without a name cannot be hashed, whatever the caller asked for.
        options &= ~SYM_NEW_HASHED;
    } else {
        s->name = copyName(name, options & SYM_NEW_KEEPCASE);
    }
    s->alias = alias ? aliasCopy(alias) : nullptr;
    s->backendName = nullptr;
    s->length = 0;
    s->offset = 0;
    // Set even when the symbol is not hashed, because ownerOf finds the enclosing scope through
    // it.
    s->hashNode = hashNode;
    s->hashItem = nullptr;
    s->prevNamesake = s->nextNamesake = nullptr;

    if (options & SYM_NEW_HASHED) {
        HashTable* table = hashNode->table;
        s->nameHash = hashString(s->name);
        auto* head = static_cast<Symbol*>(hashFindHashed(table, s->name, s->nameHash));
        if (!head) {
            s->hashItem = hashAdd(table, s->name, s, s->nameHash);
        } else if ((options & SYM_NEW_NOCHECK) || symCanShareName(head, s)) {
            joinChain(head, s);
        } else {
            poolFree(&st.namePool, s->name);
            poolFree(&st.namePool, s->alias);
            // A caller's record may be offered again: it must not keep the freed texts.
            s->name = nullptr;
            s->alias = nullptr;
            if (fromPool) listDeleteNode(&st.symbolPool, s);
            return nullptr;
        }
    }
    listAppend(list, s);
    s->parent = nullptr;
    // Registers the symbol with the forward reference it is typed by; symFree takes it off again.
    // This comes last, so a refused symbol is never registered.
    if (dtypeBase(dtype) == DT_FWDREF && subtype) symFwdRefAddUser(subtype, s);
    return s;
}

// Unlinks the symbol from its neighbours but leaves sym->list set, so the owner can still be read
// from it.
void symListRemove(Symbol* sym) {
    SymbolList* list = sym->list;
    if (list) {
        if (sym->prev)
            sym->prev->next = sym->next;
        else
            list->head = sym->next;
        if (sym->next)
            sym->next->prev = sym->prev;
        else
            list->tail = sym->prev;
    }
    sym->prev = sym->next = nullptr;
}

// Releases the texts and the record only; the symbol must already be out of its hash table and
// list, as symFree arranges. The name and alias come from the name pool, the backend name from the
// heap.
void symFreeStorage(Symbol* sym) {
    if (sym->name) poolFree(&st.namePool, sym->name);
    poolFree(&st.namePool, sym->alias);
    std::free(sym->backendName);
    sym->name = sym->alias = sym->backendName = nullptr;
    // The global namespace is a static record, not a pool node, so it must not be handed to the
    // pool.
    if (sym == &symGlobalNs) return;
#if defined(__SANITIZE_ADDRESS__)
    // The pool keeps a freed record readable until it is reused: under the
    // sanitizer a stale reader faults at once instead.
    std::memset(static_cast<void*>(sym), 0xAB, sizeof(Symbol));
#endif
    listDeleteNode(&st.symbolPool, sym);
}

Symbol* symAllocRecord() {
    auto* s = static_cast<Symbol*>(listNewNode(&st.symbolPool));
    std::memset(s, 0, sizeof(Symbol));
    return s;
}

void symFree(Symbol* sym) {
    // A procedure's labels go with its locals; a later DATA statement must
    // not take one of them for its table's name.
    if (sym == symContextState.lastLabel) symContextState.lastLabel = nullptr;
    if (dtypeBase(sym->dtype) == DT_FWDREF && sym->subtype) symFwdRefRemoveUser(sym->subtype, sym);
    // The hash item's key may be this symbol's own name, so the item has to be fixed or removed
    // before symFreeStorage releases that text.
    symHashRemove(sym);
    symListRemove(sym);
    symFreeStorage(sym);
}

void symRename(Symbol* sym, std::string_view name) {
    if (sym->name) poolFree(&st.namePool, sym->name);
    sym->name = name.empty() ? nullptr : copyName(name, true);
}

// Sends each class to its own deleter, which must also unlink the symbol: symDelGlobals and
// symDeleteList loop until the tail is gone. keepDescriptor matters only for variables and fields.
void symDelete(Symbol* sym, bool keepDescriptor) {
    switch (sym->symClass) {
        case SYM_VAR:
        case SYM_FIELD: symDelVar(sym, keepDescriptor); break;
        case SYM_CONST: symDelConst(sym); break;
        case SYM_PROC: symDelProc(sym); break;
        case SYM_DEFINE:
            if (symHooks.deleteDefine)
                symHooks.deleteDefine(sym);
            else
                symFree(sym);
            break;
        case SYM_NAMESPACE: symDelNamespace(sym); break;
        case SYM_ENUM: symDelEnum(sym); break;
        case SYM_STRUCT: symDelUdt(sym); break;
        case SYM_SCOPE: symDelBlockScope(sym); break;
        case SYM_NSIMPORT: symDelImport(sym, false); break;
        default: symFree(sym); break;
    }
}

// A label's clone is a new anonymous label, not a copy. Null means that the class cannot be cloned
// or that the procedure hook is not set.
Symbol* symClone(Symbol* sym) {
    switch (sym->symClass) {
        case SYM_VAR: return symCloneVar(sym);
        case SYM_CONST: return symCloneConst(sym);
        case SYM_PROC: return symHooks.cloneProcPtrProto ? symHooks.cloneProcPtrProto(sym) : nullptr;
        case SYM_LABEL: return symAddLabelAnon();
        case SYM_STRUCT:
            // An array descriptor type is asked for again by dimension count and element type
            // instead of being copied member by member.
            if (sym->attrib & SYM_ATTRIB_DESCRIPTOR) {
                Dtype d;
                Symbol* sub;
                symDescTypeGetElement(sym, &d, &sub);
                return symGetDescType(symDescTypeGetDimCount(sym), d, sub);
            }
            return symCloneUdt(sym);
        default: return nullptr;
    }
}

void symDelGlobals() {
    SymbolList* list = symGlobalList();
    while (list->tail) symDelete(list->tail, true);
}

// With unhashOnly the symbols stay in the list and only their names stop being found. Otherwise
// the list is emptied from the tail, which is read again each round because a deletion may remove
// more than one symbol.
void symDeleteList(SymbolList* list, bool unhashOnly) {
    if (unhashOnly) {
        for (Symbol* s = list->head; s; s = s->next) {
            if (s->symClass == SYM_NSIMPORT)
                symDelImport(s, true);
            else
                symHashRemove(s);
        }
        return;
    }
    while (list->tail) symDelete(list->tail, true);
}

void symForEachGlobal(int64_t symClass, void (*callback)(Symbol* sym)) {
    forEachIn(symGlobalList(), symClass, callback);
}

void symRecalcLen(Symbol* sym) {
    if (sym->symClass == SYM_PARAM)
        sym->length = symCalcParamLen(sym->dtype, sym->subtype, sym->param.paramMode);
    else
        sym->length = symCalcLen(sym->dtype, sym->subtype);
}

// The type is stored before the length is computed, since symRecalcLen reads it from the symbol.
void symSetType(Symbol* sym, Dtype dtype, Symbol* subtype) {
    sym->dtype = dtype;
    sym->subtype = subtype;
    symRecalcLen(sym);
    if (sym->symClass == SYM_PROC) symProcCalcRealResult(sym);
    if (dtypeBase(dtype) == DT_FWDREF && subtype) symFwdRefAddUser(subtype, sym);
}

// Does nothing if already initialised. The pools come first because every symbol needs them, then
// the global namespace as the current scope, and only then the modules that create symbols.
void symInit(bool isMainModule) {
    if (st.initialised) return;
    resetState();
    listInit(&st.symbolPool, 8000, int32_t(sizeof(Symbol)), LF_THREAD_FREE | LF_TRACK_USED);
    poolInit(&st.namePool, 1000, 17, 129);

    Symbol* g = &symGlobalNs;
    g->symClass = SYM_NAMESPACE;
    g->dtype = DT_NAMESPACE;
    // Set up by hand, as symNew needs a current list and table that do not exist yet.
    g->ns.memberList = {g, nullptr, nullptr};
    symHashNodeInit(&g->ns.hashNode, g, 8000);
    symCurrentNs = g;
    st.currentList = &g->ns.memberList;
    st.currentHash = &g->ns.hashNode;
    st.initialised = true;

    symNsModuleInit();
    // Resets the scope chain, so it must run before the global node is pushed.
    symHashModuleInit();
    symHashPush(&g->ns.hashNode);
    symInitDataTypes();

    diagHooks.symName = diagSymName;
    diagHooks.procAttrib = diagProcAttrib;
    diagHooks.symStats = diagSymStats;
    diagHooks.keywordName = symKeywordName;
    diagHooks.paramName = diagParamName;

    diagHooks.procSignatureText = diagProcSignature;
    diagHooks.procFullSignatureText = diagProcFullSignature;
    diagHooks.backendName = diagBackendName;
    symHooks.cloneProcPtrProto = symCloneProcPtrProto;

    symOpTablesInit();
    if (symHooks.contextInit) symHooks.contextInit();
    symNameModuleInit();
    symDefineKeywords();
    if (symHooks.definesInit) symHooks.definesInit(isMainModule);
    symFwdRefModuleInit();
    symArrayModuleInit();
    symProcModuleInit();
    if (symHooks.procModuleInit) symHooks.procModuleInit();
    symResetDefTypes();
    symDefineRttiAndObject();
    if (symHooks.rttiInit) symHooks.rttiInit();
    symDefineBoolConsts();
    symDefineVaListType();
}

// Takes the table down roughly in the reverse of symInit. Symbols go first, while the pools,
// tables and hooks they need still exist, and the two pools go last. A second call returns at
// once, and symInit may be called again afterwards.
void symEnd() {
    if (!st.initialised) return;
    symDelGlobals();
    Symbol* g = &symGlobalNs;
    g->ns.memberList.head = g->ns.memberList.tail = nullptr;
    st.currentList = nullptr;
    // Forgets the scope chain before the global node's table is freed below, so no search can
    // start from a dead table.
    symHashModuleEnd();
    symHashNodeEnd(&g->ns.hashNode);
    if (symHooks.procModuleEnd) symHooks.procModuleEnd();
    symProcModuleEnd();
    symArrayModuleEnd();
    symFwdRefModuleEnd();
    if (symHooks.definesEnd) symHooks.definesEnd();
    symNameModuleEnd();
    if (symHooks.contextEnd) symHooks.contextEnd();
    symOpTablesEnd();
    symNsModuleEnd();  // the global namespace's extension goes with its pool
    poolEnd(&st.namePool);
    listEnd(&st.symbolPool);
    // The reporter must not call back into a symbol table that is gone.
    diagHooks.symName = nullptr;
    diagHooks.procAttrib = nullptr;
    diagHooks.symStats = nullptr;
    diagHooks.keywordName = nullptr;
    diagHooks.paramName = nullptr;
    diagHooks.procSignatureText = nullptr;
    diagHooks.procFullSignatureText = nullptr;
    diagHooks.backendName = nullptr;
    resetState();
}
