/*
 * Parses small sources that declare and define procedures, operators and type members or set
 * default types by letter, then checks the printed diagnostics and, for many accepted sources, the
 * symbols they leave. start() brings up a complete module: options, handlers, source file, back
 * end and an open main procedure. parse() then runs the source and returns what was printed, after
 * which a test can look into the symbol table. The two are separate calls so that a test can
 * change an option or note some state in between. Symbol pointers hold until stop(), which runs at
 * the next start() and at TearDown().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "test_support.h"

namespace {

// Parses a source with every statement parser wired as the module compile
// wires them, collecting the printed diagnostics; the symbols stay for
// inspection until the next start.
class ProcTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Order matters here: options and handlers come first, then the source, the parse module, the
  // back end and at last the main procedure. The ASSERT macros return from this function alone,
  // and started_ is set at the very end, so stop() undoes a start that ran through.
  void start(const std::string& source, int32_t lang = CFG_LANG_ZQ) {
    stop();
    setParseTestOptions(lang);
    // The module begin's OPTION defaults.
    cfgEnv.procsPublic = -1;
    // A parameter written without BYVAL or BYREF takes this mode, so the default has to stand
    // before a header is read.
    cfgEnv.paramModeDefault = PARAM_BYREF;
    // With -1, as in ZQ, an undeclared name is an error: "x = 1" gives error 42 in the tests
    // below. The other dialects get 0 and accept such names.
    cfgEnv.optionExplicit = lang == CFG_LANG_ZQ ? -1 : 0;
    cfgEnv.optionGosub = lang == CFG_LANG_QB ? -1 : 0;
    parseExprInstallHandlers();
    parseDeclInstall();
    parseFlowInstallHandlers();
    parseProcInstall();
    parseTypeInstall();
    parseBuiltinInstall();

    path_ = testTempPath("parse_proc_test", "source.bas");
    ASSERT_TRUE(openSourceText(path_, source));
    startParseModule();
    // Public procedures are written out as they end.
    ASSERT_TRUE(irSelectBackend());
    // irEmitBegin() takes no argument, so the output path is handed over through cfgEnv and must
    // be set before that call. cPath_ keeps the path for stop(), which removes the file.
    cPath_ = testTempPath("parse_proc_test", "out.c");
    cfgEnv.backendOutputName = cPath_;
    ASSERT_TRUE(irActive().irEmitBegin());
    // Statements outside a SUB or FUNCTION need a procedure to belong to, so the main procedure is
    // opened before parsing begins.
    Symbol* mainProc = newMainProc();
    astProcBegin(mainProc, -1);
    started_ = true;
  }

  // Safe to repeat: started_ makes a second call, or a call before the first start(), do nothing.
  // Output is finished while the module still exists, and the back end is released after the
  // module has ended. Both temporary files are removed, the source once it has been closed.
  void stop() {
    if (!started_) return;
    irActive().irEmitEnd();
    endParseModule();
    irReleaseBackend();
    remove(cPath_.c_str());
    closeSourceFile();
    remove(path_.c_str());
    started_ = false;
  }

  // Consumes the source opened by start(), so it is called once per start(). Tests that look at
  // symbols need this call even when they ignore its text, since the declarations are not read
  // before it.
  std::string parse() {
    return parseCapturingStdout();
  }

  // A row gets a module of its own, so rows can reuse names such as S or F without a duplicate
  // definition, and an error in one row leaves nothing behind for the next.
  void checkDiagnostics(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].source);
      start(cases[i].source, cases[i].lang);
      EXPECT_EQ(parse(), cases[i].diagnostics);
    }
  }

  // Finds a procedure in the global namespace, or gives null. The name is passed in upper case
  // although the sources write it in lower case: "sub s()" is found as "S". Members of a type are
  // not reached this way; those tests search the type's own symbol.
  static Symbol* proc(const char* name) {
    return symLookupByNameAndClass(symGlobalNamespace(), name, SYM_PROC, false, true);
  }

  std::string path_;
  std::string cPath_;
  bool started_ = false;
};

constexpr int32_t ZQ = CFG_LANG_ZQ, DEP = CFG_LANG_DEPRECATED, QB = CFG_LANG_QB;

// The error texts come in two layouts. ZQ rows expect the source line quoted after "in", while QB
// and DEP rows expect it on a line of its own with a caret under the offending token. Many headers
// are followed by a body and an END line that must add no further error, so these rows also check
// that the parser recovers from a refused header.
TEST_F(ProcTest, HeaderErrors) {
  const DiagCase cases[] = {
      {"declare sub s(byval a as integer)\n", ZQ, ""},
      {"function f()\n  f = 1\nend function\n", ZQ,
       "t.bas(1) error 147: Default types or suffixes are only valid in -lang deprecated or zqlite or qb in "
       "'function f()'\n"},
      {"function f()\n  f = 1\nend function\n", DEP, ""},
      {"sub s() as integer\nend sub\n", ZQ, "t.bas(1) error 17: Syntax error, found 'as' in 'sub s() as integer'\n"},
      {"sub s$()\nend sub\n", DEP, "t.bas(1) error 25: Invalid character, found 's'\nsub s$()\n    ^\n"},
      {"declare sub s alias \"\"\n", ZQ, "t.bas(1) error 304: ALIAS name string is empty in 'declare sub s alias \"\"'\n"},
      {"declare sub s lib \"\"\n", ZQ, "t.bas(1) error 305: LIB name string is empty in 'declare sub s lib \"\"'\n"},
      {"declare sub s alias 3\n", ZQ, "t.bas(1) error 17: Syntax error in 'declare sub s alias 3'\n"},
      {"declare operator + (byval a as integer, byval b as integer) as integer\n", ZQ,
       "t.bas(1) error 137: At least one parameter must be a user-defined type, at parameter 2 of "
       "operator.+(as integer, as integer) as integer in "
       "'declare operator + (byval a as integer, byval b as integer) as integer'\n"},
      {"operator andalso (byval a as integer, byval b as integer) as integer\nend operator\n", ZQ,
       "t.bas(1) error 157: Expected operator, found '(' in "
       "'operator andalso (byval a as integer, byval b as integer) as integer'\n"},
      {"declare operator let (byval a as integer)\n", ZQ,
       "t.bas(1) error 152: Operator must be a member function, before '(' in "
       "'declare operator let (byval a as integer)'\n"},
      {"constructor c()\nend constructor\nprint 1\n", ZQ,
       "t.bas(1) error 160: Expected class or UDT identifier, found 'c' in 'constructor c()'\n"},
      {"static sub s()\nend sub\n", ZQ, "t.bas(1) error 258: STATIC used on non-member procedure, before 's' in 'static sub s()'\n"},
      {"declare sub s __overload ()\n", QB,
       "t.bas(1) error 146: Only valid in -lang zq or deprecated or zqlite, found '__overload'\n"
       "declare sub s __overload ()\n"
       "              ^\n"},
      {"declare sub s()\ndeclare sub s()\n", ZQ, "t.bas(2) error 4: Duplicated definition in 'declare sub s()'\n"},
      {"declare constructor c()\n", ZQ, "t.bas(1) error 17: Syntax error, found 'constructor' in 'declare constructor c()'\n"},
      {"public declare sub s()\n", ZQ, "t.bas(1) error 17: Syntax error, found 'declare' in 'public declare sub s()'\n"},
      {"function f() as zstring\n  f = 0\nend function\n", ZQ,
       "t.bas(1) error 28: Expected pointer in 'function f() as zstring'\n"},
      {"declare function f() as zstring\n", ZQ, "t.bas(1) error 55: Fixed-len strings cannot be returned from functions in 'declare function f() as zstring'\n"},
      {"declare function f() as any\n", ZQ, "t.bas(1) error 24: Invalid data types in 'declare function f() as any'\n"},
      {"declare function f() as\n", ZQ, "t.bas(1) error 14: Expected identifier in 'declare function f() as'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

TEST_F(ProcTest, DefinitionAndBodyErrors) {
  const DiagCase cases[] = {
      {"sub s()\n  sub t()\n  end sub\n  print 1\nend sub\n", ZQ,
       "t.bas(2) error 61: Illegal inside functions in 'sub t()'\n"},
      // A skipped body ends at its own END, whatever EXIT it holds.
      {"sub s()\n  sub t()\n    exit sub\n  end sub\n  print 1\nend sub\n", ZQ,
       "t.bas(2) error 61: Illegal inside functions in 'sub t()'\n"},
      {"constructor c()\n  exit constructor\nend constructor\nx = 1\n", ZQ,
       "t.bas(1) error 160: Expected class or UDT identifier, found 'c' in 'constructor c()'\n"
       "t.bas(4) error 42: Variable not declared, x in 'x = 1'\n"},
      {"function f() as integer\nend function\n", ZQ, "t.bas(2) warning 13(1): Function result was not explicitly set\n"},
      {"function f() byref as integer\n  static x as integer\nend function\n", ZQ,
       "t.bas(3) error 316: Byref function result not set in 'end function'\n"},
      {"function f naked () as integer\nend function\n", ZQ, ""},
      {"function f() as integer\n  function = 3\nend function\n", ZQ, ""},
      {"sub s()\nend function\nprint 1\n", ZQ, "t.bas(2) error 125: Expected 'END SUB', found 'function' in 'end function'\n"},
      {"function f() as integer\n  f = 1\nend sub\n", ZQ,
       "t.bas(3) error 126: Expected 'END FUNCTION', found 'sub' in 'end sub'\n"},
      {"end sub\n", ZQ, "t.bas(1) error 112: END SUB or FUNCTION without SUB or FUNCTION, found 'end' in 'end sub'\n"},
      {"sub s()\n", ZQ, "t.bas(1) error 125: Expected 'END SUB' to close the SUB of line 1 before the end of the file in 'sub s()'\n"},
      {"__constructor c()\nend constructor\n", QB,
       "t.bas(1) error 146: Only valid in -lang zq, found '__constructor'\n__constructor c()\n^\n"},
      {"sub s()\nend sub\nsub s()\nend sub\n", ZQ, "t.bas(3) error 4: Duplicated definition in 'sub s()'\n"},
      {"sub s() constructor 100\nend sub\n", ZQ, "t.bas(1) error 189: Invalid priority attribute in 'sub s() constructor 100'\n"},
      {"sub s(byval x as integer) constructor\nend sub\n", ZQ,
       "t.bas(1) error 1: Argument count mismatch, before 'constructor' in 'sub s(byval x as integer) constructor'\n"},
      {"function f() as integer constructor\n  f = 1\nend function\n", ZQ,
       "t.bas(1) error 17: Syntax error, before 'constructor' in 'function f() as integer constructor'\n"},
      {"private sub s() export\nend sub\n", ZQ, "t.bas(1) error 17: Syntax error, found 'export' in 'private sub s() export'\n"},
      // A name taken by a variable: each refusal leaves the header reusable.
      {"dim v as integer\nsub v()\nend sub\ndeclare sub v()\nfunction v() as integer\n  return 1\nend function\n", ZQ,
       "t.bas(2) error 4: Duplicated definition in 'sub v()'\n"
       "t.bas(4) error 4: Duplicated definition in 'declare sub v()'\n"
       "t.bas(5) error 4: Duplicated definition in 'function v() as integer'\n"},
      {"sub eax()\nend sub\nprivate sub ebx()\nend sub\nsub ecx_()\nend sub\n", ZQ,
       "t.bas(1) warning 47(1): Use of reserved global or backend symbol EAX\n"
       "t.bas(3) warning 47(1): Use of reserved global or backend symbol EBX\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// What a definition leaves out is taken from the DECLARE, but what it states must agree: a missing
// convention passes after CDECL, whereas STDCALL gives error 41. A different default value is just
// a warning. In the BYREF result row one mismatch leads to three messages, because the body and
// END FUNCTION are still checked against a result by reference.
TEST_F(ProcTest, DefinitionsAgainstDeclarations) {
  const DiagCase cases[] = {
      {"declare sub s cdecl (byval a as integer)\nsub s(byval a as integer)\nend sub\n", ZQ, ""},
      {"declare sub s cdecl (byval a as integer)\nsub s stdcall (byval a as integer)\nend sub\n", ZQ,
       "t.bas(2) error 41: Calling convention does not match DECLARE prototype in 'sub s stdcall (byval a as integer)'\n"},
      {"declare function f(byval a as integer) as integer\nfunction f(byval a as integer) as double\n  f = 1\nend function\n",
       ZQ,
       "t.bas(2) error 40: Return type here does not match DECLARE prototype in "
       "'function f(byval a as integer) as double'\n"},
      {"declare sub s(byval a as integer)\nsub s(byref a as integer)\nend sub\n", ZQ,
       "t.bas(2) error 58: Type mismatch, at parameter 1 of S() in 'sub s(byref a as integer)'\n"},
      {"declare sub s(byval a as integer)\nsub s(byval a as long)\nend sub\n", ZQ,
       "t.bas(2) error 58: Type mismatch, at parameter 1 of S() in 'sub s(byval a as long)'\n"},
      {"declare sub s(byval a as integer)\nsub s(byval a as integer, byval b as integer)\nend sub\n", ZQ,
       "t.bas(2) error 1: Argument count mismatch in 'sub s(byval a as integer, byval b as integer)'\n"},
      {"declare sub s alias \"one\" ()\nsub s alias \"two\" ()\nend sub\n", ZQ,
       "t.bas(2) error 311: ALIAS name here does not match ALIAS given in DECLARE prototype, \"two\" in "
       "'sub s alias \"two\" ()'\n"},
      {"declare sub s(byval a as integer = 1)\nsub s(byval a as integer = 2)\nend sub\n", ZQ,
       "t.bas(2) warning 36(1): Mismatching parameter initializer at parameter 1 (A) of S()\n"},
      {"declare function f() byref as integer\nfunction f() as integer\n  f = 1\nend function\n", ZQ,
       "t.bas(2) error 20: Type mismatch in 'function f() as integer'\n"
       "t.bas(3) error 24: Invalid data types in 'f = 1'\n"
       "t.bas(4) error 316: Byref function result not set in 'end function'\n"},
      {"declare sub s()\nsub s()\nend sub\nsub s()\nend sub\n", ZQ,
       "t.bas(4) error 4: Duplicated definition in 'sub s()'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Member declarations go through the same header parser (options 0x3).
TEST_F(ProcTest, MemberHeaderErrors) {
  const char* const type = "type t\n  x as integer\n";
  // Refused headers often stand next to their accepted twin: LET with a BYVAL operand of its own
  // type is error 271, with BYREF it passes; DELETE wants a pointer, so BYVAL INTEGER is error
  // 236. A PROPERTY with a result may take one index, so two parameters are too many, and one
  // without a result takes the value to store, which cannot be optional.
  const DiagCase cases[] = {
      {"  declare operator cast() as t\nend type\n", ZQ,
       "t.bas(3) error 140: Parameter and result can't be of the same type in 'declare operator cast() as t'\n"},
      {"  declare operator let(byval rhs as t)\nend type\n", ZQ,
       "t.bas(3) error 271: Cloning operators (LET, Copy constructors) can't take a byval arg of the parent's type "
       "in 'declare operator let(byval rhs as t)'\n"},
      {"  declare operator let(byref rhs as t)\nend type\n", ZQ, ""},
      {"  declare constructor(byval o as t)\nend type\n", ZQ,
       "t.bas(3) error 271: Cloning operators (LET, Copy constructors) can't take a byval arg of the parent's type "
       "in 'declare constructor(byval o as t)'\n"},
      {"  declare operator new(byval size as uinteger) as any ptr\n  declare operator delete(byval p as any ptr)\n"
       "end type\n",
       ZQ, ""},
      {"  declare operator new(byref size as string) as any ptr\nend type\n", ZQ,
       "t.bas(3) error 235: Parameter must be an integer, at parameter 1 of T.operator.new(as string) as any ptr "
       "in 'declare operator new(byref size as string) as any ptr'\n"},
      {"  declare operator delete(byval p as integer)\nend type\n", ZQ,
       "t.bas(3) error 236: Parameter must be a pointer, at parameter 1 of T.operator.delete(as integer) in "
       "'declare operator delete(byval p as integer)'\n"},
      {"  declare operator next(byref e as t) as integer\nend type\n", ZQ, ""},
      {"  declare operator next(byref e as t) as boolean\nend type\n", ZQ,
       "t.bas(3) error 141: Invalid result type for this operator in 'declare operator next(byref e as t) as boolean'\n"},
      {"  declare operator + (byval v as integer) as t\nend type\n", ZQ,
       "t.bas(3) error 153: Operator cannot be a member function (TODO), found '(' in "
       "'declare operator + (byval v as integer) as t'\n"},
      {"  declare property p(byval i as integer, byval j as integer) as integer\nend type\n", ZQ,
       "t.bas(3) error 190: PROPERTY GET should have no parameter, or just one if indexed in "
       "'declare property p(byval i as integer, byval j as integer) as integer'\n"},
      {"  declare property p(byval v as integer = 1)\nend type\n", ZQ,
       "t.bas(3) error 145: Parameter cannot be optional, at parameter 1 of p() in "
       "'declare property p(byval v as integer = 1)'\n"},
      {"  declare destructor(byval o as integer)\nend type\n", ZQ,
       "t.bas(3) error 159: A destructor should not have any parameters in 'declare destructor(byval o as integer)'\n"},
      {"  declare sub m()\nend type\nsub t.m()\n  x = 2\nend sub\n", ZQ, ""},
      {"  declare sub m()\nend type\nsub t.m()\nend sub\nsub t.m()\nend sub\n", ZQ,
       "t.bas(7) error 4: Duplicated definition in 'sub t.m()'\n"},
      {"  declare sub m()\nend type\nsub t.other()\nend sub\n", ZQ,
       "t.bas(5) error 158: Declaration outside the original namespace or class in 'sub t.other()'\n"},
  };
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(type) + c.source, c.lang);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

// The statement exists outside ZQ and at module level, hence the refusals in the first and last
// rows. In "deflng ab" a comma is expected after the first letter, and the message names the whole
// word "ab".
TEST_F(ProcTest, DefTypeErrors) {
  const DiagCase cases[] = {
      {"defint a-z\n", ZQ, "t.bas(1) error 146: Only valid in -lang deprecated or zqlite or qb, found 'defint' in 'defint a-z'\n"},
      {"deflng ab\n", QB, "t.bas(1) error 16: Expected ',', found 'ab'\ndeflng ab\n       ^\n"},
      {"defstr s, x-z\n", DEP, ""},
      {"sub s()\n  defint a\nend sub\n", DEP, "t.bas(2) error 61: Illegal inside functions\n  defint a\n  ^\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Each row sets the letter table; the listed names then take the types.
TEST_F(ProcTest, DefTypeRangesSetTheLetterTable) {
  struct Row {
    const char* source;
    int32_t lang;
    const char* names;  // one letter each
    // Room for four letters. Rows with fewer leave the rest zero, and those entries are not read
    // because the loop stops at the end of names.
    Dtype types[4];
  };
  // DEFINT means SHORT in QB but INTEGER in DEP. A reversed range such as z-a covers the same
  // letters as a-z. Letters outside the ranges show the dialect's default: t and d stay INTEGER in
  // DEP, b stays SINGLE in QB. The "deflng ab" row shows that the letter before the error still
  // takes effect, so a is LONG.
  const Row rows[] = {
      {"defint a-z\n", QB, "akz", {DT_SHORT, DT_SHORT, DT_SHORT}},
      {"defint a-z\n", DEP, "akz", {DT_INTEGER, DT_INTEGER, DT_INTEGER}},
      {"defstr s, x-z\n", DEP, "sxzt", {DT_STRING, DT_STRING, DT_STRING, DT_INTEGER}},
      {"defdbl z-a\n", QB, "amz", {DT_DOUBLE, DT_DOUBLE, DT_DOUBLE}},
      {"deflng ab\n", QB, "ab", {DT_LONG, DT_SINGLE}},
      {"defulongint u: defbyte b-c\n", DEP, "ubcd", {DT_ULONGINT, DT_BYTE, DT_BYTE, DT_INTEGER}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    start(row.source, row.lang);
    // The text is dropped on purpose: "deflng ab" prints an error here, and DefTypeErrors already
    // checks its wording. What counts in this test is the state of the letter table afterwards.
    parse();
    for (size_t i = 0; row.names[i]; ++i)
      EXPECT_EQ(symGetDefType(std::string(1, row.names[i])), row.types[i]) << row.names[i];
  }
}

TEST_F(ProcTest, FunctionWithoutAsTakesTheLetterType) {
  // FN starts with f, which DEFSTR has set to STRING, so it may return "x". GN starts with g,
  // which no statement touched, and falls back to SINGLE, the QB default.
  start("defstr f\nfunction fn()\n  fn = \"x\"\nend function\nfunction gn()\n  gn = 1\nend function\n", QB);
  EXPECT_EQ(parse(), "");
  ASSERT_NE(proc("FN"), nullptr);
  EXPECT_EQ(proc("FN")->dtype, Dtype(DT_STRING));
  ASSERT_NE(proc("GN"), nullptr);
  EXPECT_EQ(proc("GN")->dtype, Dtype(DT_SINGLE));
}

TEST_F(ProcTest, DefinitionRenamesTheDeclaredParameters) {
  // The first parameter has no name in the DECLARE and the second has another one. The definition
  // must complete the symbol made by the DECLARE, so the names found in its list afterwards are
  // FIRST and SECOND.
  start("declare sub s(byval as integer, byref b as string)\nsub s(byval first as integer, byref second as string)\nend sub\n");
  EXPECT_EQ(parse(), "");
  Symbol* s = proc("S");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->stats & SYM_STATS_PROCDEFINED);
  Symbol* p = s->proc.paramList.head;
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "FIRST");
  ASSERT_NE(p->next, nullptr);
  EXPECT_STREQ(p->next->name, "SECOND");
  // Renaming leaves the passing mode as it was declared.
  EXPECT_EQ(p->next->param.paramMode, PARAM_BYREF);
}

// S names its convention in the DECLARE alone and T in a definition that has no DECLARE, so both
// sources of the value are covered.
TEST_F(ProcTest, DefinitionTakesTheDeclaredConvention) {
  start("declare sub s cdecl ()\nsub s()\nend sub\nsub t pascal ()\nend sub\n");
  EXPECT_EQ(parse(), "");
  ASSERT_NE(proc("S"), nullptr);
  EXPECT_EQ(proc("S")->proc.callConv, CALLCONV_CDECL);
  ASSERT_NE(proc("T"), nullptr);
  EXPECT_EQ(proc("T")->proc.callConv, CALLCONV_PASCAL);
}

TEST_F(ProcTest, ConventionKeywords) {
  struct Row {
    const char* source;
    bool noThiscall;
    int32_t conv;
  };
  // __thiscall appears twice: it gives CALLCONV_THISCALL normally and falls back to CALLCONV_CDECL
  // when the option turns it off. A header without a keyword gives CALLCONV_CDECL here.
  const Row rows[] = {
      {"declare sub s()\n", false, CALLCONV_CDECL},
      {"declare sub s pascal ()\n", false, CALLCONV_PASCAL},
      {"declare sub s stdcall ()\n", false, CALLCONV_STDCALL_MS},
      {"declare sub s __thiscall ()\n", false, CALLCONV_THISCALL},
      {"declare sub s __thiscall ()\n", true, CALLCONV_CDECL},
      {"declare sub s __fastcall ()\n", false, CALLCONV_FASTCALL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    start(row.source);
    // Set between the two calls: start() prepares the options first, and the header that depends
    // on this one is not read until parse().
    cfgSetOption(CFG_OPT_NOTHISCALL, row.noThiscall ? -1 : 0);
    EXPECT_EQ(parse(), "");
    ASSERT_NE(proc("S"), nullptr);
    EXPECT_EQ(proc("S")->proc.callConv, row.conv);
  }
}

TEST_F(ProcTest, ModuleConstructorsAreQueuedWithTheirPriority) {
  // 101 is just inside the accepted range: DefinitionAndBodyErrors shows that priority 100 is
  // refused with error 189. LATE has no priority, and PLAIN is the control that must not be
  // queued.
  start("sub early() constructor 101\nend sub\nsub late() destructor\nend sub\nsub plain()\nend sub\n");
  EXPECT_EQ(parse(), "");
  auto ctors = symModuleCtors();
  auto dtors = symModuleDtors();
  Symbol* early = proc("EARLY");
  Symbol* late = proc("LATE");
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  EXPECT_NE(std::find(ctors.begin(), ctors.end(), early), ctors.end());
  EXPECT_EQ(symProcGetExtension(early)->ctorPriority, 101);
  EXPECT_NE(std::find(dtors.begin(), dtors.end(), late), dtors.end());
  EXPECT_EQ(std::find(ctors.begin(), ctors.end(), proc("PLAIN")), ctors.end());
}

TEST_F(ProcTest, ExportMakesTheProcedurePublic) {
  start("sub s() export\nend sub\n");
  EXPECT_EQ(parse(), "");
  ASSERT_NE(proc("S"), nullptr);
  EXPECT_TRUE(proc("S")->attrib & SYM_ATTRIB_EXPORT);
  EXPECT_TRUE(proc("S")->attrib & SYM_ATTRIB_PUBLIC);
  // EXPORT on one procedure reaches beyond its symbol: it also switches on the option for the
  // whole module.
  EXPECT_EQ(cfgGetOption(CFG_OPT_EXPORT), -1);
}

TEST_F(ProcTest, OptionPrivateMakesDefinitionsPrivate) {
  // OPTION PRIVATE works from its own line onward. A was defined earlier and keeps the public
  // default set in start(), B follows it and becomes private, and C stays public because its
  // header says so.
  start("sub a()\nend sub\noption private\nsub b()\nend sub\npublic sub c()\nend sub\n", DEP);
  EXPECT_EQ(parse(), "");
  ASSERT_NE(proc("A"), nullptr);
  ASSERT_NE(proc("B"), nullptr);
  ASSERT_NE(proc("C"), nullptr);
  EXPECT_TRUE(proc("A")->attrib & SYM_ATTRIB_PUBLIC);
  EXPECT_TRUE(proc("B")->attrib & SYM_ATTRIB_PRIVATE);
  EXPECT_TRUE(proc("C")->attrib & SYM_ATTRIB_PUBLIC);
}

TEST_F(ProcTest, ReturnMethodFollowsTheOptionText) {
  // The three texts must end as three different values, and none of them is an error. In
  // particular "x87" does not give the same value as " fpu ", which is written with blanks around
  // it.
  start("declare function f() as double option(\" fpu \")\ndeclare function g() as single option(\"sse\")\n"
        "declare function h() as double option(\"x87\")\n");
  EXPECT_EQ(parse(), "");
  ASSERT_NE(proc("F"), nullptr);
  EXPECT_EQ(proc("F")->proc.returnMethod, 0);
  EXPECT_EQ(proc("G")->proc.returnMethod, 1);
  EXPECT_EQ(proc("H")->proc.returnMethod, 2);
}

TEST_F(ProcTest, GlobalOperatorsTakeTheirUnaryForm) {
  struct Row {
    const char* source;
    int64_t op;
  };
  // The number of parameters decides the form: minus with one operand is AST_OP_NEG, with two it
  // is AST_OP_SUB.
  const Row rows[] = {
      {"declare operator - (byref a as e) as e\n", AST_OP_NEG},
      {"declare operator + (byref a as e) as e\n", AST_OP_PLUS},
      {"declare operator - (byref a as e, byval b as integer) as e\n", AST_OP_SUB},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    // The enum supplies the user-defined operand that a global operator needs; with plain integers
    // the header would be refused with error 137.
    start(std::string("enum e\n  one\nend enum\n") + row.source);
    EXPECT_EQ(parse(), "");
    // The operator is looked up under the form it should have resolved to. A minus with one
    // operand filed as a subtraction would not be found under AST_OP_NEG.
    Symbol* chain = symGetOpOverloads(nullptr, int(row.op));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(symProcGetExtension(chain)->opIndex, row.op);
  }
}

TEST_F(ProcTest, RefusedDefinitionsStillParseTheirBodies) {
  // The second body is parsed under an automatic name: its own error shows.
  start("sub s()\nend sub\nsub s()\n  x = 1\nend sub\nprint 2\n");
  // Two messages and no third: END SUB closes the refused body properly, so "print 2" is read as a
  // module-level statement and adds nothing.
  EXPECT_EQ(parse(),
            "t.bas(3) error 4: Duplicated definition in 'sub s()'\n"
            "t.bas(4) error 42: Variable not declared, x in 'x = 1'\n");
}

// SUB t.m is parsed inside t, where its fields resolve; END SUB leaves t. An
// unknown member is registered in t all the same.
TEST_F(ProcTest, MemberDefinitionsEnterAndLeaveTheirType) {
  start("type t\n  x as integer\n  declare sub m()\nend type\nsub t.m()\n  x = 2\nend sub\n"
        "sub t.other()\nend sub\ndim shared y as integer\n");
  // Taken after start(), which may already have opened contexts, and compared after parse(). Equal
  // depths mean that entering t was undone for the accepted body and for the refused one alike.
  int64_t depth = symContextDepth();
  // The assignment to x adds no message although ZQ requires declared variables, which shows that
  // the name was resolved as a field of t.
  EXPECT_EQ(parse(), "t.bas(8) error 158: Declaration outside the original namespace or class in 'sub t.other()'\n");
  EXPECT_EQ(symContextDepth(), depth);
  EXPECT_EQ(symCurrentNamespace(), symGlobalNamespace());
  Symbol* t = symLookupByNameAndClass(symGlobalNamespace(), "T", SYM_STRUCT, false, true);
  ASSERT_NE(t, nullptr);
  Symbol* m = symLookupByNameAndClass(t, "M", SYM_PROC, false, false);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->stats & SYM_STATS_PROCDEFINED);
  EXPECT_NE(symLookupByNameAndClass(t, "OTHER", SYM_PROC, false, false), nullptr);
  // Y is declared after both member bodies. Finding it in the global namespace confirms that the
  // parser had left t by then; otherwise the variable would have been registered elsewhere.
  EXPECT_NE(symLookupByNameAndClass(symGlobalNamespace(), "Y", SYM_VAR, false, true), nullptr);
}

}  // namespace
