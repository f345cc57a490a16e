// Scope name tables and lookup: the scope hash list searched innermost
// first, the module's import table of USING members, lookup chains, the
// name-sharing rules that symNew applies, and member access checks.
// A chain item stays valid while its statement is read: the ring of items
// grows by a new block of slots instead of handing out a slot a caller may
// still hold; blocks long past go when module-level code is written out.
#include "symbols/sym.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/cfg.h"
#include "base/hash.h"
#include "base/list.h"
#include "base/util.h"

namespace {

// Slot 0 is not handed out, so one block serves 4095 items.
constexpr int RING_SLOTS = 4096;

struct HashState {
    ScopeHashNode* innermost;  // where searches start
    ScopeHashNode* outermost;  // the global namespace's node
    HashTable importTable;     // member name -> first ImportItem of that name
    bool importTableOpen;
    LinkedList importPool;     // ImportItem records
    std::vector<SymbolChain*> ringBlocks;  // each RING_SLOTS items
    uint64_t ringCounter;      // items handed out in the current block
};
HashState hs;

[[gnu::noinline]] void newRingBlock() {
    // Every slot of the block has been handed out: start a fresh block.
    hs.ringBlocks.push_back(static_cast<SymbolChain*>(utilCheckedAlloc(RING_SLOTS * sizeof(SymbolChain))));
    hs.ringCounter = 0;
}

// The counter's remainder is the slot. The first call finds no block, makes one and takes slot 1;
// the call that brings the counter to 4096 gets remainder 0 and does the same. imported is 0 for a
// direct hit and -1 for a name reached through USING.
inline SymbolChain* newItem(Symbol* sym, SymbolChain* next, int64_t imported) {
    uint64_t slot = ++hs.ringCounter % RING_SLOTS;
    if (slot == 0 || hs.ringBlocks.empty()) {
        newRingBlock();
        hs.ringCounter = slot = 1;
    }
    SymbolChain* item = &hs.ringBlocks.back()[slot];
    item->sym = sym;
    item->next = next;
    item->imported = imported;
    return item;
}

// The key a name is looked up by: upper-cased unless the case is kept, and
// ending at a NUL as the tables' keys do. Held on the stack unless long.
// Byte maps for the lookup keys: unchanged, and a-z to A-Z.
constexpr std::array<unsigned char, 256> caseTable(bool upper) {
    // Built at compile time, so folding a character costs one table read and no branch.
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; c++)
        table[c] = static_cast<unsigned char>(upper && c >= 'a' && c <= 'z' ? c - 32 : c);
    return table;
}
constexpr std::array<unsigned char, 256> kSameCase = caseTable(false);
constexpr std::array<unsigned char, 256> kUpperCase = caseTable(true);

// Folds and hashes a name in one pass. The result must agree with copyName and hashString, because
// findHashed compares both the hash and the text.
class LookupKey {
public:
    LookupKey(std::string_view text, bool keepCase) {
        char* out = small_;
        // No terminator is stored, so text.size() characters are enough in either buffer.
        if (text.size() >= sizeof small_) {
            large_ = std::make_unique<char[]>(text.size());
            out = large_.get();
        }
        size_t n = 0;
        size_t h = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* fold = keepCase ? kSameCase.data() : kUpperCase.data();
        for (; n < text.size() && in[n] != 0; n++) {
            unsigned char c = fold[in[n]];
            out[n] = static_cast<char>(c);
            h = symHashStep(h, c);  // as hashString does
        }
        // The view points into this object's own buffer. That is why copying is deleted, and why
        // the view must not outlive the key.
        view_ = std::string_view(out, n);
        hash_ = h;
    }
    LookupKey(const LookupKey&) = delete;
    LookupKey& operator=(const LookupKey&) = delete;
    std::string_view view() const { return view_; }
    size_t hash() const { return hash_; }

private:
    char small_[128];
    std::unique_ptr<char[]> large_;  // a name too long for small_
    std::string_view view_;
    size_t hash_;
};

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }
bool isTypeClass(const Symbol* s) { return s && (s->symClass == SYM_STRUCT || s->symClass == SYM_CLASS); }
Symbol* ownerOf(const Symbol* s) { return s->hashNode ? s->hashNode->owner : nullptr; }

// hashFindHashed, written out here: every name the lexer reads comes through.
[[gnu::always_inline]] inline Symbol* findHashed(const ScopeHashNode* node, std::string_view name, uint64_t hash) {
    const HashTable* table = node->table;
    if (!table) return nullptr;
    for (const HashItem* item = table->buckets[hash % table->bucketCount].head; item; item = item->next) {
        if (item->hash != hash) continue;
        const char* key = item->key;
        size_t i = 0;
        while (i < name.size() && key[i] == name[i]) i++;
        if (i == name.size() && key[i] == '\0') return static_cast<Symbol*>(item->value);
    }
    return nullptr;
}

// Appends copies of the import-table items of a name, so the chain does not
// depend on later USING changes.
SymbolChain* importRun(std::string_view name, uint64_t hash, SymbolChain* tail) {
    if (!hs.importTableOpen) return tail;
    auto* first = static_cast<ImportItem*>(hashFindHashed(&hs.importTable, name, hash));
    SymbolChain* head = nullptr;
    SymbolChain* last = nullptr;
    for (ImportItem* it = first; it; it = it->next) {
        SymbolChain* c = newItem(it->sym, nullptr, -1);
        if (last)
            last->next = c;
        else
            head = c;
        last = c;
    }
    if (last) last->next = tail;
    return head ? head : tail;
}

// Rule Q: a procedure or keyword namesake admits a new symbol only in qb, by
// suffix.
bool ruleQ(const Symbol* old, const Symbol* n) {
    if (!isQb()) return false;
    // A suffixed newcomer passes if its type differs from the old one's. Without a suffix it
    // passes only if the old symbol is a DT_STRING, so a plain LEFT may sit beside a string
    // function of that name.
    if (n->attrib & SYM_ATTRIB_SUFFIXED) return dtypeBasePtr(n->dtype) != dtypeBasePtr(old->dtype);
    return dtypeBasePtr(old->dtype) == DT_STRING;
}

// Rule V: two variables (or a reserved name) at one scope level.
bool ruleV(const Symbol* old, const Symbol* n) {
    if (old->scope != n->scope) return true;
    if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_ZQ) return false;
    if (dtypeBasePtr(old->dtype) == dtypeBasePtr(n->dtype)) return false;
    return (old->attrib & SYM_ATTRIB_SUFFIXED) || (n->attrib & SYM_ATTRIB_SUFFIXED);
}

// While this holds, the type's name is closed to new constants, procedures, variables, labels and
// forward references; without it they may share the name.
bool udtOpen(const Symbol* s) { return s->symClass == SYM_STRUCT && (s->stats & SYM_STATS_UDTOPEN); }

// Does namesake `old` let the new symbol `n` share the name?
bool namesakePasses(const Symbol* old, const Symbol* n) {
    int64_t oc = old->symClass;
    switch (n->symClass) {
        case SYM_PARAM:
        case SYM_SCOPE:
        case SYM_NSIMPORT: return true;
        case SYM_DEFINE:
        case SYM_KEYWORD:
        case SYM_NAMESPACE:
        case SYM_CLASS:
        case SYM_FIELD: return false;
        case SYM_ENUM:
        case SYM_STRUCT:
        case SYM_TYPEDEF:
            return !(oc == SYM_DEFINE || oc == SYM_NAMESPACE || oc == SYM_ENUM || oc == SYM_STRUCT ||
                     oc == SYM_CLASS || oc == SYM_FIELD || oc == SYM_TYPEDEF);
        case SYM_FWDREF:
            return !(oc == SYM_DEFINE || oc == SYM_NAMESPACE || oc == SYM_FWDREF || oc == SYM_CLASS || udtOpen(old));
        case SYM_LABEL:
            return !(oc == SYM_DEFINE || oc == SYM_KEYWORD || oc == SYM_LABEL || oc == SYM_NAMESPACE ||
                     oc == SYM_CLASS || udtOpen(old));
        case SYM_CONST:
        case SYM_PROC:
            switch (oc) {
                case SYM_VAR:
                case SYM_CONST:
                case SYM_PARAM:
                case SYM_DEFINE:
                case SYM_NAMESPACE:
                case SYM_CLASS:
                case SYM_FIELD:
                case SYM_SCOPE:
                case SYM_RESERVED:
                case SYM_NSIMPORT:
                case SYM_PROC: return false;
                case SYM_KEYWORD: return ruleQ(old, n);
                default: return !udtOpen(old);
            }
        case SYM_VAR:
            switch (oc) {
                case SYM_CONST:
                case SYM_PARAM:
                case SYM_DEFINE:
                case SYM_NAMESPACE:
                case SYM_CLASS:
                case SYM_SCOPE:
                case SYM_NSIMPORT: return false;
                // A field blocks a variable only at the same scope level, so a deeper local may
                // take a field's name.
                case SYM_FIELD: return old->scope != n->scope;
                case SYM_VAR:
                case SYM_RESERVED: return ruleV(old, n);
                case SYM_PROC: return (old->stats & SYM_STATS_RTLPROC) && ruleQ(old, n);
                case SYM_KEYWORD: return ruleQ(old, n);
                default: return !udtOpen(old);
            }
        case SYM_RESERVED:
            switch (oc) {
                case SYM_VAR:
                case SYM_CONST:
                case SYM_DEFINE:
                case SYM_NAMESPACE:
                // Refused only when both the scope level and the owning namespace or type are the
                // same.
                case SYM_RESERVED: return !(old->scope == n->scope && ownerOf(old) == ownerOf(n));
                default: return false;
            }
        default: return true;
    }
}

// Goes outward through the owners, so a member of an enum nested in a type is still traced to that
// type.
const Symbol* typeOfMember(const Symbol* member) {
    for (const Symbol* o = ownerOf(member); o; o = ownerOf(o))
        if (o->symClass == SYM_STRUCT) return o;
    return nullptr;
}

// Is the current context inside udt (or, for protected members, a type
// derived from it)?
bool contextGrants(const Symbol* udt, bool isProtected) {
    const Symbol* g = symGlobalNamespace();
    for (const Symbol* s = symCurrentNamespace(); s && s != g; s = ownerOf(s)) {
        if (s->symClass == SYM_STRUCT) {
            if (s == udt) return true;
            if (isProtected && symUdtBaseDistance(s, udt) > 0) return true;
        }
    }
    return false;
}

bool derivesFrom(const Symbol* type, const Symbol* base) { return symUdtBaseDistance(type, base) > 0; }

}  // namespace

// Folds ASCII letters only, like copyName, so the result can be compared with stored names.
std::string symUcase(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// Discards the previous state without freeing it, so symHashModuleEnd must have run before a
// second call.
void symHashModuleInit() {
    hs = HashState{};
    hashInit(&hs.importTable, 8000, false);
    hs.importTableOpen = true;
    listInit(&hs.importPool, 4000, int32_t(sizeof(ImportItem)), LF_THREAD_FREE | LF_TRACK_USED);
}

void symHashModuleEnd() {
    if (hs.importTableOpen) hashEnd(&hs.importTable);
    listEnd(&hs.importPool);
    for (SymbolChain* block : hs.ringBlocks) std::free(block);
    hs = HashState{};
}

// With five blocks the oldest three go. Every chain item in a dropped block becomes invalid, so
// this may run only when nobody still holds an old chain. The counter is unaffected, because it
// belongs to the newest block, which is kept.
void symReleaseOldChains() {
    // Keeps the newest two blocks: far more items than the tokens read
    // ahead can hold.
    constexpr size_t kept = 2;
    if (hs.ringBlocks.size() <= kept) return;
    size_t drop = hs.ringBlocks.size() - kept;
    for (size_t i = 0; i < drop; i++) std::free(hs.ringBlocks[i]);
    hs.ringBlocks.erase(hs.ringBlocks.begin(), hs.ringBlocks.begin() + static_cast<std::ptrdiff_t>(drop));
}

ScopeHashNode* symHashInnermost() { return hs.innermost; }

// Makes the node the first scope to be searched. It must not be linked already, as its old links
// are overwritten.
void symHashPush(ScopeHashNode* node) {
    node->outer = hs.innermost;
    node->inner = nullptr;
    if (hs.innermost)
        hs.innermost->inner = node;
    else
        hs.outermost = node;
    hs.innermost = node;
}

// Puts newNode just outside node, so it is searched right after it. If node was the outermost,
// newNode takes that place.
void symHashInsertOutside(ScopeHashNode* node, ScopeHashNode* newNode) {
    newNode->inner = node;
    newNode->outer = node->outer;
    if (node->outer)
        node->outer->inner = newNode;
    else
        hs.outermost = newNode;
    node->outer = newNode;
}

// Works from any position, not just the innermost. The ends of the chain are changed only if the
// node really is an end, so a node that is not linked passes through without harm.
void symHashUnlink(ScopeHashNode* node) {
    if (node->inner)
        node->inner->outer = node->outer;
    else if (hs.innermost == node)
        hs.innermost = node->outer;
    if (node->outer)
        node->outer->inner = node->inner;
    else if (hs.outermost == node)
        hs.outermost = node->inner;
    node->inner = node->outer = nullptr;
}

// A node alone on the chain has no neighbours, so both ends have to be checked as well.
bool symHashIsLinked(const ScopeHashNode* node) {
    return node->inner || node->outer || hs.innermost == node || hs.outermost == node;
}

// A null outer makes the node the outermost scope of all, since it is then placed outside the
// current outermost.
void symHashInsertInside(ScopeHashNode* outer, ScopeHashNode* node) {
    ScopeHashNode* inside = outer ? outer->inner : hs.outermost;
    if (inside)
        symHashInsertOutside(inside, node);
    else
        symHashPush(node);  // outer is the innermost, or the chain is empty
}

SymbolChain* symNewChainItem(Symbol* sym) { return newItem(sym, nullptr, 0); }

// Starts from the name as written; symLookupKey expects it already upper-cased, together with the
// hash of that upper-cased text.
SymbolChain* symLookup(std::string_view text, int32_t* tokenId, int32_t* tokenClass) {
    LookupKey key(text, false);
    return symLookupKey(key.view(), key.hash(), tokenId, tokenClass);
}

// Finds what an unqualified name means. Keywords are considered first, across all scopes. Inside a
// type the order is locals, own members, base types, the other scopes, then the imports; elsewhere
// the innermost scope wins. The token outputs start as a plain name and change only when a keyword
// is found. Null means that nothing holds the name.
SymbolChain* symLookupKey(std::string_view name, uint64_t hash, int32_t* tokenId, int32_t* tokenClass) {
    *tokenId = TK_NAME;
    *tokenClass = TC_NAME;
    const Symbol* global = symGlobalNamespace();

    // Every search below walks the scopes from the innermost out: the first
    // walk keeps what each scope holds under the name for the others.
    constexpr int kKept = 16;
    Symbol* kept[kKept];
    int depth = 0;
    for (ScopeHashNode* n = hs.innermost; n; n = n->outer, depth++) {
        Symbol* first = findHashed(n, name, hash);
        if (depth < kKept) kept[depth] = first;
        for (Symbol* s = first; s; s = s->nextNamesake)
            if (s->symClass == SYM_KEYWORD) {
                *tokenId = s->kwd.tokenId;
                *tokenClass = s->kwd.tokenClass;
                // A keyword of token class 2 does not end the search: its token values are
                // reported, but a symbol of that name can still be returned.
                if (s->kwd.tokenClass != 2) return newItem(s, nullptr, 0);
            }
    }
    auto hashedAt = [&](const ScopeHashNode* n, int level) {
        // Valid because the scope chain does not change during the call, so a level means the same
        // node in each walk. Scopes beyond the first 16 are searched again.
        return level < kKept ? kept[level] : findHashed(n, name, hash);
    };

    Symbol* current = symCurrentNamespace();
    // Locals come before members, so a local variable in a method hides a field of the same name.
    if (isTypeClass(current)) {
        int level = 0;
        for (ScopeHashNode* n = hs.innermost; n; n = n->outer, level++)
            for (Symbol* s = hashedAt(n, level); s; s = s->nextNamesake)
                if (s->attrib & SYM_ATTRIB_LOCAL) return newItem(s, nullptr, 0);
        // The members are searched in the type's own table, without the local symbols that were
        // hashed there.
        for (Symbol* s = findHashed(&current->udt.memberHash, name, hash); s; s = s->nextNamesake)
            if (!(s->attrib & SYM_ATTRIB_LOCAL)) return newItem(s, nullptr, 0);
        if (current->udt.ext)
            for (Symbol* r = current->udt.ext->importsHead; r; r = r->imp.nextImport) {
                Symbol* ns = r->imp.importedNs;
                if (!ns) continue;
                Symbol* hit = findHashed(&ns->ns.hashNode, name, hash);
                for (Symbol* s = hit; s; s = s->nextNamesake) {
                    Symbol* owner = s->list ? s->list->owner : nullptr;
                    // An import counts here only if the symbol's list belongs to a base of the
                    // current type. The chain is returned from its head, so every namesake stays
                    // reachable.
                    if (isTypeClass(owner) && derivesFrom(current, owner)) return newItem(hit, nullptr, 0);
                }
            }
        level = 0;
        for (ScopeHashNode* n = hs.innermost; n; n = n->outer, level++)
            if (Symbol* s = hashedAt(n, level)) return newItem(s, nullptr, 0);
        return importRun(name, hash, nullptr);
    }

    Symbol* globalHead = nullptr;
    int level = 0;
    for (ScopeHashNode* n = hs.innermost; n; n = n->outer, level++) {
        Symbol* s = hashedAt(n, level);
        if (!s) continue;
        // A hit inside a named namespace, or in the global one while it is current, stands alone.
        // Imports are not consulted.
        if (n->owner != global || current == global) return newItem(s, nullptr, 0);
        globalHead = s;
        break;
    }
    // From inside another namespace, a global hit and the imported names are alternatives: one
    // chain holds the global symbol first and then one item for each import of the name. The
    // caller can tell them apart by the imported field.
    SymbolChain* run = importRun(name, hash, nullptr);
    return globalHead ? newItem(globalHead, run, 0) : run;
}

// Searches one namespace or type, as for a qualified name; outer scopes are not tried. The
// namespace's own symbols win, and the imports are read only if they give nothing. A type is read
// through the same ns members.
SymbolChain* symLookupAt(Symbol* ns, std::string_view text, bool keepCase, bool withImports) {
    ScopeHashNode* node = &ns->ns.hashNode;
    if (!node->table) return nullptr;
    LookupKey key(text, keepCase);
    std::string_view name = key.view();
    uint64_t hash = key.hash();
    // Local variables are passed over. The item starts at the first symbol that qualifies, so
    // namesakes in front of it are not seen by the caller.
    for (Symbol* s = findHashed(node, name, hash); s; s = s->nextNamesake)
        if (!(s->symClass == SYM_VAR && (s->attrib & SYM_ATTRIB_LOCAL))) return newItem(s, nullptr, 0);

    NamespaceExtension* ext = ns->ns.ext;
    if (!withImports || !ext || !ext->importsHead) return nullptr;
    SymbolChain* head = nullptr;
    SymbolChain* last = nullptr;
    auto append = [&](Symbol* sym) {
        SymbolChain* c = newItem(sym, nullptr, -1);
        if (last)
            last->next = c;
        else
            head = c;
        last = c;
    };
    // The import table covers every namespace in use, so an entry counts only if its owner is
    // imported by the global namespace itself.
    if (ns == symGlobalNamespace()) {
        if (!hs.importTableOpen) return nullptr;
        for (auto* it = static_cast<ImportItem*>(hashFindHashed(&hs.importTable, name, hash)); it;
             it = it->next) {
            Symbol* owner = ownerOf(it->sym);
            if (!owner || !owner->ns.ext) continue;
            for (Symbol* r = owner->ns.ext->importedByHead; r; r = r->imp.nextImportedBy)
                if (r->imp.importer == ns) {
                    append(it->sym);
                    // One append per entry, even if the namespace was imported more than once.
                    break;
                }
        }
        return head;
    }
    for (Symbol* r = ext->importsHead; r; r = r->imp.nextImport) {
        Symbol* imported = r->imp.importedNs;
        if (!imported) continue;
        Symbol* hit = findHashed(&imported->ns.hashNode, name, hash);
        if (!hit) continue;
        if (isTypeClass(ns)) {
            Symbol* owner = hit->list ? hit->list->owner : nullptr;
            // For a type, an imported name counts only if it comes from an enum or from one of its
            // base types.
            bool counts = owner && (owner->symClass == SYM_ENUM || (isTypeClass(owner) && derivesFrom(ns, owner)));
            if (!counts) continue;
        }
        append(hit);
    }
    return head;
}

// An empty lookup result is fine here: the chain search simply finds nothing. A variable that the
// current procedure cannot see is reported as not found.
Symbol* symLookupByNameAndClass(Symbol* ns, std::string_view name, int64_t symClass, bool keepCase,
                                bool withImports) {
    return symChainFindByClass(symLookupAt(ns, name, keepCase, withImports), symClass);
}

// Returns -1 for visible and 0 for hidden. At module level all variables are visible. Inside a
// procedure a variable that is not local must be shared, and a local one must have a scope above
// 0, which leaves out the module's own locals.
int symVarIsVisible(const Symbol* var) {
    const SymContext& c = symCtx();
    if (c.currentProc == c.moduleProc) return -1;
    if (!(var->attrib & SYM_ATTRIB_LOCAL)) return (var->attrib & SYM_ATTRIB_SHARED) ? -1 : 0;
    return var->scope != 0 ? -1 : 0;
}

namespace {
// Walks every symbol of a chain; `match` says whether a symbol is the one;
// a matching variable that is not visible ends the search with none.
template <typename Match>
Symbol* chainFind(const SymbolChain* chain, Match match) {
    for (; chain; chain = chain->next)
        for (Symbol* s = chain->sym; s; s = s->nextNamesake)
            if (match(s)) {
                // The search stops here instead of moving on, so a hidden variable is not replaced
                // by a namesake further along the chain.
                if ((s->symClass == SYM_VAR) && !symVarIsVisible(s)) return nullptr;
                return s;
            }
    return nullptr;
}
bool isStrWord(Dtype d) { return d == DT_ZSTRING || d == DT_STRING || d == DT_FIXSTR; }
}  // namespace

Symbol* symChainFindByClass(const SymbolChain* chain, int64_t symClass) {
    return chainFind(chain, [&](const Symbol* s) { return s->symClass == symClass; });
}

// Asking for DT_STRING also accepts DT_ZSTRING and DT_FIXSTR; other types must match exactly after
// dtypeBasePtr.
Symbol* symChainFindVarByType(const SymbolChain* chain, Dtype dtype) {
    return chainFind(chain, [&](const Symbol* s) {
        if (s->symClass != SYM_VAR) return false;
        if (dtype == DT_STRING) return isStrWord(dtypeBasePtr(s->dtype));
        return dtypeBasePtr(s->dtype) == dtype;
    });
}

// A variable declared without a suffix matches whatever suffix is asked for; only suffixed ones
// have their type compared.
Symbol* symChainFindVarBySuffix(const SymbolChain* chain, Dtype dtype) {
    return chainFind(chain, [&](const Symbol* s) {
        if (s->symClass != SYM_VAR) return false;
        if (!(s->attrib & SYM_ATTRIB_SUFFIXED)) return true;
        if (dtype == DT_STRING) return isStrWord(s->dtype);
        return dtypeBasePtr(s->dtype) == dtype;
    });
}

// Compares the whole dtype, without the dtypeBasePtr reduction that the variable searches apply.
Symbol* symChainFindByClassAndType(const SymbolChain* chain, int64_t symClass, Dtype dtype) {
    return chainFind(chain, [&](const Symbol* s) { return s->symClass == symClass && s->dtype == dtype; });
}

// A single objecting namesake is enough to refuse the name. Returns -1 for yes and 0 for no; an
// empty chain allows the name.
int symCanShareName(const Symbol* head, const Symbol* n) {
    for (const Symbol* s = head; s; s = s->nextNamesake)
        if (!namesakePasses(s, n)) return 0;
    return -1;
}

// Takes the symbol out of its table and leaves its list alone. In the middle of a chain only the
// neighbours change; a head hands the item to the next namesake; the last symbol removes the item
// itself. Calling it again does nothing, as hashItem is then null.
void symHashRemove(Symbol* sym) {
    HashItem* item = sym->hashItem;
    if (!item) return;
    // A symbol made while a type's scope was current (an undeclared name in
    // a field initialiser) can outlive that scope's table, and its items.
    if (!sym->hashNode || !sym->hashNode->table) {
        sym->hashItem = nullptr;
        return;
    }
    if (sym->prevNamesake) {
        sym->prevNamesake->nextNamesake = sym->nextNamesake;
        if (sym->nextNamesake) sym->nextNamesake->prevNamesake = sym->prevNamesake;
    } else if (sym->nextNamesake) {
        Symbol* next = sym->nextNamesake;
        next->prevNamesake = nullptr;
        item->value = next;
        // The old key is the leaving symbol's own text, which its owner may free right after this.
        item->key = next->name;
    } else {
        hashRemove(sym->hashNode->table, item, sym->nameHash);
    }
    sym->hashItem = nullptr;
}

// Enters a namespace's members into the import table, starting at first and following the list.
// Entries of one name form a chain with the newest in front, and all of them share one hash item.
// They are also linked through nextInNamespace, so that symImportRemoveMembers can find them
// without searching.
void symImportAddMembers(Symbol* ns, Symbol* first) {
    NamespaceExtension* ext = symNsGetExt(ns);
    for (Symbol* s = first; s; s = s->next) {
        // Only the head of a namesake chain is entered, as the others are reached from it.
        // Unhashed symbols have no name to find.
        if (!s->hashItem || s->prevNamesake) continue;
        auto* item = static_cast<ImportItem*>(listNewNode(&hs.importPool));
        item->sym = s;
        item->imported = -1;
        item->prev = nullptr;
        item->nextInNamespace = nullptr;
        auto* old = static_cast<ImportItem*>(hashFindHashed(&hs.importTable, s->name, s->nameHash));
        if (old) {
            item->item = old->item;
            item->next = old;
            old->prev = item;
            item->item->value = item;
            // The key follows the head of the chain, as in joinChain, so it does not depend on an
            // older entry's symbol staying alive.
            item->item->key = s->name;
        } else {
            item->next = nullptr;
            item->item = hashAdd(&hs.importTable, s->name, item, s->nameHash);
        }
        if (ext->lastItem)
            ext->lastItem->nextInNamespace = item;
        else
            ext->firstItem = item;
        ext->lastItem = item;
    }
}

// Must run while the members still exist, since it reads their names and hashes. Clearing the list
// at the end makes a second call harmless.
void symImportRemoveMembers(Symbol* ns) {
    NamespaceExtension* ext = ns->ns.ext;
    if (!ext) return;
    for (ImportItem* it = ext->firstItem; it;) {
        ImportItem* following = it->nextInNamespace;
        // An entry behind another is just unlinked; a head passes the hash item to the next entry;
        // the only entry of a name removes the item.
        if (it->prev) {
            it->prev->next = it->next;
            if (it->next) it->next->prev = it->prev;
        } else if (it->next) {
            it->next->prev = nullptr;
            it->item->value = it->next;
            it->item->key = it->next->sym->name;
        } else {
            hashRemove(&hs.importTable, it->item, it->sym->nameHash);
        }
        listDeleteNode(&hs.importPool, it);
        it = following;
    }
    ext->firstItem = ext->lastItem = nullptr;
}

// Returns -1 if the context is the type or lies within it. A null context means the current
// namespace. A type without nested types can only match directly, which saves the walk outward.
int symIsInsideUdt(Dtype dtype, const Symbol* udt, const Symbol* context) {
    if (dtypeBasePtr(dtype) != DT_STRUCT || !udt) return 0;
    if (!context) context = symCurrentNamespace();
    if (!(udt->udt.udtFlags & UDT_HASNESTEDTYPES)) return context == udt ? -1 : 0;
    const Symbol* g = symGlobalNamespace();
    for (const Symbol* s = context; s && s != g; s = s->list ? s->list->owner : nullptr)
        if (s == udt) return -1;
    return 0;
}

// Tests the member's own visibility only. Public members, and symbols outside any type, are open
// to everyone.
int symCheckAccess(const Symbol* member) {
    uint64_t vis = member->attrib & (SYM_ATTRIB_VIS_PRIVATE | SYM_ATTRIB_VIS_PROTECTED);
    if (!vis) return -1;
    const Symbol* udt = typeOfMember(member);
    if (!udt) return -1;
    return contextGrants(udt, vis & SYM_ATTRIB_VIS_PROTECTED) ? -1 : 0;
}

// Also respects restrictions on the scopes around the member: a public member of a private nested
// type counts as restricted. Access is then granted if the context lies in any of the types
// enclosing the member.
int symCheckAccessInScope(const Symbol* member) {
    const Symbol* g = symGlobalNamespace();
    bool restricted = false;
    for (const Symbol* s = member; s && s != g; s = ownerOf(s))
        if (s->attrib & (SYM_ATTRIB_VIS_PRIVATE | SYM_ATTRIB_VIS_PROTECTED)) restricted = true;
    if (!restricted) return -1;
    bool isProtected = member->attrib & SYM_ATTRIB_VIS_PROTECTED;
    for (const Symbol* t = typeOfMember(member); t && t != g; t = ownerOf(t))
        if (t->symClass == SYM_STRUCT && contextGrants(t, isProtected)) return -1;
    return 0;
}

// Walks from the inside out and puts each name in front: for a symbol in B inside A the text grows
// from "B." to "A.B.". Unnamed owners are left out, and a global symbol gives an empty text.
std::string symGetNamespacePrefix(const Symbol* sym) {
    if (!sym->hashNode) return "<no hash tb>";
    std::string text;
    const Symbol* g = symGlobalNamespace();
    for (const Symbol* o = sym->hashNode->owner; o && o != g; o = ownerOf(o)) {
        if (o->name) text = std::string(o->name) + "." + text;
        if (!o->hashNode) break;
    }
    return text;
}
