/*
 * Checks the symbol table by itself, without the tree layer: type rules, name lookup and sharing,
 * namespaces, literals, type layout, arrays and keywords. A test normally calls start(), which
 * sets the configuration, then opens diagnostics and then the symbol table; it adds symbols and
 * compares what lookups return, and TearDown closes both again. Tests that need several dialects
 * or targets loop over a row table and close the symbol table after each row, because that state
 * is global and the next start() needs a clean one. Tests of pure type arithmetic skip start() and
 * only load a type table with symInitDataTypesFor.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/hash.h"
#include "symbols/sym.h"

namespace {

// Adding P puts one pointer level on a type, so DT_INTEGER + 2 * P is a pointer to a pointer to an
// integer. The const bits count from the outside in: in DT_INTEGER + P + C1 the integer is const,
// while C0 would make the pointer itself const.
constexpr Dtype P = DT_PTR_STEP;
constexpr Dtype C0 = Dtype(1) << 9;   // const object
constexpr Dtype C1 = Dtype(1) << 10;  // const one level in

// Owns the open or closed state of the global symbol table for one test. The helpers that add or
// switch symbols are static, so lambdas without a capture can call them too.
class SymTest : public ::testing::Test {
protected:
    // The defaults are a 64-bit Linux target with the GCC backend and the ZQ dialect. All options
    // are set before symInit, because type sizes, keywords and automatic names depend on them. The
    // caller must have closed an earlier table with symEnd and diagEnd before calling this a
    // second time.
    void start(int lang = CFG_LANG_ZQ, bool is64 = true, int backend = CFG_BACKEND_GCC) {
        cfgSetDefaults();
        cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
        cfgSetOption(CFG_OPT_CPU, is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
        cfgSetOption(CFG_OPT_BACKEND, backend);
        cfgSetOption(CFG_OPT_LANG, lang);
        diagInit();
        // Only the symbol table: no hooks left by a test that wired the tree layer.
        symHooks = SymHooks{};
        symInit(true);
        // Set last, so TearDown only closes what was really opened.
        started = true;
    }
    // Does nothing when a test never called start(), or when it closed the table itself and
    // cleared the flag. The symbol table is closed before diagnostics, the reverse of the order in
    // which start() opens them.
    void TearDown() override {
        if (!started) return;
        symEnd();
        diagEnd();
    }
    // Adds a plain scalar with no alias, subtype, length or dimensions. A null result means the
    // table refused the name, which the name sharing test relies on.
    static Symbol* var(const char* name, Dtype d, bool suffixed = false) {
        return symAddVariable(name, nullptr, d, nullptr, 0, 0, nullptr, suffixed ? uint64_t(SYM_ATTRIB_SUFFIXED) : 0, 0);
    }
    // Makes ns the place where new symbols go. It does not put ns on the list that an unqualified
    // symLookup walks; tests that need that also call symHashPush.
    static void enter(Symbol* ns) { symSetCurrent(ns, &ns->ns.memberList, &ns->ns.hashNode); }
    // Goes straight back to the global namespace and not to the one that was current before, so a
    // single call also ends nested enter() calls.
    static void leave() {
        Symbol* g = symGlobalNamespace();
        symSetCurrent(g, symGlobalList(), &g->ns.hashNode);
    }
    // True while a table opened by start() still has to be closed.
    bool started = false;
};

// Checks the common type of two operands. At equal size the unsigned one wins, as with LONGINT and
// UINTEGER, and a floating type beats an integer even when it is smaller, as with SINGLE and
// LONGINT. The result carries no subtype.
TEST_F(SymTest, MaxType) {
    struct Row {
        bool is64;
        Dtype a, b, want;
    } rows[] = {
        {true, DT_INTEGER, DT_LONGINT, DT_INTEGER},   {true, DT_LONGINT, DT_UINTEGER, DT_UINTEGER},
        {false, DT_LONG, DT_INTEGER, DT_INTEGER},     {true, DT_ENUM, DT_INTEGER, DT_INTEGER},
        {true, DT_SINGLE, DT_LONGINT, DT_SINGLE},     {true, DT_DOUBLE, DT_SINGLE, DT_DOUBLE},
        {true, DT_INTEGER, DT_STRING, DT_STRING},     {true, DT_BYTE, DT_UBYTE, DT_UBYTE},
        {true, DT_SHORT, DT_BOOLEAN, DT_SHORT},       {true, DT_ZSTRING, DT_UBYTE, DT_UBYTE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.a) + " with " + std::to_string(r.b));
        // The type tables can be loaded alone, from the pointer width and the type that stands for
        // a wide character, so no start() is needed here.
        symInitDataTypesFor({r.is64, DT_ULONG});
        Symbol marker{};
        Dtype d;
        Symbol* s;
        // The enum row passes a subtype on its left side. The expected null shows that the enum's
        // subtype is dropped once the result becomes a plain integer.
        symMaxType(r.a, r.a == DT_ENUM ? &marker : nullptr, r.b, nullptr, &d, &s);
        EXPECT_EQ(d, r.want);
        EXPECT_EQ(s, nullptr);
    }
}

// Checks the conversion to the signed and the unsigned type of the same size. Pointers become
// integers of pointer width: LONGINT on 64 bits, LONG on 32. ZSTRING and WSTRING only change on
// the signed side, where WSTRING gives LONG because the wide character here is ULONG. Const bits
// survive, and floating types and strings stay as they are.
TEST_F(SymTest, SignedAndUnsignedTwins) {
    struct Row {
        bool is64;
        Dtype in, toSigned, toUnsigned;
    } rows[] = {
        {true, DT_INTEGER + P, DT_LONGINT, DT_ULONGINT},
        {false, DT_INTEGER + P, DT_LONG, DT_ULONG},
        {true, DT_ENUM, DT_ENUM, DT_UINTEGER},
        {true, DT_ZSTRING, DT_BYTE, DT_ZSTRING},
        {true, DT_WSTRING, DT_LONG, DT_WSTRING},
        {true, DT_UBYTE | C0, DT_BYTE | C0, DT_UBYTE | C0},
        {true, DT_SHORT, DT_SHORT, DT_USHORT},
        {true, DT_DOUBLE, DT_DOUBLE, DT_DOUBLE},
        {true, DT_STRING, DT_STRING, DT_STRING},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        symInitDataTypesFor({r.is64, DT_ULONG});
        EXPECT_EQ(symToSigned(r.in), r.toSigned);
        EXPECT_EQ(symToUnsigned(r.in), r.toUnsigned);
    }
}

// For a type that is not a pointer, the dereferenced length equals its own length. An ANY pointer
// counts as pointing at one byte, and a double pointer dereferences to another pointer, hence 8
// and 8. A wide character takes its size from the wchar column, and FIXSTR gives 0 because its
// length is not part of the type.
TEST_F(SymTest, SizesFollowTheTarget) {
    struct Row {
        bool is64;
        Dtype wchar;
        Dtype d;
        int64_t len, derefLen;
    } rows[] = {
        {true, DT_ULONG, DT_STRING, 24, 24},        {false, DT_ULONG, DT_STRING, 12, 12},
        {true, DT_ULONG, DT_ANY + P, 8, 1},         {false, DT_ULONG, DT_DOUBLE + P, 4, 8},
        {true, DT_ULONG, DT_WSTRING, 4, 4},         {true, DT_USHORT, DT_WSTRING, 2, 2},
        {true, DT_ULONG, DT_INTEGER + 2 * P, 8, 8}, {true, DT_ULONG, DT_FIXSTR, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.d);
        symInitDataTypesFor({r.is64, r.wchar});
        EXPECT_EQ(symCalcLen(r.d, nullptr), r.len);
        EXPECT_EQ(symCalcDerefLen(r.d, nullptr), r.derefLen);
    }
}

TEST_F(SymTest, PointerLevelsStopAtEight) {
    start();
    int before = diagGetErrorCount();
    // Five levels on top of four would make nine. The result is cut to eight and one error is
    // counted, while the base type still comes from the second argument and not from the outer
    // ANY.
    Dtype d = symAddPtrLevels(DT_ANY + 5 * P, DT_INTEGER + 4 * P);
    EXPECT_EQ(dtypePtrDepth(d), 8);
    EXPECT_EQ(dtypeBase(d), DT_INTEGER);
    EXPECT_EQ(diagGetErrorCount(), before + 1);

    // Inner const levels move out by the outer depth; outer ones stay.
    EXPECT_EQ(symAddPtrLevels(DT_ANY + P + C0, DT_LONG | C0), DT_LONG + P + C1 + C0);
    EXPECT_EQ(diagGetErrorCount(), before + 1);
}

// Higher is better and 0 means the argument does not fit. An exact match gives 1300. Adding const
// behind a pointer lowers the score to 1060, while losing const gives 0. Narrowing by value, such
// as BYTE from INTEGER, gives 0 too, and a change of sign at the same size still fits.
TEST_F(SymTest, MatchScores) {
    struct Row {
        Dtype param, arg;
        int mode, score;
    } rows[] = {
        {DT_INTEGER, DT_INTEGER, PARAM_BYVAL, 1300},
        {DT_BYTE, DT_INTEGER, PARAM_BYVAL, 0},
        {DT_LONGINT, DT_INTEGER, PARAM_BYVAL, 770},
        {DT_INTEGER, DT_UINTEGER, PARAM_BYVAL, 760},
        {DT_UBYTE, DT_BYTE, PARAM_BYVAL, 770},
        {DT_INTEGER + P, DT_INTEGER, PARAM_BYVAL, 0},
        {DT_INTEGER + P + C1, DT_INTEGER + P, PARAM_BYVAL, 1060},
        {DT_INTEGER + P, DT_INTEGER + P + C1, PARAM_BYVAL, 0},
        {DT_SINGLE, DT_DOUBLE, PARAM_BYVAL, 0},
        // Pointers score by what they point at.
        {DT_INTEGER + P, DT_DOUBLE + P, PARAM_BYVAL, 0},
        {DT_DOUBLE + P, DT_INTEGER + P, PARAM_BYVAL, 0},
        {DT_BYTE + P, DT_INTEGER + P, PARAM_BYVAL, 0},
        {DT_LONGINT + P, DT_INTEGER + P, PARAM_BYVAL, 770},
        {DT_INTEGER + 2 * P, DT_DOUBLE + 2 * P, PARAM_BYVAL, 0},
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.param) + " <- " + std::to_string(r.arg));
        EXPECT_EQ(symTypeMatchScore(r.param, nullptr, r.mode, r.arg, nullptr), r.score);
    }
}

// The cost is ten times the position in the order of closeness. For an INTEGER it is 0 for INTEGER
// itself, 10 for LONGINT, 20 for UINTEGER and 150 for ENUM at the end. The order matters because
// it decides between overloads that would otherwise fit equally well.
TEST_F(SymTest, ClosenessOrderOfAWindowsTarget) {
    symInitDataTypesFor({true, DT_USHORT});
    const DataType integerOrder[] = {DT_INTEGER, DT_LONGINT, DT_UINTEGER, DT_ULONGINT, DT_LONG,    DT_ULONG,
                                     DT_SHORT,   DT_USHORT,  DT_BYTE,     DT_UBYTE,    DT_DOUBLE,  DT_SINGLE,
                                     DT_BOOLEAN, DT_WSTRING, DT_ZSTRING,  DT_ENUM};
    const DataType singleOrder[] = {DT_SINGLE,  DT_DOUBLE, DT_LONG,  DT_ULONG,   DT_INTEGER, DT_LONGINT,
                                    DT_UINTEGER, DT_ULONGINT, DT_SHORT, DT_USHORT, DT_BYTE,   DT_UBYTE,
                                    DT_BOOLEAN, DT_WSTRING, DT_ZSTRING, DT_ENUM};
    // Both lists hold 16 types, so the bound has to change together with them.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(symTypeCost(DT_INTEGER, integerOrder[i]), 10 * i) << i;
        EXPECT_EQ(symTypeCost(DT_SINGLE, singleOrder[i]), 10 * i) << i;
    }
}

// A const object may go into a BYVAL parameter, which works on a copy, but not into a plain BYREF
// one, through which it could be changed. A pointer to const may not become a pointer to
// non-const, though the other way round is fine. A vararg argument is let through even when it
// loses const.
TEST_F(SymTest, ConstCompatibility) {
    struct Row {
        Dtype target, source;
        int mode;
        bool ok;
    } rows[] = {
        {DT_INTEGER, DT_INTEGER | C0, PARAM_BYREF, false},
        {DT_INTEGER, DT_INTEGER | C0, PARAM_BYVAL, true},
        {DT_INTEGER + P, DT_INTEGER + P + C1, 0, false},
        {DT_INTEGER + P + C1, DT_INTEGER + P, 0, true},
        {DT_INTEGER + P, DT_INTEGER + P + C1, PARAM_VARARG, true},
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.target) + " <- " + std::to_string(r.source));
        int level;
        EXPECT_EQ(symCheckConstCompat(r.target, r.source, nullptr, nullptr, r.mode, &level) != 0, r.ok);
    }
}

// Checks how types read in messages. The same C1 bit moves with the pointer depth: with one level
// it makes the integer const, with two it makes the inner pointer const. Lengths include the
// terminator for FIXSTR, so 11 prints as 10, and are in bytes for WSTRING, so 20 prints as 5 at
// four bytes per character.
TEST_F(SymTest, TypeTexts) {
    struct Row {
        Dtype d;
        int64_t length;
        bool show;
        const char* text;
    } rows[] = {
        {DT_INTEGER + P + C1, 0, false, "const integer ptr"},
        {DT_INTEGER + 2 * P + C1, 0, false, "integer const ptr ptr"},
        {DT_ZSTRING, 20, false, "zstring * 20"},
        {DT_FIXSTR, 11, false, "string * 10"},
        {DT_WSTRING, 20, false, "wstring * 5"},
        {DT_ZSTRING, 1, true, "zstring * 1"},
        {DT_ZSTRING + P, 0, false, "zstring ptr"},
        {DT_STRING, 0, false, "string"},
        {DT_NOTYPE, 0, false, ""},
    };
    start();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(symTypeToStr(r.d, nullptr, r.length, r.show), r.text);
    }
}

// Each row makes one symbol and then tries a second with the same name; shares tells whether the
// second is accepted. Two suffixed variables of different types can share a name in QB and in the
// deprecated dialect but not in ZQ, and unsuffixed ones share in neither QB nor ZQ. Labels live
// beside variables in either order, and an enum blocks a type alias but not a variable.
TEST_F(SymTest, NameSharingPerDialect) {
    enum Kind { VAR, CONST, LABEL, ENUM, ALIAS, KEYWORD };
    struct Made {
        Kind kind;
        const char* name;
        Dtype d;
        bool suffixed;
    };
    struct Row {
        int lang;
        Made first, second;
        bool shares;
    } rows[] = {
        {CFG_LANG_QB, {VAR, "a", DT_INTEGER, true}, {VAR, "a", DT_STRING, true}, true},
        {CFG_LANG_ZQ, {VAR, "a", DT_INTEGER, true}, {VAR, "a", DT_STRING, true}, false},
        {CFG_LANG_DEPRECATED, {VAR, "a", DT_INTEGER, true}, {VAR, "a", DT_STRING, true}, true},
        {CFG_LANG_QB, {VAR, "a", DT_INTEGER, false}, {VAR, "a", DT_STRING, false}, false},
        {CFG_LANG_ZQ, {VAR, "a", DT_INTEGER, false}, {VAR, "a", DT_STRING, false}, false},
        {CFG_LANG_QB, {VAR, "a", DT_INTEGER, true}, {VAR, "a", DT_INTEGER, true}, false},
        {CFG_LANG_ZQ, {LABEL, "l", DT_NOTYPE, false}, {VAR, "l", DT_INTEGER, false}, true},
        {CFG_LANG_ZQ, {VAR, "l", DT_INTEGER, false}, {LABEL, "l", DT_NOTYPE, false}, true},
        {CFG_LANG_ZQ, {LABEL, "l", DT_NOTYPE, false}, {LABEL, "l", DT_NOTYPE, false}, false},
        {CFG_LANG_ZQ, {CONST, "c", DT_INTEGER, false}, {VAR, "c", DT_INTEGER, false}, false},
        {CFG_LANG_ZQ, {ENUM, "e", DT_ENUM, false}, {ALIAS, "e", DT_INTEGER, false}, false},
        {CFG_LANG_ZQ, {ENUM, "e", DT_ENUM, false}, {VAR, "e", DT_INTEGER, false}, true},
        {CFG_LANG_ZQ, {KEYWORD, "print", 0, false}, {VAR, "print", DT_INTEGER, true}, false},
        {CFG_LANG_QB, {KEYWORD, "print", 0, false}, {VAR, "print", DT_INTEGER, true}, true},
        {CFG_LANG_QB, {KEYWORD, "print", 0, false}, {VAR, "print", DT_INTEGER, false}, false},
        {CFG_LANG_QB, {KEYWORD, "mid", 0, false}, {VAR, "mid", DT_STRING, true}, false},
    };
    // Every branch returns null on refusal, which is what the rows compare. KEYWORD adds nothing:
    // symInit has already entered the keywords, so it only finds the existing one. The mid row
    // fails in QB because that keyword is itself a suffixed string, the same type as the new
    // variable.
    auto make = [](const Made& m) -> Symbol* {
        switch (m.kind) {
            case VAR: return var(m.name, m.d, m.suffixed);
            case CONST: return symAddConst(m.name, m.d, nullptr, 1, 0);
            case LABEL: return symLookupOrAddLabel(m.name, SYM_LABEL_DEFINE);
            case ENUM: return symAddEnum(m.name, nullptr, 0, true);
            case ALIAS: return symAddTypeAlias(m.name, m.d, nullptr, 0);
            case KEYWORD: return symLookupByNameAndClass(symGlobalNamespace(), m.name, SYM_KEYWORD, false, false);
        }
        // Only reached for a value outside the enum; without it such a value would run off the end
        // of a function that returns a pointer.
        return nullptr;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(cfgGetDialectName(r.lang)) + ": " + std::to_string(&r - rows));
        // A new table per row keeps names from one row from clashing with those of the next.
        start(r.lang);
        ASSERT_NE(make(r.first), nullptr);
        EXPECT_EQ(make(r.second) != nullptr, r.shares);
        symEnd();
        diagEnd();
        // TearDown must not close the table a second time. If the ASSERT above ends the test
        // early, the flag is still true and TearDown does the closing.
        started = false;
    }
}

TEST_F(SymTest, NoCheckJoinsTheChainFirstAndQbKeepsKeywordsInFront) {
    start();
    Symbol* a = symAddConst("x", DT_INTEGER, nullptr, 1, 0);
    // With SYM_NEW_NOCHECK the duplicate name is accepted instead of refused, and the new symbol
    // becomes the head of the chain with the older one behind it.
    Symbol* b = symNew(SYM_NEW_HASHED | SYM_NEW_NOCHECK, nullptr, nullptr, nullptr, SYM_CONST, "x", nullptr,
                       DT_INTEGER, nullptr, 0, 0);
    ASSERT_NE(b, nullptr);
    // Asks in upper case for a name that was added in lower case; both spellings must reach the
    // same chain.
    SymbolChain* chain = symLookupAt(symGlobalNamespace(), "X", false, false);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->sym, b);
    EXPECT_EQ(b->nextNamesake, a);

    // Removing the head leaves the successor reachable under its own name.
    symHashRemove(b);
    chain = symLookupAt(symGlobalNamespace(), "x", false, false);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->sym, a);
    EXPECT_EQ(a->hashItem->key, a->name);
    symEnd();
    diagEnd();

    start(CFG_LANG_QB);
    // In QB a suffixed variable may reuse the name of a keyword, but it goes behind it. The lookup
    // therefore still reports the PRINT token, and the variable is reached by walking the chain by
    // class.
    Symbol* v = var("print", DT_INTEGER, true);
    ASSERT_NE(v, nullptr);
    int32_t id, tc;
    chain = symLookup("PRINT", &id, &tc);
    EXPECT_EQ(id, TK_PRINT);
    EXPECT_EQ(tc, TC_BUILTINKW);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->sym->symClass, SYM_KEYWORD);
    EXPECT_EQ(chain->sym->nextNamesake, v);
    EXPECT_EQ(symChainFindByClass(chain, SYM_VAR), v);
}

// An empty name is stored as null and gets no hash item, even though SYM_NEW_HASHED was asked for.
// Namespaces and keywords cannot be cloned, so symClone gives null for both. The dump shows the
// folded name N for a namespace added as n.
TEST_F(SymTest, AnonymousSymbolsAreNeverHashed) {
    start();
    Symbol* s = symNew(SYM_NEW_HASHED, nullptr, nullptr, nullptr, SYM_CONST, "", nullptr, DT_INTEGER, nullptr, 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, nullptr);
    EXPECT_EQ(s->hashItem, nullptr);
    Symbol* ns = symAddNamespaceSymbol("n", nullptr);
    EXPECT_EQ(symClone(ns), nullptr);
    EXPECT_EQ(symClone(symLookupByNameAndClass(symGlobalNamespace(), "dim", SYM_KEYWORD, false, false)), nullptr);
    EXPECT_EQ(symDumpClassAndName(ns), "namespace N");
}

TEST_F(SymTest, ChainsStayValidPastTheRingSize) {
    start();
    Symbol* a = symAddVariable("alpha", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    Symbol* b = symAddVariable("beta", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    ASSERT_TRUE(a && b);
    SymbolChain* old = symLookupAt(symGlobalNamespace(), "alpha", false, false);
    ASSERT_NE(old, nullptr);
    // Makes 12295 more chains while the first is still held. None of them may reuse its memory,
    // because callers keep a chain while they do further lookups; the checks after the loop
    // confirm that its content has not changed either.
    for (int i = 0; i < 3 * 4096 + 7; i++) {
        SymbolChain* c = symLookupAt(symGlobalNamespace(), "beta", false, false);
        ASSERT_NE(c, old);
        ASSERT_EQ(c->sym, b);
    }
    EXPECT_EQ(old->sym, a);
    EXPECT_EQ(old->next, nullptr);
}

// The first argument of symNamespaceImport is the source and the second the namespace that
// receives it. When n3 imports n1, it also gets n2, which n1 had imported before.
TEST_F(SymTest, UsingIsTransitiveAndEndsWithItsBlock) {
    start();
    Symbol* n1 = symAddNamespaceSymbol("n1", nullptr);
    Symbol* n2 = symAddNamespaceSymbol("n2", nullptr);
    Symbol* n3 = symAddNamespaceSymbol("n3", nullptr);
    enter(n1);
    Symbol* m1 = symAddVariable("m1", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    enter(n2);
    Symbol* m2 = symAddVariable("m2", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    ASSERT_TRUE(m1 && m2);

    EXPECT_TRUE(symNamespaceImport(n2, n1));
    EXPECT_TRUE(symNamespaceImport(n2, n1));  // a second USING adds nothing
    EXPECT_TRUE(symNamespaceImport(n1, n3));
    int records = 0;
    for (Symbol* r = n3->ns.ext->importsHead; r; r = r->imp.nextImport) records++;
    // Two records: n1 itself and n2 through it. The list of n1 below holds just one, although n2
    // was imported into it twice.
    EXPECT_EQ(records, 2);
    records = 0;
    for (Symbol* r = n1->ns.ext->importsHead; r; r = r->imp.nextImport) records++;
    EXPECT_EQ(records, 1);

    // The last argument of symLookupAt turns on the search through imports; without it the same
    // name is not found. An item that came from an import is marked with -1 in imported.
    SymbolChain* c = symLookupAt(n3, "m2", false, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sym, m2);
    EXPECT_EQ(c->imported, -1);
    EXPECT_EQ(symLookupAt(n3, "m2", false, false), nullptr);

    // A namespace is not imported into one it encloses.
    enter(n1);
    Symbol* inner = symAddNamespaceSymbol("inner", nullptr);
    leave();
    EXPECT_FALSE(symNamespaceImport(n1, inner));

    // USING inside a block ends with the block, also for what it brought in
    // transitively.
    Symbol* a = symAddNamespaceSymbol("a", nullptr);
    Symbol* b = symAddNamespaceSymbol("b", nullptr);
    enter(b);
    Symbol* mb = symAddVariable("mb", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    // Imports into the current namespace, so it has to run between enter(b) and leave(). It builds
    // the chain in which b brings a with it.
    symImportNamespace(a);
    leave();
    symNsDeactivate(a);  // b's context ended
    Symbol* scope = symAddBlockScope(nullptr);
    // Sets up by hand what a block does: new records go on the member list of the scope, while the
    // namespace and its hash stay global. The scope level of 1 marks the import as belonging to a
    // block.
    symSetCurrent(symGlobalNamespace(), &scope->scp.memberList, &symGlobalNamespace()->ns.hashNode);
    symCtx().scopeLevel = 1;
    EXPECT_TRUE(symImportNamespace(b));
    symCtx().scopeLevel = 0;
    leave();
    int32_t id, tc;
    SymbolChain* found = symLookup("mb", &id, &tc);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->sym, mb);
    EXPECT_EQ(found->imported, -1);
    // Importing b activated a as well. Had the use inside b not been ended above, this would not
    // count the block's import alone.
    EXPECT_EQ(a->ns.ext->activeCount, 1);
    // Deleting the contents of the scope ends the import: both counters return to 0 and mb can no
    // longer be found.
    symDelScopeContents(scope);
    EXPECT_EQ(symLookup("mb", &id, &tc), nullptr);
    EXPECT_EQ(a->ns.ext->activeCount, 0);
    EXPECT_EQ(b->ns.ext->activeCount, 0);
}

// Pins the search order from inside a namespace that imports another. The global x comes first in
// the chain and the imported one second, so the direct name wins but the other stays reachable.
TEST_F(SymTest, InsideANamespaceGlobalNameComesBeforeImports) {
    start();
    Symbol* a = symAddNamespaceSymbol("a", nullptr);
    Symbol* n = symAddNamespaceSymbol("n", nullptr);
    enter(a);
    Symbol* inA = symAddVariable("x", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    Symbol* global = symAddVariable("x", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    ASSERT_TRUE(inA && global);
    symNamespaceImport(a, n);
    enter(n);
    // Puts the hash of n among those an unqualified lookup walks, which enter() does not do. It
    // has to be unlinked again afterwards, or later lookups would still see the members of n.
    symHashPush(&n->ns.hashNode);
    int32_t id, tc;
    SymbolChain* c = symLookup("x", &id, &tc);
    symHashUnlink(&n->ns.hashNode);
    leave();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sym, global);
    EXPECT_EQ(c->imported, 0);
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(c->next->sym, inA);
    EXPECT_EQ(c->next->imported, -1);
}

// Equal literals become one symbol only while the text is short enough to serve as a name: up to
// 122 narrow or 15 wide characters. Longer texts get a new symbol each time, so code must not
// assume that equal literals have equal pointers.
TEST_F(SymTest, LiteralsAreSharedUpToTheNameLimit) {
    start();
    struct Row {
        size_t length;
        bool shared;
    } narrow[] = {{1, true}, {122, true}, {123, false}}, wide[] = {{15, true}, {16, false}};
    for (const Row& r : narrow) {
        SCOPED_TRACE(r.length);
        std::string text(r.length, 'q');
        Symbol* a = symAllocStrConst(text, -1);
        Symbol* b = symAllocStrConst(text, -1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a == b, r.shared);
        // The length counts the terminator, so one character gives 2. The wide case below counts
        // in bytes of the target, where 15 characters give 16 * 4 = 64.
        EXPECT_EQ(a->length, int64_t(r.length) + 1);
        EXPECT_EQ(a->dtype, Dtype(DT_ZSTRING));
    }
    for (const Row& r : wide) {
        SCOPED_TRACE(r.length);
        std::u16string text(r.length, u'\u20ac');
        Symbol* a = symAllocWstrConst(text, -1);
        Symbol* b = symAllocWstrConst(text, -1);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a == b, r.shared);
        EXPECT_EQ(a->length, (int64_t(r.length) + 1) * 4);
    }
    // Long wide texts that differ only in their last character stay apart.
    std::u16string one(15, u'\uffff'), other = one;
    other.back() = u'\ufffe';
    Symbol* x = symAllocWstrConst(one, -1);
    Symbol* y = symAllocWstrConst(other, -1);
    EXPECT_NE(x, y);
    EXPECT_EQ(x, symAllocWstrConst(one, -1));
    EXPECT_EQ(static_cast<const char16_t*>(y->var.litText), other);
}

TEST_F(SymTest, ReopenedNamespaceReachesItsImporters) {
    start();
    Symbol* a = symAddNamespaceSymbol("a", nullptr);
    Symbol* n = symAddNamespaceSymbol("n", nullptr);
    enter(a);
    (void)symAddVariable("first", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    // Records where the member list ended when the namespace was closed, which separates first
    // from the member added after reopening.
    a->ns.lastMember = a->ns.memberList.tail;  // END NAMESPACE
    a->ns.closeCount = 1;
    ASSERT_TRUE(symNamespaceImport(a, n));
    enter(a);
    Symbol* later = symAddVariable("later", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    int32_t id, tc;
    EXPECT_EQ(symLookup("later", &id, &tc), nullptr);
    // Adding a member to a reopened namespace does not publish it by itself; later stays hidden
    // until this call. The member that was there before must still be found as well.
    symReimportNamespace(a);
    SymbolChain* c = symLookup("later", &id, &tc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sym, later);
    EXPECT_NE(symLookup("first", &id, &tc), nullptr);
}

// Only a to z change case; bytes above ASCII are kept. The first two spellings therefore fold to
// the same name and clash, while the third, which differs in its last byte, is a separate name.
TEST_F(SymTest, NamesFoldOnlyAsciiLetters) {
    start();
    Symbol* lower = symAddConst("caf\xc3\xa9", DT_INTEGER, nullptr, 1, 0);
    ASSERT_NE(lower, nullptr);
    EXPECT_STREQ(lower->name, "CAF\xc3\xa9");
    EXPECT_EQ(symAddConst("CAF\xc3\xa9", DT_INTEGER, nullptr, 2, 0), nullptr);
    EXPECT_NE(symAddConst("caf\xc3\x89", DT_INTEGER, nullptr, 3, 0), nullptr);
    EXPECT_EQ(symUcase("a\xe9z_1"), "A\xe9Z_1");
}

TEST_F(SymTest, DeletingANamespaceTakesItsMembersOutOfTheImportTable) {
    start();
    symDelGlobals();  // also fine when run twice
    symDelGlobals();
    EXPECT_EQ(symGlobalList()->head, nullptr);
    Symbol* a = symAddNamespaceSymbol("a", nullptr);
    enter(a);
    (void)symAddVariable("m", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    leave();
    // Imports into the global namespace, so that m can be found without a prefix. The deletion
    // below must remove the member from the import table too, or the lookup would return a symbol
    // that no longer exists.
    symImportNamespace(a);
    int32_t id, tc;
    EXPECT_NE(symLookup("m", &id, &tc), nullptr);
    symDelete(a, true);
    EXPECT_EQ(symLookup("m", &id, &tc), nullptr);
    EXPECT_EQ(symLookup("a", &id, &tc), nullptr);
}

// While externMode is set, a new symbol gets the spelling from the source as its alias, although
// its name is folded to upper case. ALIASGIVEN stays clear because nobody wrote that alias out.
// Symbols added after the mode is switched off get none.
TEST_F(SymTest, ExternBlocksAliasTheNameAsWritten) {
    start();
    symCtx().externMode = 1;
    Symbol* v = symAddVariable("myVar", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    Symbol* e = symAddEnum("Colors", nullptr, 0, true);
    symCtx().externMode = 0;
    Symbol* plain = symAddVariable("other", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    ASSERT_TRUE(v && e && plain);
    EXPECT_STREQ(v->name, "MYVAR");
    EXPECT_STREQ(v->alias, "myVar");
    EXPECT_EQ(v->mangling, 1);
    EXPECT_FALSE(v->stats & SYM_STATS_ALIASGIVEN);
    EXPECT_STREQ(e->alias, "Colors");
    EXPECT_EQ(plain->alias, nullptr);
}

// A bits value of 0 means an ordinary field. Two bitfields of 3 and 6 bits share the unit at
// offset 0; 30 more would make 39, over the 32 of a LONG, so the third starts a new unit at 4. On
// 32-bit Linux a double is aligned to 4, which gives 4 + 8 = 12. In a union each field sits at 0.
TEST_F(SymTest, TypeLayout) {
    struct Field {
        Dtype d;
        int64_t bits;
        int64_t offset;
    };
    struct Row {
        const char* what;
        bool is64, isUnion;
        int packing;
        std::vector<Field> fields;
        int64_t size;
    } rows[] = {
        {"byte, integer", true, false, 0, {{DT_BYTE, 0, 0}, {DT_INTEGER, 0, 8}}, 16},
        {"byte, integer packed", true, false, 1, {{DT_BYTE, 0, 0}, {DT_INTEGER, 0, 1}}, 9},
        {"byte, double on 32-bit linux", false, false, 0, {{DT_BYTE, 0, 0}, {DT_DOUBLE, 0, 4}}, 12},
        {"bitfields share a unit", true, false, 0, {{DT_LONG, 3, 0}, {DT_LONG, 6, 0}, {DT_LONG, 30, 4}}, 8},
        {"bitfield in padding", true, false, 0, {{DT_BYTE, 0, 0}, {DT_SHORT, 5, 1}}, 2},
        {"union", true, true, 0, {{DT_INTEGER, 0, 0}, {DT_DOUBLE, 0, 0}}, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        start(CFG_LANG_ZQ, r.is64);
        Symbol* g = symGlobalNamespace();
        Symbol* t = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "t", nullptr, r.isUnion, r.packing, false,
                                0, 0);
        ASSERT_NE(t, nullptr);
        std::vector<Symbol*> made;
        for (size_t i = 0; i < r.fields.size(); i++) {
            std::string name = "f" + std::to_string(i);
            made.push_back(symUdtAddField(t, name, 0, nullptr, r.fields[i].d, nullptr, 0, r.fields[i].bits, 0));
        }
        // Closes the type, after which its offsets and total length are read.
        symUdtEnd(t, false);
        for (size_t i = 0; i < made.size(); i++) {
            ASSERT_NE(made[i], nullptr);
            EXPECT_EQ(made[i]->offset, r.fields[i].offset) << i;
        }
        EXPECT_EQ(t->length, r.size);
        symEnd();
        diagEnd();
        started = false;
    }
}

TEST_F(SymTest, VisibilityInsideProcedures) {
    start();
    // A stand-alone symbol outside the table, enough to act as the current procedure. The context
    // only points at it, so the pointer must be cleared before this function returns, because
    // TearDown runs after proc is gone.
    Symbol proc{};
    proc.symClass = SYM_PROC;
    Symbol* shared = symAddVariable("s", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    Symbol* moduleLocal = var("m", DT_INTEGER);
    ASSERT_TRUE(shared && moduleLocal);
    EXPECT_TRUE(symVarIsVisible(moduleLocal));
    symCtx().currentProc = &proc;
    // Inside a procedure the variable becomes local at scope 1. From there shared variables and
    // locals are visible but unshared module variables are not, although they can still be found
    // by name.
    Symbol* local = symAddVariable("l", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, 0, SYM_VAR_PROCLEVEL);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(local->attrib & SYM_ATTRIB_LOCAL);
    EXPECT_EQ(local->scope, 1);
    EXPECT_TRUE(symVarIsVisible(shared));
    EXPECT_TRUE(symVarIsVisible(local));
    EXPECT_FALSE(symVarIsVisible(moduleLocal));
    // A variable that is found but not visible ends the search.
    SymbolChain* c = symNewChainItem(moduleLocal);
    EXPECT_EQ(symChainFindByClass(c, SYM_VAR), nullptr);
    symCtx().currentProc = nullptr;
    EXPECT_EQ(symChainFindByClass(c, SYM_VAR), moduleLocal);
}

TEST_F(SymTest, NamespacePathsInTypeTexts) {
    start();
    Symbol* a = symAddNamespaceSymbol("a", nullptr);
    enter(a);
    Symbol* b = symAddNamespaceSymbol("b", nullptr);
    leave();
    enter(b);
    Symbol* e = symAddEnum("colors", nullptr, 0, true);
    leave();
    ASSERT_NE(e, nullptr);
    // The prefix names the enclosing namespaces only, with a trailing dot and without the enum
    // itself.
    EXPECT_EQ(symGetNamespacePrefix(e), "A.B.");
    EXPECT_EQ(symTypeToStr(DT_ENUM + P, e, 0, false), "A.B.COLORS ptr");
    // The elements go into the member list and hash of the enum, which can be entered like a
    // namespace. They can then be looked up through e.
    enter(e);
    Symbol* red = symAddEnumElement(e, "red", 0, 0);
    Symbol* green = symAddEnumElement(e, "green", 1, 0);
    EXPECT_EQ(symAddEnumElement(e, "red", 2, 0), nullptr);
    leave();
    // The refused second red is counted as well, so this gives 3 while the walk over the constants
    // finds two.
    EXPECT_EQ(e->enm.elementCount, 3);
    EXPECT_EQ(symEnumFirstConst(e), red);
    EXPECT_EQ(symNextConst(red), green);
    EXPECT_EQ(symNextConst(green), nullptr);
    EXPECT_EQ(symLookupByNameAndClass(e, "GREEN", SYM_CONST, false, false), green);
}

// Checks the type a variable really occupies. A reference, an import and a BYREF parameter are
// stored as pointers, and the const of a referenced integer moves from C0 to C1 because it now
// sits one level in. A local string needs both cleanup and a destructor, while a shared one needs
// neither here.
TEST_F(SymTest, StorageTypesAndCleanup) {
    start();
    struct Row {
        Dtype d;
        uint64_t attrib;
        Dtype storage;
        bool cleanup, dtor;
    } rows[] = {
        {DT_INTEGER, 0, DT_INTEGER, false, false},
        {DT_STRING, 0, DT_STRING, true, true},
        {DT_STRING, SYM_ATTRIB_SHARED, DT_STRING, false, false},
        {DT_INTEGER | C0, SYM_ATTRIB_REF, DT_INTEGER + P + C1, false, false},
        {DT_LONG, SYM_ATTRIB_IMPORT, DT_LONG + P, false, false},
        {DT_DOUBLE, SYM_ATTRIB_PARAMVAR_BYREF, DT_DOUBLE + P, false, false},
        {DT_DOUBLE, SYM_ATTRIB_PARAMVAR_BYVAL, DT_DOUBLE, false, false},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(n);
        // All rows use the same table, so each variable needs a name of its own.
        Symbol* v = symAddVariable("v" + std::to_string(n++), nullptr, r.d, nullptr, 0, 0, nullptr, r.attrib, 0);
        ASSERT_NE(v, nullptr);
        Dtype d;
        Symbol* sub;
        symGetStorageType(v, &d, &sub);
        EXPECT_EQ(d, r.storage);
        EXPECT_EQ(symVarNeedsCleanup(v) != 0, r.cleanup);
        EXPECT_EQ(symVarNeedsDtor(v) != 0, r.dtor);
    }
    // An array with fixed bounds needs cleanup but has no destructor to run; a dynamic one does
    // need it. The dimension count of -1 says that the number of dimensions is not known yet.
    ArrayDimension dims[] = {{0, 9}};
    Symbol* fixed = symAddVariable("arr", nullptr, DT_INTEGER, nullptr, 0, 1, dims, 0, 0);
    Symbol* dyn = symAddVariable("dyn", nullptr, DT_INTEGER, nullptr, 0, -1, nullptr, SYM_ATTRIB_DYNAMIC, 0);
    EXPECT_TRUE(symVarNeedsCleanup(fixed));
    EXPECT_FALSE(symVarNeedsDtor(fixed));
    EXPECT_TRUE(symVarNeedsDtor(dyn));
    EXPECT_TRUE(symIsArray(fixed));
}

// With the GCC backend temporaries and labels each count from 0. With GAS64 they draw from one
// counter, so the label that follows the first temporary gets 1; the order of the two calls is
// part of the test.
TEST_F(SymTest, TemporariesAndAutomaticNames) {
    struct Row {
        int backend;
        const char* temp;
        const char* label;
    } rows[] = {{CFG_BACKEND_GCC, "tmp$0", "label$0"}, {CFG_BACKEND_GAS64, "Lt_0000", ".L_0001"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.temp);
        start(CFG_LANG_ZQ, true, r.backend);
        std::string temp = symNewTempName(0);
        EXPECT_EQ(temp, r.temp);
        EXPECT_STREQ(symNewLabelName(), r.label);
        Symbol* t = symAddTempVar(DT_LONG, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->attrib & SYM_ATTRIB_TEMP);
        EXPECT_TRUE(t->stats & SYM_STATS_AUTOVAR);
        Symbol* copy = symClone(t);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, t);
        EXPECT_EQ(copy->dtype, Dtype(DT_LONG));
        symEnd();
        diagEnd();
        started = false;
    }
}

// The comparison ignores case and takes the whole word, so eaxx and _eax are free while Xmm15 is
// not. A number past the last register, as in zmm32, is free too. Reserved words such as offset
// clash without being registers.
TEST_F(SymTest, NamesTheAssemblerReadsAsItsOwnWords) {
    start();
    struct Row {
        const char* name;
        bool clashes;
    } rows[] = {{"EAX", true},   {"Xmm15", true},  {"zmmword", true}, {"OFFSET", true}, {"far", true},
                {"ah", true},    {"proc0", false}, {"eaxx", false},   {"a", false},     {"zmm32", false},
                {"pointer", false}, {"", false},   {"_eax", false},   {"e", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(symNameClashesWithAsmWord(r.name), r.clashes);
    }
    EXPECT_TRUE(symIsAsmRegisterWord("r15d"));
    EXPECT_FALSE(symIsAsmRegisterWord("offset"));
}

TEST_F(SymTest, LookupInsideAType) {
    start();
    Symbol* g = symGlobalNamespace();
    Symbol* global = symAddVariable("x", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    Symbol* t = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "t", nullptr, false, 0, false, 0, 0);
    Symbol* member = symUdtAddField(t, "x", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
    Symbol* other = symUdtAddField(t, "y", 0, nullptr, DT_LONG, nullptr, 0, 0, SYM_ATTRIB_VIS_PRIVATE);
    symUdtEnd(t, false);
    ASSERT_TRUE(global && member && other);
    int32_t id, tc;
    SymbolChain* outside = symLookup("x", &id, &tc);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->sym, global);

    enter(t);
    // With the member hash of t on the search list, x means the field and no longer the global
    // variable. The private field is accessible during this time only; after the unlink and
    // leave() the same checks fail again.
    symHashPush(&t->udt.memberHash);
    SymbolChain* inside = symLookup("x", &id, &tc);
    EXPECT_TRUE(symIsInsideUdt(DT_STRUCT, t, nullptr));
    EXPECT_TRUE(symCheckAccessInScope(other));
    symHashUnlink(&t->udt.memberHash);
    leave();
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->sym, member);
    EXPECT_FALSE(symIsInsideUdt(DT_STRUCT, t, nullptr));
    EXPECT_FALSE(symIsInsideUdt(DT_STRUCT + P, t, t));
    EXPECT_FALSE(symCheckAccessInScope(other));
    EXPECT_TRUE(symCheckAccessInScope(member));
}

// Text without special characters is written in the $ form as it is. One escape is enough to
// switch the whole literal to the ! form, with every character written as a hex code. A null in
// wide skips that check.
TEST_F(SymTest, LiteralsAsSourceText) {
    start();
    struct Row {
        const char* stored;  // escape form
        const char* narrow;
        const char16_t* wide;
    } rows[] = {
        {"abc", "$\"abc\"", u"!\"\\u0061\\u0062\\u0063\""},
        {"A\x1b\x01" "0", "!\"\\x41\\x00\"", u"!\"\\u0041\\u0000\""},
        {"say \x1b\"hi", "!\"\\x73\\x61\\x79\\x20\\x22\\x68\\x69\"", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.narrow);
        Symbol* lit = symAllocStrConst(r.stored, -1);
        EXPECT_EQ(symStrLitToSource(lit), r.narrow);
        if (r.wide) {
            EXPECT_EQ(symStrLitToSourceW(lit), r.wide);
        }
    }
    Symbol* w = symAllocWstrConst(u"h\u00e9", -1);
    EXPECT_EQ(symStrLitToSourceW(w), u"$\"h\u00e9\"");
    EXPECT_EQ(symStrLitToSource(w), "!\"\\u0068\\u00E9\"");
}

// The name is built from the bits at the width of the type: 8 hex digits for 4 bytes, 16 for 8.
// LONG and ULONG with the same bits thus end up as one symbol, and floating values are named by
// their bit pattern, so 1.0 has different names as a single and as a double.
TEST_F(SymTest, NumberLiteralsShareByBits) {
    start();
    Symbol* a = symAllocIntConstHex(0x1234, DT_LONG);
    EXPECT_STREQ(a->name, "{zqnc}0x00001234");
    EXPECT_EQ(symAllocIntConstHex(0x1234, DT_ULONG), a);
    EXPECT_STREQ(symAllocIntConstHex(1, DT_LONGINT)->name, "{zqnc}0x0000000000000001");
    EXPECT_STREQ(symAllocFloatConst(1.0, DT_DOUBLE)->name, "{zqnc}0x3FF0000000000000");
    EXPECT_STREQ(symAllocFloatConst(1.0, DT_SINGLE)->name, "{zqnc}0x3F800000");
}

// Repeating a constant with the same type and value returns the existing symbol, and another value
// is refused. The built-in true is an exception: defining it as a boolean replaces it, and later
// lookups find the new symbol.
TEST_F(SymTest, ConstantRedefinition) {
    start();
    Symbol* f = symLookupByNameAndClass(symCurrentNamespace(), "false", SYM_CONST, false, false);
    Symbol* t = symLookupByNameAndClass(symCurrentNamespace(), "true", SYM_CONST, false, false);
    ASSERT_TRUE(f && t);
    EXPECT_EQ(symAddConstChecked("FALSE", f->dtype, nullptr, 0, 0), f);
    EXPECT_FALSE(f->stats & SYM_STATS_REPLACEABLE);
    Symbol* t2 = symAddConstChecked("TRUE", DT_BOOLEAN, nullptr, 1, 0);
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, t);
    EXPECT_EQ(symLookupByNameAndClass(symCurrentNamespace(), "true", SYM_CONST, false, false), t2);
    Symbol* k = symAddConst("k", DT_INTEGER, nullptr, 5, 0);
    EXPECT_EQ(symAddConstChecked("k", DT_INTEGER, nullptr, 5, 0), k);
    EXPECT_EQ(symAddConstChecked("k", DT_INTEGER, nullptr, 6, 0), nullptr);
    EXPECT_EQ(symConstToStr(k), "5");
    // The value is passed as 64 raw bits, so a double has to go in through bit_cast; a plain
    // conversion would pass 0 for 0.1.
    Symbol* d = symAddConst("d", DT_DOUBLE, nullptr, std::bit_cast<uint64_t>(0.1), 0);
    EXPECT_EQ(symConstToStr(d), "0.1");
}

// The bounds 1 to 3 and 2 to 5 give 3 * 4 = 12 elements of 4 bytes, 48 in total. The first element
// lies 1 * 4 + 2 = 6 elements past the imaginary element (0, 0), so diff is -6 * 4 = -24.
TEST_F(SymTest, ArrayElementsAndOrigin) {
    start();
    ArrayDimension dims[] = {{1, 3}, {2, 5}};
    Symbol* a = symAddVariable("a", nullptr, DT_LONG, nullptr, 0, 2, dims, 0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->var.elements, 12);
    EXPECT_EQ(a->var.diff, -24);
    EXPECT_EQ(symGetVarTotalSize(a), 48);
    ASSERT_NE(a->var.descVar, nullptr);
    EXPECT_EQ(a->var.descVar->var.describes, a);

    Symbol* b = symAddVariable("b", nullptr, DT_LONG, nullptr, 0, 2, dims, 0, 0);
    ArrayDimension three[] = {{0, 1}, {0, 1}, {0, 1}};
    Symbol* c = symAddVariable("c", nullptr, DT_LONG, nullptr, 0, 3, three, 0, 0);
    // Arrays with the same element type and number of dimensions share one descriptor type; a
    // different number of dimensions needs another.
    EXPECT_EQ(a->var.descType, b->var.descType);
    EXPECT_NE(a->var.descType, c->var.descType);
    EXPECT_STREQ(c->var.descType->alias, "ZQARRAY3");

    // An upper bound written as "..." delays the descriptor.
    ArrayDimension open[] = {{0, SYM_ELLIPSIS_BOUND}};
    Symbol* e = symAddVariable("e", nullptr, DT_LONG, nullptr, 0, 1, open, 0, 0);
    EXPECT_TRUE(symArrayHasUnknownBound(e));
    EXPECT_EQ(e->var.descVar, nullptr);
    // The count has to be known before the descriptor is added, so these two calls must stay in
    // this order.
    symSetArrayDimElements(e, 0, 10);
    symVarAddDescriptor(e);
    EXPECT_EQ(e->var.elements, 10);
    EXPECT_NE(e->var.descVar, nullptr);

    Symbol* dyn = symAddVariable("d", nullptr, DT_LONG, nullptr, 0, -1, nullptr, SYM_ATTRIB_DYNAMIC, 0);
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn->var.dimCount, -1);
    ASSERT_NE(dyn->var.descVar, nullptr);
    EXPECT_EQ(symDescTypeGetDimCount(dyn->var.descType), -1);
    EXPECT_EQ(symDescTypeGetDimCount(c->var.descType), 3);
    Dtype elem;
    Symbol* sub;
    symDescTypeGetElement(c->var.descType, &elem, &sub);
    EXPECT_EQ(elem, Dtype(DT_LONG));
}

// The size is a header plus one entry per dimension. On 64 bits that is 48 + 24 * 1 = 72, on 32
// bits 24 + 12 * 1 = 36. An unknown count of -1 reserves room for eight dimensions: 48 + 24 * 8 =
// 240 and 24 + 12 * 8 = 120.
TEST_F(SymTest, DescriptorSizesPerTarget) {
    struct Row {
        bool is64;
        int64_t dims, size;
    } rows[] = {{true, 1, 72}, {true, 2, 96}, {true, -1, 240}, {false, 1, 36}, {false, -1, 120}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.is64) + " " + std::to_string(r.dims));
        start(CFG_LANG_ZQ, r.is64);
        EXPECT_EQ(symGetDescType(r.dims, DT_INTEGER, nullptr)->length, r.size);
        EXPECT_EQ(symArrayLayout().dimTbOffset, r.is64 ? 48 : 24);
        symEnd();
        diagEnd();
        started = false;
    }
}

// The total may be at most 0x7FFFFFFF bytes, even on the 64-bit target used here. Bounds 0 to
// 0x7FFFFFFE just reach that with one-byte elements and exceed it with two. The wide case has
// 65536 * 65536 elements, which would wrap to 0 in 32 bits, so the product must not be computed
// that narrowly.
TEST_F(SymTest, ArraySizeLimit) {
    start();
    ArrayDimension big[] = {{0, 0x7FFFFFFF}};
    ArrayDimension fits[] = {{0, 0x7FFFFFFE}};
    ArrayDimension wide[] = {{0, 0xFFFF}, {0, 0xFFFF}};
    EXPECT_FALSE(symCheckArraySize(1, big, 1, false));
    EXPECT_TRUE(symCheckArraySize(1, fits, 1, false));
    EXPECT_FALSE(symCheckArraySize(1, fits, 2, false));
    EXPECT_FALSE(symCheckArraySize(2, wide, 1, false));
}

TEST_F(SymTest, SuffixedDynamicArrayDescriptorCarriesTheTypeCode) {
    start();
    Symbol* a = symAddVariable("arr", nullptr, DT_LONG, nullptr, 0, -1, nullptr,
                               SYM_ATTRIB_DYNAMIC | SYM_ATTRIB_SUFFIXED, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->var.descVar->name, "ARRi$");
}

// The letters come as character codes, so 65 to 67 covers A to C in either case. A reversed range
// works like the ordered one, and one that runs past the letters is accepted. A name starting with
// a digit or an empty name keeps INTEGER, and resetting brings back the default of the dialect:
// SINGLE for QB, INTEGER for ZQ.
TEST_F(SymTest, DefLetters) {
    struct Row {
        int lang;
        int from, to;
        const char* name;
        Dtype want;
    } rows[] = {
        {CFG_LANG_ZQ, 65, 67, "bee", DT_SINGLE}, {CFG_LANG_ZQ, 65, 67, "Bee", DT_SINGLE},
        {CFG_LANG_ZQ, 65, 67, "dee", DT_INTEGER}, {CFG_LANG_QB, 65, 67, "dee", DT_SINGLE},
        {CFG_LANG_ZQ, 90, 65, "mmm", DT_SINGLE},  {CFG_LANG_ZQ, 0, 200, "_x", DT_SINGLE},
        {CFG_LANG_ZQ, 0, 200, "1x", DT_INTEGER},  {CFG_LANG_QB, 0, 200, "{x", DT_SINGLE},
        {CFG_LANG_ZQ, 65, 65, "", DT_INTEGER},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        start(r.lang);
        symSetDefType(r.from, r.to, DT_SINGLE);
        EXPECT_EQ(symGetDefType(r.name), r.want);
        symResetDefTypes();
        EXPECT_EQ(symGetDefType("b"), r.lang == CFG_LANG_QB ? Dtype(DT_SINGLE) : Dtype(DT_INTEGER));
        symEnd();
        diagEnd();
        started = false;
    }
}

// A variable may use a type before it is defined. When a type of that name appears, the variable
// is patched: the base and subtype change while the pointer level and the const bit stay. Names
// are matched after folding, so t resolves T.
TEST_F(SymTest, ForwardReferencesResolve) {
    start();
    Symbol* fwd = symAddForwardRef("T");
    ASSERT_NE(fwd, nullptr);
    Symbol* p = symAddVariable("p", nullptr, DT_FWDREF + P + C0, fwd, 0, 0, nullptr, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(symFwdRefPendingCount(), 1);
    Symbol* g = symGlobalNamespace();
    Symbol* t = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "t", nullptr, false, 0, false, 0, 0);
    ASSERT_NE(t, nullptr);
    symUdtAddField(t, "v", 0, nullptr, DT_DOUBLE, nullptr, 0, 0, 0);
    symUdtEnd(t, false);
    EXPECT_EQ(symFwdRefPendingCount(), 0);
    EXPECT_EQ(p->dtype, DT_STRUCT + P + C0);
    EXPECT_EQ(p->subtype, t);
    EXPECT_EQ(p->length, 8);

    Symbol* f2 = symAddForwardRef("E");
    // This variable holds the unknown type directly and not behind a pointer, and is resolved by
    // adding an enum.
    Symbol* q = symAddVariable("q", nullptr, DT_FWDREF, f2, 0, 0, nullptr, 0, 0);
    Symbol* e = symAddEnum("e", nullptr, 0, true);
    EXPECT_EQ(symFwdRefPendingCount(), 0);
    EXPECT_EQ(q->dtype, Dtype(DT_ENUM));
    EXPECT_EQ(q->subtype, e);
}

// With flag 0 the call only refers to a label, and with SYM_LABEL_DEFINE it defines it. Both
// return the same symbol, but a second definition gives null. The final count of 1 is the label
// never, which was referred to and not defined.
TEST_F(SymTest, Labels) {
    start();
    Symbol* l = symLookupOrAddLabel("target", 0);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->lbl.defined);
    EXPECT_EQ(symLookupOrAddLabel("TARGET", SYM_LABEL_DEFINE), l);
    EXPECT_TRUE(l->lbl.defined);
    EXPECT_EQ(symLookupOrAddLabel("target", SYM_LABEL_DEFINE), nullptr);
    Symbol* anon = symAddLabelAnon();
    ASSERT_NE(anon, nullptr);
    EXPECT_EQ(anon->hashItem, nullptr);
    EXPECT_STREQ(anon->alias, "label$0");
    symLookupOrAddLabel("never", 0);
    EXPECT_EQ(symCheckUndefinedLabels(symGlobalList()->head), 1);
}

// In QB, keywords foreign to that dialect are plain names and are reached with two leading
// underscores, as with ptr. The name screen gives a different token there, and ZQ has no
// underscored form of it. A name that is no keyword still sets both outputs, to TK_NAME and
// TC_NAME.
TEST_F(SymTest, KeywordsPerDialect) {
    struct Row {
        int lang;
        const char* name;
        int32_t id, tokenClass;
    } rows[] = {
        {CFG_LANG_ZQ, "ptr", TK_PTR, TC_KEYWORD},
        {CFG_LANG_QB, "ptr", TK_NAME, TC_NAME},
        {CFG_LANG_QB, "__ptr", TK_PTR, TC_KEYWORD},
        {CFG_LANG_ZQ, "screen", TK_SCREEN, TC_BUILTINKW},
        {CFG_LANG_QB, "screen", TK_SCREENQB, TC_BUILTINKW},
        {CFG_LANG_QB, "__screen", TK_SCREEN, TC_BUILTINKW},
        {CFG_LANG_ZQ, "__screen", TK_NAME, TC_NAME},
        {CFG_LANG_ZQ, "and", TK_AND, TC_OPERATOR},
        {CFG_LANG_ZQ, "len", TK_LEN, TC_BUILTINKW},
        {CFG_LANG_ZQ, "cva_arg", TK_CVA_ARG, TC_KEYWORD},
        {CFG_LANG_DEPRECATED, "dim", TK_DIM, TC_KEYWORD},
        {CFG_LANG_QB, "dim", TK_DIM, TC_KEYWORD},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(cfgGetDialectName(r.lang)) + " " + r.name);
        start(r.lang);
        int32_t id = 0, tc = 0;
        symLookup(r.name, &id, &tc);
        EXPECT_EQ(id, r.id);
        EXPECT_EQ(tc, r.tokenClass);
        symEnd();
        diagEnd();
        started = false;
    }
}

TEST_F(SymTest, KeywordTable) {
    int rows = 0;
    for (const KeywordDef& k : symKeywordTable)
        if (k.name) rows++;
    // Counts only rows that have a name, so this number changes with each keyword added or
    // removed. An unknown token gives an empty string and not null.
    EXPECT_EQ(rows, 247);
    EXPECT_STREQ(symKeywordName(TK_PTR), "PTR");
    EXPECT_STREQ(symKeywordName(999), "");
    start();
    Symbol* mid = symLookupByNameAndClass(symGlobalNamespace(), "mid", SYM_KEYWORD, false, false);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->dtype, Dtype(DT_STRING));
    EXPECT_TRUE(mid->attrib & SYM_ATTRIB_SUFFIXED);
}

// The form of a variable argument list depends on system, processor and backend. Some targets use
// a record, whose name and size are checked; others use a plain pointer with no subtype. QB knows
// the alias only with leading underscores.
TEST_F(SymTest, VaListPerTarget) {
    struct Row {
        int target, cpu, backend, lang;
        const char* alias;
        const char* record;  // null: a pointer form
        int64_t size;
        int kind;
    } rows[] = {
        {CFG_SYS_LINUX, CFG_CPU_X86_64, CFG_BACKEND_GCC, CFG_LANG_ZQ, "cva_list", "__va_list_tag", 24,
         VALIST_X86_64_SYSV},
        {CFG_SYS_LINUX, CFG_CPU_AARCH64, CFG_BACKEND_GCC, CFG_LANG_ZQ, "cva_list", "__va_list", 32, VALIST_AARCH64},
        {CFG_SYS_LINUX, CFG_CPU_ARMV7A, CFG_BACKEND_GCC, CFG_LANG_ZQ, "cva_list", "__va_list", 4, VALIST_ARM},
        {CFG_SYS_WIN32, CFG_CPU_X86_64, CFG_BACKEND_GCC, CFG_LANG_ZQ, "cva_list", nullptr, 8, VALIST_ANY_PTR},
        {CFG_SYS_LINUX, CFG_CPU_686, CFG_BACKEND_GAS, CFG_LANG_QB, "__cva_list", nullptr, 4, VALIST_NONE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(cfgTargetSystemRow(r.target).name) + " " + std::to_string(r.cpu));
        // Repeats the steps of start() by hand because that helper always selects Linux and an x86
        // processor. The started flag stays false, so each row closes its own table.
        cfgSetDefaults();
        cfgSetOption(CFG_OPT_TARGET, r.target);
        cfgSetOption(CFG_OPT_CPU, r.cpu);
        cfgSetOption(CFG_OPT_BACKEND, r.backend);
        cfgSetOption(CFG_OPT_LANG, r.lang);
        diagInit();
        symInit(true);
        Symbol* alias = symLookupByNameAndClass(symGlobalNamespace(), r.alias, SYM_TYPEDEF, false, false);
        ASSERT_NE(alias, nullptr);
        if (r.record) {
            ASSERT_NE(alias->subtype, nullptr);
            EXPECT_STREQ(alias->subtype->name, r.record);
        } else {
            EXPECT_EQ(alias->subtype, nullptr);
        }
        EXPECT_EQ(alias->length, r.size);
        EXPECT_EQ(symGetVaListKind(alias->dtype, alias->subtype), r.kind);
        symEnd();
        diagEnd();
    }
}

TEST_F(SymTest, AccessOfMembers) {
    start();
    Symbol* g = symGlobalNamespace();
    Symbol* base = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "base", nullptr, false, 0, false, 0, 0);
    Symbol* priv = symUdtAddField(base, "p", 0, nullptr, DT_LONG, nullptr, 0, 0, SYM_ATTRIB_VIS_PRIVATE);
    Symbol* prot = symUdtAddField(base, "q", 0, nullptr, DT_LONG, nullptr, 0, 0, SYM_ATTRIB_VIS_PROTECTED);
    symUdtEnd(base, false);
    Symbol* derived =
        symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, "derived", nullptr, false, 0, false, 0, 0);
    // Storing the field in baseField links derived to base, and that link is what lets derived
    // reach protected members.
    derived->udt.baseField = symUdtAddField(derived, "base$", 0, nullptr, DT_STRUCT, base, 0, 0, 0);
    symUdtEnd(derived, false);
    ASSERT_TRUE(priv && prot);
    EXPECT_FALSE(symCheckAccess(priv));
    EXPECT_FALSE(symCheckAccess(prot));
    enter(derived);
    EXPECT_FALSE(symCheckAccess(priv));
    EXPECT_TRUE(symCheckAccess(prot));
    // Replaces the current scope directly, with no leave() in between. Private members open up
    // only inside the type that declares them, while code in derived gets no further than the
    // protected ones.
    enter(base);
    EXPECT_TRUE(symCheckAccess(priv));
    leave();
}

}  // namespace
