// Parser context and the source-file loop: reads a file line by line, hands
// each statement line to the statement list, and recovers from faults by
// skipping to the end of the statement or over a whole refused block.
// Invariant: the statement counter rises once per line and once per ':', so
// the diagnostics report at most one error per statement.
#include <cstring>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/pp.h"
#include "parse/parse.h"

ParserContext parser;

namespace {

int32_t hookStmtCounter() { return parser.stmtCount; }

// A sized type's <bits> is being read: '>' '=' stays two tokens.
bool hookInSizeArgument() { return parser.flags & PCTX_GT_ENDS_EXPR; }

void* newBlockStack(int32_t capacity) {
  stackInit(&parser.blockStack, capacity, sizeof(CompoundStmt), false);
  parser.lastBlockId = 0;
  return &parser.blockStack;
}

void freeBlockStack(void*) { parseBlockStackEnd(); }

// Inserts the recorded source line after the newest line-begin node (the
// body's tail is the PROC node's right link), so the back end writes it as a
// comment above the line's code.
void emitSourceLine() {
  LexContext* lex = lexContext();
  AstNode* proc = ast.curProc;
  for (AstNode* n = proc ? proc->right : nullptr; n; n = n->prev) {
    if (n->cls == AST_NODECLASS_DBG && n->w3.i == AST_OP_DBG_LINEINI) {
      astInsertStatementAfter(astNewLit(lex->lineText.data ? gbufText(&lex->lineText) : ""), n);
      break;
    }
  }
  gbufClear(&lex->lineText);
}

}  // namespace

int32_t parseStmtCounter() { return parser.stmtCount; }

void parseInit() {
  ItemStack blocks = parser.blockStack;  // owned by the module frame
  LinkedList lets = parser.letTargets;
  LinkedList args = parser.callArgs;
  parser = ParserContext{};
  parser.blockStack = blocks;
  parser.letTargets = lets;
  parser.callArgs = args;
  parser.flags = PCTX_ARRAY_NEEDS_INDEX;
  parser.expectedDtype = DT_NOTYPE;
  parseCompoundReset();
  diagHooks.stmtCounter = hookStmtCounter;
  lexHooks.inSizeArgument = hookInSizeArgument;
}

void parseInstallHooks() {
  cfgModuleHooks.parseInit = parseInit;
  cfgModuleHooks.parseInitModules = parseInitModules;
  cfgModuleHooks.parseEndModules = parseEndModules;
  cfgModuleHooks.parseSourceFile = parseSourceFile;
  cfgModuleHooks.compoundStackNew = newBlockStack;
  cfgModuleHooks.compoundStackFree = freeBlockStack;
  parseExprInstallHandlers();
  parseDeclInstall();
}

void parseBlockStackInit() { newBlockStack(128); }

void parseBlockStackEnd() {
  stackEnd(&parser.blockStack);
  parser.blockStack = ItemStack{};
  parser.lastBlockId = 0;
  parseCompoundReset();
}

void parseInitModules() {
  if (parseStmtHandlers.callArgsInit) parseStmtHandlers.callArgsInit();
  if (parseStmtHandlers.letInit) parseStmtHandlers.letInit();
  if (parseStmtHandlers.asmInit) parseStmtHandlers.asmInit();
  parseSelectConstModInit();
}

void parseEndModules() {
  if (parseStmtHandlers.asmEnd) parseStmtHandlers.asmEnd();
  if (parseStmtHandlers.letEnd) parseStmtHandlers.letEnd();
  if (parseStmtHandlers.callArgsEnd) parseStmtHandlers.callArgsEnd();
  parseReservedNamesEnd();
}

void parseSourceFile() {
  // An #if left open by this file is reported at its end, not by the includer.
  const int32_t ifDepth = ppCondDepth();
  do {
    TokenId id = lexPeekTokenId(0);
    if (id == TK_EOL) {
      gbufClear(&lexContext()->lineText);
      lexAdvance(0);
      if (!cfgMayContinue()) return;
      parser.stmtCount++;
    } else if (parseComment(0)) {
      if (!cfgMayContinue()) return;
    } else {
      if (cfgCheckRestart() || !cfgMayContinue()) return;
      parser.codeSeen = 1;
      parser.exprOps = 0;
      astAppendStatement(astNewDbg(AST_OP_DBG_LINEINI, lexContext()->lineNum,
                                   reinterpret_cast<intptr_t>(cfgEnv.sourceNameInterned)));
      parseLabel();
      parseStmtList();
      parseComment(0);
      if (!cfgMayContinue()) return;
      if (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0) emitSourceLine();
      id = lexPeekTokenId(0);
      if (id == TK_EOL) {
        lexAdvance(0);
      } else if (id != TK_EOF) {
        diagError(ERR_EXPECTED_EOL);
        parseSkipUntil(TK_EOL, true, 0, false);
      }
      if (!cfgMayContinue()) return;
      astAppendStatement(astNewDbg(AST_OP_DBG_LINEEND, 0, 0));
      parser.stmtCount++;
      astModuleLevelLineEnd(parser.lastBlockId != 0);
    }
  } while (lexPeekTokenId(0) != TK_EOF);

  if (ppCondDepth() != ifDepth) diagError(ERR_EXPECTED_PP_ENDIF);
  // The file's last line: the end comes on the line after a final line break.
  int32_t lastLine = lexContext() ? static_cast<int32_t>(lexContext()->lineNum) : 0;
  if (lastLine > 1 && lexContext()->prevTokenId == TK_EOL) --lastLine;
  lexAdvance(0);
  if (cfgEnv.includeLevel == 0) parseCompoundReportOpen(lastLine > 0 ? lastLine : 0);
}

void parseSkipUntil(TokenId stop, bool eatStop, LexCheckFlags flags, bool stopAtComma) {
  int64_t depth = 0;
  for (;;) {
    TokenId id = lexPeekTokenId(flags);
    bool halt = false;
    switch (id) {
      case TK_EOF:
        return;
      case TK_EOL:
        halt = true;
        break;
      case TK_STMTSEP:
      case TK_COMMENT:
      case TK_REM:
        halt = stop != TK_EOL;
        break;
      case '(':
        if (stop == '(') {
          halt = true;
        } else {
          depth++;
        }
        break;
      case '{':
        depth++;
        break;
      case ')':
      case '}':
        if (depth > 0) {
          depth--;
        } else if (stop == id) {
          halt = true;
        }
        break;
      case ',':
        if (stop == ',' || stopAtComma) halt = depth == 0;
        break;
      default:
        halt = id == stop;
        break;
    }
    if (halt) break;
    lexAdvance(flags);
  }
  if (eatStop && lexPeekTokenId(flags) == stop) lexAdvance(flags);
}

void parseSkipBlock(TokenId opener, TokenId closer, LexCheckFlags flags) {
  if (closer == -1) closer = opener;
  // A closer keyword of its own (NEXT, LOOP, WEND) also ends a block when bare.
  bool bareCloser = closer != opener;
  int64_t count = 0;
  bool inComment = false;
  TokenId prev = 0;
  for (;;) {
    TokenId id = lexPeekTokenId(flags);
    if (id == TK_EOF) return;
    if (id == TK_EOL) {
      inComment = false;
      prev = 0;
      lexAdvance(flags);
      continue;
    }
    if (id == TK_COMMENT || id == TK_REM) {
      inComment = true;
      lexAdvance(flags);
      continue;
    }
    if (!inComment) {
      bool endCloser = id == TK_END && lexLookAheadId(1, flags) == closer;
      if (endCloser || (bareCloser && id == closer)) {
        if (endCloser) lexAdvance(flags);
        if (count > 0) count--;
        lexAdvance(flags);
        if (count == 0) return;
        prev = 0;
        continue;
      }
      // EXIT SUB, CONTINUE FOR and the like name a block without opening one.
      if (id == opener && prev != TK_EXIT && prev != TK_CONTINUE) count++;
    }
    prev = id;
    lexAdvance(flags);
  }
}

AstNode* parseExprOrZero(Dtype dtype) {
  AstNode* expr = parseExpression();
  if (expr) return expr;
  diagError(ERR_EXPECTED_EXPRESSION);
  if (dtype == DT_NOTYPE) return nullptr;
  return astBuildDefaultValue(dtype, nullptr);
}
