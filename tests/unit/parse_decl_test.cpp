/*
 * Checks the declaration side of the BASIC parser, from the text of its diagnostics to the
 * symbols, initialiser trees and programs that result. Most tests start a source, parse it and
 * compare the output or the symbols left behind; some swap back-end callbacks for recorders to see
 * the static data, and others compile the generated C with gcc and run it. Parameter lists are
 * parsed straight onto a procedure header, without the module parser. Helpers that add types or
 * namespaces by hand must run after start() and before the parsing, because the source refers to
 * what they add.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ast/ast.h"
#include "backend/c/cemit.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "zq.h"
#include "../ci_skip.h"

namespace {

std::string tempPath(const char* name) { return testTempPath("parse_decl_test", name); }

// Runs the parser with the declaration statements over a source, as the
// module compile does, and collects the printed diagnostics.
class DeclTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start(const std::string& source, int32_t lang = CFG_LANG_ZQ) {
    stop();
    setParseTestOptions(lang);
    // Installs just the declaration statements. A test that needs further handlers adds them after
    // start(), as DeclRunTest::run() does.
    parseDeclInstall();

    ASSERT_TRUE(source_.open(tempPath("source.bas"), source));
  }

  void stop() { source_.close(); }

  std::string parse() {
    return parseCapturingStdout();
  }

  // Searches the global namespace itself, whereas visible() further down resolves a name the way a
  // source would see it.
  static Symbol* find(const char* name, int64_t symClass) {
    return symLookupByNameAndClass(symGlobalNamespace(), name, symClass, false, true);
  }

  // Each source parsed afresh in its dialect, against its diagnostics.
  void checkDiagnostics(const DiagCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].source);
      start(cases[i].source, cases[i].lang);
      EXPECT_EQ(parse(), cases[i].diagnostics);
    }
  }

  ParseSource source_;
};

// The unnamed namespace is reopened several times below. Within one source file those blocks are
// the same namespace, so the later tests can use these names too.
constexpr int32_t ZQ = CFG_LANG_ZQ, DEP = CFG_LANG_DEPRECATED, LITE = CFG_LANG_ZQLITE, QB = CFG_LANG_QB;

// EXTERN announces a variable and a later DIM defines it: the same type passes, even with an
// initialiser, while another type is error 20. Static storage needs constant values, so `dim
// shared m = n` and a STRING with an initial value are refused. The last row is a warning, printed
// without the source line.
TEST_F(DeclTest, VariableDeclarationErrors) {
  const DiagCase cases[] = {
      {"dim a as integer, b as double\ndim as long c, d\n", ZQ, ""},
      {"public redim a(3) as integer\n", ZQ,
       "t.bas(1) error 216: The PRIVATE and PUBLIC attributes are not allowed with REDIM, COMMON or EXTERN, found 'redim' in 'public redim a(3) as integer'\n"},
      {"dim x\n", ZQ,
       "t.bas(1) error 147: Default types or suffixes are only valid in -lang deprecated or zqlite or qb in 'dim x'\n"},
      {"dim as integer x%\n", DEP, "t.bas(1) error 17: Syntax error, x\ndim as integer x%\n               ^\n"},
      {"redim x as integer\n", ZQ, "t.bas(1) error 63: Expected array, x in 'redim x as integer'\n"},
      {"dim byref r(3) as integer\n", ZQ,
       "t.bas(1) error 322: Array of references - not supported yet, found '(' in 'dim byref r(3) as integer'\n"},
      {"common c(1 to 3) as integer\n", LITE,
       "t.bas(1) error 136: EXTERN or COMMON dynamic arrays cannot have initial bounds, found ')'\n"
       "common c(1 to 3) as integer\n"
       "               ^\n"},
      {"dim a(3 as integer\n", ZQ, "t.bas(1) error 7: Expected ')', found 'as' in 'dim a(3 as integer'\n"},
      {"dim a(3) as integer\nredim a(5)\n", ZQ, "t.bas(2) error 54: Expected var-len array, a in 'redim a(5)'\n"},
      {"dim a(100000, 100000) as double\n", ZQ,
       "t.bas(1) error 50: Array too big in 'dim a(100000, 100000) as double'\n"},
      {"dim b(3) as integer\nredim (b)(5)\n", ZQ,
       "t.bas(2) error 54: Expected var-len array, before '(' in 'redim (b)(5)'\n"},
      {"dim print as integer\n", ZQ,
       "t.bas(1) error 4: Duplicated definition, found 'print' in 'dim print as integer'\n"},
      {"dim a as integer\ndim a as integer\n", ZQ,
       "t.bas(2) error 4: Duplicated definition, a in 'dim a as integer'\n"},
      {"dim a as double\ndim byref r as integer = a\n", ZQ,
       "t.bas(2) error 24: Invalid data types in 'dim byref r as integer = a'\n"},
      {"dim byref r as integer\n", ZQ, "t.bas(1) error 320: Reference not initialized in 'dim byref r as integer'\n"},
      {"dim a(1 to ...) as integer\n", ZQ,
       "t.bas(1) error 281: Must have initializer with array with ellipsis bound in 'dim a(1 to ...) as integer'\n"},
      {"extern e as integer\ndim e as integer = 1\n", ZQ, ""},
      {"extern e as integer\ndim e as double\n", ZQ, "t.bas(2) error 20: Type mismatch, e in 'dim e as double'\n"},
      {"dim x as integer = 5\n", QB,
       "t.bas(1) error 146: Only valid in -lang zq or deprecated or zqlite, found '='\n"
       "dim x as integer = 5\n"
       "                 ^\n"},
      {"dim a(1 to ...) as integer = any\n", ZQ,
       "t.bas(1) error 280: Can't use ANY as initializer in array with ellipsis bound, found 'any' in 'dim a(1 to ...) as integer = any'\n"},
      {"dim s as string = any\n", ZQ,
       "t.bas(1) error 24: Invalid data types, found 'any' in 'dim s as string = any'\n"},
      {"dim c as const integer\n", ZQ, "t.bas(1) error 237: Expected initializer in 'dim c as const integer'\n"},
      {"static shared s as string = \"a\"\n", ZQ,
       "t.bas(1) error 87: Var-len strings cannot be initialized in 'static shared s as string = \"a\"'\n"},
      {"dim n as integer\ndim shared m as integer = n\n", ZQ,
       "t.bas(2) error 11: Expected constant in 'dim shared m as integer = n'\n"},
      {"var v = 1\n", DEP,
       "t.bas(1) error 150: Auto variables are only valid in -lang zq, found 'var'\n"
       "var v = 1\n"
       "^\n"},
      {"var v 1\n", ZQ, "t.bas(1) error 10: Expected '=' in 'var v 1'\n"},
      {"var v(2) = 1\n", ZQ, "t.bas(1) error 20: Type mismatch, found '(' in 'var v(2) = 1'\n"},
      {"var w = 0\nvar w2 = \"a\"\n", ZQ, ""},
      {"dim big as string * 100000000\n", ZQ,
       "t.bas(1) warning 24(3): Variable too large for stack, consider making it SHARED\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// Eight dimensions are the limit and the ninth is error 49. ANY cannot be mixed with bounds, and
// the message depends on which comes first: `any, 3` expects another ANY, while `1 to 2, any`
// expects an expression. An ellipsis may stand as the upper bound alone, and then the lower bound
// must be constant.
TEST_F(DeclTest, DimensionListErrors) {
  const DiagCase cases[] = {
      {"dim a(1,2,3,4,5,6,7,8) as byte\n", ZQ, ""},
      {"dim a(1,2,3,4,5,6,7,8,9) as byte\n", ZQ,
       "t.bas(1) error 49: Too many array dimensions in 'dim a(1,2,3,4,5,6,7,8,9) as byte'\n"},
      {"dim a(any, 3) as integer\n", ZQ, "t.bas(1) error 94: Expected 'ANY' in 'dim a(any, 3) as integer'\n"},
      {"dim a(1 to 2, any) as integer\n", ZQ,
       "t.bas(1) error 9: Expected expression, found 'any' in 'dim a(1 to 2, any) as integer'\n"},
      {"dim a(... to 5) as integer\n", ZQ,
       "t.bas(1) error 282: Can't use ... as lower bound in 'dim a(... to 5) as integer'\n"},
      {"dim a(5 to 2) as integer\n", ZQ,
       "t.bas(1) error 182: Invalid array subscript in 'dim a(5 to 2) as integer'\n"},
      {"dim n as integer\ndim a(n to ...) as integer\n", ZQ,
       "t.bas(2) error 76: '...' ellipsis upper bound given for dynamic array (this is not supported) in 'dim a(n to ...) as integer'\n"},
      {"dim a(\"x\") as integer\n", ZQ,
       "t.bas(1) error 24: Invalid data types, before ')' in 'dim a(\"x\") as integer'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// The pointer row writes PTR nine times and the ninth is refused, so eight levels are the limit.
// DeclaredTypesLengthsAndBounds parses the same source again to check the type that remains after
// the error.
TEST_F(DeclTest, DataTypeErrors) {
  const DiagCase cases[] = {
      {"dim a as unsigned single\n", ZQ, "t.bas(1) error 17: Syntax error in 'dim a as unsigned single'\n"},
      {"dim a as unsigned\n", ZQ, "t.bas(1) error 17: Syntax error in 'dim a as unsigned'\n"},
      {"dim a as integer<24>\n", ZQ, "t.bas(1) error 310: Invalid size in 'dim a as integer<24>'\n"},
      {"dim a as integer<16\n", ZQ, "t.bas(1) error 309: Expected '>' in 'dim a as integer<16'\n"},
      {"dim a as integer ptr ptr ptr ptr ptr ptr ptr ptr ptr\n", ZQ,
       "t.bas(1) error 274: Too many levels of pointer indirection, found 'ptr' in 'dim a as integer ptr ptr ptr ptr ptr ptr ptr ptr ptr'\n"},
      {"dim a as integer const\n", ZQ,
       "t.bas(1) error 273: Expected 'PTR' or 'POINTER' in 'dim a as integer const'\n"},
      {"dim a as zstring\n", ZQ, "t.bas(1) error 28: Expected pointer in 'dim a as zstring'\n"},
      {"dim a as string * 0\n", ZQ, "t.bas(1) error 17: Syntax error in 'dim a as string * 0'\n"},
      {"dim a as double * 4\n", ZQ, "t.bas(1) error 17: Syntax error in 'dim a as double * 4'\n"},
      {"dim a as any\n", ZQ, "t.bas(1) error 24: Invalid data types in 'dim a as any'\n"},
      {"dim a as\n", ZQ, "t.bas(1) error 14: Expected identifier in 'dim a as'\n"},
      {"dim a as long alias \"\"\n", ZQ,
       "t.bas(1) error 304: ALIAS name string is empty in 'dim a as long alias \"\"'\n"},
      {"dim a as long alias \"char\"\n", ZQ,
       "t.bas(1) error 17: Syntax error, found 'char' in 'dim a as long alias \"char\"'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

// An initialiser must nest braces as deep as the array has dimensions: `{1, 2}` for m(1, 1) fails
// because each row needs its own pair. A SUB pointer may not state a result, while a FUNCTION
// pointer must.
TEST_F(DeclTest, MoreDeclarationErrors) {
  const DiagCase cases[] = {
      {"dim a as typeof integer\n", ZQ,
       "t.bas(1) error 6: Expected '(', found 'integer' in 'dim a as typeof integer'\n"},
      {"dim f as function(byval x as integer)\n", ZQ,
       "t.bas(1) error 68: Expected explicit result type in 'dim f as function(byval x as integer)'\n"},
      {"dim p as sub(byref a as any = 1)\n", ZQ,
       "t.bas(1) error 71: Incomplete type in 'dim p as sub(byref a as any = 1)'\n"},
      {"dim p as sub(byref z as string * 5)\n", ZQ,
       "t.bas(1) error 324: Fixed-length string combined with BYREF (not supported), before ')'"
       " in 'dim p as sub(byref z as string * 5)'\n"},
      {"dim p as sub(a as integer) byref\n", ZQ,
       "t.bas(1) error 17: Syntax error, found 'byref' in 'dim p as sub(a as integer) byref'\n"},
      {"dim p as sub(a as integer) as integer\n", ZQ,
       "t.bas(1) error 17: Syntax error, found 'as' in 'dim p as sub(a as integer) as integer'\n"},
      {"dim m(1, 1) as integer = {1, 2}\n", ZQ,
       "t.bas(1) error 64: Expected '{' in 'dim m(1, 1) as integer = {1, 2}'\n"},
      {"dim a() as integer = {1}\n", ZQ,
       "t.bas(1) error 75: Var-len arrays cannot be initialized, before '{' in 'dim a() as integer = {1}'\n"},
      {"enum E\n  a = 1.5\nend enum\n", ZQ, "t.bas(2) warning 5(1): Implicit conversion, a\n"},
      {"extern e(1 to 2) as integer\ndim e as integer\n", ZQ,
       "t.bas(2) error 36: Wrong number of dimensions, e in 'dim e as integer'\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}
TEST_F(DeclTest, ConstEnumAndOptionErrors) {
  const DiagCase cases[] = {
      {"const a = 1, b = 2 * 3\n", ZQ, ""},
      {"const x% as long = 1\n", DEP,
       "t.bas(1) error 17: Syntax error, x\n"
       "const x% as long = 1\n"
       "                 ^\n"},
      {"const n as integer = \"abc\"\n", ZQ,
       "t.bas(1) error 24: Invalid data types, n in 'const n as integer = \"abc\"'\n"},
      {"const as zstring z = \"x\"\n", ZQ,
       "t.bas(1) error 28: Expected pointer, found 'z' in 'const as zstring z = \"x\"'\n"},
      {"dim v as integer\nconst c = v\n", ZQ, "t.bas(2) error 11: Expected constant, c in 'const c = v'\n"},
      {"const c 1\n", ZQ, "t.bas(1) error 10: Expected '=' in 'const c 1'\n"},
      {"const 5 = 1\n", ZQ, "t.bas(1) error 14: Expected identifier in 'const 5 = 1'\n"},
      {"const print = 1\n", ZQ, "t.bas(1) error 4: Duplicated definition, found 'print' in 'const print = 1'\n"},
      {"const d = 1\nconst d = 2\n", ZQ, "t.bas(2) error 4: Duplicated definition, d in 'const d = 2'\n"},
      {"const e = \n", ZQ, "t.bas(1) error 11: Expected constant, e in 'const e ='\n"},
      {"enum E : a, b = 5, c : end enum\n", ZQ, ""},
      {"enum E : end enum\n", ZQ,
       "t.bas(1) error 256: An ENUM, TYPE or UNION cannot be empty, found 'end' in 'enum E : end enum'\n"},
      {"enum E\na = 1.5\nend enum\n", ZQ, "t.bas(2) warning 5(1): Implicit conversion, a\n"},
      {"enum E\na b\nend enum\n", ZQ, "t.bas(2) error 3: Expected End-of-Line, found 'b' in 'a b'\n"},
      {"enum E\na\n", ZQ, "t.bas(3) error 74: Expected 'END ENUM' in 'a'\n"},
      {"option explicit\n", ZQ,
       "t.bas(1) error 146: Only valid in -lang deprecated or zqlite or qb, found 'option' in 'option explicit'\n"},
      {"option explicit\noption base 1\n", QB, ""},
      {"option base x\n", QB, "t.bas(1) error 17: Syntax error, found 'x'\noption base x\n            ^\n"},
      {"option byref\n", QB, "t.bas(1) error 17: Syntax error, found 'byref'\noption byref\n       ^\n"},
      {"option gosub\n", DEP,
       "t.bas(1) error 146: Only valid in -lang zqlite or qb, found 'gosub'\n"
       "option gosub\n"
       "       ^\n"},
  };
  checkDiagnostics(cases, std::size(cases));
}

}  // namespace


namespace {

// The symbol of a visible name, of one class.
Symbol* visible(const char* name, int64_t symClass) {
  // The two out values are required by symLookup() but not used. One name can belong to several
  // symbols, so the chain is filtered by class: a type T and a variable T can exist side by side.
  int32_t id = 0, tclass = 0;
  return symChainFindByClass(symLookup(name, &id, &tclass), symClass);
}

// Writes "(lower:upper)" for each dimension, for example "(1:3)(-2:2)". The text stays blank when
// there are no stored bounds or when dimCount is -1, as for `dim a()`.
std::string dimsText(const Symbol* var) {
  std::string text;
  for (int64_t i = 0; var->var.dims && i < var->var.dimCount; ++i) {
    text += "(" + std::to_string(var->var.dims[i].lbound) + ":";
    text += var->var.dims[i].ubound == SYM_ELLIPSIS_BOUND ? "..." : std::to_string(var->var.dims[i].ubound);
    text += ")";
  }
  return text;
}

TEST_F(DeclTest, DeclaredTypesLengthsAndBounds) {
  struct Case {
    const char* source;
    int32_t lang;
    // Null where the source's name is refused; the test then searches the current symbol list
    // instead.
    const char* name;
    Dtype dtype;
    // Bytes of one element, not of the whole array: `a(1 to 3, -2 to 2) as double` has length 8.
    int64_t length;
    // 0 for a plain variable and -1 when the number of dimensions is left open, as in `dim a()`.
    int64_t dimCount;
    const char* dims;
    uint64_t attribs;  // these must be set
  };
  // `const zstring ptr` points to constant text, so the const bit is set before the address is
  // taken. In `zstring const ptr` the pointer itself is constant, so the bit is added afterwards.
  const Dtype constLevel1 = dtypeAddrOf(Dtype(DT_ZSTRING) | (Dtype(1) << DT_CONST_SHIFT));
  const Dtype constLevel0 = dtypeAddrOf(DT_ZSTRING) | (Dtype(1) << DT_CONST_SHIFT);
  // Lengths include the terminator where the type has one: `string * 10` takes 11 bytes, while
  // `zstring * 5` takes 5 because its count already covers it. `wstring * 4` takes 16, at four
  // bytes a character. INTEGER is 8 bytes in ZQ and a 2-byte SHORT in QB. Rows with a faulty
  // source are here for the symbol the parser leaves after the error, such as length 2 for `string
  // * 0`.
  const Case cases[] = {
      {"dim a as string * 10\n", ZQ, "A", DT_FIXSTR, 11, 0, "", 0},
      {"dim a as string * 0\n", ZQ, "A", DT_FIXSTR, 2, 0, "", 0},
      {"dim a as wstring * 4\n", ZQ, "A", DT_WSTRING, 16, 0, "", 0},
      {"dim a as zstring * 5\n", ZQ, "A", DT_ZSTRING, 5, 0, "", 0},
      {"dim a as zstring\n", ZQ, "A", dtypeAddrOf(DT_ZSTRING), 8, 0, "", 0},
      {"dim a as const zstring ptr\n", ZQ, "A", constLevel1, 8, 0, "", 0},
      {"dim a as zstring const ptr\n", ZQ, "A", constLevel0, 8, 0, "", 0},
      {"dim a as integer ptr ptr ptr ptr ptr ptr ptr ptr ptr\n", ZQ, "A",
       dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(dtypeAddrOf(DT_INTEGER)))))))),
       8, 0, "", 0},
      {"dim a as uinteger<16>\n", ZQ, "A", DT_USHORT, 2, 0, "", 0},
      {"dim a as integer<24>\n", QB, "A", DT_INTEGER, 8, 0, "", 0},
      {"dim a as integer\n", QB, "A", DT_SHORT, 2, 0, "", 0},
      {"dim a as unsigned long\n", ZQ, "A", DT_ULONG, 4, 0, "", 0},
      {"dim a as long alias \"long\"\n", ZQ, "A", DT_LONG, 4, 0, "", 0},
      {"dim as double a, b\n", ZQ, "B", DT_DOUBLE, 8, 0, "", 0},
      {"dim a&\n", DEP, "A", DT_LONG, 4, 0, "", SYM_ATTRIB_SUFFIXED},
      {"dim a\n", DEP, "A", DT_INTEGER, 8, 0, "", 0},
      {"dim a\n", QB, "A", DT_SINGLE, 4, 0, "", 0},
      {"dim a(1 to 3, -2 to 2) as double\n", ZQ, "A", DT_DOUBLE, 8, 2, "(1:3)(-2:2)", 0},
      {"dim a(10) as byte\n", ZQ, "A", DT_BYTE, 1, 1, "(0:10)", 0},
      {"option base 1\ndim a(10) as integer\n", QB, "A", DT_SHORT, 2, 1, "(1:10)", 0},
      {"dim a(1,2,3,4,5,6,7,8) as byte\n", ZQ, "A", DT_BYTE, 1, 8, "(0:1)(0:2)(0:3)(0:4)(0:5)(0:6)(0:7)(0:8)", 0},
      {"dim a(5 to 2) as integer\n", ZQ, "A", DT_INTEGER, 8, 1, "(0:0)", 0},
      // Sizes that do not fit fall back to one element, also where a
      // bound difference would not fit in 64 bits.
      {"dim a(100000, 100000) as double\n", ZQ, "A", DT_DOUBLE, 8, 1, "(0:0)", 0},
      {"dim shared a(-9000000000000000000 to 9000000000000000000) as byte\n", ZQ, "A", DT_BYTE, 1, 1, "(0:0)", 0},
      {"dim shared a(3) as string * 2147483647\n", ZQ, "A", DT_FIXSTR, 2147483647, 1, "(0:0)", 0},
      {"dim a(...) as integer = {1, 2, 3}\n", ZQ, "A", DT_INTEGER, 8, 1, "(0:2)", 0},
      {"dim a(2 to ...) as integer = {1, 2}\n", ZQ, "A", DT_INTEGER, 8, 1, "(2:3)", 0},
      {"dim n as integer\ndim a(n) as integer\n", ZQ, "A", DT_INTEGER, 8, 1, "", SYM_ATTRIB_DYNAMIC},
      {"dim a(any, any) as integer\n", ZQ, "A", DT_INTEGER, 8, 2, "", SYM_ATTRIB_DYNAMIC},
      {"dim a() as integer\n", ZQ, "A", DT_INTEGER, 8, -1, "", SYM_ATTRIB_DYNAMIC},
      {"redim a(5) as integer\n", ZQ, "A", DT_INTEGER, 8, 1, "", SYM_ATTRIB_DYNAMIC},
      {"option dynamic\ndim a(5) as integer\n", QB, "A", DT_SHORT, 2, 1, "", SYM_ATTRIB_DYNAMIC},
      {"dim shared a as integer\n", ZQ, "A", DT_INTEGER, 8, 0, "", SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC},
      {"static a as integer\n", ZQ, "A", DT_INTEGER, 8, 0, "", SYM_ATTRIB_STATIC},
      {"extern e as integer\ndim e as integer\n", ZQ, "E", DT_INTEGER, 8, 0, "",
       SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC},
      {"extern e as integer\ndim e as double\n", ZQ, "E", DT_INTEGER, 8, 0, "", SYM_ATTRIB_PUBLIC},
      {"var a = 1.5\n", ZQ, "A", DT_DOUBLE, 8, 0, "", 0},
      {"var a = \"text\"\n", ZQ, "A", DT_STRING, 24, 0, "", 0},
      {"dim w as wstring * 4\nvar a = w\n", ZQ, "A", DT_INTEGER, 8, 0, "", 0},
      {"dim print as integer\n", ZQ, nullptr, DT_INTEGER, 8, 0, "", 0},
      {"dim a as long\ndim b as typeof(a)\n", ZQ, "B", DT_LONG, 4, 0, "", 0},
      {"dim b as typeof(double) ptr\n", ZQ, "B", dtypeAddrOf(DT_DOUBLE), 8, 0, "", 0},
      {"dim s as string * 6\ndim b as typeof(s)\n", ZQ, "B", DT_FIXSTR, 7, 0, "", 0},
      {"dim a as integer\ndim byref b as integer = a\n", ZQ, "B", DT_INTEGER, 8, 0, "", SYM_ATTRIB_REF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    // The diagnostics are dropped, since several rows are refused on purpose. What matters here is
    // the symbol that remains.
    parse();
    Symbol* var = nullptr;
    if (c.name) {
      var = visible(c.name, SYM_VAR);
    } else {
      // A refused name still declares a variable, under an automatic name.
      for (Symbol* s = symCurrentList()->head; s; s = s->next)
        if (s->symClass == SYM_VAR && !(s->attrib & SYM_ATTRIB_DESCRIPTOR)) var = s;
    }
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->dtype, c.dtype);
    EXPECT_EQ(var->length, c.length);
    EXPECT_EQ(var->var.dimCount, c.dimCount);
    // The stored bounds of a dynamic array are left out of the comparison; its dimension count and
    // attributes are still checked.
    if (!(var->attrib & SYM_ATTRIB_DYNAMIC)) {
      EXPECT_EQ(dimsText(var), c.dims);
    }
    // Tests just the bits the row asks for, so further attributes do not fail it and a row with 0
    // demands nothing.
    EXPECT_EQ(var->attrib & c.attribs, c.attribs);
  }
}

// Shows how values are converted and how an ENUM counts on. An INTEGER constant of 1.5 becomes 2,
// and so does an enum element, which makes the next element 3. An element with a non-constant
// value keeps the running count: after a = 4, `b = v` stands at 5 and c is 6.
TEST_F(DeclTest, ConstantAndEnumValues) {
  struct Case {
    const char* source;
    int32_t lang;
    const char* name;
    Dtype dtype;
    const char* value;  // symConstToStr
  };
  const Case cases[] = {
      {"const a = 1, b = 2 * 3\n", ZQ, "B", DT_INTEGER, "6"},
      {"const a as byte = 100 + 27\n", ZQ, "A", DT_BYTE, "127"},
      {"const a as single = 1.5\n", ZQ, "A", DT_SINGLE, "1.5"},
      {"const a as integer = 1.5\n", ZQ, "A", DT_INTEGER, "2"},
      // A literal keeps its own type after the error.
      {"const a as integer = \"abc\"\n", ZQ, "A", DT_ZSTRING, "abc"},
      {"const x% as long = 1\n", DEP, "X", DT_INTEGER, "1"},
      {"dim v as integer\nconst c = v\n", ZQ, "C", DT_INTEGER, "0"},
      {"const c =\n", ZQ, "C", DT_INTEGER, "0"},
      {"const a = 1\nconst a = 1\n", ZQ, "A", DT_INTEGER, "1"},
      {"enum E : a, b = 5, c : end enum\n", ZQ, "C", DT_ENUM, "6"},
      {"enum E\na\nb = 1.5\nc\nend enum\n", ZQ, "C", DT_ENUM, "3"},
      {"dim v as integer\nenum E\na = 4\nb = v\nc\nend enum\n", ZQ, "C", DT_ENUM, "6"},
      {"enum\nfirst, second\nend enum\n", ZQ, "SECOND", DT_ENUM, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    parse();
    Symbol* con = visible(c.name, SYM_CONST);
    // Some of the sources are faulty, but a constant must still exist afterwards so that later
    // uses of the name resolve.
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(dtypeBasePtr(con->dtype), c.dtype);
    EXPECT_EQ(symConstToStr(con), c.value);
  }
}

// A string constant holds a pointer to a literal symbol instead of a number, so that pointer is
// checked before the text is read through it.
TEST_F(DeclTest, StringConstantKeepsItsLiteral) {
  start("const s as string = \"abc\"\n");
  EXPECT_EQ(parse(), "");
  Symbol* con = visible("S", SYM_CONST);
  ASSERT_NE(con, nullptr);
  ASSERT_NE(con->con.value.lit, nullptr);
  EXPECT_STREQ(static_cast<const char*>(con->con.value.lit->var.litText), "abc");
}

// The elements of P can be reached by their bare names. Those of an EXPLICIT enum cannot, so B is
// looked up inside Q, with the enum symbol serving as the namespace.
TEST_F(DeclTest, ExplicitEnumElementsStayQualified) {
  start("enum P : a : end enum\nenum Q explicit : b : end enum\n");
  EXPECT_EQ(parse(), "");
  EXPECT_NE(visible("A", SYM_CONST), nullptr);
  EXPECT_EQ(visible("B", SYM_CONST), nullptr);
  Symbol* q = visible("Q", SYM_ENUM);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(symLookupByNameAndClass(q, "B", SYM_CONST, false, false), nullptr);
}

TEST_F(DeclTest, OptionsSetTheModuleDefaults) {
  start("option byval\noption dynamic\noption escape\noption explicit\noption private\noption base 3\n"
        "option nogosub\n",
        QB);
  EXPECT_EQ(parse(), "");
  EXPECT_EQ(cfgEnv.paramModeDefault, PARAM_BYVAL);
  EXPECT_NE(cfgEnv.optionDynamic, 0);
  EXPECT_NE(cfgEnv.optionEscape, 0);
  EXPECT_NE(cfgEnv.optionExplicit, 0);
  EXPECT_EQ(cfgEnv.procsPublic, 0);
  EXPECT_EQ(cfgEnv.optionBase, 3);
  EXPECT_EQ(cfgEnv.optionGosub, 0);

  start("option static\noption base &h10\n", QB);
  // Set by hand after start() so that OPTION STATIC has something to clear. With the value already
  // 0, the check below would pass even if the statement did nothing.
  cfgEnv.optionDynamic = -1;
  EXPECT_EQ(parse(), "");
  EXPECT_EQ(cfgEnv.optionDynamic, 0);
  EXPECT_EQ(cfgEnv.optionBase, 16);
}

// PRINT is normally a keyword, and `dim print` is refused as a duplicate definition. Once the
// keyword is removed, the same name declares an ordinary variable.
TEST_F(DeclTest, OptionNoKeywordRemovesTheKeyword) {
  start("option nokeyword print\ndim print as integer\n", DEP);
  EXPECT_EQ(parse(), "");
  EXPECT_NE(visible("PRINT", SYM_VAR), nullptr);
}

}  // namespace

namespace {

// ---- static data of initialised globals

std::string trace;

void recBegin(Symbol*) { trace.clear(); }
void recEnd(Symbol*) {}
void recI(Symbol*, int64_t v) { trace += "I" + std::to_string(v) + " "; }
void recF(Symbol*, double v) {
  char text[32];
  snprintf(text, sizeof text, "F%g ", v);
  trace += text;
}
void recOfs(Symbol*, Symbol* sym, int64_t ofs) { trace += std::string("O") + sym->name + "+" + std::to_string(ofs) + " "; }
// Records room, text and length. For `zstring * 8 = "hi"` that is S7:hi:2, because one of the
// eight bytes is kept for the terminator; `string * 5` shows the full 5.
void recStr(int64_t room, const char* text, int64_t length) {
  trace += "S" + std::to_string(room) + ":" + text + ":" + std::to_string(length) + " ";
}
// Leaves the text out, as char16_t characters cannot be appended to a narrow string.
void recWstr(int64_t room, const char16_t*, int64_t length) {
  trace += "W" + std::to_string(room) + ":" + std::to_string(length) + " ";
}
void recPad(int64_t bytes) { trace += "P" + std::to_string(bytes) + " "; }
// An array opens with "[" and a structure with "{", but both close with "]", because the closing
// call does not say which kind it ends.
void recScopeBegin(Symbol*, int64_t isArray) { trace += isArray ? "[ " : "{ "; }
void recScopeEnd() { trace += "] "; }

// The initialiser handed to the back end, as the calls it makes.
std::string staticDataTrace(Symbol* var) {
  BackendTable& be = irActive();
  // The whole table is copied, so one assignment at the end puts back each slot replaced below.
  BackendTable saved = be;
  be.irEmitVarIniBegin = recBegin;
  be.irEmitVarIniEnd = recEnd;
  be.irEmitVarIniI = recI;
  be.irEmitVarIniF = recF;
  be.irEmitVarIniOfs = recOfs;
  be.irEmitVarIniStr = recStr;
  be.irEmitVarIniWstr = recWstr;
  be.irEmitVarIniPad = recPad;
  be.irEmitVarIniScopeBegin = recScopeBegin;
  be.irEmitVarIniScopeEnd = recScopeEnd;
  AstNode* tree = var->var.initTree;
  // Detached before the conversion so the variable keeps no pointer to a tree that has been handed
  // over.
  var->var.initTree = nullptr;
  astTypeIniToStaticData(tree, var);
  be = saved;
  // Each record ends with a space; dropping the last one lets the expected texts end cleanly.
  if (!trace.empty()) trace.pop_back();
  return trace;
}

TEST_F(DeclTest, InitialisedGlobalsBecomeStaticData) {
  struct Case {
    const char* source;
    const char* diagnostics;
    const char* trace;
  };
  const Case cases[] = {
      {"dim shared a(1 to 3) as integer = {1, 2}\n", "", "[ I1 I2 P8 ]"},
      {"dim shared a(1 to 3) as integer = {1, 2, 3, 4}\n",
       "t.bas(1) error 65: Expected '}', found ',' in 'dim shared a(1 to 3) as integer = {1, 2, 3, 4}'\n",
       "[ I1 I2 I3 ]"},
      {"dim shared m(1, 1) as short = {{1, 2}, {3}}\n", "", "[ [ I1 I2 ] [ I3 P2 ] ]"},
      {"dim shared m(1, 2) as byte = {{1}}\n", "", "[ [ I1 P2 ] P3 ]"},
      {"dim shared a(...) as long = {7, 8, 9}\n", "", "[ I7 I8 I9 ]"},
      {"dim shared d as double = 2.5\n", "", "F2.5"},
      {"static shared f as single = 1 / 4\n", "", "F0.25"},
      {"dim shared b as byte = -5\n", "", "I-5"},
      {"dim shared u as ulong = 4000000000\n", "", "I4000000000"},
      {"dim shared i as integer = 2.5 * 3\n", "", "I8"},
      {"dim shared s as zstring * 8 = \"hi\"\n", "", "S7:hi:2"},
      {"dim shared s as string * 5 = \"abc\"\n", "", "S5:abc:3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), c.diagnostics);
    Symbol* var = nullptr;
    // Literals and array descriptors can sit in the same list with initialisers of their own, so
    // they are skipped. With no break in the loop, the last match is the one used.
    for (Symbol* s = symGlobalList()->head; s; s = s->next)
      if (s->symClass == SYM_VAR && s->var.initTree && !(s->attrib & (SYM_ATTRIB_DESCRIPTOR | SYM_ATTRIB_LITERAL)))
        var = s;
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(staticDataTrace(var), c.trace);
  }
}

// After an initialiser is refused, the variable must not keep a tree that would later be written
// out as data. The rows cover a non-constant value, a STRING, braces around a scalar and an array
// without fixed bounds.
TEST_F(DeclTest, RefusedStaticInitialisersLeaveNoData) {
  const char* sources[] = {
      "dim n as integer\ndim shared m as integer = n\n",
      "static shared s as string = \"a\"\n",
      "dim shared x as integer = {1}\n",
      "dim shared d(any) as integer = {1}\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    start(source);
    // Demands merely that something was reported; this test is about the state afterwards, not the
    // wording.
    EXPECT_NE(parse(), "");
    for (Symbol* s = symGlobalList()->head; s; s = s->next) {
      // An array's descriptor has its own fill, whatever became of the array's.
      if (s->symClass == SYM_VAR && !(s->attrib & (SYM_ATTRIB_LITERAL | SYM_ATTRIB_DESCRIPTOR))) {
        EXPECT_EQ(s->var.initTree, nullptr) << s->name;
      }
    }
  }
}

std::string capturedIni;
// Takes the place of the call that ends an initialiser, when cEmitCtx.iniText holds the generated
// C text. The swap moves that text into capturedIni without copying it.
void captureIni(Symbol*) { capturedIni.swap(cEmitCtx.iniText); }

// The C back end writes each initialiser; gcc compiles it into the
// variable's declaration and the program prints what it holds.
TEST_F(DeclTest, StaticDataCompilesWithGcc) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  struct Case {
    const char* source;
    const char* cDecl;  // the variable as C declares it, without initialiser
    const char* print;  // printf arguments
    const char* output;
  };
  // The elements a source omits must read back as zero: `{-4}` as the second row of m prints -4 0
  // 0, and `"hi"` leaves the last of the eight bytes at 0.
  const Case cases[] = {
      {"dim shared a(1 to 3) as integer = {1, 2}\n", "int64 v[3]", "\"%ld %ld %ld\", v[0], v[1], v[2]",
       "1 2 0"},
      {"dim shared m(1, 2) as short = {{1, 2, 3}, {-4}}\n", "int16 v[2][3]",
       "\"%d %d %d %d %d\", v[0][0], v[0][2], v[1][0], v[1][1], v[1][2]", "1 3 -4 0 0"},
      {"dim shared d as double = 1 / 8\n", "double v", "\"%g\", v", "0.125"},
      {"dim shared u as ulong = 4000000000\n", "uint32 v", "\"%u\", v", "4000000000"},
      {"dim shared s as zstring * 8 = \"hi\"\n", "uint8 v[8]", "\"%s|%d\", v, v[7]", "hi|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), "");
    Symbol* var = nullptr;
    for (Symbol* s = symGlobalList()->head; s; s = s->next)
      if (s->symClass == SYM_VAR && s->var.initTree && !(s->attrib & (SYM_ATTRIB_DESCRIPTOR | SYM_ATTRIB_LITERAL)))
        var = s;
    ASSERT_NE(var, nullptr);
    ASSERT_TRUE(irSelectBackend());
    // Replaces a single slot, unlike staticDataTrace(). The other calls stay with the C back end,
    // so the text caught here is what it really generates. The slot is set after irSelectBackend()
    // so that the override stands.
    irActive().irEmitVarIniEnd = captureIni;
    AstNode* tree = var->var.initTree;
    var->var.initTree = nullptr;
    astTypeIniToStaticData(tree, var);
    irReleaseBackend();

    // The typedefs supply the type names used in cDecl, which are not standard C, so the program
    // compiles without the project's own headers.
    std::string program =
        "#include <stdio.h>\n#include <stdint.h>\n"
        "typedef int8_t int8; typedef uint8_t uint8; typedef int16_t int16; typedef uint16_t uint16;\n"
        "typedef int32_t int32; typedef uint32_t uint32; typedef int64_t int64; typedef uint64_t uint64;\n"
        "typedef uint8_t boolean;\n";
    program += std::string("static ") + c.cDecl + " = " + capturedIni + ";\n";
    program += std::string("int main(void) { printf(") + c.print + "); return 0; }\n";
    std::string cFile = tempPath("data.c"), exe = tempPath("data.exe"), log = tempPath("data.log");
    std::ofstream(cFile) << program;
    // With -Wall and -Werror a mere warning about the generated initialiser also fails the row. A
    // failed ASSERT returns before the removals below, so the files then stay on disk.
    ASSERT_EQ(runTool({"gcc", "-std=gnu99", "-Wall", "-Werror", "-o", exe, cFile}, log), 0)
        << readFile(log) << "\n" << program;
    ASSERT_EQ(runTool({exe}, log), 0);
    EXPECT_EQ(readFile(log), c.output) << program;
    std::remove(cFile.c_str());
    std::remove(exe.c_str());
    std::remove(log.c_str());
  }
}

}  // namespace

namespace {

// ---- programs through the C back end

class DeclRunTest : public DeclTest {
 protected:
  // Parses the source as the main module, writes it with the C back end,
  // links it with the runtime and runs it: its standard output.
  std::string run(const std::string& source, int32_t lang = CFG_LANG_ZQ) {
    std::string base = tempPath("run");
    start(source, lang);
    // start() installs no expression handlers, so they are added here. The declarations are
    // installed again afterwards, so their handler stands wherever both set the same one.
    parseExprInstallHandlers();
    parseDeclInstall();
    // Copied at this point, so a test must set asmHook before it calls run(). It stays null in
    // tests that do not use ASM.
    parseStmtHandlers.asmStmt = asmHook;
    EXPECT_TRUE(irSelectBackend());
    // The output name has to be in place before irEmitBegin(), and the back end must be selected
    // before either, since the emit calls go through its table.
    cfgEnv.backendOutputName = base + ".c";
    EXPECT_TRUE(irActive().irEmitBegin());
    Symbol* mainProc = symCtx().moduleProc;
    // The separate C file calls the module procedure as MAIN(), so the symbol must be visible
    // outside its own object file.
    mainProc->attrib |= SYM_ATTRIB_PUBLIC;
    // Shared and public, so that the C main() can fill them before it calls MAIN(). That file
    // reaches them under their assembler names ARGC$ and ARGV$.
    Symbol* argc =
        symAddVariable("ARGC", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
    Symbol* argv = symAddVariable("ARGV", nullptr, dtypeAddrOf(dtypeAddrOf(DT_ZSTRING)), nullptr, 0, 0, nullptr,
                                  SYM_ATTRIB_SHARED | SYM_ATTRIB_PUBLIC, 0);
    // Added before parsing so that the start-up call comes ahead of the program's own statements.
    EXPECT_NE(rtlCallInit(astNewVar(argc, 0, DT_NOTYPE, nullptr), astNewVar(argv, 0, DT_NOTYPE, nullptr)), nullptr);
    std::string diagnostics = parse();
    EXPECT_EQ(diagnostics, "");
    // The closing order matters: the runtime's end call is the last statement, then the module
    // procedure is finished, and after that the back end completes the file that is read below.
    EXPECT_EQ(rtlCallEnd(nullptr), -1);
    EXPECT_EQ(astProcEnd(0), -1);
    irActive().irEmitEnd();
    // Read before the files are removed, for use in the failure messages.
    std::string text = readFile(base + ".c");
    // main() returns 3 if MAIN() ever comes back. The check below wants exit code 0, so the
    // program must end through the runtime's end call and not by falling out of MAIN().
    std::ofstream(base + "_main.c") << "extern int ARGC __asm__(\"ARGC$\"); extern char** ARGV __asm__(\"ARGV$\");\nvoid MAIN(void);\n"
                                       "int main(int argc, char** argv) { ARGC = argc; ARGV = argv; MAIN(); return 3; }\n"
                                    << extraC;
    std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/" ZQC_HOST_TARGET;
    std::string out;
    HarnessRun run = runWithHarness(base, {"-L" + lib, "-lzq", "-lm", "-lpthread"});
    EXPECT_EQ(run.buildCode, 0) << run.log << "\n" << text;
    // Without a successful build there is nothing to read, and the method returns a blank string.
    if (run.buildCode == 0) {
      out = run.output;
      EXPECT_EQ(run.exitCode, 0) << text;
    }
    removeHarnessFiles(base);
    irReleaseBackend();
    return out;
  }

  // Takes the place of the ASM statement, to append trees a test builds.
  int (*asmHook)() = nullptr;
  // C definitions linked with the program.
  std::string extraC;
};

// Numbers print with a leading space where a minus sign would go; QB adds a trailing one, hence "
// 4  8 " there. The BYREF row follows one variable through two references: a starts at 3, r = 9
// changes it, and q, which refers to r, adds 1, so a prints 10. REDIM PRESERVE must keep a(1) = 7
// while the array grows to hold a(4).
TEST_F(DeclRunTest, DeclaredVariablesHoldTheirValues) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  struct Case {
    const char* source;
    int32_t lang;
    const char* output;
  };
  const Case cases[] = {
      {"dim a as integer = 5\ndim b as double = 2.5\ndim c as long\nc = a * 2\nprint a; b; c\n", ZQ,
       " 5 2.5 10\n"},
      {"dim shared s as short = -7\ndim shared u as ubyte = 200\nprint s; u\n", ZQ, "-7 200\n"},
      {"const k = 7, h as double = k / 2\nprint k; h\n", ZQ, " 7 3.5\n"},
      {"enum E : a, b = 5, c : end enum\nprint a; b; c\n", ZQ, " 0 5 6\n"},
      {"dim shared t(1 to 3) as integer = {10, 20}\nprint t(1); t(2); t(3)\n", ZQ, " 10 20 0\n"},
      {"dim m(1 to 2, -1 to 0) as long = {{1, 2}, {3, 4}}\nprint m(1, -1); m(1, 0); m(2, -1); m(2, 0)\n", ZQ,
       " 1 2 3 4\n"},
      {"dim a as integer = 3\nvar v = a * 1.5\nprint v\n", ZQ, " 4.5\n"},
      {"dim x as integer = 5\nprint x\n", LITE, " 5\n"},
      {"dim a as integer = 3\ndim byref r as integer = a\nr = 9\nvar byref q = r\nq += 1\nprint a\n", ZQ, " 10\n"},
      {"dim a(any) as integer\nredim (a)(1 to 2)\na(2) = 4\nprint a(2)\n", ZQ, " 4\n"},
      {"dim n as integer = 2\nstatic a(n) as integer\na(2) = 6\nprint a(2)\n", ZQ, " 6\n"},
      {"const s = \"abc\", n as ubyte = 255\nprint s; n\n", ZQ, "abc 255\n"},
      {"option base 1\ndim a(3) as integer\na(1) = 4: a(3) = 8\nprint a(1); a(3)\n", QB, " 4  8 \n"},
      {"dim s as string = \"hi\"\nvar t = \"there\"\nprint s; t\n", ZQ, "hithere\n"},
      {"dim shared z as zstring * 8 = \"abc\"\nprint z\n", ZQ, "abc\n"},
      {"static n as integer = 4\nprint n\n", ZQ, " 4\n"},
      {"dim a(any) as integer\nredim a(1 to 3)\na(2) = 5\nprint a(2)\n", ZQ, " 5\n"},
      {"redim a(2) as integer\na(1) = 7\nredim preserve a(4)\na(4) = 2\nprint a(1); a(4)\n", ZQ, " 7 2\n"},
      {"dim n as integer = 3\ndim a(1 to n) as double\na(3) = 1.5\nprint a(3)\n", ZQ, " 1.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(run(c.source, c.lang), c.output);
  }
}

}  // namespace

namespace {

// ---- type initialiser trees

std::string itemsText(const AstNode* tree) {
  std::string text;
  // The items hang below the tree's left link and are chained through their right links. w1.i
  // holds an item's byte offset, so an assignment at the start reads "set@0".
  for (const AstNode* n = tree->left; n; n = n->right) {
    switch (n->cls) {
      case AST_NODECLASS_TYPEINI_PAD: text += "pad"; break;
      case AST_NODECLASS_TYPEINI_ASSIGN: text += "set"; break;
      case AST_NODECLASS_TYPEINI_SCOPEINI: text += "{"; break;
      case AST_NODECLASS_TYPEINI_SCOPEEND: text += "}"; break;
      default: text += "?"; break;
    }
    text += "@" + std::to_string(n->w1.i) + " ";
  }
  return text;
}

TEST_F(DeclTest, NestedInitialisersFlattenIntoTheParent) {
  // No source text is needed, but start() sets up the parser state in which the symbols and trees
  // below are made.
  start("");
  Symbol* a = symAddVariable("A", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  Symbol* b = symAddVariable("B", nullptr, DT_DOUBLE, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  AstNode* inner = astTypeIniBegin(DT_DOUBLE, nullptr, -1, 0);
  astTypeIniAddAssign(inner, astNewConstInt(1, DT_LONG, nullptr), a, DT_NOTYPE, nullptr, 0);
  astTypeIniAddPad(inner, 4);
  // Moves to byte 8, where the DOUBLE goes: the LONG takes bytes 0 to 3 and the padding 4 to 7.
  // The DOUBLE then ends the inner initialiser at 16.
  astTypeIniSetOffset(inner, 8);
  astTypeIniAddAssign(inner, astNewConstFloat(2, DT_DOUBLE), b, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(inner, 0);
  // A finished initialiser counts as pending until it is merged, unwrapped or expanded.
  EXPECT_EQ(ast.typeIniPending, 1);

  AstNode* outer = astTypeIniBegin(DT_DOUBLE, nullptr, -1, 0);
  astTypeIniAddAssign(outer, astNewConstInt(3, DT_LONG, nullptr), a, DT_NOTYPE, nullptr, 0);
  astTypeIniAddPad(outer, 4);
  astTypeIniSetOffset(outer, 8);
  // The inner tree goes into the outer one at offset 8, with a type in place of a target symbol.
  // Its items at 0, 4 and 8 become 8, 12 and 16.
  astTypeIniAddAssign(outer, inner, nullptr, DT_DOUBLE, nullptr, 0);
  // The offset moves on by the 16 bytes the nested items cover, not by the 8 bytes of the DOUBLE
  // named in the call.
  EXPECT_EQ(astTypeIniOffset(outer), 8 + 16);
  astTypeIniEnd(outer, 0);
  // Only the parent counts; the nested items moved by the slot's offset.
  EXPECT_EQ(ast.typeIniPending, 1);
  EXPECT_EQ(itemsText(outer), "set@0 pad@4 set@8 pad@12 set@16 ");
  EXPECT_NE(astTypeIniIsConst(outer), 0);
  // Deletes the outer tree alone, as the nested items are now part of it.
  astTypeIniDelete(outer);
}

// A lone value can replace its initialiser when both have the same type. Here LONG in LONG yields
// the bare constant, while a LONG inside a DOUBLE initialiser is left wrapped.
TEST_F(DeclTest, SingleItemInitialiserUnwrapsOnlyForItsOwnType) {
  start("");
  Symbol* a = symAddVariable("A", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  AstNode* same = astTypeIniBegin(DT_LONG, nullptr, -1, 0);
  astTypeIniAddAssign(same, astNewConstInt(7, DT_LONG, nullptr), a, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(same, 0);
  AstNode* value = astTypeIniUnwrapSingle(same);
  ASSERT_EQ(value->cls, AST_NODECLASS_CONST);
  EXPECT_EQ(astConstGetInt(value), 7);
  // Unwrapping uses up the initialiser, so the pending count falls back to 0 and what remains is
  // deleted as an ordinary tree.
  EXPECT_EQ(ast.typeIniPending, 0);
  astDeleteTree(value);

  AstNode* other = astTypeIniBegin(DT_DOUBLE, nullptr, -1, 0);
  astTypeIniAddAssign(other, astNewConstInt(7, DT_LONG, nullptr), a, DT_NOTYPE, nullptr, 0);
  astTypeIniEnd(other, -1);
  // Getting the same pointer back means nothing was unwrapped, so it is still an initialiser and
  // is deleted as one.
  EXPECT_EQ(astTypeIniUnwrapSingle(other), other);
  astTypeIniDelete(other);
}

TEST_F(DeclTest, PendingInitialiserValueGoesThroughATemporary) {
  start("");
  Symbol* x = symAddVariable("X", nullptr, DT_LONG, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  AstNode* ini = astTypeIniBegin(DT_LONG, nullptr, -1, 0);
  astTypeIniAddAssign(ini, astNewConstInt(5, DT_LONG, nullptr), nullptr, DT_LONG, nullptr, 0);
  astTypeIniEnd(ini, 0);
  // The initialiser is used directly as the value of an assignment, which leaves it pending inside
  // the statement until the expansion below.
  AstNode* stmt = astNewAssign(astNewVar(x, 0, DT_NOTYPE, nullptr), ini, 0);
  ASSERT_NE(stmt, nullptr);
  // Returns a LINK node that joins the store into the temporary with the statement. The statement
  // node itself stays in use and just gets a new right side, so the checks below can still read
  // it.
  AstNode* result = astTypeIniExpandPending(stmt);
  EXPECT_EQ(ast.typeIniPending, 0);
  ASSERT_EQ(result->cls, AST_NODECLASS_LINK);
  // The statement's value now reads the temporary that the expansion stores.
  ASSERT_EQ(stmt->right->cls, AST_NODECLASS_VAR);
  EXPECT_NE(stmt->right->sym->attrib & SYM_ATTRIB_TEMP, 0u);
  // The tree is released through the link node and not through stmt.
  astDeleteTree(result);
}

}  // namespace

namespace {

// A two-field type T {A AS LONG, B AS DOUBLE} made the way TYPE makes it.
void addPairType() {
  // Registered in the global list and hash, so the source can name T. Call it after start() and
  // before the parsing. A takes bytes 0 to 3 and B starts at 8, which is the P4 in the traces; the
  // whole type is 16 bytes.
  Symbol* udt = symUdtBegin(symGlobalList(), &symGlobalNamespace()->ns.hashNode, nullptr, "T", nullptr, false, 0,
                            false, 0, 0);
  ASSERT_NE(udt, nullptr);
  symUdtAddField(udt, "A", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtAddField(udt, "B", 0, nullptr, DT_DOUBLE, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
}

// With (1, 2.5) the gap between the fields appears as P4. With (1) alone the structure closes
// after the LONG, and the remaining 16 - 4 = 12 bytes follow as P12. In the array each element
// repeats the inner gap.
TEST_F(DeclTest, TypeValuesFillFieldsInOrder) {
  struct Case {
    const char* source;
    const char* diagnostics;
    const char* trace;
  };
  const Case cases[] = {
      {"dim shared t as T = (1, 2.5)\n", "", "{ I1 P4 F2.5 ]"},
      {"dim shared t as T = (1)\n", "", "{ I1 ] P12"},
      {"dim shared t as T = (1, 2, 3)\n", "t.bas(1) error 67: Too many expressions in 'dim shared t as T = (1, 2, 3)'\n",
       nullptr},
      {"dim shared t(1) as T = {(1, 2), (3, 4)}\n", "", "[ { I1 P4 F2 ] { I3 P4 F4 ] ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    addPairType();
    EXPECT_EQ(parse(), c.diagnostics);
    // A null trace marks a row with an error, where just the message is compared.
    if (!c.trace) continue;
    // T names both the type and the variable here, so the class picks out the variable.
    Symbol* t = visible("T", SYM_VAR);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->var.initTree, nullptr);
    EXPECT_EQ(staticDataTrace(t), c.trace);
  }
}

}  // namespace

namespace {

// One parameter list with the header it should give. When prototype is set, parameter names are
// not kept, so params shows "-" for them, and the list may leave them out or use a keyword such as
// `string` as a name.
struct ParamCase {
  const char* list;
  int32_t lang;
  bool prototype;
  int callConv;
  const char* params;  // mode name type [dims] [=] per parameter
  const char* diagnostics;
};

// Reads a parameter list at the start of the source onto a fresh header.
class ParamListTest : public DeclTest {
 protected:
  // Calls parseParamList() directly instead of parsing a module, so the source begins at the
  // opening parenthesis and the output has to be captured here. The header stays in header_ for
  // paramsText().
  std::string read(const ParamCase& c) {
    start(c.list, c.lang);
    // Set after start() so that no option set-up can replace it.
    cfgEnv.paramModeDefault = PARAM_BYREF;  // what the module begin sets
    header_ = symNewProcHeader("P");
    ::testing::internal::CaptureStdout();
    parseParamList(nullptr, header_, c.callConv, c.prototype);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // Turns the header into one line, for example "byval A integer =, byref B string =, byval C
  // double", where "=" marks a default value.
  std::string paramsText() const {
    // Indexed by paramMode, so the order must match the PARAM_ values; "?" fills index 0.
    static const char* const modes[] = {"?", "byval", "byref", "bydesc", "vararg"};
    std::string text;
    for (const Symbol* p = header_->proc.paramList.head; p; p = p->next) {
      if (!text.empty()) text += ", ";
      text += modes[p->param.paramMode];
      text += ' ';
      text += p->name ? p->name : "-";
      // A vararg entry has no type to print, so the rest of the line is skipped.
      if (p->param.paramMode == PARAM_VARARG) continue;
      text += ' ' + symTypeToStr(p->dtype, p->subtype, 0, false);
      // Shows the number of dimensions an array parameter declares, or -1 when the list leaves it
      // open with `a()`.
      if (p->param.paramMode == PARAM_BYDESC) text += "(" + std::to_string(p->param.descDims) + ")";
      if (p->param.defaultExpr) text += " =";
      if (p->stats & SYM_STATS_PARAM_ANYINI) text += " =any";
    }
    return text;
  }

  // Deletes the header before the base class closes the source. A test that has already deleted
  // its own header sets the pointer to null, so this does not delete it twice.
  void TearDown() override {
    if (header_) symDelete(header_, false);
    header_ = nullptr;
    DeclTest::TearDown();
  }

  Symbol* header_ = nullptr;
};

// Without BYVAL or BYREF, ZQ passes an INTEGER by value and a STRING by reference, while LITE and
// QB pass both by reference. The params column is compared after errors as well, because a faulty
// parameter usually stays in the header: `byval z as zstring` is reported and kept as a ZSTRING
// pointer. A suffix together with AS, as in `a% as integer`, leaves no parameter at all.
TEST_F(ParamListTest, ModesTypesAndErrors) {
  constexpr int CD = CALLCONV_CDECL, SC = CALLCONV_STDCALL;
  const ParamCase cases[] = {
      {"(a as integer, t as string, byval z as zstring ptr)\n", ZQ, false, CD,
       "byval A integer, byref T string, byval Z zstring ptr", ""},
      {"(a as integer, t as string)\n", LITE, false, CD, "byref A integer, byref T string", ""},
      {"(a%, b$)\n", QB, false, CD, "byref A short, byref B string", ""},
      {"()\n", ZQ, false, CD, "", ""},
      {"(fmt as zstring ptr, ...)\n", ZQ, true, CD, "byval - zstring ptr, vararg -", ""},
      {"(fmt as zstring ptr, ...)\n", ZQ, true, SC, "byval - zstring ptr, vararg -",
       "t.bas(1) error 312: vararg parameters are only allowed in CDECL procedures, found ')' in '(fmt as zstring ptr, "
       "...)'\n"},
      {"(...)\n", ZQ, true, CD, "vararg -",
       "t.bas(1) error 313: the first parameter in a procedure may not be vararg, found ')' in '(...)'\n"},
      {"(a as integer, .. )\n", ZQ, true, CD, "byval - integer, vararg -",
       "t.bas(1) error 59: Illegal specification, at parameter 2 (...) of P() in '(a as integer, .. )'\n"},
      {"(byval z as zstring)\n", ZQ, false, CD, "byval Z zstring ptr",
       "t.bas(1) error 28: Expected pointer, found ')' in '(byval z as zstring)'\n"},
      {"(byref z as zstring)\n", ZQ, false, CD, "byref Z zstring", ""},
      {"(a() as integer, b(any, any) as double = any)\n", ZQ, false, CD,
       "bydesc A integer(-1), bydesc B double(2) =any", ""},
      {"(byval a() as integer)\n", ZQ, false, CD, "bydesc A integer(-1)",
       "t.bas(1) error 59: Illegal specification, at parameter 1 (a) of P() in '(byval a() as integer)'\n"},
      {"(a(1 to 3) as integer)\n", ZQ, false, CD, "bydesc A integer(-1)",
       "t.bas(1) error 59: Illegal specification, at parameter 1 (a) of P() in '(a(1 to 3) as integer)'\n"},
      {"(byval as integer, byref as string)\n", ZQ, true, CD, "byval - integer, byref - string", ""},
      {"(byval string as integer)\n", ZQ, true, CD, "byval - integer", ""},
      {"(byval string as integer, b as long)\n", ZQ, false, CD, "byval - integer, byval B long",
       "t.bas(1) error 59: Illegal specification, at parameter 1 (string) of P() in '(byval string as "
       "integer, b as long)'\n"},
      {"(x)\n", ZQ, false, CD, "byref X integer",
       "t.bas(1) error 147: Default types or suffixes are only valid in -lang deprecated or zqlite or qb, found ')' in "
       "'(x)'\n"},
      {"(a% as integer, b as long)\n", LITE, false, CD, "",
       "t.bas(1) error 59: Illegal specification, at parameter 1 (a) of P()\n(a% as integer, b as long)\n       ^\n"},
      {"(byval a as any)\n", ZQ, true, CD, "byval - any ptr",
       "t.bas(1) error 59: Illegal specification, at parameter 1 (a) of P() in '(byval a as any)'\n"},
      {"(byref a as any)\n", ZQ, true, CD, "byref - any", ""},
      {"(a as integer = 5, b as string = \"x\", c as double)\n", ZQ, false, CD,
       "byval A integer =, byref B string =, byval C double", ""},
      {"(a as integer = , b as long)\n", ZQ, false, CD, "byval A integer =, byval B long",
       "t.bas(1) error 9: Expected expression, found ',' in '(a as integer = , b as long)'\n"},
      {"(a as integer\n", ZQ, false, CD, "byval A integer", "t.bas(1) error 7: Expected ')' in '(a as integer'\n"},
  };
  for (const ParamCase& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(read(c), c.diagnostics);
    EXPECT_EQ(paramsText(), c.params);
  }
}

// In ZQ the type decides: the structure and the string go by reference and the INTEGER by value,
// whatever the module default is. In LITE the default applies to all three.
TEST_F(ParamListTest, ImplicitModesFollowTheTypeOrTheDefault) {
  struct Case {
    int32_t lang;
    int defaultMode;
    const char* params;
  };
  const Case cases[] = {
      {ZQ, PARAM_BYREF, "byref X T, byval N integer, byref S string"},
      {ZQ, PARAM_BYVAL, "byref X T, byval N integer, byref S string"},
      {LITE, PARAM_BYREF, "byref X T, byref N integer, byref S string"},
      {LITE, PARAM_BYVAL, "byval X T, byval N integer, byval S string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    start("(x as T, n as integer, s as string)\n", c.lang);
    addPairType();
    // The reason read() is not used here: it would force the default to BYREF, and it leaves no
    // room to add type T between start() and the parsing.
    cfgEnv.paramModeDefault = c.defaultMode;
    header_ = symNewProcHeader("P");
    ::testing::internal::CaptureStdout();
    parseParamList(nullptr, header_, CALLCONV_CDECL, false);
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(paramsText(), c.params);
    // Frees this row's header and clears the pointer, so that the next row or the teardown does
    // not meet it again.
    symDelete(header_, false);
    header_ = nullptr;
  }
}

// Passes 65 INTEGER values of 8 bytes, 520 bytes in total. The size gives one warning for the
// whole list, not one per parameter, and the 65 parameters are still stored.
TEST_F(ParamListTest, ListLengthWarnsOnce) {
  std::string list = "(";
  for (int i = 0; i < 65; ++i) list += (i ? ", byval a" : "byval a") + std::to_string(i) + " as integer";
  list += ")\n";
  // The case keeps a pointer into `list`, so that string must stay alive and unchanged while the
  // case is in use.
  const ParamCase c{list.c_str(), ZQ, false, CALLCONV_CDECL, "", ""};
  EXPECT_EQ(read(c), "t.bas(1) warning 18(2): The length of the parameters list is too large, consider passing UDT's "
                     "BYREF, P\n");
  EXPECT_EQ(header_->proc.paramCount, 65);
}

TEST_F(ParamListTest, ProcPtrTypesNestOnlyEightLists) {
  // Each parameter's type is a function pointer with a list of its own.
  auto nested = [](int lists) {
    // nested(2) gives `dim p as sub(byval a as function(byval z as integer) as integer)`: each
    // level but the innermost opens a list whose parameter is a function pointer, and the second
    // loop closes them again.
    std::string text = "dim p as sub";
    for (int i = 0; i < lists - 1; ++i) text += "(byval a as function";
    text += "(byval z as integer)";
    for (int i = 0; i < lists - 1; ++i) text += " as integer)";
    return text + "\n";
  };
  start(nested(8));
  EXPECT_EQ(parse(), "");
  std::string nine = nested(9);
  start(nine);
  // The ninth list is the innermost, so parsing stops at its parameter z. The message quotes the
  // line without its newline, which substr() cuts off.
  EXPECT_EQ(parse(), "t.bas(1) error 27: Recursion level too deep, found 'z' in '" + nine.substr(0, nine.size() - 1) +
                         "'\n");
}

TEST_F(ParamListTest, MethodsGetTheirInstanceFirst) {
  start("(byval a as integer)\n");
  cfgEnv.paramModeDefault = PARAM_BYREF;
  Symbol* udt = symUdtBegin(symGlobalList(), &symGlobalNamespace()->ns.hashNode, nullptr, "T", nullptr, false, 0,
                            false, 0, 0);
  ASSERT_NE(udt, nullptr);
  symUdtAddField(udt, "X", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  header_ = symNewProcHeader("M");
  // The header must be marked as a method before the list is parsed. THIS is then placed ahead of
  // the written parameters, by reference and with the type passed as the parent.
  header_->pattrib |= SYM_PATTRIB_METHOD;
  parseParamList(udt, header_, CALLCONV_CDECL, false);
  EXPECT_EQ(paramsText(), "byref THIS T, byval A integer");
}

TEST_F(ParamListTest, DefaultsCannotReadLocals) {
  // Carries just the list and the dialect; the results are compared by hand below, as the
  // variables have to be added before parsing.
  const ParamCase c{"(a as integer = v, b as integer = w)\n", ZQ, false, CALLCONV_CDECL, nullptr, nullptr};
  start(c.list, c.lang);
  cfgEnv.paramModeDefault = PARAM_BYREF;
  // V lives in a procedure's frame, so a default value evaluated by a caller cannot refer to it. W
  // is local too, but STATIC gives it fixed storage, and it is accepted.
  ASSERT_NE(symAddVariable("V", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_LOCAL, 0), nullptr);
  ASSERT_NE(symAddVariable("W", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_LOCAL | SYM_ATTRIB_STATIC, 0),
            nullptr);
  header_ = symNewProcHeader("P");
  ::testing::internal::CaptureStdout();
  parseParamList(nullptr, header_, CALLCONV_CDECL, false);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "t.bas(1) error 272: Local symbols can't be referenced, at parameter 1 (a) of P() in "
            "'(a as integer = v, b as integer = w)'\n");
  // The refused default is dropped while its parameter stays, so B alone counts as optional.
  EXPECT_EQ(paramsText(), "byval A integer, byval B integer =");
  EXPECT_EQ(header_->proc.optParamCount, 1);
}

}  // namespace

namespace {

// Namespace N holding EXTERN variable X and plain variable Z, made the way a
// NAMESPACE block makes them.
void addNamespaceN() {
  Symbol* ns = symAddNamespaceSymbol("N", nullptr);
  ASSERT_NE(ns, nullptr);
  // The current scope is saved so that it can be put back at the end; otherwise the source would
  // be parsed inside N.
  Symbol* savedNs = symCurrentNamespace();
  SymbolList* savedList = symCurrentList();
  ScopeHashNode* savedHash = symCurrentHashNode();
  // From here on symAddVariable() places symbols in N, because it takes no namespace argument and
  // works on the current scope.
  symSetCurrent(ns, &ns->ns.memberList, &ns->ns.hashNode);
  const uint64_t shared = SYM_ATTRIB_SHARED | SYM_ATTRIB_STATIC;
  // X is just announced, so a later DIM N.X may define it. Z is already a full variable, so DIM
  // N.Z is refused.
  EXPECT_NE(symAddVariable("X", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, shared | SYM_ATTRIB_EXTERN, 0), nullptr);
  EXPECT_NE(symAddVariable("Z", nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, shared, 0), nullptr);
  Symbol* udt = symUdtBegin(&ns->ns.memberList, &ns->ns.hashNode, nullptr, "T", nullptr, false, 0, false, 0, 0);
  ASSERT_NE(udt, nullptr);
  symUdtAddField(udt, "A", 0, nullptr, DT_LONG, nullptr, 0, 0, 0);
  symUdtEnd(udt, false);
  symSetCurrent(savedNs, savedList, savedHash);
}

// A qualified DIM may complete a variable its namespace has announced, but it cannot add a new
// member from outside: X passes, while Y, V and C are error 131. In the last row the register
// names warn for the SHARED variables and not for the plain ebx.
TEST_F(DeclTest, QualifiedDeclarationsStayInTheirNamespace) {
  const DiagCase cases[] = {
      {"dim N.X as integer\n", ZQ, ""},
      {"dim N.Y as integer\n", ZQ,
       "t.bas(1) error 131: Declaration outside the original namespace in 'dim N.Y as integer'\n"},
      {"dim N.Z as integer\n", ZQ,
       "t.bas(1) error 158: Declaration outside the original namespace or class, Z in 'dim N.Z as integer'\n"},
      {"var N.V = 1\n", ZQ,
       "t.bas(1) error 131: Declaration outside the original namespace, before '=' in 'var N.V = 1'\n"},
      {"const N.C = 1\n", ZQ,
       "t.bas(1) error 131: Declaration outside the original namespace, found 'C' in 'const N.C = 1'\n"},
      {"dim shared eax as integer, ax as long\ndim ebx as integer\n", ZQ,
       "t.bas(1) warning 47(1): Use of reserved global or backend symbol, eax\n"
       "t.bas(1) warning 47(1): Use of reserved global or backend symbol, ax\n"},
  };
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    addNamespaceN();
    EXPECT_EQ(parse(), c.diagnostics);
  }
  start("dim shared v as N.T, p as N.T ptr\n");
  addNamespaceN();
  EXPECT_EQ(parse(), "");
  Symbol* v = find("V", SYM_VAR);
  Symbol* p = find("P", SYM_VAR);
  ASSERT_TRUE(v && p);
  ASSERT_NE(v->subtype, nullptr);
  EXPECT_EQ(v->subtype->name, std::string("T"));
  // T holds a single LONG, so the variable takes 4 bytes. The pointer must share the very same
  // type symbol, not a copy.
  EXPECT_EQ(v->length, 4);
  EXPECT_EQ(p->dtype, dtypeAddrOf(DT_STRUCT));
  EXPECT_EQ(p->subtype, v->subtype);

  start("dim N.X as integer\n");
  addNamespaceN();
  parse();
  Symbol* x = symLookupByNameAndClass(symLookupByNameAndClass(symGlobalNamespace(), "N", SYM_NAMESPACE, false, false),
                                      "X", SYM_VAR, false, false);
  ASSERT_NE(x, nullptr);
  // The definition turns the announcement into a real variable: the EXTERN mark goes and the
  // symbol becomes public.
  EXPECT_EQ(x->attrib & SYM_ATTRIB_EXTERN, 0u);
  EXPECT_NE(x->attrib & SYM_ATTRIB_PUBLIC, 0u);
}

}  // namespace

namespace {

// ASM stands for r = the INTEGER at byte offset 8 of array a.
int appendOffsetRead() {
  // Returning 0 leaves the token unread for whatever handler comes next; -1 at the end says the
  // statement was dealt with.
  if (lexPeekTokenId(0) != TK_ASM) return 0;
  lexAdvance(0);
  Symbol* a = symLookupByNameAndClass(symGlobalNamespace(), "A", SYM_VAR, false, false);
  Symbol* r = symLookupByNameAndClass(symGlobalNamespace(), "R", SYM_VAR, false, false);
  // An INTEGER is 8 bytes and the array starts at index 0, so byte offset 8 is element a(1), the
  // one the test sets to 42.
  AstNode* access = astBuildFieldAccess(astNewVar(a, 0, DT_NOTYPE, nullptr), 8, DT_INTEGER, nullptr, nullptr);
  EXPECT_NE(access, nullptr);
  if (access) astAppendStatement(astNewAssign(astNewVar(r, 0, DT_NOTYPE, nullptr), access, 0));
  return -1;
}

TEST_F(DeclRunTest, CallsThroughProcedurePointers) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  // EXTERN ... ALIAS binds to C variables that hold function addresses, not to the functions
  // themselves, which can therefore stay static. The values must be set before run(), which writes
  // them into the C file.
  extraC =
      "static long long twice(long long x) { return 2 * x; }\n"
      "long long (*twice_ptr)(long long) = twice;\n"
      "static double addv(long long a, double b) { return a + b; }\n"
      "double (*addv_ptr)(long long, double) = addv;\n"
      "static long long count(long long n, ...) { return n; }\n"
      "long long (*count_ptr)(long long, ...) = count;\n";
  // The printed values follow from the C functions: twice(21) is 42, addv(1) adds its default 0.5
  // to give 1.5, addv(2, 0.25) gives 2.25, and count returns its first argument, 3, whatever
  // follows it.
  EXPECT_EQ(run("extern twice alias \"twice_ptr\" as function cdecl (byval x as integer) as integer\n"
                "extern addv alias \"addv_ptr\" as function (byval a as integer, byval b as double = 0.5) as double\n"
                "extern count alias \"count_ptr\" as function cdecl (byval n as integer, ...) as integer\n"
                "dim f as function cdecl (byval x as integer) as integer = twice\n"
                "print f(21); addv(1); addv(2, 0.25); count(3, 1.5, 2)\n"),
            " 42 1.5 2.25 3\n");
}

TEST_F(DeclRunTest, OffsetAccessIntoAnArrayVariable) {
  if (!haveGcc()) ZQC_SKIP_WITHOUT("gcc");
  // Must be set before run(), which copies the hook into the statement handlers before parsing.
  asmHook = appendOffsetRead;
  EXPECT_EQ(run("dim shared a(3) as integer\ndim shared r as integer\na(1) = 42\nasm\nprint r\n"), " 42\n");
}

}  // namespace
