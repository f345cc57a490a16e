/*
 * Feeds short BASIC sources to the parser in-process and checks the diagnostics it prints, the
 * statements it appends to the main body and the state it leaves behind. The fixture's start()
 * resets the global configuration, installs the small handlers below, writes the source to a
 * temporary file and opens a module with a main procedure. A test then adds its variables, calls
 * parse() or one parser routine directly, and reads body() before the next start() or TearDown
 * ends that module. Most tests are tables of rows, and every row gets a module of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ast/ast.h"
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

namespace {

std::string tempPath(const char* name) { return testTempPath("parse_test", name); }

// Stand-ins for statement parsers that are built elsewhere: just enough of
// their grammar to exercise the loop, the block stack and the recovery.

// name = expression (the value is parsed and dropped)
int fakeAssign() {
  // Returning 0 before any token is taken tells the statement loop that this is no assignment, so
  // it can still treat the token as something else or report it.
  if (lexPeekTokenClass(0) != TC_NAME || lexLookAheadId(1, 0) != TK_EQ) return 0;
  lexAdvance(0);
  lexAdvance(0);
  // Stops at the first token that cannot continue the expression. In "a = 1 b = 2" it takes 1 and
  // leaves b, which the statement loop then reports as error 3. The handler returns -1 even after
  // a bad expression, because the statement was recognised and has already been reported.
  AstNode* value = parseExprOrZero(DT_INTEGER);
  astDeleteTree(value);
  return -1;
}

// IF ... THEN opens a block that END IF closes.
int fakeIf() {
  // Halts on the line end without taking it, so the statement loop still finds the separator it
  // expects after this statement. The stop at TK_EOL also runs past any ':' on the line.
  parseSkipUntil(TK_EOL, false, 0, false);
  CompoundStmt* stmt = parseCompoundPush(TK_IF, STMT_CODE);
  stmt->ifb = IfBlock{};
  return -1;
}

// Closes the innermost block only if it is an IF. Otherwise parseCompoundTop has reported the
// mismatch, and the rest of the statement is dropped with the stack left as it was. That is why
// END SELECT still closes its block after a stray END IF.
int fakeEndIf() {
  CompoundStmt* stmt = parseCompoundTop(TK_IF, true);
  if (!stmt) {
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  // Steps over END and IF. This comes after the check above so that a refusal still has END as its
  // current token: error 110 reads "found 'end'".
  lexAdvance(0);
  lexAdvance(0);
  parseCompoundPop(stmt);
  return -1;
}

// SELECT opens a block that allows nothing (as before its first CASE);
// END SELECT closes it.
int fakeSelect() {
  parseSkipUntil(TK_EOL, false, 0, false);
  // The mask of 0 makes parseStmtAllowed refuse ordinary statements while this block is on top,
  // which is how the rows expecting error 62 are reached.
  CompoundStmt* stmt = parseCompoundPush(TK_SELECT, 0);
  stmt->selectb = SelectBlock{};
  return -1;
}

// Works like fakeEndIf, but for a SELECT on top of the stack. Closers are not held back by the
// block's mask of 0, or the block could never be ended.
int fakeEndSelect() {
  CompoundStmt* stmt = parseCompoundTop(TK_SELECT, true);
  if (!stmt) {
    parseSkipUntil(-1, false, 0, false);
    return -1;
  }
  lexAdvance(0);
  lexAdvance(0);
  parseCompoundPop(stmt);
  return -1;
}

// Keyword handlers that record which one ran and take the rest of the statement.
std::string dispatched;

int fakeLineInput(TokenId) {
  // Declines without consuming anything, so the graphics handler registered for the same keyword
  // gets the statement from its first token.
  if (lexLookAheadId(1, 0) != TK_INPUT) return 0;  // LINE without INPUT is the graphics LINE
  dispatched += "lineinput ";
  parseSkipUntil(-1, false, 0, false);
  return -1;
}

int fakeGfxLine(TokenId) {
  dispatched += "gfxline ";
  parseSkipUntil(-1, false, 0, false);
  return -1;
}

// Runs the parser over a source file in-process, as the module compile does,
// and collects what the diagnostics printed.
class ParseTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Begins a fresh module for one source. It ends the previous one first, so table tests can call
  // it once per row without cleaning up. Anything a row needs beyond these settings, such as
  // variables, open blocks or another include level, must be set up after this call.
  void start(const std::string& source, int32_t lang = CFG_LANG_ZQ, bool debugInfo = false) {
    stop();
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_CPU, CFG_CPU_X86_64);
    cfgSetOption(CFG_OPT_LANG, lang);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GCC);
    cfgSetOption(CFG_OPT_DEBUGINFO, debugInfo ? -1 : 0);
    // The refresh calls come after the options are set, so that what they work out reflects the
    // CPU, dialect and backend chosen for this row.
    cfgRefreshTarget();
    cfgRefreshDialect();
    static constexpr int32_t qb[8] = {5, 5, 6, 11, 12, 13, 14, 15};
    static constexpr int32_t others[8] = {8, 8, 9, 8, 9, 8, 9, 16};
    for (int i = 0; i < 8; ++i) cfgEnv.literalTypes[i] = lang == CFG_LANG_QB ? qb[i] : others[i];
    cfgEnv.sourceName = "t.bas";
    cfgEnv.includeLevel = 0;
    cfgEnv.ppFileNumber = 0;
    cfgEnv.optionEscape = 0;
    lexHooks = {};
    // Handlers are global, so the tables are emptied before the few used here are filled in.
    // Handlers registered through parseBuiltinRegisterStmt are not touched and stay in force
    // across start().
    parseStmtHandlers = {};
    parseStmtHandlers.assignStmt = fakeAssign;
    parseCompoundHandlers = {};
    parseCompoundHandlers.ifStmt = fakeIf;
    parseCompoundHandlers.endIfStmt = fakeEndIf;
    parseCompoundHandlers.selectStmt = fakeSelect;
    parseCompoundHandlers.endSelectStmt = fakeEndSelect;

    path_ = tempPath("source.bas");
    // A failed ASSERT returns from start() only, not from the test that called it. started_ is
    // then still false, so stop() will not try to end a module that was never begun.
    ASSERT_TRUE(openSourceText(path_, source));

    startParseModule();
    mainProc = newMainProc();
    // Makes the main procedure the one being built; body() later reads its statements through
    // ast.curProc.
    astProcBegin(mainProc, -1);
    started_ = true;
  }

  // Does nothing unless start() ran to its end, so it may be called repeatedly. The source is
  // closed before its file is removed, and the nodes that body() walks must not be used
  // afterwards.
  void stop() {
    if (!started_) return;
    // The body is never lowered here: the module's end frees a LIT's text.
    endParseModule();
    closeSourceFile();
    remove(path_.c_str());
    started_ = false;
  }

  // Names are given in upper case because that is how the symbol table holds them: source text
  // "top:" comes back from body() as "label:TOP". Variables belong to the current module, so each
  // row has to add its own.
  Symbol* addVar(const char* name) {
    return symAddVariable(name, nullptr, DT_INTEGER, nullptr, 0, 0, nullptr, SYM_ATTRIB_SHARED, 0);
  }

  // Parses the whole file; the printed diagnostics, one per line.
  std::string parse() {
    ::testing::internal::CaptureStdout();
    parseSourceFile();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // The classes of the statements in the main body, with labels by name.
  std::string body() {
    std::string out;
    // Walks the sibling chain in source order. Assignments leave no trace here, since fakeAssign
    // deletes the value and appends nothing.
    for (AstNode* n = ast.curProc->left; n; n = n->next) {
      // The procedure's own entry label is not the source's.
      if (n->cls == AST_NODECLASS_LABEL && (!n->sym->name || n->sym->name[0] == '\0')) continue;
      if (!out.empty()) out += ' ';
      switch (n->cls) {
        // Any debug node other than LINEINI is shown as "lend".
        case AST_NODECLASS_DBG: out += n->w3.i == AST_OP_DBG_LINEINI ? "lini" : "lend"; break;
        case AST_NODECLASS_LABEL: out += std::string("label:") + n->sym->name; break;
        case AST_NODECLASS_LIT: out += std::string("lit:") + n->w1.text; break;
        case AST_NODECLASS_BRANCH: out += std::string("jmp:") + n->w3.sym->name; break;
        case AST_NODECLASS_CALL: out += callText(n); break;
        // Classes without a spelling of their own still appear, by number, so an unexpected node
        // makes the comparison fail instead of going unnoticed.
        default: out += "node" + std::to_string(n->cls); break;
      }
    }
    return out;
  }

  // A runtime call as its procedure and, when the argument of its last
  // parameter is an integer constant, that value (the separator mask of the
  // output routines).
  static std::string callText(AstNode* call) {
    // Finds the last parameter by following the list to its end. It stays null for a procedure
    // without parameters, and then the search below matches nothing and only the name is returned.
    Symbol* lastParam = call->sym->proc.paramList.head;
    while (lastParam && lastParam->next) lastParam = lastParam->next;
    std::string text = call->sym->alias ? call->sym->alias : call->sym->name;
    // Depth-first search with an explicit stack. The right child is pushed before the left, so the
    // left one is visited first; null children are pushed too and dropped when popped.
    std::vector<AstNode*> todo = {call->left, call->right};
    while (!todo.empty()) {
      AstNode* n = todo.back();
      todo.pop_back();
      if (!n) continue;
      if (n->cls == AST_NODECLASS_ARG && n->sym == lastParam && lastParam) {
        // The constant may be wrapped in conversions to the parameter's type, so these are peeled
        // off first. A value that is not constant adds nothing to the text.
        AstNode* value = n->left;
        while (value && value->cls == AST_NODECLASS_CONV) value = value->left;
        if (value && value->cls == AST_NODECLASS_CONST) text += ":" + std::to_string(astConstGetInt(value));
        break;
      }
      todo.push_back(n->right);
      todo.push_back(n->left);
    }
    return text;
  }

  // Set anew by each start(). Tests that switch symCtx().currentProc put this back before the
  // module ends.
  Symbol* mainProc = nullptr;
  std::string path_;
  bool started_ = false;
};

TEST_F(ParseTest, RecoveryReportsOneErrorPerStatement) {
  struct Case {
    const char* source;
    const char* diagnostics;
  };
  const Case cases[] = {
      {"", ""},
      {"a = 1 b = 2\na = 3 +\n", "t.bas(1) error 3: Expected End-of-Line, found 'b' in 'a = 1 b = 2'\n"
                                 "t.bas(2) error 9: Expected expression in 'a = 3 +'\n"},
      // Each ':' starts a statement of its own with its own error.
      {"a = 1 + : b = 2 *\n", "t.bas(1) error 9: Expected expression, found ':' in 'a = 1 + : b = 2 *'\n"
                              "t.bas(1) error 9: Expected expression in 'a = 1 + : b = 2 *'\n"},
      {": a = 1 ::\n' only a comment\n\nrem also\n", ""},
      {"a = (1 + 2\nb = 1 c\n", "t.bas(1) error 7: Expected ')' in 'a = (1 + 2'\n"
                                "t.bas(2) error 3: Expected End-of-Line, found 'c' in 'b = 1 c'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    addVar("A");
    addVar("B");
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

TEST_F(ParseTest, BlocksOpenCloseAndRefuse) {
  struct Case {
    const char* source;
    const char* diagnostics;
  };
  const Case cases[] = {
      // At the end of the file: its last line, and the opener's line.
      {"if 1 then\na = 1\n", "t.bas(2) error 32: Expected 'END IF' to close the IF of line 1 before the end of the file in 'a = 1'\n"},
      {"if 1 then\n\na = 1\n\n\n",
       "t.bas(5) error 32: Expected 'END IF' to close the IF of line 1 before the end of the file in 'a = 1'\n"},
      {"if 1 then\nif 2 then\nend if",
       "t.bas(3) error 32: Expected 'END IF' to close the IF of line 1 before the end of the file in 'end if'\n"},
      {"if 1 then\nif 2 then\nend if\nend if\n", ""},
      {"end if\n", "t.bas(1) error 110: END IF without IF, found 'end' in 'end if'\n"},
      {"select case a\nend if\nend select\n", "t.bas(2) error 35: Expected 'END SELECT' in 'end if'\n"},
      {"end for\n", "t.bas(1) error 33: Illegal 'END', found 'end' in 'end for'\n"},
      {"end\nend 3\n", ""},
      {"end 3 x\n", "t.bas(1) error 3: Expected End-of-Line, found 'x' in 'end 3 x'\n"},
      // A block refused where it stands is skipped whole, nested blocks too.
      {"select case a\nif 1 then\nif 2 then\nend if\na = 1\nend if\nend select\n",
       "t.bas(2) error 62: Statement in between SELECT and first CASE in 'if 1 then'\n"},
      {"select case a\nend\nend select\n",
       "t.bas(2) error 62: Statement in between SELECT and first CASE in 'end'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    addVar("A");
    EXPECT_EQ(parse(), c.diagnostics);
  }
}

// With no block open, the error depends on the closer asked for: FOR gives 107, DO gives 106. With
// one open, it depends on that block instead, and for TK_FUNCTION on the procedure kind stored in
// it: SUB gives 125, PROPERTY 130.
TEST_F(ParseTest, CloserErrorsNameWhatIsMissing) {
  struct Case {
    TokenId open;      // 0: no block open
    TokenId procKind;  // for a procedure body
    TokenId closer;
    int32_t error;
  };
  const Case cases[] = {
      {0, 0, TK_FOR, 107},
      {0, 0, TK_DO, 106},
      {0, 0, TK_FUNCTION, 112},
      {0, 0, TK_EXTERN, 115},
      {TK_FOR, 0, TK_IF, 13},
      {TK_IF, 0, TK_FOR, 32},
      {TK_WHILE, 0, TK_DO, 30},
      {TK_FUNCTION, TK_SUB, TK_IF, 125},
      {TK_FUNCTION, TK_PROPERTY, TK_IF, 130},
      {TK_TYPE, 0, TK_IF, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << " " << c.closer);
    start("");
    if (c.open) {
      CompoundStmt* stmt = parseCompoundPush(c.open, STMT_CODE);
      if (c.open == TK_FUNCTION) stmt->procb = ProcBlock{c.procKind, 0, nullptr, nullptr, 0};
    }
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parseCompoundTop(c.closer, true), nullptr);
    std::string out = ::testing::internal::GetCapturedStdout();
    // The colon is part of the search text, so that looking for error 13 does not match error 130.
    EXPECT_NE(out.find("error " + std::to_string(c.error) + ":"), std::string::npos) << out;
    // A refused closer must leave the stack alone, with the block that was open still on top.
    EXPECT_EQ(parser.lastBlockId, c.open);
  }
}

// Each kind of block has its own chain beside the common stack. Pushing the inner FOR saves the
// outer one in outerFor, even though a DO lies between them, and popping it restores
// parser.forStmt from there. Blocks are popped innermost first.
TEST_F(ParseTest, ChainsLinkTheInnermostBlockOfEachKind) {
  start("");
  CompoundStmt* outer = parseCompoundPush(TK_FOR, STMT_CODE);
  CompoundStmt* loop = parseCompoundPush(TK_DO, STMT_CODE);
  CompoundStmt* inner = parseCompoundPush(TK_FOR, STMT_CODE);
  EXPECT_EQ(parser.forStmt, inner);
  EXPECT_EQ(inner->forb.outerFor, outer);
  EXPECT_EQ(parser.doStmt, loop);
  // Asking for the top only looks at it; the block stays until parseCompoundPop.
  EXPECT_EQ(parseCompoundTop(TK_FOR, false), inner);
  parseCompoundPop(inner);
  EXPECT_EQ(parser.forStmt, outer);
  EXPECT_EQ(parser.lastBlockId, TK_DO);
  parseCompoundPop(loop);
  EXPECT_EQ(parser.doStmt, nullptr);
  parseCompoundPop(outer);
  EXPECT_EQ(parser.forStmt, nullptr);
  EXPECT_EQ(parser.lastBlockId, 0);
  // With the stack empty there is nothing to report, and the answer is -1.
  EXPECT_EQ(parseCompoundReportOpen(), -1);
}

TEST_F(ParseTest, StatementAllowedByTopBlock) {
  struct Case {
    TokenId top;        // 0: no block open
    int64_t allowMask;
    bool inProc;        // inside a procedure other than the main one
    int64_t asked;
    int32_t error;      // 0: allowed
  };
  // The error depends on the top block and on where it stands. A refused statement under SELECT
  // gives 62 inside or outside a procedure, while under TYPE it gives 96 in the main body and 61
  // in another procedure.
  const Case cases[] = {
      {0, 0, false, STMT_CODE, 0},
      {TK_IF, STMT_CODE, false, STMT_CODE, 0},
      {TK_FUNCTION, 33, true, STMT_DATA, 0},
      {TK_FUNCTION, 33, true, STMT_CODEORDECL, 0},
      {TK_SELECT, 0, false, STMT_CODE, 62},
      {TK_SELECT, 0, true, STMT_CODEORDECL, 62},
      {TK_TYPE, -34, false, STMT_CODE, 96},
      {TK_TYPE, -34, true, STMT_CODE, 61},
      {TK_EXTERN, -34, false, STMT_DECL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.allowMask << " " << c.asked);
    start("");
    Symbol* sub = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "S", "S", DT_ANY, nullptr, 0, 0);
    // Only the current procedure of the symbol context changes. The tree being built is still that
    // of the main procedure.
    if (c.inProc) symCtx().currentProc = sub;
    if (c.top) parseCompoundPush(c.top, c.allowMask);
    ::testing::internal::CaptureStdout();
    int allowed = parseStmtAllowed(c.asked);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(allowed, c.error ? 0 : -1);
    std::string wanted = c.error ? "error " + std::to_string(c.error) + ":" : "";
    if (c.error)
      EXPECT_NE(out.find(wanted), std::string::npos) << out;
    else
      EXPECT_EQ(out, "");
    // Put back before the next start() or TearDown ends the module, which was begun with the main
    // procedure as the current one.
    symCtx().currentProc = mainProc;
  }
}

TEST_F(ParseTest, ExitAndContinueFindTheirBlock) {
  struct Case {
    const char* source;
    int fors;           // FOR records open, the outermost first
    const char* body;   // the jump appended, or ""
    const char* diagnostics;
  };
  // Each further keyword in the list moves one block outwards. With two FOR blocks open, "exit
  // for" jumps to EXIT2, the innermost, and "exit for, for" to EXIT1. With one open, the second
  // FOR finds nothing and gives error 247, and no jump is appended.
  const Case cases[] = {
      {"exit for\n", 2, "jmp:EXIT2", ""},
      {"exit for, for\n", 2, "jmp:EXIT1", ""},
      {"continue for, for\n", 2, "jmp:CONT1", ""},
      {"exit for, for\n", 1, "", "t.bas(1) error 247: No outer FOR compound statement found"},
      {"exit for, do\n", 2, "", "t.bas(1) error 243: Expected 'FOR', found 'do'"},
      {"exit for\n", 0, "", "t.bas(1) error 239: Illegal outside a FOR compound statement"},
      {"exit do\n", 2, "", "t.bas(1) error 240: Illegal outside a DO compound statement"},
      {"continue select\n", 2, "", "t.bas(1) error 252: Expected 'DO', 'FOR' or 'WHILE'"},
      {"exit sub\n", 0, "", "t.bas(1) error 253: Illegal outside a SUB block"},
      {"exit\n", 0, "", "t.bas(1) error 251: Expected 'CONSTRUCTOR'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    // Has to follow start(), which sets the level to 0. At level 0 the FOR blocks pushed below
    // would be reported as unclosed at the end of the file.
    cfgEnv.includeLevel = 1;  // an included file leaves its open blocks to the includer
    for (int i = 1; i <= c.fors; i++) {
      CompoundStmt* stmt = parseCompoundPush(TK_FOR, STMT_CODE);
      std::string n = std::to_string(i);
      stmt->forb.exitLabel = symLookupOrAddLabel("EXIT" + n, 0);
      stmt->forb.continueLabel = symLookupOrAddLabel("CONT" + n, 0);
    }
    std::string out = parse();
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    // The prefix comparison above succeeds for any output when no diagnostic is expected, so this
    // line is what proves that nothing was printed in those rows.
    EXPECT_EQ(out.empty(), *c.diagnostics == 0) << out;
  }
}

TEST_F(ParseTest, ExitOfAProcedureKind) {
  struct Case {
    const char* source;
    Dtype result;      // DT_ANY: a SUB
    uint64_t pattrib;
    int32_t error;
  };
  // Mismatches are numbered by the keyword after EXIT: SUB gives 253, FUNCTION 254, DESTRUCTOR 166
  // and OPERATOR 144.
  const Case cases[] = {
      {"exit sub\n", DT_ANY, 0, 0},
      {"exit function\n", DT_INTEGER, 0, 0},
      {"exit sub\n", DT_INTEGER, 0, 253},
      {"exit function\n", DT_ANY, 0, 254},
      {"exit constructor\n", DT_ANY, SYM_PATTRIB_CONSTRUCTOR, 0},
      {"exit destructor\n", DT_ANY, SYM_PATTRIB_CONSTRUCTOR, 166},
      {"exit property\n", DT_INTEGER, SYM_PATTRIB_PROPERTY, 0},
      {"exit operator\n", DT_INTEGER, 0, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    Symbol* proc = symNew(0, nullptr, symGlobalList(), nullptr, SYM_PROC, "P", "P", c.result, nullptr, 0,
                          c.pattrib);
    CompoundStmt* stmt = parseCompoundPush(TK_FUNCTION, 33);
    // The block says TK_SUB in every row, including those where EXIT FUNCTION is accepted. The
    // verdict therefore comes from the symbol P, through its result type and attributes, and the
    // block supplies only the label to jump to.
    stmt->procb = ProcBlock{TK_SUB, 0, symLookupOrAddLabel("PEXIT", 0), nullptr, 0};
    symCtx().currentProc = proc;
    cfgEnv.includeLevel = 1;
    std::string out = parse();
    symCtx().currentProc = mainProc;
    if (c.error) {
      EXPECT_NE(out.find("error " + std::to_string(c.error) + ":"), std::string::npos) << out;
      EXPECT_EQ(body(), "");
    } else {
      EXPECT_EQ(out, "");
      EXPECT_EQ(body(), "jmp:PEXIT");
    }
    // The parse ran at include level 1 and left this block open, so it is popped by hand.
    parseCompoundPop(stmt);
  }
}

TEST_F(ParseTest, SkipUntilStopsWhereAsked) {
  struct Case {
    const char* source;
    TokenId stop;
    bool eat;
    bool stopAtComma;
    const char* next;  // text of the token left current ("<eol>" for the line end)
  };
  // Brackets are skipped as a unit. In "f(a, (b)) + c) x" the first two ')' close inner brackets
  // and only the third, unmatched one counts as the stop; eating it leaves x current. A stop of -1
  // halts at the end of the statement, which may be ':', a comment or the line end, whereas TK_EOL
  // runs past the first two.
  const Case cases[] = {
      {"f(a, (b)) + c) x", ')', true, false, "x"},
      {"f(a, (b)) + c) x", ')', false, false, ")"},
      {"a b : c", -1, false, false, ":"},
      {"a b ' c", -1, false, false, "'"},
      {"a : b ' c\nq", TK_EOL, true, false, "q"},
      {"a(1, 2), b", -1, false, true, ","},
      {"a(1, 2), b", ',', true, false, "b"},
      {"a {1, 2}, b", -1, false, true, ","},
      {"a, b", -1, false, false, "<eol>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source + std::string("\n"));
    parseSkipUntil(c.stop, c.eat, 0, c.stopAtComma);
    std::string next = lexPeekTokenId(0) == TK_EOL ? "<eol>" : lexTokenText();
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(ParseTest, SkipEmptyLinesCountsStatements) {
  struct Case {
    const char* source;
    int result;
    int32_t statements;  // separators and line ends stepped over
  };
  // In the first row two line ends and two ':' are stepped over, giving 4. The end of the file
  // also returns -1, even when nothing was skipped, so -1 with a count of 0 is possible.
  const Case cases[] = {
      {"\n: :\nx", -1, 4},
      {"x", 0, 0},
      {"", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    EXPECT_EQ(parseSkipEmptyLines(0), c.result);
    EXPECT_EQ(parser.stmtCount, c.statements);
  }
}

TEST_F(ParseTest, SkipBlockEndsAtItsOwnCloser) {
  struct Case {
    const char* source;
    TokenId opener, closer;
  };
  const Case cases[] = {
      {"if 1 then\nif 2 then\nend if\na = 1\nend if\nq", TK_IF, -1},
      {"do\ndo\nloop\nend loop\nq", TK_DO, TK_LOOP},
      {"for i = 1 to 2\n' next\nrem next\nnext\nq", TK_FOR, TK_NEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    parseSkipBlock(c.opener, c.closer, 0);
    // The closer itself has been taken, but not the line end after it, so the statement loop can
    // carry on as after any other statement.
    EXPECT_EQ(lexPeekTokenId(0), TK_EOL);
    lexAdvance(0);
    EXPECT_STREQ(lexTokenText(), "q");
  }
}

TEST_F(ParseTest, Labels) {
  struct Case {
    int32_t lang;
    const char* source;
    const char* body;
    const char* diagnostics;  // the start of what was printed
  };
  const Case cases[] = {
      {CFG_LANG_QB, "10 a = 1\n20 a = 2\n", "label:10 label:20", ""},
      {CFG_LANG_ZQ, "10 a = 1\n", "", "t.bas(1) error 146: Only valid in -lang"},
      {CFG_LANG_ZQ, "top: a = 1\ntop:\n", "label:TOP", "t.bas(2) error 4: Duplicated definition"},
      {CFG_LANG_QB, "10 a = 1\n10 a = 2\n", "label:10", "t.bas(2) error 4: Duplicated definition"},
      // A line number is a statement of its own: the statement after it keeps its error.
      {CFG_LANG_QB, "10 a = (1\n", "label:10", "t.bas(1) error 7: Expected ')'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    addVar("A");
    std::string out = parse();
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(out.empty(), *c.diagnostics == 0) << out;
  }
}

TEST_F(ParseTest, DebugLinesAndSourceText) {
  start("' only a comment\n\na = 1 ' trailing\n", CFG_LANG_ZQ, true);
  addVar("A");
  EXPECT_EQ(parse(), "");
  // Three source lines give one group of nodes, because comment-only and blank lines produce none.
  // The recorded text is the line as written, including its trailing comment.
  EXPECT_EQ(body(), "lini lit:a = 1 ' trailing lend");

  // An empty file still makes its one pass.
  start("", CFG_LANG_ZQ, true);
  EXPECT_EQ(parse(), "");
  EXPECT_EQ(body(), "lini lit: lend");
}

TEST_F(ParseTest, Metacommands) {
  struct Case {
    int32_t lang;
    const char* source;
    int32_t dynamic;          // optionDynamic afterwards
    const char* diagnostics;  // the start of what was printed
  };
  // An unknown metacommand such as '$dim is an error in the qb dialect but just a comment in the
  // other one. $LANG is read in both senses of strictness: it needs the ':' (203) and then a known
  // name (279).
  const Case cases[] = {
      {CFG_LANG_QB, "'$dynamic\n", -1, ""},
      {CFG_LANG_QB, "'$dynamic\n'$static extra words\n", 0, ""},
      {CFG_LANG_QB, "rem $dynamic\n", -1, ""},
      {CFG_LANG_ZQ, "'$dynamic\n", 0, "t.bas(1) error 146: Only valid in -lang"},
      {CFG_LANG_QB, "'$include 'x.bi'\n", 0, "t.bas(1) error 17: Syntax error"},
      {CFG_LANG_QB, "'$dim\n", 0, "t.bas(1) error 17: Syntax error"},
      {CFG_LANG_ZQ, "'$dim\n'$whatever\n", 0, ""},
      {CFG_LANG_ZQ, "'$lang: \"nope\"\n", 0, "t.bas(1) error 279: Invalid -lang"},
      {CFG_LANG_ZQ, "'$lang \"qb\"\n", 0, "t.bas(1) error 203: Expected ':'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    // Set for each row, so that a -1 left by an earlier $DYNAMIC cannot pass for this row's
    // result.
    cfgEnv.optionDynamic = 0;
    std::string out = parse();
    EXPECT_EQ(cfgEnv.optionDynamic, c.dynamic);
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(out.empty(), *c.diagnostics == 0) << out;
  }
}

TEST_F(ParseTest, IncludeMetacommandNamesTheFile) {
  struct Case {
    const char* source;
    const char* included;
  };
  const Case cases[] = {
      {"'$include: 'dir/a b.bi'\n", "dir/a b.bi:0"},
      {"'$include once: \"x.bi\"\n", "x.bi:1"},
      {"rem $INCLUDE: 'y.bi' and the rest\n", "y.bi:0"},
  };
  // Static, so the lambda below can write to it without a capture.
  static std::string included;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, CFG_LANG_QB);
    included.clear();
    cfgModuleHooks.includeFile = [](std::string_view name, bool once) {
      included = std::string(name) + (once ? ":1" : ":0");
    };
    EXPECT_EQ(parse(), "");
    EXPECT_EQ(included, c.included);
    // start() does not reset this hook, so it is removed here to keep it from reaching later
    // tests.
    cfgModuleHooks.includeFile = nullptr;
  }
}

TEST_F(ParseTest, DeclarationPrefixes) {
  struct Case {
    const char* source;
    const char* diagnostics;  // the start of what was printed
  };
  const Case cases[] = {
      {"public a = 1\n", "t.bas(1) error 17: Syntax error"},
      {"private declare sub s\n", "t.bas(1) error 17: Syntax error"},
      {"virtual a\n", "t.bas(1) error 17: Syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source);
    addVar("A");
    std::string out = parse();
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    // Exactly one line may be printed. The prefix check alone would accept further errors after
    // the first.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

TEST_F(ParseTest, OutputAndEndBecomeRuntimeCalls) {
  struct Case {
    int32_t lang;
    const char* source;
    const char* body;
    const char* diagnostics;  // the start of what was printed
  };
  // For print "a"; 3, "b" the masks are 0, 2 and 1, one per item according to what follows it; in
  // the qb dialect print 1 gives 1 + 16 = 17. The number after zq_PrintSPC and zq_End is no mask
  // but the count and the exit value, which is 0 for a bare END. Rows with an error still expect
  // their calls, since the parser reports the problem and carries on.
  const Case cases[] = {
      {CFG_LANG_ZQ, "print\n", "zq_PrintVoid:1", ""},
      {CFG_LANG_ZQ, "print ;\n", "zq_PrintVoid:0", ""},
      // INTEGER is 64 bits wide on this target; the mask is 1 for a line end,
      // 0 after a semicolon, 2 after a comma, plus 16 in the qb dialect.
      {CFG_LANG_ZQ, "? 1 + 2\n", "zq_PrintLongint:1", ""},
      {CFG_LANG_ZQ, "print \"a\"; 3, \"b\"\n", "zq_PrintString:0 zq_PrintLongint:2 zq_PrintString:1", ""},
      {CFG_LANG_ZQ, "print a;\n", "zq_PrintLongint:0", ""},
      {CFG_LANG_ZQ, "print , , a\n", "zq_PrintVoid:2 zq_PrintVoid:2 zq_PrintLongint:1", ""},
      {CFG_LANG_ZQ, "print 1.5\n", "zq_PrintDouble:1", ""},
      {CFG_LANG_ZQ, "print #1, a\n", "zq_PrintLongint:1", ""},
      // A computed file number is evaluated once, before the first call.
      {CFG_LANG_ZQ, "print #a + 1, 1; 2\n", "node2 zq_PrintLongint:0 zq_PrintLongint:1", ""},
      {CFG_LANG_QB, "print 1\n", "zq_PrintShort:17", ""},
      {CFG_LANG_ZQ, "print spc(3); \"x\"\n", "zq_PrintSPC:3 zq_PrintString:1", ""},
      {CFG_LANG_ZQ, "print spc(3)\n", "zq_PrintSPC:3", "t.bas(1) error 47: Expected ';'"},
      {CFG_LANG_ZQ, "print #, a\n", "zq_PrintLongint:1", "t.bas(1) error 327: Expected file number expression"},
      {CFG_LANG_ZQ, "print #1 a\n", "zq_PrintLongint:1", "t.bas(1) error 16: Expected ','"},
      {CFG_LANG_ZQ, "lprint 1\n", "zq_PrintLongint:1", "t.bas(1) error 146: Only valid in -lang"},
      {CFG_LANG_QB, "lprint 1\n", "zq_LPrintShort:17", ""},
      {CFG_LANG_ZQ, "write\n", "zq_WriteVoid:1", ""},
      {CFG_LANG_ZQ, "write 1, \"s\"\n", "zq_WriteLongint:2 zq_WriteString:1", ""},
      {CFG_LANG_ZQ, "write 1,\n", "zq_WriteLongint:2", ""},
      {CFG_LANG_ZQ, "end 3\n", "zq_End:3", ""},
      {CFG_LANG_ZQ, "end : print\n", "zq_End:0 zq_PrintVoid:1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    addVar("A");
    std::string out = parse();
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(out.empty(), *c.diagnostics == 0) << out;
  }
}

TEST_F(ParseTest, KeywordStatementDispatch) {
  struct Case {
    int32_t lang;
    const char* source;
    const char* dispatched;
    const char* body;
    const char* diagnostics;  // the start of what was printed
  };
  // Both handlers are registered for LINE, and the ordinary one is asked first: fakeGfxLine never
  // declines, so LINE INPUT would otherwise reach it. Inside SELECT the statement is refused
  // before either handler runs, which is why nothing is recorded there.
  const Case cases[] = {
      {CFG_LANG_ZQ, "line input a\n", "lineinput ", "", ""},
      {CFG_LANG_ZQ, "line (0, 0)-(9, 9)\n", "gfxline ", "", ""},
      {CFG_LANG_ZQ, "select case a\nline (0, 0)-(9, 9)\nend select\n", "", "",
       "t.bas(2) error 62: Statement in between SELECT and first CASE"},
      // A suffixed keyword is an ordinary name in the qb dialect only.
      {CFG_LANG_QB, "print$ 1\n", "", "", "t.bas(1) error 3: Expected End-of-Line"},
      {CFG_LANG_ZQ, "rem print 1\na = 1 : rem print 2\n", "", "", ""},
      {CFG_LANG_QB, "a = 1 : rem print 2\n", "", "", ""},
  };
  parseBuiltinRegisterStmt(TK_LINE, fakeLineInput);
  parseBuiltinRegisterGfxStmt(TK_LINE, fakeGfxLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    start(c.source, c.lang);
    addVar("A");
    dispatched.clear();
    std::string out = parse();
    EXPECT_EQ(dispatched, c.dispatched);
    EXPECT_EQ(body(), c.body);
    EXPECT_EQ(out.substr(0, std::string(c.diagnostics).size()), c.diagnostics);
    EXPECT_EQ(out.empty(), *c.diagnostics == 0) << out;
  }
  // Registrations outlive the module, so they are cleared for the tests that follow.
  parseBuiltinRegisterStmt(TK_LINE, nullptr);
  parseBuiltinRegisterGfxStmt(TK_LINE, nullptr);
}

TEST_F(ParseTest, KeywordInPreprocessorExpressionIsItsText) {
  start("print x\n");
  Symbol* keyword = symChainFindByClass(lexCurToken()->chain, SYM_KEYWORD);
  ASSERT_NE(keyword, nullptr);
  // The flag is raised only around this one call and lowered before the next ASSERT, because a
  // failed ASSERT leaves the test at once and would otherwise leave it set.
  parser.flags |= PCTX_IN_PPEXPR;
  AstNode* text = parseBuiltinFunction(keyword);
  parser.flags &= ~PCTX_IN_PPEXPR;
  ASSERT_NE(text, nullptr);
  Symbol* literal = astGetLiteralSymbol(text);
  ASSERT_NE(literal, nullptr);
  // The result is the keyword's name in upper case, however the source spelled it. The token has
  // been consumed as well, so x is now the current one.
  EXPECT_STREQ(static_cast<const char*>(literal->var.litText), "PRINT");
  EXPECT_STREQ(lexTokenText(), "x");
}
}  // namespace
