// TYPE and UNION declarations, type aliases and member access, parsed in
// process: the diagnostics of bad declarations and accesses, the layout the
// declarations produce, and what the aliases stand for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "test_support.h"

namespace {

// Dialect codes for the tables below, where the last words of a case often hinge on which dialect
// reads it.
constexpr int32_t ZQ = CFG_LANG_ZQ, QB = CFG_LANG_QB;

// Each test goes through start(), parse() and then, where it needs them, lookups of what was
// declared. The lookups have to come before the next start() or stop(), because closing the source
// ends the setup they read from.
class TypeTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Opens source as a fresh parse in the given dialect. It closes the former source first, so one
  // test can call it in a loop. It returns nothing because ASSERT_TRUE can only be used in a void
  // function.
  void start(const std::string& source, int32_t lang = ZQ) {
    stop();
    // The dialect is passed again on each start, so a QB case in a table does not carry over to
    // the ZQ case after it.
    setParseTestOptions(lang);
    parseExprInstallHandlers();
    parseDeclInstall();
    parseProcInstall();
    parseTypeInstall();

    ASSERT_TRUE(source_.open(testTempPath("parse_type_test", "source.bas"), source));
  }

  // Also runs when nothing is open: the first start() of a test calls it before a source was ever
  // opened.
  void stop() { source_.close(); }

  // Returns the text printed while parsing. The tests compare it whole, so an empty string means
  // that the source was accepted without a message.
  std::string parse() {
    return parseCapturingStdout();
  }

  // Looks a name up in the global namespace, restricted to one symbol class. Callers pass the name
  // in upper case, such as LATER for a type the source spells Later.
  static Symbol* find(const char* name, int64_t symClass) {
    return symLookupByNameAndClass(symGlobalNamespace(), name, symClass, false, true);
  }

  // Looks among the members of udt itself. Members of anonymous unions and types nested in T are
  // asked for on T as well, and callers give field names in lower case.
  static Symbol* field(Symbol* udt, const char* name) {
    return symLookupByNameAndClass(udt, name, SYM_FIELD, false, false);
  }

  // Runs each case as a source of its own and compares the printed text exactly. A missing
  // message, a surplus one or a different order therefore fails. A failed comparison does not stop
  // the loop, so one run shows every broken case.
  void checkDiagnostics(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      // The cases share one comparison line, so the source text is what tells a reader which of
      // them failed.
      SCOPED_TRACE(cases[i].source);
      start(cases[i].source, cases[i].lang);
      EXPECT_EQ(parse(), cases[i].diagnostics);
    }
  }

  ParseSource source_;
};

// The expected text gives file, line, error number and message, then the token found and the
// source line. In the QB case the source line follows on a line of its own with a caret under the
// column. An empty string marks a form that has to stay legal, such as a field called end followed
// by its type.
TEST_F(TypeTest, DeclarationErrors) {
  const DiagCase cases[] = {
      {"type T\n  x as integer\n  s as string * 4\n  z as zstring * 4\nend type\n", ZQ, ""},
      {"union U\n  union\n    a as long\n  end union\nend union\n", ZQ,
       "t.bas(2) error 17: Syntax error, found 'union' in 'union'\n"},
      {"type T\n  end as integer\n  y as integer\nend type\n", ZQ, ""},
      {"union U\n  a as long\nend type\n", ZQ,
       "t.bas(3) error 19: Expected 'END TYPE' or 'END UNION', found 'end' in 'end type'\n"},
      {"type T\n  x as integer\nend\n", ZQ,
       "t.bas(3) error 19: Expected 'END TYPE' or 'END UNION', found 'end' in 'end'\n"},
      {"type T\nend type\n", ZQ,
       "t.bas(2) error 256: An ENUM, TYPE or UNION cannot be empty, found 'end' in 'end type'\n"},
      {"type T\n  x : 0 as integer\n  a(3) : 2 as integer\nend type\n", ZQ,
       "t.bas(2) error 17: Syntax error, before 'as' in 'x : 0 as integer'\n"
       "t.bas(3) error 17: Syntax error, before 'as' in 'a(3) : 2 as integer'\n"},
      {"type T : t as T : end type\n", ZQ,
       "t.bas(1) error 88: Recursive TYPE or UNION not allowed, found ':' in 'type T : t as T : end type'\n"},
      {"union U\n  private:\n  x as integer\nend union\n", ZQ,
       "t.bas(2) error 17: Syntax error, found 'private' in 'private:'\n"},
      {"type T\n  public\n  x as integer\nend type\n", ZQ, "t.bas(2) error 203: Expected ':' in 'public'\n"},
      {"type T\n  x as integer\n  x as long\nend type\n", ZQ,
       "t.bas(3) error 4: Duplicated definition, x in 'x as long'\n"},
      {"type T\n  x as integer\nend type\ntype T\n  y as integer\nend type\n", ZQ,
       "t.bas(4) error 4: Duplicated definition, T in 'type T'\n"},
      {"type T\n  b : 3 as double\nend type\n", ZQ, "t.bas(2) error 78: Invalid bitfield in 'b : 3 as double'\n"},
      {"type T\n  a(1 to 2000000000) as double\nend type\n", ZQ,
       "t.bas(2) error 50: Array too big in 'a(1 to 2000000000) as double'\n"},
      {"type T\n  x(...) as integer\nend type\n", ZQ,
       "t.bas(2) error 77: '...' ellipsis upper bound given for array field (this is not supported), found ')' in "
       "'x(...) as integer'\n"},
      {"type T\n  x as integer\n  union\n    const c = 1\n    y as integer\n  end union\nend type\n", ZQ,
       "t.bas(4) error 155: Constant declared in anonymous UDT, found 'const' in 'const c = 1'\n"},
      {"type T\n  x as integer\n  union\n    static s as integer\n    y as integer\n  end union\nend type\n", ZQ,
       "t.bas(4) error 156: Static variable declared in anonymous UDT, found 's' in 'static s as integer'\n"},
      {"type T extends integer\n  x as integer\nend type\n", ZQ,
       "t.bas(1) error 293: Not extending a TYPE/UNION (a TYPE/UNION can only extend other TYPEs/UNIONs) in 'type T "
       "extends integer'\n"},
      {"type T\n  x as integer = 5\n  union\n    y as integer = 3\n  end union\nend type\n", ZQ,
       "t.bas(4) error 163: Fields with constructors cannot be part of UNION's or nested TYPE's, found '=' in 'y as "
       "integer = 3'\n"},
      {"type B extends wstring\n  x as integer\nend type\ntype T extends zstring, B\n  y as integer\nend type\n", ZQ,
       "t.bas(4) error 24: Invalid data types in 'type T extends zstring, B'\n"},
      {"type B\n  x as integer\nend type\ntype T extends B\n  y as integer\nend type\ndim v as T\nv.x = 1\nv.y = 2\n", ZQ,
       ""},
      {"type T\n  x as integer\n  type N\n    y as integer\n    z as T\n  end type\nend type\n", ZQ,
       "t.bas(5) error 24: Invalid data types in 'z as T'\n"},
      {"type T\n  x as integer y\nend type\n", ZQ,
       "t.bas(2) error 3: Expected End-of-Line, found 'y' in 'x as integer y'\n"},
      {"type T\n  x as zstring\nend type\n", ZQ, "t.bas(2) error 28: Expected pointer in 'x as zstring'\n"},
      {"type T\n  x as integer = 1\nend type\n", QB,
       "t.bas(2) error 146: Only valid in -lang zq or deprecated or zqlite, found '='\n  x as integer = 1\n"
       "               ^\n"},
      {"type i1 as integer\ntype i1 as integer\ntype i1 as long\n", ZQ,
       "t.bas(3) error 4: Duplicated definition in 'type i1 as long'\n"},
      {"type X as const Unknown const\n", ZQ,
       "t.bas(1) error 273: Expected 'PTR' or 'POINTER' in 'type X as const Unknown const'\n"},
      {"union as integer u1\n", ZQ, "t.bas(1) error 14: Expected identifier, found 'as' in 'union as integer u1'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// What matters here is also the line an error lands on. Some rules are checked at the member,
// others only at 'end type', when the whole member list is known.
TEST_F(TypeTest, MemberDeclarationErrors) {
  const DiagCase cases[] = {
      {"type T\n  declare sub m()\nend type\n", ZQ,
       "t.bas(3) error 256: An ENUM, TYPE or UNION cannot be empty, found 'end' in 'end type'\n"},
      {"type T\n  declare sub m()\n  t as T\nend type\n", ZQ, "t.bas(3) error 24: Invalid data types in 't as T'\n"},
      {"type T\n  x as integer\n  union\n    declare sub m()\n    y as integer\n  end union\nend type\n", ZQ,
       "t.bas(4) error 154: Method declared in anonymous UDT, found 'declare' in 'declare sub m()'\n"},
      {"sub s()\n  type T\n    x as integer\n    declare sub m()\n  end type\nend sub\n", ZQ,
       "t.bas(5) error 263: Objects with default [con|de]structors or methods are only allowed in the module level, M "
       "in 'end type'\n"},
      {"type T\n  x as integer\n  declare static constructor()\nend type\n", ZQ,
       "t.bas(3) error 213: Member cannot be static, found 'constructor' in 'declare static constructor()'\n"},
      {"type T\n  x as integer\n  declare virtual sub m()\nend type\n", ZQ,
       "t.bas(3) error 221: Method declared VIRTUAL, but UDT does not extend OBJECT, found 'sub' in 'declare virtual "
       "sub m()'\n"},
      {"type T\n  x as integer\n  declare const destructor()\nend type\n", ZQ,
       "t.bas(3) error 315: CONST used on destructor (not needed), found 'destructor' in 'declare const "
       "destructor()'\n"},
      {"type B extends object\n  x as integer\n  declare virtual sub m()\nend type\n", ZQ, ""},
      {"type T\n  x as integer\n  declare foo()\nend type\n", ZQ,
       "t.bas(3) error 17: Syntax error, found 'foo' in 'declare foo()'\n"},
      {"type T\n  declare sub m()\n  next as integer\nend type\n", ZQ,
       "t.bas(3) error 238: Fields cannot be named as keywords in TYPE's that contain member functions or in "
       "CLASS'es, found 'next' in 'next as integer'\n"},
      {"type T\n  next as integer\n  declare sub m()\nend type\n", ZQ,
       "t.bas(4) error 238: Fields cannot be named as keywords in TYPE's that contain member functions or in "
       "CLASS'es in 'end type'\n"},
      {"type T\n  next as integer\nend type\n", ZQ, ""},
      {"declare sub T()\ntype T\n  x as integer\n  declare sub m()\nend type\n", ZQ,
       "t.bas(5) error 167: UDT's with methods must have unique names, T in 'end type'\n"},
      {"type A\n  x as integer\n  private:\n  declare constructor()\nend type\ntype B\n  a as A\nend type\n", ZQ,
       "t.bas(7) error 204: The default constructor has no public access in 'a as A'\n"},
      {"sub s()\n  dim k as integer\n  type T\n    x as integer = k\n  end type\nend sub\n", ZQ,
       "t.bas(4) error 272: Local symbols can't be referenced in 'x as integer = k'\n"
       "t.bas(5) error 263: Objects with default [con|de]structors or methods are only allowed in the module level in "
       "'end type'\n"},
      {"type T\n  x as integer = any\n  s as string = any\nend type\n", ZQ,
       "t.bas(3) error 24: Invalid data types, found 'any' in 's as string = any'\n"},
      {"type T\n  x as integer\n  declare sub m()\nend type\n", QB,
       "t.bas(3) error 146: Only valid in -lang zq, found 'declare'\n  declare sub m()\n  ^\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Checks access through a variable, a pointer and an index, and which error each wrong form draws.
TEST_F(TypeTest, MemberAccessErrors) {
  const char* decl =
      "type T\n  x as integer\n  arr(1 to 5) as integer\n  enum E : ea, eb : end enum\n  private:\n  h as integer\nend type\n"
      "dim v as T\n";
  // The legal and illegal forms come in pairs. For p as T ptr, p->x and p[1].x pass while p.x is
  // error 265; for a plain integer, the arrow is error 28; for an any ptr the pointer is right but
  // the type behind it is incomplete, error 71. An enum inside the type is reached as v.E.ea, yet
  // v.E alone is no expression.
  const struct {
    const char* use;
    const char* diagnostics;
  } cases[] = {
      {"v.x = 1\nv.arr(2) = v.x\n", ""},
      {"v.nope = 1\n", "t.bas(9) error 18: Element not defined, nope in 'v.nope = 1'\n"},
      {"v.h = 1\n", "t.bas(9) error 202: Illegal member access, found 'h' in 'v.h = 1'\n"},
      {"v.arr = 1\n", "t.bas(9) error 73: Array access, index expected, before '=' in 'v.arr = 1'\n"},
      {"dim p as integer\np.x = 1\n",
       "t.bas(10) error 265: Symbol not a CLASS, ENUM, TYPE or UNION type, before '.' in 'p.x = 1'\n"},
      {"dim p as T ptr\np->x = 1\np->arr(2) = p->x\np[1].x = 2\n", ""},
      {"dim p as T ptr\np->nope = 1\n", "t.bas(10) error 18: Element not defined, nope in 'p->nope = 1'\n"},
      {"dim i as integer\ni->x = 1\n", "t.bas(10) error 28: Expected pointer, before '->' in 'i->x = 1'\n"},
      {"dim pv as any ptr\npv->x = 1\n", "t.bas(10) error 71: Incomplete type, before 'x' in 'pv->x = 1'\n"},
      {"dim p as T ptr\np.x = 1\n",
       "t.bas(10) error 265: Symbol not a CLASS, ENUM, TYPE or UNION type, before '.' in 'p.x = 1'\n"},
      {"v.arr(1, 2) = 1\n", "t.bas(9) error 36: Wrong number of dimensions in 'v.arr(1, 2) = 1'\n"},
      {"v.arr(2 = 1\n", "t.bas(9) error 7: Expected ')' in 'v.arr(2 = 1'\n"},
      {"print v.E.ea; v.E.eb\n", ""},
      {"print v.E\n", "t.bas(9) error 9: Expected expression in 'print v.E'\n"},
      {"v.x.y = 1\n", "t.bas(9) error 265: Symbol not a CLASS, ENUM, TYPE or UNION type, before '.' in 'v.x.y = 1'\n"},
      {"print v.E.zz\n", "t.bas(9) error 18: Element not defined, zz in 'print v.E.zz'\n"},
      {"print v.E.\n", "t.bas(9) error 14: Expected identifier in 'print v.E.'\n"},
      {"dim c as const T = (1, {1, 2, 3, 4, 5})\nv.x = c.x + c.arr(2)\nc.x = 5\n",
       "t.bas(11) error 119: Cannot modify a constant, before '=' in 'c.x = 5'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.use);
    // One operand has to be a std::string, since two character pointers cannot be added. The
    // dialect is left at its default, ZQ.
    start(std::string(decl) + c.use);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

// Offsets, bit positions and sizes of what the declarations lay out.
TEST_F(TypeTest, Layout) {
  // Where a field has to lie: offset in bytes from the start of T, also for members of nested
  // anonymous blocks, and bitPos as the first bit within the storage at that offset. A field that
  // is no bitfield has bitPos 0.
  struct FieldAt {
    const char* name;
    int64_t offset;
    int64_t bitPos;
  };
  // In the first case the long after a byte moves up to 4 and the double sits at 8, so the size is
  // 16. The field clause can only lower alignment: with 3 the long lands at 2 and the size is 6,
  // while with 16 the long keeps its own 4. With 1 nothing is padded: byte at 0, union at 1 to 4,
  // byte at 5, size 6.
  const struct {
    const char* source;
    int32_t lang;
    int64_t size;
    // Bitfields a and b use 3 + 6 = 9 bits of the first long. The 30 bits of c do not fit into the
    // 23 left, so c opens a new long at offset 4. In the array case, five integers take 40 bytes
    // and the string * 3 takes 4 with its terminator; 44 is rounded up to 48. In QB an integer has
    // 2 bytes and the long follows directly at 2.
    std::vector<FieldAt> fields;
  } cases[] = {
      {"type T\n  a as byte\n  b as long\n  c as double\nend type\n", ZQ, 16, {{"a", 0, 0}, {"b", 4, 0}, {"c", 8, 0}}},
      {"type T field = 3\n  a as byte\n  b as long\nend type\n", ZQ, 6, {{"a", 0, 0}, {"b", 2, 0}}},
      {"type T field = 16\n  a as byte\n  b as long\nend type\n", ZQ, 8, {{"a", 0, 0}, {"b", 4, 0}}},
      {"type T field = 1\n  a as byte\n  union\n    b as long\n    c as short\n  end union\n  d as byte\nend type\n", ZQ,
       6, {{"a", 0, 0}, {"b", 1, 0}, {"c", 1, 0}, {"d", 5, 0}}},
      {"type T\n  a as byte\n  union\n    b as long\n    type\n      c as short\n      d as short\n    end type\n"
       "  end union\nend type\n",
       ZQ, 8, {{"a", 0, 0}, {"b", 4, 0}, {"c", 4, 0}, {"d", 6, 0}}},
      {"type T\n  a : 3 as long\n  b : 6 as long\n  c : 30 as long\nend type\n", ZQ, 8,
       {{"a", 0, 0}, {"b", 0, 3}, {"c", 4, 0}}},
      {"type T\n  arr(1 to 5) as integer\n  s as string * 3\nend type\n", ZQ, 48, {{"arr", 0, 0}, {"s", 40, 0}}},
      {"type T\n  a as integer\n  b as long\nend type\n", QB, 6, {{"a", 0, 0}, {"b", 2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    EXPECT_EQ(parse(), "");
    Symbol* udt = find("T", SYM_STRUCT);
    // Fatal, because the lines below read through the pointer. It ends the whole test, including
    // the cases still to come.
    ASSERT_NE(udt, nullptr);
    EXPECT_EQ(udt->length, c.size);
    for (const FieldAt& f : c.fields) {
      SCOPED_TRACE(f.name);
      Symbol* sym = field(udt, f.name);
      ASSERT_NE(sym, nullptr);
      EXPECT_EQ(sym->offset, f.offset);
      EXPECT_EQ(sym->var.bitPos, f.bitPos);
    }
  }
}

// Looks at the symbols the aliases leave behind: plain types, a fixed-length string, an alias of
// itself, and forward references that are resolved or stay open.
TEST_F(TypeTest, AliasesStandForTheirTargets) {
  // Both spellings of a list are used: 'type as integer i1, i2' gives one type to several names,
  // while 'type i3 as integer, i4 as long' names a type for each. P refers to Later before it is
  // declared, and Unknown is not declared at all.
  start(
      "type as integer i1, i2\n"
      "type i3 as integer, i4 as long\n"
      "type S as string * 10\n"
      "type F as F\n"
      "type P as Later ptr\n"
      "type X as const Unknown\n"
      "type Later\n  x as integer\nend type\n"
      "dim fs as S\n");
  EXPECT_EQ(parse(), "");
  for (const char* name : {"I1", "I2", "I3"}) {
    SCOPED_TRACE(name);
    Symbol* alias = find(name, SYM_TYPEDEF);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->dtype, Dtype(DT_INTEGER));
  }
  ASSERT_NE(find("I4", SYM_TYPEDEF), nullptr);
  EXPECT_EQ(find("I4", SYM_TYPEDEF)->dtype, Dtype(DT_LONG));
  Symbol* fixed = find("S", SYM_TYPEDEF);
  ASSERT_NE(fixed, nullptr);
  // The alias of a string * 10 has to carry its length along, which this flag records. Otherwise a
  // variable declared with the alias would have no length to take over.
  EXPECT_NE(fixed->stats & SYM_STATS_TYPEDEF_LENGTH, 0u);
  int32_t id = 0, tclass = 0;
  // A lookup gives a chain of symbols that share the name, so the variable is picked out of it by
  // class.
  Symbol* var = symChainFindByClass(symLookup("FS", &id, &tclass), SYM_VAR);
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(dtypeBase(var->dtype), DT_FIXSTR);
  // Ten characters from the alias plus one for the terminator.
  EXPECT_EQ(var->length, 11);
  ASSERT_NE(find("F", SYM_TYPEDEF), nullptr);
  // An alias whose target is its own name has nothing to refer to and ends up as ANY.
  EXPECT_EQ(find("F", SYM_TYPEDEF)->dtype, Dtype(DT_ANY));
  Symbol* unknown = find("X", SYM_TYPEDEF);
  ASSERT_NE(unknown, nullptr);
  // Without a declaration of Unknown the alias stays a forward reference. The const given in the
  // alias is kept as the lowest const bit next to it.
  EXPECT_EQ(unknown->dtype, Dtype(DT_FWDREF) | (Dtype(1) << DT_CONST_SHIFT));
  // The forward reference resolves once Later is declared.
  Symbol* later = find("LATER", SYM_STRUCT);
  Symbol* pointer = find("P", SYM_TYPEDEF);
  ASSERT_NE(pointer, nullptr);
  // Resolving has to replace the forward reference in the alias itself while keeping the pointer
  // level: the result is a pointer to a struct, and its subtype is the very symbol of Later.
  EXPECT_EQ(pointer->dtype, dtypeAddrOf(DT_STRUCT));
  EXPECT_EQ(pointer->subtype, later);
}

}  // namespace
