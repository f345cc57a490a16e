// Namespaces and USING. A USING record ties an importer to an imported
// namespace; imports are followed transitively, and a namespace's members
// are in the module's import table exactly while its activation count is
// above zero.
#include "symbols/sym.h"

#include <cstring>

#include "base/hash.h"
#include "base/list.h"

namespace {

struct NsState {
    // Each namespace that needs one borrows its extension from this pool through symNsGetExt;
    // symDelNamespaceContents gives it back.
    LinkedList extPool;  // zeroed NamespaceExtension records
    // Set once the pool exists, so that symNsModuleEnd can be called without a preceding init, or
    // twice, and not end a dead pool.
    bool open;
};
NsState ns_;

}  // namespace

void symNsModuleInit() {
    listInit(&ns_.extPool, 500, int32_t(sizeof(NamespaceExtension)), -1);
    ns_.open = true;
}

void symNsModuleEnd() {
    if (ns_.open) listEnd(&ns_.extPool);
    ns_ = NsState{};
}

// Creates the extension on first use. Callers that only read or unlink test ns.ext themselves, so
// a namespace with no imports and no importers costs no pool node.
NamespaceExtension* symNsGetExt(Symbol* ns) {
    if (!ns->ns.ext) ns->ns.ext = static_cast<NamespaceExtension*>(listNewNode(&ns_.extPool));
    return ns->ns.ext;
}

Symbol* symAddNamespaceSymbol(std::string_view name, const char* alias) {
    // Declared outside the branch because alias may point into its buffer, which has to live until
    // symNew returns.
    std::string aliasText;
    if (!alias && symCtx().externMode != 0) {
        aliasText = std::string(name);  // as written: EXTERN names link case-sensitively
        alias = aliasText.c_str();
    }
    Symbol* ns = symNew(SYM_NEW_HASHED, nullptr, nullptr, nullptr, SYM_NAMESPACE, name, alias, DT_NAMESPACE,
                        nullptr, 0, 0);
    if (!ns) return nullptr;
    ns->ns.memberList = {ns, nullptr, nullptr};
    symHashNodeInit(&ns->ns.hashNode, ns, 800);
    ns->ns.ext = nullptr;
    ns->ns.closeCount = 0;
    ns->ns.lastMember = nullptr;
    return ns;
}

// Appends to the importer's own chain, threaded through prevImport and nextImport. The same record
// also sits in the imported namespace's chain through a second pair of links, so the two lists can
// be edited independently.
void symNsLinkImport(Symbol* importer, Symbol* record) {
    NamespaceExtension* ext = symNsGetExt(importer);
    record->imp.prevImport = ext->importsTail;
    record->imp.nextImport = nullptr;
    if (ext->importsTail)
        ext->importsTail->imp.nextImport = record;
    else
        ext->importsHead = record;
    ext->importsTail = record;
}

// The head and tail are moved only if they really are this record, so unlinking a record that is
// in no chain changes nothing.
void symNsUnlinkImport(Symbol* importer, Symbol* record) {
    NamespaceExtension* ext = importer->ns.ext;
    if (!ext) return;
    if (record->imp.prevImport)
        record->imp.prevImport->imp.nextImport = record->imp.nextImport;
    else if (ext->importsHead == record)
        ext->importsHead = record->imp.nextImport;
    if (record->imp.nextImport)
        record->imp.nextImport->imp.prevImport = record->imp.prevImport;
    else if (ext->importsTail == record)
        ext->importsTail = record->imp.prevImport;
    record->imp.prevImport = record->imp.nextImport = nullptr;
}

void symNsLinkImportedBy(Symbol* ns, Symbol* record) {
    NamespaceExtension* ext = symNsGetExt(ns);
    record->imp.prevImportedBy = ext->importedByTail;
    record->imp.nextImportedBy = nullptr;
    if (ext->importedByTail)
        ext->importedByTail->imp.nextImportedBy = record;
    else
        ext->importedByHead = record;
    ext->importedByTail = record;
}

void symNsUnlinkImportedBy(Symbol* ns, Symbol* record) {
    NamespaceExtension* ext = ns->ns.ext;
    if (!ext) return;
    if (record->imp.prevImportedBy)
        record->imp.prevImportedBy->imp.nextImportedBy = record->imp.nextImportedBy;
    else if (ext->importedByHead == record)
        ext->importedByHead = record->imp.nextImportedBy;
    if (record->imp.nextImportedBy)
        record->imp.nextImportedBy->imp.prevImportedBy = record->imp.prevImportedBy;
    else if (ext->importedByTail == record)
        ext->importedByTail = record->imp.prevImportedBy;
    record->imp.prevImportedBy = record->imp.nextImportedBy = nullptr;
}

// Terminates because symDelImport unlinks the record from this very chain, moving the head on. The
// records themselves are kept, since they still belong to their importers' symbol lists.
void symNsDropImporters(Symbol* ns) {
    NamespaceExtension* ext = ns->ns.ext;
    if (!ext) return;
    while (ext->importedByHead) symDelImport(ext->importedByHead, true);
}

void symDelNamespaceContents(Symbol* ns, bool freeTable) {
    symNsDropImporters(ns);
    // Items still in the import table point at the members: take them out
    // before the members go.
    symImportRemoveMembers(ns);
    // Reads the tail afresh each time, so symDelete must take the member out of the list.
    SymbolList* list = &ns->ns.memberList;
    while (list->tail) symDelete(list->tail, true);
    // Released only now: dropping the importers above still goes through ns.ext for the count and
    // the chain.
    if (ns->ns.ext) {
        listDeleteNode(&ns_.extPool, ns->ns.ext);
        ns->ns.ext = nullptr;
    }
    if (freeTable) symHashNodeEnd(&ns->ns.hashNode);
}

void symDelNamespace(Symbol* ns) {
    symDelNamespaceContents(ns, true);
    symFree(ns);
}

// Walks outward from other through the owners of the hash nodes. A namespace encloses itself, and
// because ns is compared before the stop at the global namespace, the global one counts too. True
// is -1.
int symNsEncloses(const Symbol* ns, const Symbol* other) {
    const Symbol* g = symGlobalNamespace();
    for (const Symbol* s = other; s; s = s->hashNode ? s->hashNode->owner : nullptr) {
        if (s == ns) return -1;
        if (s == g) break;
    }
    return 0;
}

int symNsImportsAlready(const Symbol* ns, const Symbol* importer) {
    const NamespaceExtension* ext = importer->ns.ext;
    if (!ext) return 0;
    for (const Symbol* r = ext->importsHead; r; r = r->imp.nextImport)
        if (r->imp.importedNs == ns) return -1;
    return 0;
}

// The record is nameless and unhashed. For an importer other than the current namespace, its
// member list and hash node are passed explicitly, and only its LOCAL attribute is carried over.
Symbol* symNewImportRecord(Symbol* importer) {
    if (importer == symCurrentNamespace())
        return symNew(0, nullptr, nullptr, nullptr, SYM_NSIMPORT, {}, nullptr, DT_NOTYPE, nullptr, 0, 0);
    return symNew(0, nullptr, &importer->ns.memberList, &importer->ns.hashNode, SYM_NSIMPORT, {}, nullptr,
                  DT_NOTYPE, nullptr, importer->attrib & SYM_ATTRIB_LOCAL, 0);
}

// Counts one activation per import record, so members enter the import table on the step from 0 to
// 1 and further importers only raise the count.
void symNsActivate(Symbol* ns) {
    NamespaceExtension* ext = symNsGetExt(ns);
    if (++ext->activeCount == 1) symImportAddMembers(ns, ns->ns.memberList.head);
}

void symNsDeactivate(Symbol* ns) {
    NamespaceExtension* ext = ns->ns.ext;
    if (!ext) return;
    if (--ext->activeCount == 0) symImportRemoveMembers(ns);
}

// Returns -1 when the import exists or was made, 0 when refused or when no record could be
// created. Example: A already imports B, so B's count is 1. Importing A into M links M to A, then
// M to B, which leaves A at 1 and B at 2.
int symNamespaceImport(Symbol* ns, Symbol* importer) {
    if (symNsEncloses(ns, importer)) return 0;
    symNsGetExt(ns);
    // Besides rejecting duplicates, this ends the recursion when namespaces import each other: the
    // record is linked before the nested imports are followed, so coming back to ns stops here.
    if (symNsImportsAlready(ns, importer)) return -1;
    Symbol* record = symNewImportRecord(importer);
    if (!record) return 0;
    record->imp.importedNs = ns;
    record->imp.importer = importer;
    symNsLinkImport(importer, record);
    symNsLinkImportedBy(ns, record);
    // The recursion appends only to the importer's chain, and ns cannot be the importer after the
    // enclosure test, so the list being walked stays unchanged.
    for (Symbol* r = ns->ns.ext->importsHead; r; r = r->imp.nextImport)
        if (r->imp.importedNs) symNamespaceImport(r->imp.importedNs, importer);
    symNsActivate(ns);
    return -1;
}

int symImportNamespace(Symbol* ns) { return symNamespaceImport(ns, symCurrentNamespace()); }

// Clearing importedNs marks the record as detached. A record kept by symNsDropImporters can
// therefore be deleted later without lowering the activation count a second time.
void symDelImport(Symbol* record, bool keepRecord) {
    if (Symbol* ns = record->imp.importedNs) {
        symNsDeactivate(ns);
        symNsUnlinkImportedBy(ns, record);
        if (record->imp.importer) symNsUnlinkImport(record->imp.importer, record);
        record->imp.importedNs = nullptr;
    }
    if (!keepRecord) symFree(record);
}

// Brings importers up to date after a namespace has gained members or imports. Pairs that are
// already linked return early from symNamespaceImport, so repeating the call adds no second
// record.
void symReimportNamespace(Symbol* ns) {
    NamespaceExtension* ext = ns->ns.ext;
    if (!ext) return;
    if (ext->firstItem) {
        // lastMember is the resume point: adding starts just after it, or at the head of the list
        // when it is null.
        Symbol* from = ns->ns.lastMember ? ns->ns.lastMember->next : ns->ns.memberList.head;
        if (from) symImportAddMembers(ns, from);
    }
    for (Symbol* by = ext->importedByHead; by; by = by->imp.nextImportedBy)
        for (Symbol* r = ext->importsHead; r; r = r->imp.nextImport)
            if (r->imp.importedNs && by->imp.importer) symNamespaceImport(r->imp.importedNs, by->imp.importer);
}
