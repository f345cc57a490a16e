// The OPTION statement: module-wide language defaults and the removal of
// keywords and runtime procedures from name lookup.
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "symbols/sym.h"
#include "zq.h"

namespace {

// Carries out OPTION statements, most of them by setting a field of cfgEnv. parseOptionStmt checks
// the dialect and whether a declaration is allowed at this point, then tries the options that have
// token ids of their own and after them those known by their text. NOKEYWORD instead removes
// symbols from the hash, one parseOptionNoKeyword call for each name in its list. parseDeclInstall
// enters parseOptionStmt and three other declaration parsers in parseStmtHandlers.
constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;

// Reports the error itself, so callers only have to leave the setting alone.
bool gosubAllowed() {
  if (cfgDialectHas(DIALECT_GOSUB)) return true;
  diagErrorLangOnly(DIALECT_GOSUB, ERR_ONLY_IN_LANG);
  return false;
}

std::string upperText() {
  std::string text = lexTokenText();
  // Only a to z change, as in 'b', 98 - 32 = 66, which is 'B'; other bytes stay as they are.
  for (char& c : text) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return text;
}

void parseOptionNoKeyword() {
  // NODEFINE keeps the lexer from expanding a macro, so a define's own name arrives here and can
  // be removed.
  constexpr LexCheckFlags flags = kKw | LEXCHECK_NODEFINE;
  switch (TokenClass(lexPeekTokenClass(LEXCHECK_NODEFINE))) {
    case TC_NAME: {
      const SymbolChain* chain = lexCurToken()->chain;
      Symbol* sym = symChainFindByClass(chain, SYM_PROC);
      // Of the procedures only those of the runtime library may be removed; with no procedure of
      // that name, a define is tried.
      if (sym && !(sym->stats & SYM_STATS_RTLPROC)) {
        diagError(ERR_EXPECTED_IDENTIFIER);
        lexAdvance(flags);
        return;
      }
      if (!sym) sym = symChainFindByClass(chain, SYM_DEFINE);
      if (!sym) {
        // A symbol without a parent counts as global.
        diagError(ERR_EXPECTED_IDENTIFIER);
      } else if (sym->parent && sym->parent != symGlobalNamespace()) {
        diagError(ERR_UNDEF_IN_NAMESPACE);
      } else if (sym->stats & SYM_STATS_NOTREMOVABLE) {
        diagError(ERR_CANNOT_UNDEFINE);
      } else {
        symHashRemove(sym);
      }
      lexAdvance(flags);
      return;
    }
    case TC_KEYWORD:
    case TC_BUILTINKW:
    case TC_OPERATOR: {
      const SymbolChain* chain = lexCurToken()->chain;
      Symbol* kw = chain ? chain->sym : nullptr;
      if (!kw) {
        // The lexer answers keywords by id; find the symbol by its name.
        kw = symLookupByNameAndClass(symGlobalNamespace(), lexTokenText(), SYM_KEYWORD, false, false);
      }
      if (kw) {
        symHashRemove(kw);
      } else {
        diagError(ERR_EXPECTED_IDENTIFIER);
      }
      lexAdvance(flags);
      return;
    }
    default:
      diagError(ERR_SYNTAX);
      // The ',' is left in place for the caller's loop, which goes on with the next name.
      parseSkipUntil(',', false, 0, true);
      return;
  }
}

}  // namespace

void parseOptionStmt() {
  if (!cfgDialectHas(DIALECT_CLASSIC_STMTS)) {
    diagErrorLangOnly(DIALECT_CLASSIC_STMTS, ERR_ONLY_IN_LANG);
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  if (!parseStmtAllowed(STMT_DECL)) {
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  lexAdvance(kKw);
  switch (lexPeekTokenId(0)) {
    case TK_BYVAL:
      lexAdvance(kKw);
      cfgEnv.paramModeDefault = PARAM_BYVAL;
      return;
    case TK_DYNAMIC:
      lexAdvance(kKw);
      cfgEnv.optionDynamic = -1;
      return;
    case TK_STATIC:
      lexAdvance(kKw);
      cfgEnv.optionDynamic = 0;
      return;
    case TK_GOSUB:
      if (gosubAllowed()) cfgEnv.optionGosub = -1;
      // The word is consumed even when the dialect refuses it, so the error is not followed by
      // another about the same token.
      lexAdvance(kKw);
      return;
    default: break;
  }
  std::string word = upperText();
  // A literal is not an option word: OPTION "base" has its text cleared and ends in the syntax
  // error.
  if (lexPeekTokenClass(0) == TC_STRING || lexPeekTokenClass(0) == TC_NUMBER) word.clear();
  if (word == "EXPLICIT") {
    lexAdvance(kKw);
    cfgEnv.optionExplicit = -1;
  } else if (word == "PRIVATE") {
    lexAdvance(kKw);
    cfgEnv.procsPublic = 0;
  } else if (word == "ESCAPE") {
    lexAdvance(kKw);
    cfgEnv.optionEscape = -1;
  } else if (word == "BASE") {
    lexAdvance(kKw);
    if (lexPeekTokenClass(0) != TC_NUMBER) {
      diagError(ERR_SYNTAX);
      parseSkipUntil(-1, false, 0, false);
      return;
    }
    // The value comes from the token's text, so it has to be read before the advance below
    // replaces that token.
    cfgEnv.optionBase = zq_VALINT(zq_StrAllocTempDescZ(lexTokenText()));
    lexAdvance(0);
  } else if (word == "NOKEYWORD") {
    // This advance already fetches the first name, so it needs NODEFINE as well.
    lexAdvance(kKw | LEXCHECK_NODEFINE);
    do {
      parseOptionNoKeyword();
    } while (lexAccept(',', LEXCHECK_NODEFINE));
  } else if (word == "NOGOSUB") {
    if (gosubAllowed()) cfgEnv.optionGosub = 0;
    lexAdvance(kKw);
  } else {
    diagError(ERR_SYNTAX);
  }
}

void parseDeclInstall() {
  parseStmtHandlers.optionStmt = parseOptionStmt;
  parseStmtHandlers.constStmt = parseConstStmt;
  parseStmtHandlers.varDeclStmt = parseVarDeclStmt;
  parseStmtHandlers.enumStmt = parseEnumStmt;
}
