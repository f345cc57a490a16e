// Conditional compilation: #if/#ifdef/#ifndef open a level; a false branch
// is skipped on the spot, line by line, up to the #else, #elseif or #endif
// of its own level, which then runs. Conditions are parsed by the
// expression parser in its directive mode; there is no second evaluator.
#include <array>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"

namespace {

struct CondState {
  std::array<CondFrame, PP_MAX_IF_DEPTH + 1> frames;  // levels 1..64
  int32_t depth;                                      // open #if levels
  int32_t skipping;                                   // -1 while a false block is skipped
};

CondState cond{};

// #ifdef / #ifndef name: true for a symbol of any class, the name possibly
// qualified (ns.name, Type.member, Enum.value).
int nameIsDefined() {
  Token* token = lexCurToken();
  if (token->id == TK_EOL || token->id == TK_EOF) {
    diagError(ERR_EXPECTED_IDENTIFIER);
    return 0;
  }
  // Keywords carry no chain; their own symbols answer for them.
  if (!token->chain && token->tclass != TC_NAME && lexLookAheadId(1, LEXCHECK_NOPERIOD) != '.') {
    int32_t id = 0, tclass = 0;
    SymbolChain* chain = symLookup(token->text, &id, &tclass);
    lexAdvance(0);
    return chain && chain->sym ? -1 : 0;
  }
  Symbol* parent = nullptr;
  return parseSymbolOrMember(&parent, nullptr) ? -1 : 0;
}

}  // namespace

void ppCondInit() {
  cond.depth = 0;
  cond.skipping = 0;
}

void ppCondEnd() {}

int32_t ppCondDepth() { return cond.depth; }
bool ppIsSkipping() { return cond.skipping != 0; }

int ppEvalCondition() {
  int64_t saved = parser.flags & PCTX_IN_PPEXPR;
  parser.flags |= PCTX_IN_PPEXPR;
  AstNode* tree = parseExpression();
  parser.flags = (parser.flags & ~PCTX_IN_PPEXPR) | saved;
  if (!tree) {
    diagError(ERR_EXPECTED_EXPRESSION);
    return 0;
  }
  if (astGetLiteralSymbol(tree)) {
    astDeleteTree(tree);
    return 0;
  }
  tree = astOptimizeTree(tree);
  if (!tree || tree->cls != AST_NODECLASS_CONST) {
    diagError(ERR_EXPECTED_CONST);
    if (tree) astDeleteTree(tree);
    return 0;
  }
  int result = astIsConstZero(tree) ? 0 : -1;
  astDeleteTree(tree);
  return result;
}

void ppCondIf() {
  TokenId id = lexPeekTokenId(LEXCHECK_DIRECTIVE);
  int value;
  if (id == PP_IF) {
    lexAdvance(LEXCHECK_SUFFIXWARN);
    value = ppEvalCondition();
  } else {
    lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
    value = nameIsDefined();
    if (id == PP_IFNDEF) value = value ? 0 : -1;
  }
  if (cond.depth >= PP_MAX_IF_DEPTH) {
    diagError(ERR_RECURSION_TOO_DEEP);
    diagAbort();
    return;
  }
  ++cond.depth;
  cond.frames[cond.depth] = CondFrame{value, 0};
  if (value == 0) ppSkipFalseBlock();
}

void ppCondElse() {
  TokenId id = lexPeekTokenId(LEXCHECK_DIRECTIVE);
  if (cond.depth == 0) {
    diagError(ERR_OUTSIDE_COMPOUND);
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  CondFrame& frame = cond.frames[cond.depth];
  if (frame.elseCount > 0) {
    diagError(ERR_SYNTAX);
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (id == PP_ELSEIF) {
    int value = ppEvalCondition();
    if (frame.taken) {
      ppSkipFalseBlock();
      return;
    }
    frame.taken = value;
  } else {
    ++frame.elseCount;
    frame.taken = ~frame.taken;
  }
  if (frame.taken == 0) ppSkipFalseBlock();
}

void ppCondEndIf() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (cond.depth > 0)
    --cond.depth;
  else
    diagError(ERR_OUTSIDE_COMPOUND);
}

void ppAssert() {
  if (ppEvalCondition() == 0) diagError(ERR_ASSERT_FAILED);
}

void ppSkipFalseBlock() {
  cond.skipping = -1;
  parseComment(0);
  if (lexPeekTokenId(0) == TK_EOL) {
    lexAdvance(0);
  } else if (lexPeekTokenId(0) != TK_EOF) {
    diagError(ERR_EXPECTED_EOL);
    parseSkipUntil(TK_EOL, true, 0, false);
  }
  int32_t level = cond.depth;
  for (;;) {
    TokenId first = lexPeekTokenId(0);
    if (first == '#') {
      lexAdvance(LEXCHECK_DIRECTIVE);
      TokenId name = lexPeekTokenId(LEXCHECK_DIRECTIVE);
      if (name == PP_IF || name == PP_IFDEF || name == PP_IFNDEF) {
        ++level;
      } else if (name == PP_ELSE || name == PP_ELSEIF) {
        if (level == cond.depth) {
          cond.skipping = 0;
          ppCondElse();
          return;
        }
      } else if (name == PP_ENDIF) {
        if (level == cond.depth) {
          cond.skipping = 0;
          ppCondEndIf();
          return;
        }
        --level;
      }
    } else if (first == TK_EOF) {
      diagError(ERR_EXPECTED_PP_ENDIF);
      cond.skipping = 0;
      return;
    }
    if (lexPeekTokenId(0) != TK_EOL) lexSkipRestOfLine();
    if (lexPeekTokenId(0) == TK_EOL) lexAdvance(0);
    else if (lexPeekTokenId(0) == TK_EOF) continue;
  }
}
