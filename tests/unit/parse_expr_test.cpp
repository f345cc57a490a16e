/*
 * Table-driven tests that feed small source texts to the expression and statement parsers and
 * compare what comes out. Each case opens a fresh module, declares the symbols its source needs,
 * parses, and then checks a compact text rendering of the tree and the diagnostics captured from
 * standard output. The fixture holds the procedure node that statements are appended to, so
 * statement tests parse first and read the body afterwards. Parser, options and symbol state are
 * global, which is why cases run strictly one after another, with a full teardown between them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "rtl/rtl.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "zq.h"

namespace {

// A tree in a compact prefix form: constants by value, variables by name,
// operators by their text; conversions and address arithmetic are shown,
// statements by class.
std::string shape(const AstNode* n) {
  // A parser that returns no tree is a valid outcome here, so it gets a text of its own that
  // tables can expect, as "a IS b" does.
  if (!n) return "null";
  switch (n->cls) {
    case AST_NODECLASS_CONST: {
      // Floating constants go through %g, so 2 ^ -1 reads "0.5", while other constants print as
      // plain integers.
      if (symTypeInfo(n->dtype).dclass == 1) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", astConstGetFloat(const_cast<AstNode*>(n)));
        return text;
      }
      return std::to_string(astConstGetInt(const_cast<AstNode*>(n)));
    }
    case AST_NODECLASS_VAR:
      // The literal test comes before the name: a string literal is also a VAR node with a symbol,
      // but its text is what identifies it, shown in quotes.
      if (n->sym && (n->sym->attrib & SYM_ATTRIB_LITERAL))
        return std::string("\"") + static_cast<const char*>(n->sym->var.litText) + "\"";
      return n->sym && n->sym->name ? n->sym->name : "?";
    case AST_NODECLASS_BOP:
    case AST_NODECLASS_COMP: return "(" + astGetOpName(n->w1.i) + " " + shape(n->left) + " " + shape(n->right) + ")";
    case AST_NODECLASS_UOP: return "(" + astGetOpName(n->w1.i) + " " + shape(n->left) + ")";
    // A conversion is rendered as its operand alone, so an expected string cannot tell whether the
    // parser inserted one.
    case AST_NODECLASS_CONV: return shape(n->left);
    case AST_NODECLASS_DEREF: return "*" + shape(n->left);
    case AST_NODECLASS_ADDROF: return "@" + shape(n->left);
    // The array hangs on the right and the index on the left, the reverse of the printed order.
    // The index is a byte offset where the parser scaled it: arr(3) on 8-byte integers shows
    // ARR[24].
    case AST_NODECLASS_IDX: return shape(n->right) + "[" + shape(n->left) + "]";
    case AST_NODECLASS_NIDXARRAY: return shape(n->left) + "()";
    case AST_NODECLASS_CALL: {
      // The ARG list runs in push order, the last argument first.
      std::string args;
      // Each argument is put in front of the text so far, which turns push order back into source
      // order. For SHOW(1,2) the list yields 2, then 1, and the text grows from "2" to "1,2".
      for (const AstNode* a = n->right; a; a = a->right) args = shape(a->left) + (args.empty() ? "" : ",") + args;
      return std::string(n->sym && n->sym->name ? n->sym->name : "?") + "(" + args + ")";
    }
    case AST_NODECLASS_ASSIGN: return "(let " + shape(n->left) + " " + shape(n->right) + ")";
    case AST_NODECLASS_DECL:
      return std::string("dim ") + (n->sym && n->sym->name ? n->sym->name : "?");
    // Shares the "@" of ADDROF, so the two node classes look the same in expected strings.
    case AST_NODECLASS_OFFSET: return "@" + shape(n->left);
    case AST_NODECLASS_PTRCHK:
      // The right child refers to the procedure that performs the check; its name is printed so a
      // case can pin which one was chosen.
      return "(check " + shape(n->left) + " by " + (n->right && n->right->sym ? n->right->sym->name : "?") + ")";
    // A class with no rendering shows its number, so an unexpected node makes a comparison fail
    // visibly instead of vanishing from the text.
    default: return "node" + std::to_string(n->cls);
  }
}

// The type reader is built elsewhere; the casts here need INTEGER only.
bool readIntegerType(Dtype* dtype, Symbol** subtype, int64_t* length, uint64_t* attrib, int64_t) {
  // Declining leaves the token unread, so the caller still sees it; the lexer moves on only once
  // INTEGER has matched.
  if (symUcase(lexTokenText()) != "INTEGER") return false;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  *dtype = DT_INTEGER;
  *subtype = nullptr;
  *length = 0;
  *attrib = 0;
  return true;
}

// Fixture whose life cycle is start(), then the add helpers, then a parse, then stop(). start()
// closes the previous module itself, so a loop over cases can call it repeatedly, and TearDown
// closes the last one, also when an assertion or a skip leaves the test early.
class ExprTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start(const std::string& source, int32_t lang = CFG_LANG_ZQ) {
    stop();
    setParseTestOptions(lang);
    // Explicit declaration is on in the ZQ dialect and off in the others. This is why an
    // undeclared x is error 42 in the ZQ statement cases but is declared implicitly under the
    // deprecated and qb dialects.
    cfgEnv.optionExplicit = lang == CFG_LANG_ZQ ? -1 : 0;
    parseExprInstallHandlers();
    parseCompoundHandlers = {};
    // Clearing both tables keeps a hook set by one case from reaching the next. A test that needs
    // a hook, such as dataType, must therefore assign it after start().
    parseExprHandlers = {};

    // The process id keeps test processes that run side by side from writing to the same source
    // file.
    path_ = ::testing::TempDir() + "parse_expr_test_" + std::to_string(getpid()) + ".bas";
    // On failure this returns with started_ still false, so stop() will not try to end a module
    // that was never begun.
    ASSERT_TRUE(openSourceText(path_, source));

    startParseModule({.rtlBeforeLexer = true});
    Symbol* mainProc = newMainProc();
    // The node is kept because the parsed statements become its children; body() walks them later.
    mainBody_ = astProcBegin(mainProc, -1);
    // Set last, once everything that stop() undoes is in place.
    started_ = true;
  }

  void stop() {
    // Makes a second call harmless: start() calls this before the first module exists, and
    // TearDown may follow a start() that failed.
    if (!started_) return;
    endParseModule({.rtlBeforeLexer = true});
    closeSourceFile();
    remove(path_.c_str());
    started_ = false;
  }

  static Symbol* addVar(const char* name, Dtype dtype = DT_INTEGER) {
    // Callers pass upper-case names; the lower-case names in the sources resolve to them.
    return symAddVariable(name, nullptr, dtype, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  }

  static Symbol* addArray(const char* name, int64_t lb, int64_t ub) {
    ArrayDimension dim{lb, ub};
    // One dimension with the bounds lb to ub. The declared lower bound does not shift the index in
    // the tree: with bounds 1 to 3, arr(2) is rendered as offset 16, which is 2 * 8.
    return symAddVariable(name, nullptr, DT_INTEGER, nullptr, 0, 1, &dim, SYM_ATTRIB_SHARED, 0);
  }

  // FUNCTION name(a AS INTEGER [, b AS INTEGER = 5]) AS result
  static Symbol* addProc(const char* name, Dtype result, int params, bool lastOptional) {
    Symbol* header = symNewProcHeader(name);
    for (int i = 0; i < params; i++) {
      // There are just two parameter names, so params should not exceed 2.
      Symbol* p = symAddParameter(header, i ? "B" : "A", DT_INTEGER, nullptr, 0, PARAM_BYVAL, 0);
      // Only the last parameter can get the default, and it is 5, which is where SHOW(1,5) comes
      // from when the source says "show 1".
      if (lastOptional && i == params - 1) symParamSetDefault(header, p, astNewConstInt(5, DT_INTEGER, nullptr));
    }
    return symAddProcDecl(header, name, nullptr, result, nullptr, 0, 0, 0, 0);
  }

  // Runs the statement parsers over the whole file; what was printed.
  std::string parseAll() {
    return parseCapturingStdout();
  }

  // One expression from the start of the file, with what was printed.
  std::string parseOne(std::string* printed = nullptr) {
    ::testing::internal::CaptureStdout();
    // Reads a single expression and leaves the token after it current, so callers can check where
    // parsing stopped.
    AstNode* tree = parseExpression();
    // Pushes buffered diagnostics out before the capture is closed.
    fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    // The text must be built before the tree is deleted, as it reads the nodes.
    std::string text = shape(tree);
    astDeleteTree(tree);
    return text;
  }

  // The statements appended to the main body (line markers left out).
  std::string body() const {
    std::string out;
    // Statements are the left child of the procedure node and its next siblings, in source order.
    // An empty body gives an empty string.
    for (AstNode* n = mainBody_->left; n; n = n->next) {
      if (n->cls == AST_NODECLASS_LABEL) continue;
      if (!out.empty()) out += "; ";
      out += shape(n);
    }
    return out;
  }

  std::string path_;
  AstNode* mainBody_ = nullptr;
  bool started_ = false;
};

// Every level, loosest first, with the operand order that shows where the
// level sits against its neighbours; constants show the folded value.
TEST_F(ExprTest, PrecedenceAcrossAllLevels) {
  struct Case {
    const char* source;
    int32_t lang;
    const char* expected;
  };
  // Values are picked so that the wrong grouping gives another result. 2 + 1 SHL 2 is 2 + 4 = 6,
  // not 3 SHL 2 = 12; 1 ORELSE 0 ANDALSO 0 is -1 ANDALSO 0 = 0, where a tighter ANDALSO would give
  // -1. In "a * NOT b + c" the operand of NOT reaches down to the looser +, so B + C ends up
  // inside it. A power of variables becomes a ZQ_POW call, while one of constants folds.
  const Case cases[] = {
      // Folded values.
      {"1 + 2 * 3", CFG_LANG_ZQ, "7"},
      {"(1 + 2) * 3", CFG_LANG_ZQ, "9"},
      {"7 \\ 2 * 2", CFG_LANG_ZQ, "1"},           // \ looser than *
      {"7 MOD 2 * 3", CFG_LANG_ZQ, "1"},          // MOD looser than *
      {"2 + 1 SHL 2", CFG_LANG_ZQ, "6"},          // SHL tighter than +
      {"1 < 2 < 3", CFG_LANG_ZQ, "-1"},           // (1 < 2) < 3: -1 < 3
      {"-2 ^ 2", CFG_LANG_ZQ, "-4"},              // -(2 ^ 2)
      {"2 ^ 3 ^ 2", CFG_LANG_ZQ, "64"},           // (2 ^ 3) ^ 2
      {"2 ^ -1", CFG_LANG_ZQ, "0.5"},
      {"- - 3", CFG_LANG_ZQ, "3"},
      {"NOT 1 = 2", CFG_LANG_ZQ, "-1"},           // NOT (1 = 2)
      {"NOT 0 AND 6", CFG_LANG_ZQ, "6"},          // (NOT 0) AND 6
      {"1 OR 2 AND 0", CFG_LANG_ZQ, "1"},         // AND tighter than OR
      {"1 XOR 1 OR 1", CFG_LANG_ZQ, "0"},         // OR tighter than XOR
      {"5 = 5 AND 3", CFG_LANG_ZQ, "3"},          // relational tighter than AND
      {"0 ANDALSO 0 ORELSE 1", CFG_LANG_ZQ, "-1"},  // (0 ANDALSO 0) ORELSE 1
      {"1 ORELSE 0 ANDALSO 0", CFG_LANG_ZQ, "0"},   // (1 ORELSE 0) ANDALSO 0
      {"0 ANDALSO 1 XOR 1", CFG_LANG_ZQ, "0"},      // XOR tighter than ANDALSO
      {"&h10 + 1", CFG_LANG_ZQ, "17"},
      {"1 + 2 * 3", CFG_LANG_QB, "7"},
      // Tree shapes over variables.
      {"a + b SHL c", CFG_LANG_ZQ, "(+ A (SHL B C))"},
      {"a MOD b * c", CFG_LANG_ZQ, "(MOD A (* B C))"},
      {"a \\ b * c", CFG_LANG_ZQ, "(\\ A (* B C))"},
      {"a - b - c", CFG_LANG_ZQ, "(- (- A B) C)"},

      {"a EQV b XOR c IMP a", CFG_LANG_ZQ, "(IMP (XOR (EQV A B) C) A)"},
      {"a OR b AND c", CFG_LANG_ZQ, "(OR A (AND B C))"},
      {"a = b + c", CFG_LANG_ZQ, "(== A (+ B C))"},
      {"a <= b", CFG_LANG_ZQ, "(<= A B)"},
      {"a >= b", CFG_LANG_ZQ, "(>= A B)"},
      {"a <> b", CFG_LANG_ZQ, "(<> A B)"},
      {"a * NOT b + c", CFG_LANG_ZQ, "(* A (NOT (+ B C)))"},
      {"-a ^ b", CFG_LANG_ZQ, "(NEG ZQ_POW(A,B))"},
      {"a SHR 1 + b", CFG_LANG_ZQ, "(+ (SHR A 1) B)"},
      {"a + b", CFG_LANG_QB, "(+ A B)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(c.source) + "\n", c.lang);
    // The variables are declared for each case, because start() opens a new module every time.
    for (const char* name : {"A", "B", "C"}) addVar(name);
    for (const char* name : {"S", "T", "U"}) addVar(name, DT_STRING);
    std::string printed;
    EXPECT_EQ(parseOne(&printed), c.expected);
    EXPECT_EQ(printed, "");
    // The end of the line must be the next token, which proves that the whole source was consumed
    // and not just a valid beginning of it.
    EXPECT_EQ(lexPeekTokenId(0), TK_EOL);
  }
}

// The context flags stop the levels where a caller needs the rest.
TEST_F(ExprTest, ContextEndsTheExpression) {
  struct Case {
    const char* source;
    // Each case names its own entry point, since the entry decides which operator ends the
    // expression.
    AstNode* (*entry)();
    const char* expected;
    TokenId next;  // the token left current
  };
  // An operator directly followed by "=" is left for the assignment parser, so "a AND= b" stops at
  // AND. The stop on = or > holds only outside parentheses: in "(10 = 3) = 2" the inner = compares
  // and gives 0, and the outer one ends the expression.
  const Case cases[] = {
      {"a AND= b", parseExpression, "A", TK_AND},
      {"a += 1", parseExpression, "A", '+'},
      {"10 = 3", parseExprEqEnds, "10", TK_EQ},
      {"(10 = 3) = 2", parseExprEqEnds, "0", TK_EQ},
      {"32> 1", parseExprSizeArg, "32", TK_GT},
      {"(3 > 1) > 2", parseExprSizeArg, "-1", TK_GT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(c.source) + "\n");
    addVar("A");
    addVar("B");
    AstNode* tree = c.entry();
    EXPECT_EQ(shape(tree), c.expected);
    astDeleteTree(tree);
    EXPECT_EQ(lexPeekTokenId(0), c.next);
    // The entry points raise these flags for their own use only; one left set would cut short the
    // next expression.
    EXPECT_EQ(parser.flags & (PCTX_EQ_ENDS_EXPR | PCTX_GT_ENDS_EXPR | PCTX_IN_EXPR), 0);
  }
}

// Inside #if: DEFINED, and a name that does not resolve stands for its own
// upper-cased text.
TEST_F(ExprTest, PreprocessorForms) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // DEFINED yields -1 or 0, so "defined(a) AND 1" is -1 AND 1 = 1.
  const Case cases[] = {
      {"defined(a)", "-1"},
      {"defined(nothing)", "0"},
      {"defined(a) AND 1", "1"},
      {"foo", "\"FOO\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(c.source) + "\n");
    addVar("A");
    // Set by hand in place of an #if line, so that parseExpression takes the preprocessor rules.
    parser.flags |= PCTX_IN_PPEXPR;
    std::string printed;
    EXPECT_EQ(parseOne(&printed), c.expected);
    EXPECT_EQ(printed, "");
    parser.flags &= ~PCTX_IN_PPEXPR;
  }
}

TEST_F(ExprTest, AtomsLiteralsAndIndexes) {
  struct Case {
    const char* source;
    const char* expected;
    const char* diagnostic;  // the start of what was printed, "" for nothing
  };
  // After an error the parser usually still hands back a tree: "(1 + 2" reports error 7 and gives
  // 3. In this table only "a IS b" yields none. The literals run up to the largest signed 64-bit
  // value, and 007 is read as decimal 7.
  const Case cases[] = {
      // decimal literals short and long, and one of another base
      {"007 + 1", "8", ""},
      {"999999999999999999", "999999999999999999", ""},
      {"9223372036854775807", "9223372036854775807", ""},
      {"&H10 + 1", "17", ""},
      {"CAST(INTEGER, 2.6)", "3", ""},
      {"CAST(2.6)", "0", "t.bas(1) error 17"},
      {"CPTR(INTEGER, 2)", "2", ""},
      {"n.nope + 1", "1", "t.bas(1) error 8: Undefined symbol, nope"},
      {"arr(3)", "ARR[24]", ""},
      {"arr(i)", "ARR[(* I 8)]", ""},
      {"arr(2, 1)", "ARR[0]", "t.bas(1) error 36"},
      {"arr", "ARR[1]", "t.bas(1) error 73"},
      {"a(1)", "A", "t.bas(1) error 72"},
      {"a[1]", "A", "t.bas(1) error 28"},
      {"*p + 1", "(+ *P 1)", ""},
      {"()", "0", "t.bas(1) error 9"},
      {"(1 + 2", "3", "t.bas(1) error 7"},
      {"1 +", "1", "t.bas(1) error 9"},
      {"-", "0", "t.bas(1) error 9"},
      {"\"x\" + 1", "0", "t.bas(1) error 20"},
      {"a IS b", "null", "t.bas(1) error 299"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(c.source) + "\n");
    addVar("A");
    addVar("I");
    // Adding DT_PTR_STEP to a type gives a pointer to it, which *p needs.
    addVar("P", DT_INTEGER | DT_PTR_STEP);
    addVar("PV", DT_ANY | DT_PTR_STEP);
    addArray("ARR", 1, 3);
    // CAST and CPTR read their type through this hook. In "CAST(2.6)" it declines, since the token
    // is not INTEGER, and error 17 follows.
    parseExprHandlers.dataType = readIntegerType;
    // The namespace stays empty, so n.nope cannot resolve.
    ASSERT_NE(symAddNamespaceSymbol("N", nullptr), nullptr);
    std::string printed;
    EXPECT_EQ(parseOne(&printed), c.expected);
    // Only as many characters as the expected text has are compared, so a case can give the error
    // number and leave out the message.
    EXPECT_EQ(printed.substr(0, std::string(c.diagnostic).size()), c.diagnostic);
  }
}

// Operations on strings and pointers, where the tree layer builds them.
TEST_F(ExprTest, StringAndPointerOperands) {
  struct Case {
    const char* source;
    const char* expected;
    const char* diagnostic;
  };
  // Pointer indexes are scaled by the element size: p[2] adds 2 * 8 = 16. An ANY pointer has no
  // element size of its own, so pv[1] reports error 71 and goes on with 8. In "s & t + u" the +
  // binds first, and both operators are rendered as +.
  const Case cases[] = {
      {"s & t + u", "(+ S (+ T U))", ""},
      {"\"ab\" \"cd\"", "\"abcd\"", ""},
      {"p[2]", "*(+ P 16)", ""},
      {"pv[1]", "*(+ PV 8)", "t.bas(1) error 71"},
      {"p[2] -enullptr", "*(+ (check P by ZQ_NULLPTRCHK) 16)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = c.source;
    bool nullCheck = source.ends_with(" -enullptr");
    // The suffix is a marker for this test, not source text. Its 10 characters, the space
    // included, are cut off, or the parser would read them as a subtraction.
    if (nullCheck) source.resize(source.size() - 10);
    start(source + "\n");
    // Follows start(), which sets up the parse options itself.
    if (nullCheck) cfgSetOption(CFG_OPT_NULLPTRCHECK, -1);
    for (const char* name : {"S", "T", "U"}) addVar(name, DT_STRING);
    Symbol* p = addVar("P", DT_INTEGER | DT_PTR_STEP);
    addVar("PV", DT_ANY | DT_PTR_STEP);
    // Tries a pointer addition directly; a null result means the tree layer cannot build such
    // operands, and the test is skipped instead of failing.
    AstNode* probe = astNewBop(AST_OP_ADD, astNewVar(p, 0, p->dtype, nullptr), astNewConstInt(1, DT_INTEGER, nullptr),
                               static_cast<Symbol*>(nullptr), AST_OPOPT_ALLOCRES);
    if (!probe) GTEST_SKIP() << "string and pointer operands are not in the tree layer yet";
    astDeleteTree(probe);
    std::string printed;
    EXPECT_EQ(parseOne(&printed), c.expected);
    EXPECT_EQ(printed.substr(0, std::string(c.diagnostic).size()), c.diagnostic);
  }
}

// Statements: assignments and calls, the errors of a name that does not
// resolve, of a qualified path and of argument counts.
TEST_F(ExprTest, StatementsAndTheirDiagnostics) {
  struct Case {
    const char* source;
    int32_t lang;
    const char* body;
    const char* diagnostics;
  };
  // In "show (1) + 1, 2" the parenthesis opens the first argument, not an argument list, hence
  // SHOW(2,2). Errors are repaired so that later statements still parse: a missing argument
  // becomes 0, a surplus one is dropped, and an undeclared x is declared after its first error, so
  // the second line reports nothing. The 2 passed with "q" is the text length plus one.
  const Case cases[] = {
      {"a = 1 + 2 * 3\n", CFG_LANG_ZQ, "(let A 7)", ""},
      {"a += 2\n", CFG_LANG_ZQ, "(let A (+ A 2))", ""},
      {"s = \"q\"\n", CFG_LANG_ZQ, "ZQ_STRASSIGN(@S,-1,@\"q\",2,0)", ""},
      {"a SHL= 2\n", CFG_LANG_ZQ, "(let A (SHL A 2))", ""},
      {"a -= 1: a *= 3: a \\= 2: a MOD= 2: a OR= 1\n", CFG_LANG_ZQ,
       // The optimiser's forms of - 1 and \ 2.
       "(let A (+ A -1)); (let A (* A 3)); (let A (SHR (+ A (SHR A 63)) 1)); (let A (MOD A 2)); (let A (OR A 1))", ""},
      {"a = seven + 1\n", CFG_LANG_ZQ, "(let A (+ SEVEN() 1))", ""},
      {"seven\n", CFG_LANG_ZQ, "SEVEN()", ""},
      {"a = twice(4)\n", CFG_LANG_ZQ, "(let A TWICE(4))", ""},
      {"show(1, 2)\n", CFG_LANG_ZQ, "SHOW(1,2)", ""},
      {"show 1\nshow(1, 2)\nshow (1) + 1, 2\n", CFG_LANG_ZQ, "SHOW(1,5); SHOW(1,2); SHOW(2,2)", ""},
      {"LET a = 1\n", CFG_LANG_DEPRECATED, "(let A 1)", ""},
      {"a = \n", CFG_LANG_ZQ, "", "t.bas(1) error 9: Expected expression in 'a ='\n"},
      {"a 1\n", CFG_LANG_ZQ, "", "t.bas(1) error 10: Expected '=' in 'a 1'\n"},
      {"x = 1\nx = x + 1\n", CFG_LANG_ZQ, "dim X; (let X 1); (let X (+ X 1))",
       "t.bas(1) error 42: Variable not declared, x in 'x = 1'\n"},
      {"n.nope = 1\n", CFG_LANG_ZQ, "", "t.bas(1) error 8: Undefined symbol, nope in 'n.nope = 1'\n"},
      {"a = twice(1, 2)\n", CFG_LANG_ZQ, "(let A TWICE(1))",
       "t.bas(1) error 1: Argument count mismatch in 'a = twice(1, 2)'\n"},
      {"show\n", CFG_LANG_ZQ, "SHOW(0,5)", "t.bas(1) error 1: Argument count mismatch in 'show'\n"},
      {"a = show(1)\n", CFG_LANG_ZQ, "(let A 0)", "t.bas(1) error 17: Syntax error in 'a = show(1)'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    addVar("A");
    addVar("S", DT_STRING);
    addProc("TWICE", DT_INTEGER, 1, false);
    // A DT_ANY result makes SHOW callable as a statement only; "a = show(1)" is an error and
    // assigns 0.
    addProc("SHOW", DT_ANY, 2, true);
    addProc("SEVEN", DT_INTEGER, 0, false);
    Symbol* ns = symAddNamespaceSymbol("N", nullptr);
    ASSERT_NE(ns, nullptr);
    // Here the whole output is compared, line end included, so an extra diagnostic fails the case.
    // It must run before body(), which reads what it parsed.
    EXPECT_EQ(parseAll(), c.diagnostics);
    EXPECT_EQ(body(), c.body);
  }
}

// Implicit variables: the deprecated and qb dialects declare them; qb tells
// variables apart by their suffix.
TEST_F(ExprTest, ImplicitVariablesPerDialect) {
  struct Case {
    const char* source;
    int32_t lang;
    const char* body;
    const char* diagnostics;
  };
  // The dims are listed ahead of the statements, even for a variable first met on a later line. A$
  // and A% are two variables that both show as A, since the suffix is not part of the rendered
  // name. A constant passed BYREF needs an address, so each CALL stores it in a temporary of its
  // own, TMP$1 and then TMP$2.
  const Case cases[] = {
      {"x = 1\n", CFG_LANG_DEPRECATED, "dim X; (let X 1)", ""},
      // A SUB never declared: one BYREF parameter per argument; the second
      // CALL finds it.
      {"CALL foo(1, a$)\nCALL foo(2, a$)\n", CFG_LANG_QB, "dim A; FOO(@(let TMP$1 1),@A); FOO(@(let TMP$2 2),@A)", ""},
      {"y = x\n", CFG_LANG_DEPRECATED, "dim Y; dim X; (let Y X)", "t.bas(1) warning 11(1): Implicit variable allocation x\n"},
      {"a$ = \"s\"\na% = 1\nb = a%\n", CFG_LANG_QB, "dim A; dim A; dim B; ZQ_STRASSIGN(@A,-1,@\"s\",2,0); (let A 1); (let B A)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    // No symbols are added beforehand, so every dim in the body comes from the parser.
    std::string printed = parseAll();
    EXPECT_EQ(printed.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(body(), c.body);
  }
}

// The string and a runtime call of the first milestone, end to end through
// the statement list.
TEST_F(ExprTest, StringAssignmentAndPrint) {
  start("s = \"a\" + \"b\": PRINT s; 1 + 2 * 3\n");
  addVar("S", DT_STRING);
  // The same kind of check as for pointers, here with string literals.
  AstNode* probe = astNewBop(AST_OP_ADD, astNewStrLiteral("a"), astNewStrLiteral("b"), static_cast<Symbol*>(nullptr),
                             AST_OPOPT_ALLOCRES);
  if (!probe) GTEST_SKIP() << "string operands are not in the tree layer yet";
  astDeleteTree(probe);
  EXPECT_EQ(parseAll(), "");
  std::string statements = body();
  // "a" + "b" is folded to one literal before the assignment, with size 3 for two characters. The
  // last argument of the print calls is 0 for the item followed by ";" and 1 for the final item.
  EXPECT_EQ(statements, "ZQ_STRASSIGN(@S,-1,@\"ab\",3,0); ZQ_PRINTSTRING(0,@S,0); ZQ_PRINTLONGINT(0,7,1)");
}

// Inside FUNCTION f, f = value and FUNCTION = value assign its result;
// outside it, or through CALL, they are errors.
TEST_F(ExprTest, FunctionResultAssignment) {
  struct Case {
    const char* source;
    bool inside;
    const char* diagnostics;  // the start of what was printed
    const char* result;       // the assignments in f's body
  };
  const Case cases[] = {
      {"f = 3\nFUNCTION = 4\n", true, "", "(let zq$result 3); (let zq$result 4)"},
      {"f = 3\n", false, "t.bas(1) error 317: Function result assignment outside of the function", ""},
      {"FUNCTION = 4\n", false, "t.bas(1) error 254: Illegal outside a FUNCTION block", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, CFG_LANG_DEPRECATED);
    Symbol* f = addProc("F", DT_INTEGER, 0, false);
    AstNode* body = mainBody_;
    if (c.inside) {
      // Opens F after the main procedure, so the statements are parsed into F. Its result variable
      // must exist before parsing, because both forms of assignment store into it.
      body = astProcBegin(f, 0);
      ASSERT_NE(symAddResultVar(f), nullptr);
    }
    EXPECT_EQ(parseAll().substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    std::string out;
    if (c.inside) {
      // Gathered by hand, as the fixture's body() looks only at the main procedure; nodes other
      // than assignments are left out.
      for (AstNode* n = body->left; n; n = n->next)
        if (n->cls == AST_NODECLASS_ASSIGN) out += (out.empty() ? "" : "; ") + shape(n);
    }
    EXPECT_EQ(out, c.result);
  }
}

// LET (a, , c) = udtValue assigns the fields in declaration order; an empty
// element skips its field, elements beyond the last field are error 266.
TEST_F(ExprTest, LetListAssignsFieldsInOrder) {
  struct Case {
    const char* source;
    const char* diagnostics;  // the start of what was printed
    int assigns;              // field assignments built
  };
  // Surplus elements do not undo the rest: four targets for three fields report error 266 and
  // still build three assignments. A source value that is not a structure builds none.
  const Case cases[] = {
      {"LET (a, b, c) = v\n", "", 3},
      {"LET (a, , c) = v\n", "", 2},
      {"LET (a, b, c, a) = v\n", "t.bas(1) error 266: Too many elements", 3},
      {"LET (a, b) = 1\n", "t.bas(1) error 24: Invalid data types", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    for (const char* name : {"A", "B", "C"}) addVar(name);
    // The type must be complete, with its fields added between begin and end, before a variable of
    // it can be declared.
    Symbol* udt = symUdtBegin(symGlobalList(), symCurrentHashNode(), nullptr, "T3", nullptr, false, 0, false, 0, 0);
    for (const char* field : {"X", "Y", "Z"}) symUdtAddField(udt, field, 0, nullptr, DT_INTEGER, nullptr, 0, 0, 0);
    symUdtEnd(udt, false);
    ASSERT_NE(symAddVariable("V", nullptr, DT_STRUCT, udt, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0), nullptr);
    EXPECT_EQ(parseAll().substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    int assigns = 0;
    // A lambda cannot name itself, so it receives itself as the first parameter in order to
    // recurse.
    auto count = [&assigns](auto& self, const AstNode* n) -> void {
      if (!n) return;
      // Requiring a FIELD on the right counts the copies out of the structure and ignores other
      // assignments.
      if (n->cls == AST_NODECLASS_ASSIGN && n->right && n->right->cls == AST_NODECLASS_FIELD) assigns++;
      // Field assignments may be chained under LINK nodes, so one statement can hold several;
      // other classes are not searched.
      if (n->cls == AST_NODECLASS_LINK || n->cls == AST_NODECLASS_ASSIGN) {
        self(self, n->left);
        self(self, n->right);
      }
    };
    for (AstNode* n = mainBody_->left; n; n = n->next) count(count, n);
    EXPECT_EQ(assigns, c.assigns);
  }
}

// Qualified names: a namespace path resolves to the member, a leading '.'
// starts at the global namespace, an unknown member is error 8.
TEST_F(ExprTest, QualifiedNames) {
  struct Case {
    const char* source;
    const char* body;
    const char* diagnostics;  // the start of what was printed
  };
  const Case cases[] = {
      {"n.x = 2\n", "(let X 2)", ""},
      {"a = n.x + .a\n", "(let A (+ X A))", ""},
      {"n.y = 2\n", "", "t.bas(1) error 8: Undefined symbol, y"},
      {"a = n\n", "", "t.bas(1) error 120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    addVar("A");
    Symbol* ns = symAddNamespaceSymbol("N", nullptr);
    ASSERT_NE(ns, nullptr);
    // The current namespace, list and hash node are saved together, since symSetCurrent replaces
    // all three and the source has to be parsed from the global scope again.
    Symbol* global = symCurrentNamespace();
    SymbolList* globalList = symCurrentList();
    ScopeHashNode* globalHash = symCurrentHashNode();
    // While N is current, addVar puts X among its members, so that only n.x can reach it.
    symSetCurrent(ns, &ns->ns.memberList, &ns->ns.hashNode);
    Symbol* x = addVar("X");
    symSetCurrent(global, globalList, globalHash);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(parseAll().substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(body(), c.body);
  }
}

// Which trees an lvalue reader accepts: a call or a whole array only when
// the caller asks for them.
TEST_F(ExprTest, VarExpressionOptions) {
  struct Case {
    const char* source;
    int64_t options;
    const char* expected;
    const char* diagnostic;
  };
  // A whole array is accepted only with both flags; with PVE_WHOLE_ARRAYS alone it is refused with
  // error 24, like a call without PVE_CALLS_OK. A constant is refused even when calls are allowed.
  const Case cases[] = {
      {"a", 0, "A", ""},
      {"arr(2)", 0, "ARR[16]", ""},
      {"twice(1)", 0, "null", "t.bas(1) error 24"},
      {"twice(1)", PVE_CALLS_OK, "TWICE(1)", ""},
      {"arr", PVE_WHOLE_ARRAYS, "null", "t.bas(1) error 24"},
      {"arr", PVE_WHOLE_ARRAYS | PVE_CALLS_OK, "ARR()", ""},
      {"arr", PVE_CALLS_OK, "ARR[1]", "t.bas(1) error 73"},
      {"1", PVE_CALLS_OK, "null", "t.bas(1) error 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(c.source) + "\n");
    addVar("A");
    addArray("ARR", 1, 3);
    addProc("TWICE", DT_INTEGER, 1, false);
    ::testing::internal::CaptureStdout();
    AstNode* tree = parseVarExpression(c.options);
    fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(shape(tree), c.expected);
    astDeleteTree(tree);
    EXPECT_EQ(printed.substr(0, std::string(c.diagnostic).size()), c.diagnostic);
    // The requirement for an index must be back in force afterwards, also when the options lifted
    // it for this one expression, and the in-expression flag must be clear.
    EXPECT_EQ(parser.flags & (PCTX_ARRAY_NEEDS_INDEX | PCTX_IN_EXPR), PCTX_ARRAY_NEEDS_INDEX);
  }
}

TEST(ParseAssign, OrdinalText) {
  struct Case {
    int64_t n;
    const char* text;
  };
  // The suffix goes by the whole number, not by its last digit: 1 gives "1st" but 21 gives "21th".
  const Case cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {21, "21th"}};
  for (const Case& c : cases) EXPECT_STREQ(parseOrdinalText(c.n), c.text);
}

}  // namespace
