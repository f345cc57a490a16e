/*
 * Parses small BASIC sources in process and checks three results: the ASM nodes in the main body,
 * the exact diagnostics, and the type a variadic argument is read with. start() installs the
 * parsers, opens the source, selects a back end and begins a main procedure; parse() then runs the
 * parser and returns what it printed, and asmItems() reads the tree. The main procedure stays open
 * until stop(), so the tree has to be inspected before then. start() calls stop() first, which
 * lets one test run a whole table of sources.
 */
#include <gtest/gtest.h>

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

struct DiagCase {
  const char* source;
  const char* diagnostics;
};

struct ItemCase {
  const char* source;
  const char* items;  // "|" between items, a symbol as {NAME}, ASM nodes on lines of their own
};

// Parses a source with the statement parsers wired as the module compile
// wires them; module-level code stays in the open main body for inspection.
class AsmTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  void start(const std::string& source, int32_t backend = CFG_BACKEND_GCC) {
    stop();
    setParseTestOptions(CFG_LANG_ZQ);
    // Set after setParseTestOptions(), so the caller's back end is the one in force when the
    // target and dialect are refreshed.
    cfgSetOption(CFG_OPT_BACKEND, backend);
    cfgRefreshTarget();
    cfgRefreshDialect();
    cfgEnv.procsPublic = -1;
    cfgEnv.paramModeDefault = PARAM_BYREF;
    cfgEnv.optionExplicit = -1;
    cfgEnv.optionGosub = 0;
    parseExprInstallHandlers();
    parseDeclInstall();
    parseFlowInstallHandlers();
    parseProcInstall();
    parseTypeInstall();
    parseBuiltinInstall();
    parseAsmInstall();
    parseVaListInstall();

    path_ = testTempPath("parse_asm_test", "source.bas");
    ASSERT_TRUE(openSourceText(path_, source));
    startParseModule();
    ASSERT_TRUE(irSelectBackend());
    cPath_ = testTempPath("parse_asm_test", "out.c");
    cfgEnv.backendOutputName = cPath_;
    ASSERT_TRUE(irActive().irEmitBegin());
    Symbol* mainProc = newMainProc();
    astProcBegin(mainProc, -1);
    // Set last, so stop() tears down only a module whose emitter and main procedure were begun. An
    // ASSERT that fails above returns from start() alone and leaves this false.
    started_ = true;
  }

  void stop() {
    if (!started_) return;
    // The emitter is ended while the module still exists, and the output file is removed only
    // after the back end is released.
    irActive().irEmitEnd();
    endParseModule();
    irReleaseBackend();
    remove(cPath_.c_str());
    closeSourceFile();
    remove(path_.c_str());
    started_ = false;
  }

  std::string parse() {
    return parseCapturingStdout();
  }

  // The items of the main body's ASM nodes.
  static std::string asmItems() {
    std::string out;
    // start() leaves the main procedure open, so ast.curProc is still its node here. The walk
    // covers direct children only; a body without ASM nodes gives an empty string.
    for (AstNode* n = ast.curProc->left; n; n = n->next) {
      if (n->cls != AST_NODECLASS_ASM) continue;
      const char* sep = "";
      for (auto* item = static_cast<AstAsmItem*>(n->w1.ptr); item; item = item->next, sep = "|") {
        out += sep;
        // Kind 0 carries literal text and the rest carry a symbol, shown by its upper-case name:
        // with x declared, [x] becomes the three items [, {X} and ].
        out += item->kind == 0 ? std::string(item->text) : "{" + std::string(item->sym->name) + "}";
      }
      out += "\n";
    }
    return out;
  }

  std::string path_;
  std::string cPath_;
  bool started_ = false;
};

TEST_F(AsmTest, LineItems) {
  // Constant expressions arrive already folded to decimal text: &h10 gives 16 and cint(2.6) rounds
  // to 3. In a block each line makes its own node; a trailing comment is dropped but the blank
  // before it stays as an item, and an empty line makes no node.
  const ItemCase cases[] = {
      {"dim x as integer\nasm mov eax, [x]\n", "mov| |eax|,| |[|{X}|]\n"},
      // Register names are never the program's names.
      {"dim ebx as integer\nasm mov ebx, 1\n", "mov| |ebx|,| |1\n"},
      {"asm add eax, &h10\n", "add| |eax|,| |16\n"},
      {"asm add eax, sizeof(integer)\n", "add| |eax|,| |8\n"},
      {"asm add eax, cint(2.6)\n", "add| |eax|,| |3\n"},
      {"const K = 7\nasm add eax, K\n", "add| |eax|,| |7\n"},
      {"asm db \"hi\"\n", "db| |\"hi\"\n"},
      {"asm unknownword eax\n", "unknownword| |eax\n"},
      // ':' does not end an assembly line.
      {"asm mov eax, 1 : mov ebx, 2\n", "mov| |eax|,| |1| |:| |mov| |ebx|,| |2\n"},
      {"asm\n  push eax ' saved\n\n  pop eax\nend asm\n", "push| |eax| \npop| |eax\n"},
      {"asm ' block\n  nop\nEND ASM\n", "nop\n"},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), "");
    EXPECT_EQ(asmItems(), c.items);
  }
}

TEST_F(AsmTest, Diagnostics) {
  // FUNCTION as an operand is accepted inside a function and refused inside a sub. An unclosed
  // block is reported on the line after its last one, here 3, while the quoted text is still
  // 'nop'.
  const DiagCase cases[] = {
      {"sub s()\n  asm mov eax, function\nend sub\n",
       "t.bas(2) error 17: Syntax error, found 'function' in 'asm mov eax, function'\n"},
      {"function f() as integer\n  asm mov function, eax\nend function\n", ""},
      {"asm\n  nop\n", "t.bas(3) error 45: Expected 'END ASM' in 'nop'\n"},
      {"dim n as integer\nasm add eax, cint(n)\n", "t.bas(2) error 11: Expected constant, found ')' in 'asm add eax, cint(n)'\n"},
  };
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

TEST_F(AsmTest, VariadicDiagnostics) {
  const char* head = "sub f cdecl (a as integer, ...)\n  dim l as cva_list\n  dim b as integer\n";
  const DiagCase cases[] = {
      {"  cva_start(l, a)\n  cva_end(l)\n", ""},
      {"  cva_start(l, b)\n", "t.bas(4) error 14: Expected identifier A in 'cva_start(l, b)'\n"},
      {"  cva_end(1)\n", "t.bas(4) error 24: Invalid data types, found ')' in 'cva_end(1)'\n"},
      {"  cva_end(b)\n", "t.bas(4) error 24: Invalid data types, found ')' in 'cva_end(b)'\n"},
      {"  b = cva_arg(l, )\n", "t.bas(4) error 9: Expected expression, found ')' in 'b = cva_arg(l, )'\n"},
      {"  b = cva_arg(l integer)\n", "t.bas(4) error 16: Expected ',', found 'integer' in 'b = cva_arg(l integer)'\n"},
      // The C back end has no argument area to point into.
      {"  dim p as any ptr = va_first()\n",
       "t.bas(4) error 286: Unsupported statement in -gen gcc mode in 'dim p as any ptr = va_first()'\n"},
      {"  dim m as cva_list\n  cva_copy(m, l)\n  cva_end(m)\n", ""},
  };
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.source);
    start(std::string(head) + c.source + "end sub\n");
    EXPECT_EQ(parse(), c.diagnostics);
  }
  // Nor has LLVM on x86-64, where the arguments arrive in registers.
  start(std::string(head) + "  dim p as any ptr = va_first()\nend sub\n", CFG_BACKEND_LLVM);
  EXPECT_EQ(parse(), "t.bas(4) error 286: Unsupported statement in -gen gcc mode in 'dim p as any ptr = va_first()'\n");
  // Without a named parameter before "..." there is nothing to start from.
  SCOPED_TRACE("only ...");
  start("sub g cdecl (...)\n  dim l as cva_list\n  cva_start(l, a)\nend sub\n");
  EXPECT_EQ(parse(),
            "t.bas(1) error 313: the first parameter in a procedure may not be vararg, found ')' in "
            "'sub g cdecl (...)'\n"
            "t.bas(3) error 3: Expected End-of-Line, found 'cva_start' in 'cva_start(l, a)'\n");
}

// C promotes narrow variadic arguments: the read takes the promoted type and
// converts back; pointer-wide and pointer types are read as they are.
TEST_F(AsmTest, VaArgReadsPromotedType) {
  struct Row {
    Dtype requested;
    Dtype read;
  };
  const Row rows[] = {
      {DT_BYTE, DT_INTEGER},
      {DT_USHORT, DT_INTEGER},
      {DT_SINGLE, DT_DOUBLE},
      {DT_LONGINT, DT_LONGINT},
      {DT_DOUBLE, DT_DOUBLE},
      {dtypeAddrOf(DT_ZSTRING), dtypeAddrOf(DT_ZSTRING)},
  };
  // An empty source is enough: the open main procedure gives the temporary variable a place to
  // live.
  start("");
  Symbol* list = symAddTempVar(dtypeAddrOf(DT_ANY), nullptr);
  ASSERT_NE(list, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    AstNode* tree = astNewVaListOp(AST_OP_VA_ARG, astNewVar(list, 0, list->dtype, nullptr), nullptr, row.requested,
                                   nullptr);
    // A promoted read is wrapped in a conversion: DT_BYTE gives a CONV node of that type over a
    // MACRO node of DT_INTEGER. Without promotion the MACRO node is the whole tree.
    AstNode* op = tree->cls == AST_NODECLASS_CONV ? tree->left : tree;
    ASSERT_EQ(op->cls, AST_NODECLASS_MACRO);
    EXPECT_EQ(op->dtype, row.read);
    EXPECT_EQ(tree->dtype, row.requested);
    // The conversion must be there exactly when the two types differ, so DT_LONGINT has to come
    // back unwrapped.
    EXPECT_EQ(tree != op, row.read != row.requested);
    // The tree was never added to the main body, so the test frees it itself.
    astDeleteTree(tree);
  }
}

}  // namespace
