// SCOPE, NAMESPACE, USING, EXTERN and WITH blocks, the address-of operators
// and NEW/DELETE, parsed in process: the diagnostics of bad forms and the
// parser state that the blocks open and restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "test_support.h"

namespace {

constexpr int32_t ZQ = CFG_LANG_ZQ, ZQLITE = CFG_LANG_ZQLITE, QB = CFG_LANG_QB;

// Fixture for one source at a time. After parse() the parser state and the symbols stay readable
// until stop() or the next start(), so the tests make their state checks in between.
class BlockTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start(const std::string& source, int32_t lang = ZQ) {
    stop();
    setParseTestOptions(lang);
    // The handler table is emptied before the install calls refill it, so a handler set by an
    // earlier test in the same process cannot linger.
    parseExprHandlers = {};
    parseExprInstallHandlers();
    parseDeclInstall();
    parseTypeInstall();
    parseProcInstall();
    parseFlowInstallHandlers();
    parseBlockInstall();
    // Adapts parseDataType() to the handler's signature, and is assigned after the installs so
    // that none of them replaces it. The handler has an attribute result that parseDataType() does
    // not take, so it is reported as 0.
    parseExprHandlers.dataType = [](Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t* attrib,
                                    int64_t options) {
      // parseDataType() needs somewhere to report whether a length was given; the handler has no
      // parameter for it, so the answer is dropped.
      bool lengthGiven = false;
      *attrib = 0;
      return parseDataType(dtype, subtype, length, &lengthGiven, options);
    };

    ASSERT_TRUE(source_.open(testTempPath("parse_block_test", "source.bas"), source));
  }

  // Reached with nothing open as well: start() calls it before the first source, and BlockState
  // calls it before TearDown does so again. Closing twice therefore has to stay harmless.
  void stop() { source_.close(); }

  std::string parse() {
    return parseCapturingStdout();
  }

  // Runs each row in a fresh parser under the row's own dialect. The whole output is compared, so
  // an empty string means that no message at all may appear, and an extra follow-on error fails
  // the row.
  void checkDiagnostics(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].source);
      start(cases[i].source, cases[i].lang);
      EXPECT_EQ(parse(), cases[i].diagnostics);
    }
  }

  ParseSource source_;
};

TEST_F(BlockTest, BlockErrors) {
  // A closer without its opener has its own error, but a wrong closer inside an open block asks
  // for the right one: END WITH within SCOPE expects 'END SCOPE'. A keyword such as print is
  // refused as a global namespace name and accepted inside namespace a. NAMESPACE may not open
  // within a procedure or a SCOPE. A NAMESPACE line without a name is a valid opener, while USING
  // needs an existing namespace.
  const DiagCase cases[] = {
      {"scope\n  dim x as integer\nend scope\n", ZQ, ""},
      {"end scope\n", ZQ, "t.bas(1) error 113: END SCOPE without SCOPE, found 'end' in 'end scope'\n"},
      {"end namespace\n", ZQ, "t.bas(1) error 114: END NAMESPACE without NAMESPACE, found 'end' in 'end namespace'\n"},
      {"end extern\n", ZQ, "t.bas(1) error 115: END EXTERN without EXTERN, found 'end' in 'end extern'\n"},
      {"end with\n", ZQ, "t.bas(1) error 109: END WITH without WITH, found 'end' in 'end with'\n"},
      {"scope\nend with\nend scope\n", ZQ, "t.bas(2) error 95: Expected 'END SCOPE' in 'end with'\n"},
      // Without the dialect feature the whole block is skipped.
      {"scope\n  this is not parsed\nend scope\nprint 1\n", ZQLITE,
       "t.bas(1) error 146: Only valid in -lang zq or deprecated, found 'scope'\nscope\n^\n"},
      // In the qb dialect the block keywords are plain names.
      {"scope = 1\nnamespace = 2\n", QB, ""},
      {"namespace print\nend namespace\n", ZQ,
       "t.bas(1) error 4: Duplicated definition, found 'print' in 'namespace print'\n"},
      {"namespace a\n  namespace print\n  end namespace\nend namespace\n", ZQ, ""},
      {"dim v as integer\nnamespace v\nend namespace\n", ZQ,
       "t.bas(2) error 4: Duplicated definition v in 'namespace v'\n"},
      {"namespace 1\nend namespace\n", ZQ,
       "t.bas(1) error 14: Expected identifier in 'namespace 1'\n"},
      {"sub s()\n  namespace n\n  end namespace\nend sub\n", ZQ,
       "t.bas(2) error 61: Illegal inside functions in 'namespace n'\n"},
      {"scope\n  namespace n\n  end namespace\nend scope\n", ZQ,
       "t.bas(2) error 96: Illegal inside a compound statement or scoped block in 'namespace n'\n"},
      {"namespace\n  extern \"c\"\n  end extern\nend namespace\n", ZQ,
       "t.bas(2) error 122: Illegal inside a NAMESPACE block in 'extern \"c\"'\n"},
      {"using nowhere\n", ZQ, "t.bas(1) error 8: Undefined symbol, found 'nowhere' in 'using nowhere'\n"},
      {"dim v as integer\nusing v\n", ZQ, "t.bas(2) error 20: Type mismatch, found 'v' in 'using v'\n"},
      {"using 1\n", ZQ, "t.bas(1) error 14: Expected identifier in 'using 1'\n"},
      {"namespace a\nend namespace\nnamespace b\nend namespace\nusing a, b\n", ZQ, ""},
      {"extern \"pascal\"\nend extern\n", ZQ, "t.bas(1) error 17: Syntax error, found 'pascal' in 'extern \"pascal\"'\n"},
      {"extern \"C++\"\nend extern\n", ZQ, ""},
      {"with 1\nend with\n", ZQ, "t.bas(1) error 24: Invalid data types in 'with 1'\n"},
      {"with\nend with\n", ZQ, "t.bas(1) error 14: Expected identifier in 'with'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// What the openers change and the closers put back.
TEST_F(BlockTest, BlockState) {
  // The state expected once the source has been read to its end, with blocks deliberately left
  // open in many rows.
  const struct {
    const char* source;
    // Counts one level per name, not per statement: namespace a.b.c gives 3 and its single END
    // NAMESPACE returns to 0. With a open, b.c raises the depth from 1 to 3 and its closer goes
    // back to 1.
    int64_t nsDepth;
    bool inScope;
    // An unknown linkage name such as "pascal" still opens the block, with C mangling, although
    // BlockErrors expects a syntax error for it. That is why its END EXTERN brings no second error
    // there.
    int64_t mangleMode;
    TokenId top;  // opener of the block left on top, 0 for none
  } cases[] = {
      {"namespace a.b.c\n", 3, false, 0, TK_NAMESPACE},
      {"namespace a.b.c\nend namespace\n", 0, false, 0, 0},
      {"namespace a\nnamespace b.c\nend namespace\n", 1, false, 0, TK_NAMESPACE},
      {"scope\nnamespace\n", 0, true, 0, TK_SCOPE},
      {"scope\n", 0, true, 0, TK_SCOPE},
      {"scope\nscope\nend scope\n", 0, true, 0, TK_SCOPE},
      {"scope\nscope\nend scope\nend scope\n", 0, false, 0, 0},
      {"extern \"WINDOWS-MS\"\n", 0, false, MANGLE_WINDOWS_MS, TK_EXTERN},
      {"namespace\n", 1, false, 0, TK_NAMESPACE},
      {"extern \"rtlib\"\nnamespace n\nextern \"c++\"\nend extern\n", 1, false, MANGLE_RTLIB, TK_NAMESPACE},
      {"extern \"pascal\"\n", 0, false, MANGLE_C, TK_EXTERN},
      {"extern \"c\"\nend extern\n", 0, false, MANGLE_NONE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    // The messages are ignored here because some rows are rejected on purpose: NAMESPACE inside
    // SCOPE is refused, and the state must then be as if only the SCOPE had been opened.
    parse();
    EXPECT_EQ(parser.nsDepth, c.nsDepth);
    EXPECT_EQ((parser.flags & PCTX_IN_SCOPE) != 0, c.inScope);
    EXPECT_EQ(parser.mangleMode, c.mangleMode);
    // The mode is held twice, in the parser and in the symbol context, and both have to change and
    // be restored together.
    EXPECT_EQ(symCtx().externMode, c.mangleMode);
    EXPECT_EQ(parser.lastBlockId, c.top);
    stop();
  }
}

TEST_F(BlockTest, NamespacesNestAndReopen) {
  // The first statement opens a and b at once, and its one END NAMESPACE closes both. The two
  // later blocks reopen a alone, so its close count goes 1, 2, 3 while that of b stays at 1.
  start("namespace a.b\n  dim shared x as integer\nend namespace\n"
        "namespace a\n  dim shared y as integer\nend namespace\n"
        "namespace a\nend namespace\n");
  EXPECT_EQ(parse(), "");
  // Lookups use upper-case names because that is how the symbols are stored. Each one searches a
  // given namespace, so X has to be found in the nested b and Y in a itself.
  Symbol* a = symLookupByNameAndClass(symGlobalNamespace(), "A", SYM_NAMESPACE, false, true);
  ASSERT_NE(a, nullptr);
  Symbol* b = symLookupByNameAndClass(a, "B", SYM_NAMESPACE, false, true);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(symLookupByNameAndClass(b, "X", SYM_VAR, false, true), nullptr);
  EXPECT_NE(symLookupByNameAndClass(a, "Y", SYM_VAR, false, true), nullptr);
  // One symbol for the three openings of a; its nested b was closed once.
  EXPECT_EQ(a->ns.closeCount, 3);
  EXPECT_EQ(b->ns.closeCount, 1);
  EXPECT_EQ(symCurrentNamespace(), symGlobalNamespace());
}

// Past 64 levels the statement stops; what it opened stays open and one
// END NAMESPACE closes it all.
TEST_F(BlockTest, NamespaceDepthLimit) {
  // Builds 70 names, n0 to n69. The first 64, n0 to n63, fill the allowed levels, so the error
  // falls on n64.
  std::string names = "n0";
  for (int i = 1; i < 70; ++i) names += ".n" + std::to_string(i);
  start("namespace " + names + "\n");
  std::string diagnostics = parse();
  // rfind() with position 0 matches only at the start of the text, so this checks the beginning of
  // the message and leaves out the long source line quoted after it.
  EXPECT_EQ(diagnostics.rfind("t.bas(1) error 27: Recursion level too deep, found 'n64'", 0), 0u) << diagnostics;
  EXPECT_EQ(parser.nsDepth, 64);
  stop();
  // A fresh parse of the same names, now with a closer: the depth has to fall from 64 to 0 in one
  // step, with the current namespace back at the global one.
  start("namespace " + names + "\nend namespace\n");
  parse();
  EXPECT_EQ(parser.nsDepth, 0);
  EXPECT_EQ(parser.lastBlockId, 0);
  EXPECT_EQ(symCurrentNamespace(), symGlobalNamespace());
}

TEST_F(BlockTest, AddressOfErrors) {
  const char* decl =
      "type T\n  bits : 3 as integer\n  x as integer\nend type\ndim t as T\ndim a as integer\n"
      "dim p as any ptr\ndim s as string\ndeclare function f overload(x as integer) as integer\n"
      "declare function f overload(x as double) as double\n";
  // VARPTR and STRPTR read a plain operand up to the closing parenthesis, so a + 1 stops at '+'.
  // With inner parentheses a full expression is read, and (a + 1) fails later because it has no
  // address, while (a) passes. A bit field is refused too. For PROCPTR a procedure type selects
  // the overload: one taking a double matches, one taking a string matches neither, and a type
  // that is no procedure is an error of its own.
  const struct {
    const char* use;
    const char* diagnostics;
  } cases[] = {
      {"p = @a\np = varptr(t.x)\np = @t\np = strptr(s)\np = sadd(s)\np = procptr(f)\n", ""},
      {"p = @(a + 1)\n", "t.bas(11) error 24: Invalid data types, for @ or VARPTR in 'p = @(a + 1)'\n"},
      {"p = varptr(a + 1)\n", "t.bas(11) error 7: Expected ')', found '+' in 'p = varptr(a + 1)'\n"},
      {"p = varptr(t.x + 1)\n", "t.bas(11) error 7: Expected ')', found '+' in 'p = varptr(t.x + 1)'\n"},
      {"p = varptr((a))\np = strptr((s))\n", ""},
      {"p = varptr((a + 1))\n", "t.bas(11) error 24: Invalid data types, for @ or VARPTR, found ')' in 'p = varptr((a + 1))'\n"},
      {"p = strptr(s + s)\n", "t.bas(11) error 7: Expected ')', found '+' in 'p = strptr(s + s)'\n"},
      {"p = strptr((s + s))\n", "t.bas(11) error 24: Invalid data types, for STRPTR, found ')' in 'p = strptr((s + s))'\n"},
      {"p = @t.bits\n", "t.bas(11) error 24: Invalid data types in 'p = @t.bits'\n"},
      {"p = varptr a\n", "t.bas(11) error 6: Expected '(', found 'a' in 'p = varptr a'\n"},
      {"p = varptr(a\n", "t.bas(11) error 7: Expected ')' in 'p = varptr(a'\n"},
      {"p = strptr(1)\n", "t.bas(11) error 24: Invalid data types, found ')' in 'p = strptr(1)'\n"},
      {"p = sadd(a)\n", "t.bas(11) error 24: Invalid data types, found ')' in 'p = sadd(a)'\n"},
      {"p = procptr(nothing)\n", "t.bas(11) error 8: Undefined symbol, found 'nothing' in 'p = procptr(nothing)'\n"},
      {"p = procptr(a)\n", "t.bas(11) error 24: Invalid data types, before ')' in 'p = procptr(a)'\n"},
      {"p = procptr(f, integer)\n",
       "t.bas(11) error 24: Invalid data types, before ')' in 'p = procptr(f, integer)'\n"},
      {"p = procptr(f, function(as double) as double)\n", ""},
      {"p = procptr(f, function(as string) as integer)\n",
       "t.bas(11) error 99: No matching overloaded function, before ')' in 'p = procptr(f, function(as string) as "
       "integer)'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    start(std::string(decl) + c.use);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

TEST_F(BlockTest, NewAndDeleteErrors) {
  const char* decl = "type T\n  x as integer\nend type\ndim p as integer ptr\ndim a as any ptr\ndim n as integer\n";
  // The first row holds the valid forms, placement NEW and both kinds of DELETE included. { ANY }
  // is the one initializer NEW[] takes, and it is accepted for integer elements but not for
  // strings. Deleting an ANY pointer only warns, whereas deleting a variable that is not a pointer
  // is an error.
  const struct {
    const char* use;
    const char* diagnostics;
  } cases[] = {
      {"p = new integer\np = new integer(3)\np = new integer[n]\np = new integer[10] {any}\n"
       "p = new(p) integer\ndelete p\ndelete[] p\n",
       ""},
      {"a = new string[2] {any}\n", "t.bas(7) error 24: Invalid data types, found 'any' in 'a = new string[2] {any}'\n"},
      {"a = new zstring\n",
       "t.bas(7) error 201: The NEW operator cannot be used with fixed-length strings in 'a = new zstring'\n"},
      {"p = new integer[2] {1}\n",
       "t.bas(7) error 200: The NEW[] operator only supports the { ANY } initialization in "
       "'p = new integer[2] {1}'\n"},
      {"p = new integer[2](1)\n",
       "t.bas(7) error 200: The NEW[] operator only supports the { ANY } initialization, before '(' in "
       "'p = new integer[2](1)'\n"},
      // -1 becomes the largest count, which no allocation can hold.
      {"p = new integer[-1]\n",
       "t.bas(7) warning 25(1): Overflow in constant conversion\nt.bas(7) error 50: Array too big in "
       "'p = new integer[-1]'\n"},
      {"p = new integer[2\n", "t.bas(7) error 66: Expected ']' in 'p = new integer[2'\n"},
      {"delete[ p\n", "t.bas(7) error 66: Expected ']', found 'p' in 'delete[ p'\n"},
      {"delete n\n", "t.bas(7) error 28: Expected pointer in 'delete n'\n"},
      {"delete 1\n", "t.bas(7) error 24: Invalid data types in 'delete 1'\n"},
      {"delete a\n", "t.bas(7) warning 22(1): Deleting ANY pointers is undefined\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    start(std::string(decl) + c.use);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

// PROCPTR with VIRTUAL: the byte offset of the method's slot from the
// object's table pointer; a method without a slot gets the marker value.
TEST_F(BlockTest, ProcPtrVirtualOffsets) {
  // Slots follow the order of declaration and are 8 bytes wide: name has slot 0 at offset 0 and
  // act has slot 1 at offset 8. An abstract method takes a slot like a virtual one. plain is not
  // virtual, so it gets the marker -2147483648, the lowest 32-bit value, which cannot be mistaken
  // for an offset.
  start("type animal extends object\n  declare virtual function name() as string\n"
        "  declare abstract sub act()\n  declare sub plain()\nend type\n"
        "const v1 = procptr(animal.name, virtual)\nconst v2 = procptr(animal.act, virtual)\n"
        "const v3 = procptr(animal.plain, virtual)\n");
  EXPECT_EQ(parse(), "");
  const struct {
    const char* name;
    int64_t value;
  } cases[] = {{"V1", 0}, {"V2", 8}, {"V3", -2147483648LL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The offsets are constants worked out during parsing, so they can be read from the constant's
    // symbol without running a program.
    Symbol* sym = symLookupByNameAndClass(symGlobalNamespace(), c.name, SYM_CONST, false, true);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->con.value.i, c.value);
  }
}

TEST_F(BlockTest, NewOfObjectsErrors) {
  const char* decl =
      "type C\n  n as integer\n  declare constructor()\n  declare constructor(v as integer)\nend type\n"
      "type A\n  n as integer\n  declare constructor(v as integer)\nend type\n"
      "type H\n  n as integer\n  private:\n  declare constructor()\nend type\n"
      "type D\n  n as integer\n  private:\n  declare destructor()\nend type\n"
      "dim pc as C ptr\ndim pa as A ptr\ndim ph as H ptr\ndim pd as D ptr\n";
  // NEW[] has no arguments to hand to its elements, so it depends on an accessible default
  // constructor: A has none and H hides its own. C[2](1) is refused even though C has a
  // constructor that takes an integer. For D it is the DELETE that fails, since that is where the
  // destructor is needed.
  const struct {
    const char* use;
    const char* diagnostics;
  } cases[] = {
      {"pc = new C\npc = new C(1)\npc = new C[2]\npa = new A(3)\n", ""},
      {"pa = new A\n", "t.bas(24) error 183: TYPE or CLASS has no default constructor in 'pa = new A'\n"},
      {"pa = new A[2]\n", "t.bas(24) error 183: TYPE or CLASS has no default constructor in 'pa = new A[2]'\n"},
      {"pc = new C[2](1)\n",
       "t.bas(24) error 199: The NEW[] operator does not allow explicit calls to constructors, before '(' in "
       "'pc = new C[2](1)'\n"},
      {"ph = new H[2]\n", "t.bas(24) error 204: The default constructor has no public access in 'ph = new H[2]'\n"},
      {"delete pd\n", "t.bas(24) error 206: Destructor has no public access in 'delete pd'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    start(std::string(decl) + c.use);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

}  // namespace
