// Keyword statement and function dispatch: token-indexed tables route a
// keyword to the parser of its built-in statement or function, with the
// graphics statements and functions as the fallbacks. Rows are filled by the
// built-in parsers; a row without a handler yields 0 or null, and the caller
// goes on with its next recogniser.
#include <array>
#include <cctype>
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "parse/parse.h"

namespace {

constexpr size_t kStmtRows = PARSE_STMT_LAST - PARSE_STMT_FIRST + 1;
constexpr size_t kFuncRows = PARSE_FUNC_LAST - PARSE_FUNC_FIRST + 1;
constexpr size_t kGfxRows = PARSE_GFX_LAST - PARSE_GFX_FIRST + 1;
static_assert(kStmtRows == 259 && kFuncRows == 184 && kGfxRows == 41);

int printStmt(TokenId id) { return parsePrintStmt(id); }
int writeStmt(TokenId) { return parseWriteStmt(); }

// REM as a statement: only the qb dialect reaches it (its suffixed form).
int remStmt(TokenId) { return parseComment(0); }

struct Tables {
  std::array<BuiltinStmtRow, kStmtRows> stmts{};
  std::array<BuiltinFuncRow, kFuncRows> funcs{};
  std::array<BuiltinStmtRow, kGfxRows> gfxStmts{};
  ParseFuncFn pointFunc = nullptr;
  ParseFuncFn imageCreateFunc = nullptr;

  Tables() {
    stmt(TK_PRINT) = {printStmt};
    stmt(TK_LPRINT) = {printStmt};
    stmt(TK_WRITE) = {writeStmt};
    stmt(TK_REM) = {remStmt};
    // Every function row falls back to the graphics functions but the
    // conversions, IIF and TYPE, which return their result directly.
    for (BuiltinFuncRow& row : funcs) row.gfxFallback = true;
    for (TokenId id = TK_CBOOL; id <= TK_CUNSG; id++) func(id).gfxFallback = false;
    func(TK_IIF).gfxFallback = false;
    func(TK_TYPE).gfxFallback = false;
  }

  BuiltinStmtRow& stmt(TokenId id) { return stmts[id - PARSE_STMT_FIRST]; }
  BuiltinFuncRow& func(TokenId id) { return funcs[id - PARSE_FUNC_FIRST]; }
  BuiltinStmtRow& gfx(TokenId id) { return gfxStmts[id - PARSE_GFX_FIRST]; }
};

Tables& tables() {
  static Tables t;
  return t;
}

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

}  // namespace

void parseBuiltinRegisterStmt(TokenId id, ParseStmtFn handler) {
  if (id >= PARSE_STMT_FIRST && id <= PARSE_STMT_LAST) tables().stmt(id).handler = handler;
}

void parseBuiltinRegisterFunc(TokenId id, ParseFuncFn handler, bool gfxFallback) {
  if (id >= PARSE_FUNC_FIRST && id <= PARSE_FUNC_LAST) tables().func(id) = {handler, gfxFallback};
}

void parseBuiltinRegisterGfxStmt(TokenId id, ParseStmtFn handler) {
  if (id >= PARSE_GFX_FIRST && id <= PARSE_GFX_LAST) tables().gfx(id).handler = handler;
}

void parseBuiltinRegisterGfxFunc(TokenId id, ParseFuncFn handler) {
  if (id == TK_POINT) tables().pointFunc = handler;
  if (id == TK_IMAGECREATE) tables().imageCreateFunc = handler;
}

int parseBuiltinStatement(TokenId id) {
  if (id == -1) {
    id = lexPeekTokenId(0);
    TokenClass tclass = lexPeekTokenClass(0);
    if (tclass != TC_KEYWORD && tclass != TC_BUILTINKW) {
      if (id != '?') return 0;
      if (!parseStmtAllowed(STMT_CODE)) {
        skipStmt();
        return 0;
      }
      return parsePrintStmt('?');
    }
    if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && parseTokenHasSuffix()) return 0;
  }
  int result = 0;
  if (id >= PARSE_STMT_FIRST && id <= PARSE_STMT_LAST) {
    ParseStmtFn handler = tables().stmt(id).handler;
    if (id == TK_REM) {
      // A statement only in the qb dialect, and never class-tested.
      return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? remStmt(id) : 0;
    }
    if (handler) {
      if (!parseStmtAllowed(STMT_CODE)) {
        skipStmt();
        return 0;
      }
      result = handler(id);
    }
  }
  return result ? result : parseGfxStatement(id);
}

int parseGfxStatement(TokenId id) {
  if (id < PARSE_GFX_FIRST || id > PARSE_GFX_LAST) return 0;
  ParseStmtFn handler = tables().gfx(id).handler;
  if (!handler) return 0;
  if (!parseStmtAllowed(STMT_CODE)) {
    skipStmt();
    return 0;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  return handler(id);
}

AstNode* parseBuiltinFunction(Symbol* keyword) {
  TokenId id = keyword->kwd.tokenId;
  if (parser.flags & PCTX_IN_PPEXPR) {
    TokenId next = lexLookAheadId(1, 0);
    if (next != '(' && !(id == TK_TYPE && next == TK_LT)) {
      // In #if a bare keyword stands for its own upper-cased text.
      std::string text = lexTokenText();
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      AstNode* literal = astNewStrLiteral(text.c_str());
      lexAdvance(0);
      return literal;
    }
  }
  if (id < PARSE_FUNC_FIRST || id > PARSE_FUNC_LAST) return parseGfxFunction(id);
  const BuiltinFuncRow& row = tables().func(id);
  AstNode* result = row.handler ? row.handler(id) : nullptr;
  if (result || !row.gfxFallback) return result;
  return parseGfxFunction(id);
}

AstNode* parseGfxFunction(TokenId id) {
  ParseFuncFn handler = id == TK_POINT         ? tables().pointFunc
                        : id == TK_IMAGECREATE ? tables().imageCreateFunc
                                               : nullptr;
  if (!handler) return nullptr;
  lexAdvance(LEXCHECK_SUFFIXWARN);
  return handler(id);
}
