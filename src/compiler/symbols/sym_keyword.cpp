// The keyword table of every dialect and the built-in definitions made when
// the symbol table starts: keyword symbols (so that the lexer's one lookup
// gives a keyword's token id and class), FALSE and TRUE, and cva_list.
#include "symbols/sym.h"

#include <string>

#include "base/cfg.h"

// Rows in table order; the slots after the last row are empty.
const std::array<KeywordDef, SYM_KEYWORD_SLOTS> symKeywordTable = {{
#define SYM_KEYWORD_ROW(tk, name, id, tokenClass, flags) {name, tk, tokenClass, flags},
#include "symbols/sym_keywords.def"
}};

namespace {

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }

}  // namespace

// Runs through the rows until the first empty slot. A row is skipped when it is QB-only and the
// dialect is not QB, so its name stays free as an ordinary identifier.
void symDefineKeywords() {
    bool qb = isQb();
    for (const KeywordDef& k : symKeywordTable) {
        if (!k.name) break;
        if ((k.flags & KWD_QB_ONLY) && !qb) continue;
        std::string name = k.name;
        // Only the symbol gets the prefixed spelling. The table row keeps the plain one, so
        // symKeywordName returns the name without underscores in the QB dialect too.
        if ((k.flags & KWD_QB_UNDERSCORE) && qb) name = "__" + name;
        bool dollar = k.flags & KWD_HAS_DOLLAR;
        (void)symAddKeywordSymbol(name, k.id, k.tokenClass, nullptr, dollar ? Dtype(DT_STRING) : DT_NOTYPE,
                                  dollar ? uint64_t(SYM_ATTRIB_SUFFIXED) : 0);
    }
}

// A null hashNode puts the keyword in the global namespace's hash. The result is null when symNew
// makes no symbol, so the token fields are set only after that test.
Symbol* symAddKeywordSymbol(std::string_view name, int32_t id, int32_t tokenClass, ScopeHashNode* hashNode,
                            Dtype dtype, uint64_t attrib) {
    Symbol* g = symGlobalNamespace();
    if (!hashNode) hashNode = &g->ns.hashNode;
    Symbol* k = symNew(SYM_NEW_HASHED | SYM_NEW_KEEPCASE, nullptr, symGlobalList(), hashNode, SYM_KEYWORD, name,
                       nullptr, dtype, nullptr, attrib, 0);
    if (!k) return nullptr;
    k->kwd.tokenId = id;
    k->kwd.tokenClass = tokenClass;
    return k;
}

// Linear search that returns the first row with this id, whatever the dialect. An unknown id gives
// an empty string, never null. Empty slots have id 0, so the name test keeps a search for 0 from
// returning their null name.
const char* symKeywordName(int32_t id) {
    for (const KeywordDef& k : symKeywordTable)
        if (k.name && k.id == id) return k.name;
    return "";
}

void symDefineBoolConsts() {
    bool qb = isQb();
    const uint64_t attrib = SYM_ATTRIB_LITERAL | SYM_ATTRIB_CONST;
    if (Symbol* f = symAddConst(qb ? "__FALSE" : "FALSE", DT_BOOLEAN, nullptr, 0, attrib))
        f->stats |= SYM_STATS_REPLACEABLE;
    // TRUE is stored with all 64 bits set, which is -1 when read as signed; FALSE is 0.
    if (Symbol* t = symAddConst(qb ? "__TRUE" : "TRUE", DT_BOOLEAN, nullptr, uint64_t(-1), attrib))
        t->stats |= SYM_STATS_REPLACEABLE;
}

namespace {

struct FieldRow {
    const char* name;
    Dtype dtype;
};

// Builds a shared record in the global namespace, with its fields added in the order given, since
// that order decides the layout. Returns null if the record cannot be begun.
Symbol* vaListRecord(const char* name, std::initializer_list<FieldRow> fields, uint32_t kind) {
    Symbol* g = symGlobalNamespace();
    Symbol* udt = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, name, nullptr, false, 0, false,
                              SYM_ATTRIB_SHARED, SYM_NEW_KEEPCASE);
    if (!udt) return nullptr;
    for (const FieldRow& f : fields) symUdtAddField(udt, f.name, 0, nullptr, f.dtype, nullptr, 0, 0, 0);
    // The kind is kept in udtFlags from bit 20 upwards, and is in place before symUdtEnd completes
    // the record.
    udt->udt.udtFlags |= kind << 20;
    symUdtEnd(udt, false);
    return udt;
}

}  // namespace

// The pointer kinds define the alias at once and return. The record kinds first build a struct and
// share the alias definition at the end.
void symDefineVaListType() {
    const char* alias = isQb() ? "__cva_list" : "cva_list";
    const Dtype anyPtr = DT_ANY + DT_PTR_STEP;
    // The remap bits mark the type as coming from DT_VALIST. The mangler tests this mark to tell a
    // va_list record from an ordinary struct.
    const Dtype fromVaList = Dtype(DT_VALIST) << DT_REMAP_SHIFT;
    Symbol* udt = nullptr;
    switch (cfgGetVaListKind()) {
        case VALIST_ANY_PTR:
            (void)symAddTypeAlias(alias, anyPtr | fromVaList, nullptr, symPointerSize());
            return;
        case VALIST_X86_64_SYSV:
            udt = vaListRecord("__va_list_tag",
                               {{"gp_offset", DT_ULONG},
                                {"fp_offset", DT_ULONG},
                                {"overflow_arg_area", anyPtr},
                                {"reg_save_area", anyPtr}},
                               VALIST_X86_64_SYSV);
            break;
        case VALIST_AARCH64:
            udt = vaListRecord("__va_list",
                               {{"__stack", anyPtr},
                                {"__gr_top", anyPtr},
                                {"__vr_top", anyPtr},
                                {"__gr_offs", DT_LONG},
                                {"__vr_offs", DT_LONG}},
                               VALIST_AARCH64);
            break;
        case VALIST_ARM: udt = vaListRecord("__va_list", {{"__ap", anyPtr}}, VALIST_ARM); break;
        default:
            (void)symAddTypeAlias(alias, anyPtr | (Dtype(DT_ZSTRING) << DT_REMAP_SHIFT), nullptr, symPointerSize());
            return;
    }
    // The alias takes its size from the finished record, so this must follow symUdtEnd. If the
    // record could not be made, no alias is defined.
    if (udt) (void)symAddTypeAlias(alias, DT_STRUCT | fromVaList, udt, udt->length);
}
