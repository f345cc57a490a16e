/*
 * Exercises the procedure side of the symbol table: declaring and overloading procedures, link
 * names per back end, record layout, virtual tables, operators and overload scoring. The
 * SymProcTest fixture sets the target options, opens a fresh symbol table and closes it again,
 * while its static helpers build headers, procedures, members and types straight through the sym
 * calls, with no parser involved. Tests then compare the resulting symbol fields, names and error
 * counts with expected values. Table-driven tests mostly reopen the table per row, because target
 * options must be set before the table is initialised and rows reuse the same names. The last test
 * turns computed layouts into C assertions and lets gcc judge them.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "symbols/sym.h"
#include "../ci_skip.h"

// POSIX leaves this declaration to the program. runTool hands it on so that the spawned tool sees
// the same environment, PATH included.
extern char** environ;

namespace {

// Added to a data type, this makes it a pointer, so DT_ZSTRING + P + C1 is a pointer to constant
// characters (mangled PKc), whereas C0 in the same place would make the pointer itself constant.
constexpr Dtype P = DT_PTR_STEP;
constexpr Dtype C0 = Dtype(1) << 9;   // const object
constexpr Dtype C1 = Dtype(1) << 10;  // const one level in

// Describes one parameter for header(). Leaving out trailing members gives a plain BYVAL parameter
// without default, and subtype is needed only where the type refers to a symbol, as with DT_STRUCT
// and DT_ENUM.
struct Param {
    Dtype dtype;
    Symbol* subtype = nullptr;
    int mode = PARAM_BYVAL;
    AstNode* def = nullptr;
};

class SymProcTest : public ::testing::Test {
protected:
    // The configuration comes first because symInit builds the table for the target and language
    // chosen by then. cfgSetDefaults wipes what an earlier row or test set, so an extra option has
    // to be set after this call, as LayoutPerTarget does with its bitfield option.
    void start(int target = CFG_SYS_LINUX, bool is64 = true, int backend = CFG_BACKEND_GCC, int lang = CFG_LANG_ZQ) {
        cfgSetDefaults();
        cfgSetOption(CFG_OPT_TARGET, target);
        cfgSetOption(CFG_OPT_CPU, is64 ? CFG_CPU_X86_64 : CFG_CPU_686);
        cfgSetOption(CFG_OPT_BACKEND, backend);
        cfgSetOption(CFG_OPT_LANG, lang);
        diagInit();
        // Only the symbol table: no hooks left by a test that wired the tree layer.
        symHooks = SymHooks{};
        symInit(true);
        // Set last, so that TearDown only takes down what was completely brought up.
        started = true;
    }
    // Gives a test a second, empty table under other options. Symbols from before the call belong
    // to the closed table and must not be used after it.
    void restart(int target, bool is64, int backend, int lang = CFG_LANG_ZQ) {
        TearDown();
        start(target, is64, backend, lang);
    }
    // Serves two callers: tests that loop over rows call it by hand at the end of a row, and the
    // framework calls it after each test. The flag makes the second call do nothing. When an
    // ASSERT leaves a loop early, the framework's call does the closing.
    void TearDown() override {
        if (!started) return;
        while (symContextDepth() > 0) symPopContext(true);
        symEnd();
        diagEnd();
        started = false;
    }
    // Builds the parameter list that a declaration call then takes. The const mark is on the
    // header before the THIS parameter is added, and THIS is added before the others so that it
    // leads the list. With no udt the result is a header for a free procedure. All the parameters
    // share the name "P", since the tests look at types and modes only.
    static Symbol* header(const std::vector<Param>& params, Symbol* udt = nullptr, bool constMethod = false) {
        Symbol* h = symNewProcHeader({});
        if (constMethod) h->attrib |= SYM_ATTRIB_CONST;
        if (udt) symAddThisParam(udt, h);
        for (const Param& p : params) {
            Symbol* s = symAddParameter(h, "P", p.dtype, p.subtype, 0, p.mode, 0);
            symParamSetDefault(h, s, p.def);
        }
        return h;
    }
    // Returns null when the declaration is refused, which several tests expect. In that case the
    // header has not become a procedure and is still ours, so it is deleted here.
    static Symbol* proc(const char* name, const std::vector<Param>& params, uint64_t pattrib = 0,
                        int cc = CALLCONV_CDECL, Dtype result = 0) {
        Symbol* h = header(params);
        Symbol* p = symAddProcDecl(h, name, nullptr, result, nullptr, 0, pattrib, cc, 0);
        if (!p) symDelete(h, false);
        return p;
    }
    // Declares a member by entering the type as a scope for the duration of the call. The type
    // must still accept members, which is why tests with virtual methods create it with end =
    // false. Constness goes in twice, on the header and in the declaration's attributes.
    static Symbol* method(Symbol* udt, const char* name, const std::vector<Param>& params, uint64_t pattrib = 0,
                          bool constMethod = false) {
        symPushContext(udt, true);
        Symbol* h = header(params, udt, constMethod);
        Symbol* p = symAddProcDecl(h, name, nullptr, 0, nullptr, constMethod ? uint64_t(SYM_ATTRIB_CONST) : 0,
                                   pattrib | SYM_PATTRIB_METHOD, CALLCONV_CDECL, 0);
        if (!p) symDelete(h, false);
        symPopContext(true);
        return p;
    }
    // Declares members that have no name of their own. With op at zero or above it is that
    // operator; with the default of -1 the constructor or destructor bit in pattrib says what is
    // declared. The result type is passed as 0, so a test that needs one sets it afterwards.
    static Symbol* special(Symbol* udt, uint64_t pattrib, const std::vector<Param>& params, int op = -1) {
        symPushContext(udt, true);
        Symbol* h = header(params, udt);
        pattrib |= SYM_PATTRIB_METHOD;
        Symbol* p = op >= 0 ? symAddOperatorDecl(h, op, nullptr, 0, nullptr, 0, pattrib, CALLCONV_CDECL, 0)
                            : symAddSpecialProc(h, nullptr, 0, pattrib, CALLCONV_CDECL, 0);
        if (!p) symDelete(h, false);
        symPopContext(true);
        return p;
    }
    // Makes a record with fields F0, F1 and so on. Passing end = false leaves it open for a base
    // or members, and the caller then has to call symUdtEnd itself, since that step completes the
    // layout and the implicit members.
    static Symbol* type(const char* name, const std::vector<Dtype>& fields, bool end = true) {
        Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, name, nullptr, false, 0, false, 0, 0);
        int i = 0;
        for (Dtype d : fields) symUdtAddField(t, "F" + std::to_string(i++), 0, nullptr, d, nullptr, 0, 0, 0);
        if (end) symUdtEnd(t, false);
        return t;
    }
    // Maps null to a text, so that a refused declaration shows up as a failed comparison instead
    // of a crash.
    static std::string name(Symbol* s) { return s ? symGetBackendName(s) : "(null)"; }
    bool started = false;
};

// Declares F twice per row and checks whether the second joins the first as an overload. A const
// on a BYVAL parameter does not count, so INTEGER const against INTEGER is a duplicate and gives
// null. Behind a BYREF or a pointer const does count, and both procedures are kept.
TEST_F(SymProcTest, OverloadSignatures) {
    struct Row {
        const char* what;
        std::vector<Param> first, second;
        bool secondAdded;
    } rows[] = {
        {"byval const is the same", {{DT_INTEGER | C0}}, {{DT_INTEGER}}, false},
        {"byref const differs", {{DT_INTEGER | C0, nullptr, PARAM_BYREF}}, {{DT_INTEGER, nullptr, PARAM_BYREF}}, true},
        {"pointee const differs", {{DT_INTEGER + P + C0}}, {{DT_INTEGER + P + C1}}, true},
        {"other type", {{DT_INTEGER}}, {{DT_DOUBLE}}, true},
        {"other count", {{DT_INTEGER}}, {{DT_INTEGER}, {DT_INTEGER}}, true},
        {"no parameters twice", {}, {}, false},
        {"vararg cannot join", {{DT_INTEGER}}, {{DT_INTEGER}, {DT_ANY, nullptr, PARAM_VARARG}}, false},
        {"any cannot join", {{DT_INTEGER}}, {{DT_ANY, nullptr, PARAM_BYREF}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs its own table, otherwise the F of the previous row would already be there
        // and change the outcome.
        start();
        Symbol* f = proc("F", r.first, SYM_PATTRIB_OVERLOADED);
        ASSERT_NE(f, nullptr);
        Symbol* g = proc("F", r.second, SYM_PATTRIB_OVERLOADED);
        EXPECT_EQ(g != nullptr, r.secondAdded);
        if (g) {
            EXPECT_EQ(f->proc.nextOverload, g);
            EXPECT_TRUE(symIsOverloadOf(g, f));
            // Lookups keep finding the chain's first procedure.
            EXPECT_EQ(symLookupByNameAndClass(symGlobalNamespace(), "F", SYM_PROC, false, true), f);
        }
        TearDown();
    }
}

// Covers procedures that may not be overloaded and the counts kept for those that are.
TEST_F(SymProcTest, OverloadingRules) {
    start();
    EXPECT_EQ(proc("V", {{DT_INTEGER}, {DT_ANY, nullptr, PARAM_VARARG}}, SYM_PATTRIB_OVERLOADED), nullptr);
    // The refused attempt above leaves the name free: the same vararg list is accepted once it is
    // not marked as overloaded.
    EXPECT_NE(proc("V", {{DT_INTEGER}, {DT_ANY, nullptr, PARAM_VARARG}}), nullptr);
    EXPECT_EQ(proc("V", {{DT_DOUBLE}}, SYM_PATTRIB_OVERLOADED), nullptr);  // redefinition
    Symbol* a = proc("M", {{DT_INTEGER}}, SYM_PATTRIB_OVERLOADED);
    Symbol* b = proc("M", {{DT_INTEGER}, {DT_INTEGER}, {DT_INTEGER}}, SYM_PATTRIB_OVERLOADED);
    ASSERT_TRUE(a && b);
    // The first procedure of the chain carries the range for the whole chain. M(1 parameter) and
    // M(3 parameters) give 1 and 3 on a, though a itself takes just one.
    EXPECT_EQ(a->proc.minParams, 1);
    EXPECT_EQ(a->proc.maxParams, 3);
}

// Expected names follow the Itanium C++ scheme, including its back references. In NS.F(STRING,
// STRING) the namespace is the first remembered component, S_, and ZQSTRING the second, so the
// second parameter is written S0_. A procedure that is neither overloaded nor in a scope keeps its
// bare name, as PLAIN shows.
TEST_F(SymProcTest, Mangling) {
    start();
    Symbol* ns = symAddNamespaceSymbol("NS", nullptr);
    symPushContext(ns, false);
    Symbol* inNs = proc("F", {{DT_STRING}, {DT_STRING}});
    // Back to the global scope before T is declared. Otherwise the member names below would carry
    // the NS prefix and their back references would shift by one.
    symPopContext(false);
    Symbol* t = type("T", {DT_INTEGER});
    struct Row {
        Symbol* sym;
        const char* want;
    } rows[] = {
        {proc("F", {{DT_INTEGER}}, SYM_PATTRIB_OVERLOADED), "_Z1Fl"},
        {inNs, "_ZN2NS1FE8ZQSTRINGS0_"},
        {method(t, "M", {{DT_STRUCT, t, PARAM_BYREF}}), "_ZN1T1MERS_"},
        {method(t, "K", {{DT_STRUCT, t, PARAM_BYREF}}, 0, true), "_ZNK1T1KERS_"},
        {proc("G", {{DT_ZSTRING + P + C1}, {DT_INTEGER | C0}}, SYM_PATTRIB_OVERLOADED), "_Z1GPKcl"},
        {special(t, SYM_PATTRIB_CONSTRUCTOR, {}), "_ZN1TC1Ev"},
        {special(t, SYM_PATTRIB_DESTRUCTOR, {}), "_ZN1TD1Ev"},
        {special(t, SYM_PATTRIB_OPERATOR, {{DT_STRUCT, t, PARAM_BYREF}}, AST_OP_ADD_SELF), "_ZN1TpLERS_"},
        {proc("PLAIN", {{DT_INTEGER}}), "PLAIN"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.want);
        EXPECT_EQ(name(r.sym), r.want);
    }
}

TEST_F(SymProcTest, ManglingIntegerOnWindows64) {
    // INTEGER has 64 bits on this target while a C long has 32, so the letter l used on Linux
    // would name another type. The name uses the scheme's vendor type form instead: u, the length
    // 7, then INTEGER.
    start(CFG_SYS_WIN32, true);
    EXPECT_EQ(name(proc("F", {{DT_INTEGER}}, SYM_PATTRIB_OVERLOADED)), "_Z1Fu7INTEGER");
}

// Back references are numbered in base 36 and start with S_ before S0_, so type Tn is written with
// the number n - 1. T10 becomes S9_, T36 becomes SZ_ (35), and T37 is the first to need two
// digits, S10_ (36).
TEST_F(SymProcTest, SubstitutionIdsPastTen) {
    start();
    std::vector<Param> params;
    std::vector<Symbol*> types;
    // At least 38 distinct types are needed to reach the two-digit number. Each one adds a single
    // new component to the name, which keeps the numbering above simple.
    for (int i = 0; i < 40; i++) types.push_back(type(("T" + std::to_string(i)).c_str(), {DT_INTEGER}));
    for (Symbol* t : types) params.push_back({DT_STRUCT, t, PARAM_BYVAL});
    params.push_back({DT_STRUCT, types[10]});
    params.push_back({DT_STRUCT, types[36]});
    params.push_back({DT_STRUCT, types[37]});
    std::string got = name(proc("F", params, SYM_PATTRIB_OVERLOADED));
    // The three repeated types come last, so their references are the final 3 + 3 + 4 = 10
    // characters of the name.
    EXPECT_EQ(got.substr(got.size() - 10), "S9_SZ_S10_") << got;
}

// Checks decoration by target and back end. The 12 in _FOO@12 is the size of the stdcall arguments
// in bytes, 4 for the LONG plus 8 for the DOUBLE. In the quoted LLVM names the \x01 escape ends at
// the underscore; a hexadecimal digit right after it would be read as part of the escape.
TEST_F(SymProcTest, BackendNames) {
    struct Row {
        int target;
        bool is64;
        int backend;
        int lang;
        const char* var;   // SHARED X: one link name under every back end
        const char* proc;  // stdcall FOO(BYVAL A AS INTEGER, BYVAL B AS DOUBLE)
    } rows[] = {
        {CFG_SYS_LINUX, true, CFG_BACKEND_GCC, CFG_LANG_ZQ, "X$", "FOO"},
        {CFG_SYS_WIN32, false, CFG_BACKEND_GAS, CFG_LANG_ZQ, "_X$", "_FOO@12"},
        {CFG_SYS_WIN32, false, CFG_BACKEND_GCC, CFG_LANG_ZQ, "X$", "FOO"},
        // ELF assemblers take no '@' inside a name: undecorated there.
        {CFG_SYS_LINUX, false, CFG_BACKEND_GAS, CFG_LANG_ZQ, "X$", "FOO"},
        {CFG_SYS_LINUX, true, CFG_BACKEND_GAS64, CFG_LANG_ZQ, "X$", "FOO"},
        {CFG_SYS_LINUX, true, CFG_BACKEND_LLVM, CFG_LANG_ZQ, "@X$", "@FOO"},
        // LLVM must not add its own prefix to a decorated name (nor to a variable's
        // object-file name): quoted, after \1.
        {CFG_SYS_WIN32, false, CFG_BACKEND_LLVM, CFG_LANG_ZQ, "@\"\x01_X$\"", "@\"\x01_FOO@12\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.proc);
        start(r.target, r.is64, r.backend, r.lang);
        Symbol* x = symAddVariable("X", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
        EXPECT_EQ(name(x), r.var);
        EXPECT_EQ(name(proc("FOO", {{DT_LONG}, {DT_DOUBLE}}, 0, CALLCONV_STDCALL)), r.proc);
        TearDown();
    }
}

TEST_F(SymProcTest, DotsInQbNamesWithTheCBackEnd) {
    // A dot cannot stand in a C identifier, so the C back end gets a dollar sign in its place,
    // which gcc accepts.
    start(CFG_SYS_LINUX, true, CFG_BACKEND_GCC, CFG_LANG_QB);
    EXPECT_EQ(name(proc("A.B", {})), "A$B");
}

// Checks which arguments travel in registers and how many bytes the callee removes from the stack.
TEST_F(SymProcTest, RegisterParametersAndCalleePop) {
    start(CFG_SYS_WIN32, false, CFG_BACKEND_GAS);
    Symbol* f = proc("F", {{DT_DOUBLE}, {DT_INTEGER}, {DT_INTEGER}}, 0, CALLCONV_FASTCALL);
    ASSERT_NE(f, nullptr);
    std::vector<int> regs;
    for (Symbol* p = f->proc.paramList.head; p; p = p->next) regs.push_back(p->param.paramReg);
    // The DOUBLE stays on the stack (0) and does not use up a register number, so the two INTEGERs
    // get 1 and 2. Only the 8 bytes of the DOUBLE remain for the callee to pop.
    EXPECT_EQ(regs, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(symCalcProcCalleePopLen(f), 8);

    Symbol* s = proc("S", {{DT_DOUBLE}, {DT_STRING, nullptr, PARAM_BYREF}}, 0, CALLCONV_STDCALL);
    Symbol* c = proc("C", {{DT_DOUBLE}, {DT_STRING, nullptr, PARAM_BYREF}}, 0, CALLCONV_CDECL);
    ASSERT_TRUE(s && c);
    EXPECT_EQ(s->proc.paramList.head->length, 8);
    // A BYREF argument counts as a pointer, 4 bytes here, whatever it refers to. Stdcall therefore
    // pops 8 + 4 = 12, and cdecl leaves the same 12 bytes to the caller.
    EXPECT_EQ(s->proc.paramList.tail->length, 4);
    EXPECT_EQ(symCalcProcCalleePopLen(s), 12);
    EXPECT_EQ(symCalcProcCalleePopLen(c), 0);
}

// Under the i386 System V convention a function that returns a record through memory pops the
// hidden address itself. With cdecl and no parameters, the 4 bytes expected below can only be that
// address.
TEST_F(SymProcTest, HiddenResultPointerIsPoppedOnLinux32) {
    start(CFG_SYS_LINUX, false, CFG_BACKEND_GAS);
    Symbol* t = type("T", {DT_LONG, DT_LONG, DT_LONG});
    Symbol* h = header({});
    Symbol* f = symAddProcDecl(h, "F", nullptr, DT_STRUCT, t, 0, 0, CALLCONV_CDECL, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(symProcReturnsViaHiddenPtr(f));
    EXPECT_EQ(symCalcProcCalleePopLen(f), 4);
}

// Checks how a record travels as a function result. Where the assembler back ends need a concrete
// type, the record turns into a scalar, a register pair or a pointer to caller memory; with the C
// back end it stays a record for the C compiler to handle. SHORT + BYTE pads to 4 bytes and comes
// back as a LONG, while three BYTEs match no integer size and go through memory. On 64-bit Linux
// 24 bytes exceed the two registers available.
TEST_F(SymProcTest, ResultClasses) {
    struct Row {
        const char* what;
        int target;
        bool is64;
        int backend;
        std::vector<Dtype> fields;
        Dtype result;
        int64_t pair;
    } rows[] = {
        {"double+integer", CFG_SYS_LINUX, true, CFG_BACKEND_GAS64, {DT_DOUBLE, DT_INTEGER}, DT_STRUCT, 5},
        {"integer+integer", CFG_SYS_LINUX, true, CFG_BACKEND_GAS64, {DT_INTEGER, DT_INTEGER}, DT_STRUCT, 2},
        {"24 bytes", CFG_SYS_LINUX, true, CFG_BACKEND_GAS64, {DT_INTEGER, DT_INTEGER, DT_INTEGER}, DT_STRUCT + P, 0},
        {"lone double", CFG_SYS_LINUX, true, CFG_BACKEND_GAS64, {DT_DOUBLE}, DT_DOUBLE, 0},
        {"C: the UDT itself", CFG_SYS_LINUX, true, CFG_BACKEND_GCC, {DT_DOUBLE, DT_INTEGER}, DT_STRUCT, 0},
        {"short+byte", CFG_SYS_WIN32, false, CFG_BACKEND_GAS, {DT_SHORT, DT_BYTE}, DT_LONG, 0},
        {"three bytes", CFG_SYS_WIN32, false, CFG_BACKEND_GAS, {DT_BYTE, DT_BYTE, DT_BYTE}, DT_STRUCT + P, 0},
        {"C: three bytes", CFG_SYS_WIN32, false, CFG_BACKEND_GCC, {DT_BYTE, DT_BYTE, DT_BYTE}, DT_STRUCT, 0},
        {"single", CFG_SYS_WIN32, false, CFG_BACKEND_GAS, {DT_SINGLE}, DT_SINGLE, 0},
        {"two singles", CFG_SYS_WIN32, false, CFG_BACKEND_GAS, {DT_SINGLE, DT_SINGLE}, DT_LONGINT, 0},
        {"linux 32", CFG_SYS_LINUX, false, CFG_BACKEND_GAS, {DT_SINGLE}, DT_STRUCT + P, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        start(r.target, r.is64, r.backend);
        Symbol* t = type("T", r.fields);
        EXPECT_EQ(t->udt.resultDtype, r.result);
        // Zero where no register pair is used, which includes the C back end row with the same
        // fields as the first row.
        EXPECT_EQ(t->udt.sysvPair, r.pair);
        Symbol* f = symAddProcDecl(header({}), "F", nullptr, DT_STRUCT, t, 0, 0, CALLCONV_CDECL, 0);
        ASSERT_NE(f, nullptr);
        // The procedure has to agree with its type: a hidden pointer exactly when the type's
        // result is a pointer to the record.
        EXPECT_EQ(bool(symProcReturnsViaHiddenPtr(f)), r.result == DT_STRUCT + P);
        TearDown();
    }
}

// A STRING field must be set up, copied and released, so closing the type adds the members for
// that. Copying is covered by the variants that take a const source, and no separate non-const
// copy constructor is made.
TEST_F(SymProcTest, ImplicitMembersOfAStringField) {
    start();
    Symbol* t = type("T", {DT_STRING});
    EXPECT_NE(symUdtGetDefaultCtor(t), nullptr);
    EXPECT_NE(symUdtGetDtor(t), nullptr);
    ASSERT_NE(t->udt.udtExt, nullptr);
    EXPECT_NE(t->udt.udtExt->letFromConstT, nullptr);
    EXPECT_NE(t->udt.udtExt->copyCtorConst, nullptr);
    EXPECT_EQ(t->udt.udtExt->copyCtor, nullptr);
    EXPECT_EQ(t->udt.resultDtype, DT_STRUCT + P);  // has a destructor: never in registers
    EXPECT_EQ(name(symUdtGetDtor(t)), "_ZN1TD1Ev");
}

// The base has only a constructor that takes an INTEGER, so a derived type cannot get its implicit
// constructors. The STRING field in T is what calls for them, and the failure must be reported and
// leave both slots empty.
TEST_F(SymProcTest, BaseWithoutDefaultConstructor) {
    start();
    // Left open so that the constructor is declared before the type is closed, when implicit
    // members are decided.
    Symbol* b = type("B", {DT_INTEGER}, false);
    special(b, SYM_PATTRIB_CONSTRUCTOR | SYM_PATTRIB_OVERLOADED, {{DT_INTEGER}});
    symUdtEnd(b, false);
    // Taken after B is finished, so that the difference covers T alone.
    int before = diagGetErrorCount();
    Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
    symUdtAddBase(t, b);
    symUdtAddField(t, "S", 0, nullptr, DT_STRING, nullptr, 0, 0, 0);
    symUdtEnd(t, false);
    EXPECT_EQ(diagGetErrorCount() - before, 2);  // 186 and 188
    EXPECT_EQ(symUdtGetDefaultCtor(t), nullptr);
    EXPECT_EQ(t->udt.udtExt->copyCtorConst, nullptr);
}

// Follows slot numbers through one level of inheritance. The first two slots are occupied before
// any method of A, so F gets 2 and G gets 3.
TEST_F(SymProcTest, VirtualTableSlots) {
    start();
    Symbol* a = type("A", {}, false);
    symUdtAddBase(a, symObjectType());
    Symbol* f = method(a, "F", {}, SYM_PATTRIB_VIRTUAL);
    Symbol* g = method(a, "G", {}, SYM_PATTRIB_VIRTUAL | SYM_PATTRIB_ABSTRACT);
    symUdtEnd(a, false);
    EXPECT_EQ(symProcGetVtableIndex(f), 2);
    EXPECT_EQ(symProcGetVtableIndex(g), 3);
    EXPECT_EQ(symUdtGetAbstractCount(a), 1);
    ASSERT_NE(a->udt.udtExt->rttiVar, nullptr);
    EXPECT_EQ(name(a->udt.udtExt->rttiVar), "_ZTSN1AE");
    EXPECT_EQ(name(a->udt.udtExt->vtableVar), "_ZTVN1AE");

    Symbol* b = type("B", {}, false);
    symUdtAddBase(b, a);
    Symbol* over = method(b, "G", {}, SYM_PATTRIB_VIRTUAL);
    Symbol* more = method(b, "H", {}, SYM_PATTRIB_VIRTUAL);
    symUdtEnd(b, false);
    // An override takes over the slot of the method it replaces, so calls through the base reach
    // it. G stays at 3 and only the new H extends the table to 4, giving 5 slots in all: the two
    // leading ones plus F, G and H.
    EXPECT_EQ(symProcGetVtableIndex(over), 3);
    EXPECT_EQ(symProcGetOverridden(over), g);
    EXPECT_EQ(symProcGetVtableIndex(more), 4);
    // Overriding G with a body-bearing declaration fills the one abstract slot inherited from A.
    EXPECT_EQ(symUdtGetAbstractCount(b), 0);
    EXPECT_EQ(b->udt.udtExt->vtableSlots, 5);
}

// Checks which overload wins for given arguments, and that "nothing fits" and "several fit
// equally" are told apart by the error value.
TEST_F(SymProcTest, OverloadScores) {
    start();
    AstNode longArg{};
    longArg.dtype = DT_LONG;
    AstNode strArg{};
    strArg.dtype = DT_STRING;
    // Used both as an argument and as the default value of the second parameter of O.
    AstNode one{};
    one.dtype = DT_INTEGER;

    Symbol* i = proc("F", {{DT_INTEGER}}, SYM_PATTRIB_OVERLOADED);
    Symbol* d = proc("F", {{DT_DOUBLE}}, SYM_PATTRIB_OVERLOADED);
    Symbol* s = proc("S", {{DT_STRING, nullptr, PARAM_BYREF}}, SYM_PATTRIB_OVERLOADED);
    Symbol* z = proc("S", {{DT_ZSTRING + P}}, SYM_PATTRIB_OVERLOADED);
    Symbol* opt = proc("O", {{DT_INTEGER}, {DT_INTEGER, nullptr, PARAM_BYVAL, &one}});
    Symbol* req = proc("R", {{DT_INTEGER}, {DT_INTEGER}});
    Symbol* l1 = proc("A", {{DT_LONGINT}, {DT_DOUBLE}}, SYM_PATTRIB_OVERLOADED);
    Symbol* l2 = proc("A", {{DT_DOUBLE}, {DT_LONGINT}}, SYM_PATTRIB_OVERLOADED);
    ASSERT_TRUE(i && d && s && z && opt && req && l1 && l2);

    // Wraps one argument as a call list, in which the same node is first and last. The list lives
    // on the stack, so it is valid only during the lookup.
    auto call = [](Symbol* chain, AstNode* arg, int* err) {
        CallArg a{arg, -1, nullptr};
        CallArgList list{&a, &a, 1};
        return symFindBestOverload(chain, 1, &list, err, 0);
    };
    // Starts at a value that is no expected result, so that a later 0 has been written by a
    // lookup.
    int err = -1;
    EXPECT_EQ(call(i, &longArg, &err), i);
    EXPECT_EQ(call(s, &strArg, &err), s);
    EXPECT_EQ(call(opt, &one, &err), opt);
    // R lacks a default for its second parameter, so one argument is too few. The answer is null
    // with error 0, leaving the report to the caller, while the ambiguous call below gives null
    // with an error number.
    EXPECT_EQ(call(req, &one, &err), nullptr);
    EXPECT_EQ(err, 0);
    // Mirrored parameter lists give equal sums for two LONGs: ambiguous.
    CallArg second{&longArg, -1, nullptr};
    // The list runs from first to second through the link, so second has to exist before first is
    // built.
    CallArg first{&longArg, -1, &second};
    CallArgList two{&first, &second, 2};
    EXPECT_EQ(symFindBestOverload(l1, 2, &two, &err, 0), nullptr);
    EXPECT_EQ(err, 98);
}

// Passing a derived record to a BYREF base parameter scores lower the further the base is away. B
// is one step from A and gives 1290, C is two steps away and gives 1280, so an overload that takes
// the nearer base wins.
TEST_F(SymProcTest, DerivedArgumentScores) {
    start();
    Symbol* a = type("A", {DT_INTEGER});
    Symbol* b = type("B", {}, false);
    symUdtAddBase(b, a);
    symUdtEnd(b, false);
    Symbol* c = type("C", {}, false);
    symUdtAddBase(c, b);
    symUdtEnd(c, false);
    Symbol* f = proc("F", {{DT_STRUCT, a, PARAM_BYREF}});
    AstNode arg{};
    arg.dtype = DT_STRUCT;
    arg.subtype = b;
    EXPECT_EQ(symArgScore(f->proc.paramList.head, &arg, -1, 0), 1290);
    arg.subtype = c;
    EXPECT_EQ(symArgScore(f->proc.paramList.head, &arg, -1, 0), 1280);
}

// Checks the texts that describe a procedure. A mode is printed only where it differs from the
// language's default for that type: BYREF shows for the INTEGER but not for the STRING, and in the
// QB dialect not for the INTEGER either.
TEST_F(SymProcTest, SignatureTexts) {
    start();
    Symbol* ns = symAddNamespaceSymbol("N", nullptr);
    symPushContext(ns, false);
    Symbol* t = type("T", {DT_STRING});
    symPopContext(false);
    Symbol* let = t->udt.udtExt->letFromConstT;
    ASSERT_NE(let, nullptr);
    EXPECT_STREQ(symProcGetFullName(let), "N.T.operator.let");
    Symbol* f = proc("F", {{DT_INTEGER, nullptr, PARAM_BYREF}, {DT_STRING, nullptr, PARAM_BYREF}}, 0,
                     CALLCONV_STDCALL, DT_DOUBLE);
    EXPECT_EQ(symProcSignatureText(f), "function stdcall(byref as integer, as string) as double");
    EXPECT_EQ(symProcFullSignatureText(f), "F stdcall(byref as integer, as string) as double");
    restart(CFG_SYS_LINUX, true, CFG_BACKEND_GCC, CFG_LANG_QB);
    Symbol* q = proc("Q", {{DT_INTEGER, nullptr, PARAM_BYREF}});
    EXPECT_EQ(symProcSignatureText(q), "sub(as integer)");
}

// Procedure pointer types with the same signature share one prototype symbol, so that comparing
// types can be comparing pointers. Default values take part in that identity although they do not
// appear in the name, which spells F, the result LONG as i, the parameter INTEGER as l, and E.
TEST_F(SymProcTest, ProcPointerPrototypes) {
    start();
    AstNode one{}, two{};
    one.cls = two.cls = AST_NODECLASS_CONST;
    one.dtype = two.dtype = DT_INTEGER;
    one.w1.i = 1;
    two.w1.i = 2;
    Symbol* a = symAddProcPtrType(header({{DT_INTEGER}}), DT_LONG, nullptr, 0, 0, CALLCONV_CDECL);
    Symbol* b = symAddProcPtrType(header({{DT_INTEGER}}), DT_LONG, nullptr, 0, 0, CALLCONV_CDECL);
    Symbol* c = symAddProcPtrType(header({{DT_INTEGER, nullptr, PARAM_BYVAL, &one}}), DT_LONG, nullptr, 0, 0,
                                  CALLCONV_CDECL);
    Symbol* d = symAddProcPtrType(header({{DT_INTEGER, nullptr, PARAM_BYVAL, &two}}), DT_LONG, nullptr, 0, 0,
                                  CALLCONV_CDECL);
    ASSERT_TRUE(a && c && d);
    EXPECT_STREQ(a->name, "{zqfp}FilE$3");
    EXPECT_EQ(a, b);
    EXPECT_NE(c, d);  // same signature, other default value
    EXPECT_STREQ(c->name, d->name);
    // A copy at another address with the same value must find c again, so defaults are compared by
    // content and not by node.
    AstNode alsoOne = one;
    Symbol* e = symAddProcPtrType(header({{DT_INTEGER, nullptr, PARAM_BYVAL, &alsoOne}}), DT_LONG, nullptr, 0, 0,
                                  CALLCONV_CDECL);
    EXPECT_EQ(e, c);
    EXPECT_TRUE(a->stats & SYM_STATS_PROCPTRPROTO);
    Symbol* clone = symCloneProcPtrProto(a);
    EXPECT_EQ(clone, a);
}

// Entering a scope and leaving it must restore both the current namespace and what a plain lookup
// can see.
TEST_F(SymProcTest, ContextStackRestoresScope) {
    start();
    Symbol* outer = symAddNamespaceSymbol("O", nullptr);
    symPushContext(outer, false);
    Symbol* inner = symAddNamespaceSymbol("I", nullptr);
    Symbol* v = symAddVariable("V", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
    symPopContext(false);
    ASSERT_TRUE(inner && v);
    EXPECT_EQ(symCurrentNamespace(), symGlobalNamespace());
    int32_t id = 0, cls = 0;
    symPushContext(inner, true);
    EXPECT_EQ(symCurrentNamespace(), inner);
    // The enclosing namespace is visible while the inner one is entered.
    EXPECT_NE(symLookup("V", &id, &cls), nullptr);
    symPopContext(true);
    EXPECT_EQ(symLookup("V", &id, &cls), nullptr);
    EXPECT_EQ(symContextDepth(), 0);
}

// Checks offsets and sizes that depend on the target. A DOUBLE after a BYTE goes to offset 8 on
// Win32 (size 16) but to 4 on 32-bit Linux (size 12).
TEST_F(SymProcTest, LayoutPerTarget) {
    // One field and its expected placement. Zero bits means an ordinary field; laidAs is the type
    // after layout, which may be narrower: a 5-bit SHORT that fits the padding byte after a BYTE
    // ends up as a BYTE at offset 1.
    struct Field {
        Dtype d;
        int64_t bits;
        int64_t offset;
        int64_t length;
        Dtype laidAs;
    };
    // In the last row the first two bitfields use 3 + 6 = 9 of 32 bits. Another 30 would make 39,
    // so the third opens a new unit at offset 4 and the record grows to 8.
    struct Row {
        const char* what;
        int target;
        bool is64, msbitfields;
        std::vector<Field> fields;
        int64_t size;
    } rows[] = {
        {"byte, double on win32", CFG_SYS_WIN32, false, false, {{DT_BYTE, 0, 0, 1, DT_BYTE}, {DT_DOUBLE, 0, 8, 8, DT_DOUBLE}}, 16},
        {"byte, double on linux 32", CFG_SYS_LINUX, false, false, {{DT_BYTE, 0, 0, 1, DT_BYTE}, {DT_DOUBLE, 0, 4, 8, DT_DOUBLE}}, 12},
        {"short bitfield in padding", CFG_SYS_LINUX, true, false, {{DT_BYTE, 0, 0, 1, DT_BYTE}, {DT_SHORT, 5, 1, 1, DT_BYTE}}, 2},
        {"msbitfields keep the unit", CFG_SYS_LINUX, true, true, {{DT_BYTE, 0, 0, 1, DT_BYTE}, {DT_SHORT, 5, 2, 2, DT_SHORT}}, 4},
        {"integer bitfield in 7 padding bytes", CFG_SYS_LINUX, true, false,
         {{DT_BYTE, 0, 0, 1, DT_BYTE}, {DT_INTEGER, 5, 1, 7, DT_INTEGER}}, 8},
        {"a full unit opens the next", CFG_SYS_WIN32, false, true,
         {{DT_LONG, 3, 0, 4, DT_LONG}, {DT_LONG, 6, 0, 4, DT_LONG}, {DT_LONG, 30, 4, 4, DT_LONG}}, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        start(r.target, r.is64, CFG_BACKEND_GCC);
        // Has to come after start, which resets the options, and before the first field is placed.
        cfgSetOption(CFG_OPT_MSBITFIELDS, r.msbitfields);
        Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
        std::vector<Symbol*> made;
        for (size_t i = 0; i < r.fields.size(); i++)
            made.push_back(symUdtAddField(t, "F" + std::to_string(i), 0, nullptr, r.fields[i].d, nullptr, 0,
                                          r.fields[i].bits, 0));
        symUdtEnd(t, false);
        // Compared only after the type is closed, together with the final size.
        for (size_t i = 0; i < made.size(); i++) {
            SCOPED_TRACE(i);
            ASSERT_NE(made[i], nullptr);
            EXPECT_EQ(made[i]->offset, r.fields[i].offset);
            EXPECT_EQ(made[i]->length, r.fields[i].length);
            EXPECT_EQ(made[i]->dtype, r.fields[i].laidAs);
        }
        EXPECT_EQ(t->length, r.size);
        TearDown();
    }
}

// Follows an unnamed union through its insertion into the enclosing record.
TEST_F(SymProcTest, NestedUnionAndItsChecks) {
    start();
    Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
    symUdtAddField(t, "A", 0, nullptr, DT_BYTE, nullptr, 0, 0, 0);
    // The union has no name and gets T as its parent, so its fields are to be reached as if they
    // were T's own.
    Symbol* u = symUdtBegin(&t->udt.memberList, nullptr, t, {}, nullptr, true, 0, false, 0, 0);
    ASSERT_NE(u, nullptr);
    Symbol* i = symUdtAddField(u, "I", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
    Symbol* d = symUdtAddField(u, "D", 0, nullptr, DT_DOUBLE, nullptr, 0, 0, 0);
    int before = diagGetErrorCount();
    Symbol* s = symUdtAddField(u, "S", 0, nullptr, DT_STRING, nullptr, 0, 0, 0);
    EXPECT_EQ(diagGetErrorCount() - before, 1);  // 161: no STRING in a union
    // The rejected STRING is still returned as a field and still counts for the size, which the
    // length below relies on: 8 + 24 + 2 = 34, rounded up to 40.
    ASSERT_TRUE(i && d && s);
    symUdtEnd(u, false);
    // The union must be closed before this, as its size and alignment decide where it goes. The
    // DOUBLE asks for 8-byte alignment, so its members move from 0 to offset 8, behind A and its
    // padding.
    symUdtInsertNested(t, u);
    symUdtAddField(t, "Z", 0, nullptr, DT_SHORT, nullptr, 0, 0, 0);
    symUdtEnd(t, false);
    EXPECT_EQ(i->offset, 8);
    EXPECT_EQ(d->offset, 8);
    EXPECT_TRUE(i->stats & SYM_STATS_INUNION);
    // The STRING was refused, so T must not be treated as needing construction on its account.
    EXPECT_FALSE(t->udt.udtFlags & UDT_HASCTORFIELD);
    EXPECT_EQ(t->length, 40);  // 8 + the widest member (a STRING descriptor) + 2, padded
    EXPECT_EQ(symUdtNextField(symUdtFirstField(t)), i);
    // The union is one layout step.
    EXPECT_STREQ(symUdtNextLayoutField(i)->name, "Z");
    EXPECT_EQ(symLookupByNameAndClass(t, "D", SYM_FIELD, false, false), d);
}

// Compares names of locals, shared variables, namespaces and types across back ends. Lengths in
// the encoded names include the dollar sign: V in NS is written 2V$, two characters.
TEST_F(SymProcTest, VariableAndTypeNamesPerBackEnd) {
    struct Row {
        int backend;
        const char* local;     // module-level X
        const char* suffixed;  // SHARED S$
        const char* inNs;      // SHARED V in namespace NS
    } rows[] = {
        {CFG_BACKEND_GCC, "X$0", "S$8ZQSTRING$", "_ZN2NS2V$E"},
        {CFG_BACKEND_GAS64, "X.", "S$8ZQSTRING$", "_ZN2NS2V$E"},
        {CFG_BACKEND_LLVM, "%X.", "@S$8ZQSTRING$", "@_ZN2NS2V$E"},
        {CFG_BACKEND_GAS, "X", "S$8ZQSTRING$", "_ZN2NS2V$E"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.local);
        // The GAS row runs as 32-bit and the others as 64-bit.
        start(CFG_SYS_LINUX, r.backend != CFG_BACKEND_GAS, r.backend);
        Symbol* x = symAddVariable("X", nullptr, DT_LONG, nullptr, 0, 0, nullptr, 0, 0);
        Symbol* sv = symAddVariable("S", nullptr, DT_STRING, nullptr, 0, 0, nullptr,
                                    SYM_ATTRIB_SHARED | SYM_ATTRIB_SUFFIXED, 0);
        Symbol* ns = symAddNamespaceSymbol("NS", nullptr);
        symPushContext(ns, false);
        Symbol* v = symAddVariable("V", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
        Symbol* t = type("T", {DT_LONG});
        symPopContext(false);
        ASSERT_TRUE(x && sv && v && t);
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; what follows the prefix of a local name is left open.
        EXPECT_EQ(name(x).rfind(r.local, 0), 0u) << name(x);
        EXPECT_EQ(name(sv), r.suffixed);
        EXPECT_EQ(name(v), r.inNs);
        // Type and namespace names are the same in all four rows, without the @ that LLVM puts
        // before variables.
        EXPECT_EQ(name(t), "N2NS1TE");
        EXPECT_EQ(name(ns), "2NS");
        EXPECT_EQ(symGetDebugInfoName(t), "N2NS1TE");
        TearDown();
    }
}

// Compares a base procedure taking one LONG with a would-be override that differs in one respect
// per row. The error value names the first mismatch, and the score is positive only when there is
// none.
TEST_F(SymProcTest, OverrideChecks) {
    start();
    struct Row {
        const char* what;
        Dtype result1, result2;
        int cc2;
        bool const2;
        std::vector<Param> params2;
        int err;
    } rows[] = {
        {"same", DT_LONG, DT_LONG, CALLCONV_CDECL, false, {{DT_LONG}}, 0},
        {"result", DT_LONG, DT_STRING, CALLCONV_CDECL, false, {{DT_LONG}}, 225},
        {"calling convention", DT_LONG, DT_LONG, CALLCONV_STDCALL, false, {{DT_LONG}}, 226},
        {"const member", DT_LONG, DT_LONG, CALLCONV_CDECL, true, {{DT_LONG}}, 230},
        {"parameter count", DT_LONG, DT_LONG, CALLCONV_CDECL, false, {{DT_LONG}, {DT_LONG}}, 231},
        {"parameter mode", DT_LONG, DT_LONG, CALLCONV_CDECL, false, {{DT_LONG, nullptr, PARAM_BYREF}}, 231},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The two initialisers run in order, so a and b get the same number before n moves on.
        // Fresh names let the rows share one table without redefinitions.
        std::string a = "A" + std::to_string(n), b = "B" + std::to_string(n++);
        Symbol* p1 = symAddProcDecl(header({{DT_LONG}}), a, nullptr, r.result1, nullptr, 0, 0, CALLCONV_CDECL, 0);
        Symbol* p2 = symAddProcDecl(header(r.params2), b, nullptr, r.result2, nullptr,
                                    r.const2 ? uint64_t(SYM_ATTRIB_CONST) : 0, 0, r.cc2, 0);
        ASSERT_TRUE(p1 && p2);
        int err = -1;
        int score = symCompareOverride(p1, p2, &err);
        EXPECT_EQ(err, r.err);
        EXPECT_EQ(score > 0, r.err == 0);
    }
}

// T needs an implicit destructor for its STRING field, and that one overrides a virtual destructor
// declared with stdcall. The mismatch is reported once, but the override is still recorded and
// keeps the base's slot, so the table stays consistent.
TEST_F(SymProcTest, ImplicitDestructorOverrideWithOtherConvention) {
    start();
    Symbol* b = type("B", {}, false);
    symUdtAddBase(b, symObjectType());
    symPushContext(b, true);
    Symbol* h = header({}, b);
    Symbol* dtor = symAddSpecialProc(h, nullptr, 0, SYM_PATTRIB_METHOD | SYM_PATTRIB_DESTRUCTOR | SYM_PATTRIB_VIRTUAL,
                                     CALLCONV_STDCALL, 0);
    symPopContext(true);
    ASSERT_NE(dtor, nullptr);
    symUdtEnd(b, false);
    int before = diagGetErrorCount();
    Symbol* t = symUdtBegin(nullptr, nullptr, nullptr, "T", nullptr, false, 0, false, 0, 0);
    symUdtAddBase(t, b);
    symUdtAddField(t, "S", 0, nullptr, DT_STRING, nullptr, 0, 0, 0);
    symUdtEnd(t, false);
    EXPECT_EQ(diagGetErrorCount() - before, 1);  // 227
    ASSERT_NE(symUdtGetDtor(t), nullptr);
    EXPECT_EQ(symProcGetOverridden(symUdtGetDtor(t)), dtor);
    EXPECT_EQ(symProcGetVtableIndex(symUdtGetDtor(t)), symProcGetVtableIndex(dtor));
}

// Looks up global operators and cast members by operand type.
TEST_F(SymProcTest, OperatorLookups) {
    start();
    Symbol* e = symAddEnum("E", nullptr, 0, true);
    ASSERT_NE(e, nullptr);
    Symbol* h = header({{DT_ENUM, e}, {DT_ENUM, e}});
    Symbol* plus = symAddOperatorDecl(h, AST_OP_ADD, nullptr, DT_ENUM, e, 0, SYM_PATTRIB_OPERATOR | SYM_PATTRIB_OVERLOADED,
                                      CALLCONV_CDECL, 0);
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(symGetOpOverloads(nullptr, AST_OP_ADD), plus);
    AstNode en{}, in{};
    en.dtype = DT_ENUM;
    en.subtype = e;
    in.dtype = DT_INTEGER;
    int err = -1;
    EXPECT_EQ(symFindBinaryOpOverload(AST_OP_ADD, &en, &en, &err), plus);
    // The operator takes two enums, and plain INTEGERs do not convert to them. Finding nothing is
    // no error, so that the built-in addition can apply.
    EXPECT_EQ(symFindBinaryOpOverload(AST_OP_ADD, &in, &in, &err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(name(plus), "_Zpl1ES_");

    Symbol* t = type("T", {DT_LONG}, false);
    Symbol* toInt = special(t, SYM_PATTRIB_OPERATOR | SYM_PATTRIB_OVERLOADED, {}, AST_OP_CAST);
    ASSERT_NE(toInt, nullptr);
    // The helper declares the cast without a result type, and casts are chosen by exactly that
    // type, so it is filled in before the lookups.
    toInt->dtype = DT_INTEGER;
    symUdtEnd(t, false);
    AstNode tn{};
    tn.dtype = DT_STRUCT;
    tn.subtype = t;
    EXPECT_EQ(symFindCastOverload(DT_INTEGER, nullptr, &tn, &err, 0), toInt);
    // Without an exact cast to DOUBLE the one to INTEGER is taken, as the value can be converted
    // further. Target type 0 accepts whatever cast there is, and SYM_OVL_EXACT rules the detour
    // out.
    EXPECT_EQ(symFindCastOverload(DT_DOUBLE, nullptr, &tn, &err, 0), toInt);
    EXPECT_EQ(symFindCastOverload(0, nullptr, &tn, &err, 0), toInt);
    EXPECT_EQ(symFindCastOverload(DT_DOUBLE, nullptr, &tn, &err, SYM_OVL_EXACT), nullptr);
}

// Exit status of the tool found on PATH, -1 when it cannot start.
int runTool(const std::vector<std::string>& args) {
    // The pointers refer to the strings in args, which outlive the call. The list must end with a
    // null pointer, and the casts are needed only because the interface takes non-const char
    // pointers.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // Reports failure through its return value, an error number, and not through -1 and errno.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    // A tool ended by a signal has no exit status and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives the C type that should match in size and alignment. Pointers are tested first because
// dtypeBase looks past them. A type without an entry yields "?", which makes the generated C fail
// to compile, so the gap is noticed.
const char* cTypeName(Dtype d, bool is64) {
    if (dtypeIsPtr(d)) return "void*";
    switch (dtypeBase(d)) {
        case DT_BYTE: return "signed char";
        case DT_UBYTE: return "unsigned char";
        case DT_SHORT: return "short";
        case DT_LONG: return "int";
        case DT_INTEGER: return is64 ? "long long" : "int";
        case DT_LONGINT: return "long long";
        case DT_SINGLE: return "float";
        case DT_DOUBLE: return "double";
        default: return "?";
    }
}

// One field of a generated record. For a nested record dtype is DT_STRUCT and the index must be
// lower than that of the type using it, as only finished types can be looked up.
struct LayoutField {
    Dtype dtype;
    int64_t count = 1;     // array elements
    int nested = -1;       // index of an earlier type of the case
};

// Plain fields, arrays and nested types lay out as the target's C compiler
// lays them out: the generated C asserts every size, alignment and offset.
TEST_F(SymProcTest, LayoutAgreesWithGcc) {
    // In the last type a LONG is followed by three 5-byte records: 4 + 15 = 19. The DOUBLEs then
    // start at 24 on 64-bit and at 20 on 32-bit, which gives sizes of 40 and 36.
    std::vector<std::vector<LayoutField>> types = {
        {{DT_BYTE}, {DT_INTEGER}},
        {{DT_BYTE}, {DT_DOUBLE}, {DT_SHORT}},
        {{DT_SHORT, 3}, {DT_LONGINT}, {DT_UBYTE}},
        {{DT_BYTE}, {DT_STRUCT, 1, 1}, {DT_BYTE}},
        {{DT_SINGLE}, {DT_BYTE + P}, {DT_STRUCT, 2, 2}, {DT_SHORT}},
        {{DT_UBYTE, 5}},
        {{DT_LONG}, {DT_STRUCT, 3, 5}, {DT_DOUBLE, 2}},
    };
    for (bool is64 : {true, false}) {
        SCOPED_TRACE(is64 ? "64-bit" : "32-bit");
        start(CFG_SYS_LINUX, is64, CFG_BACKEND_GCC);
        std::string c = "#include <stddef.h>\n";
        std::vector<Symbol*> made;
        for (size_t t = 0; t < types.size(); t++) {
            std::string tn = "T" + std::to_string(t);
            Symbol* u = symUdtBegin(nullptr, nullptr, nullptr, tn, nullptr, false, 0, false, 0, 0);
            c += "struct " + tn + " {";
            std::vector<Symbol*> fields;
            for (size_t f = 0; f < types[t].size(); f++) {
                const LayoutField& lf = types[t][f];
                Symbol* sub = lf.nested >= 0 ? made[size_t(lf.nested)] : nullptr;
                // Bounds are inclusive and start at zero, so 3 elements become 0 to 2. A count of
                // 1 is passed as no array at all.
                ArrayDimension dim{0, lf.count - 1};
                std::string fn = "f" + std::to_string(f);
                fields.push_back(symUdtAddField(u, fn, lf.count > 1 ? 1 : 0, lf.count > 1 ? &dim : nullptr, lf.dtype,
                                                sub, 0, 0, 0));
                // Each field is written to the C text in the same order and with the same shape as
                // it is added to the symbol, otherwise the assertions would compare different
                // records.
                c += sub ? " struct T" + std::to_string(lf.nested) : std::string(" ") + cTypeName(lf.dtype, is64);
                c += " " + fn + (lf.count > 1 ? "[" + std::to_string(lf.count) + "]" : "") + ";";
            }
            symUdtEnd(u, false);
            made.push_back(u);
            c += " };\n";
            c += "_Static_assert(sizeof(struct " + tn + ") == " + std::to_string(u->length) + ", \"size " + tn + "\");\n";
            c += "_Static_assert(_Alignof(struct " + tn + ") == " + std::to_string(u->udt.naturalAlign) +
                 ", \"align " + tn + "\");\n";
            for (size_t f = 0; f < fields.size(); f++)
                c += "_Static_assert(offsetof(struct " + tn + ", f" + std::to_string(f) + ") == " +
                     std::to_string(fields[f]->offset) + ", \"offset " + tn + ".f" + std::to_string(f) + "\");\n";
        }
        // mkdtemp replaces the trailing X characters in place, so it needs this writable string,
        // which must stay alive as long as dir is used.
        std::string dirText = ::testing::TempDir() + "zqlayoutXXXXXX";
  char* dir = dirText.data();
        ASSERT_NE(mkdtemp(dir), nullptr);
        std::string src = std::string(dir) + "/layout.c";
        FILE* out = std::fopen(src.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(c.c_str(), out);
        std::fclose(out);
        // Checking syntax is enough to evaluate static assertions and writes no output. The only
        // header used, stddef.h, comes with gcc itself, so the 32-bit pass needs no 32-bit C
        // library.
        int rc = runTool({"gcc", is64 ? "-m64" : "-m32", "-std=c11", "-fsyntax-only", src});
        // The file goes first because rmdir removes only empty directories. Both are gone before
        // the result is judged, so a skip or failure leaves nothing behind.
        std::remove(src.c_str());
        rmdir(dir);
        if (rc == -1) ZQC_SKIP_WITHOUT("gcc");
        // Other nonzero codes are failures, and the generated C is printed so that the assertion
        // gcc complains about can be found.
        EXPECT_EQ(rc, 0) << c;
        TearDown();
    }
}

}  // namespace
