// Comments and metacommands: ' or REM to the end of the line; a comment
// starting '$ is a metacommand ($STATIC, $DYNAMIC, $INCLUDE, $LANG). The
// rest of the line is always consumed, so after a comment the current token
// is the end of the line or of the file.
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kCommentFlags =
    LEXCHECK_NOMULTICOMMENT | LEXCHECK_RAWTEXT | LEXCHECK_NODEFINE | LEXCHECK_NOLINECONT;  // 0x20B
constexpr LexCheckFlags kRawNameFlags = kCommentFlags | LEXCHECK_KEEPBLANKS;        // 0x20F

bool metaAllowed() { return cfgDialectHas(DIALECT_METACOMMANDS); }

// $STATIC, $DYNAMIC and $INCLUDE outside the dialects that have them.
bool refuseMeta() {
  if (metaAllowed()) return false;
  diagErrorLangOnly(DIALECT_METACOMMANDS, ERR_ONLY_IN_LANG);
  return true;
}

void ppAppend(const char* text) {
  if (cfgEnv.ppFileNumber > 0) lexPpAppendText(text);
}

// '$INCLUDE [ONCE]: 'file' | "file"
void includeMeta() {
  lexAdvance(0);
  bool once = lexAcceptWord("ONCE", LEXCHECK_SUFFIXWARN);
  if (!lexAccept(TK_STMTSEP, 0)) {
    diagError(ERR_SYNTAX);
    return;
  }
  GrowBuf name{};
  bool haveName = false;
  if (lexPeekTokenClass(0) == TC_STRING) {
    lexTakeTokenText(&name, 0);
    haveName = true;
  } else if (lexPeekTokenId(kRawNameFlags) == TK_COMMENT) {
    lexAdvance(kRawNameFlags);
    lexReadRawUntil('\'', &name, 0);
    if (lexAccept('\'', kRawNameFlags)) {  // the raw reader leaves the quote as itself
      haveName = true;
    } else {
      diagError(ERR_SYNTAX);
    }
  } else {
    diagError(ERR_SYNTAX);
  }
  if (haveName && cfgModuleHooks.includeFile)
    cfgModuleHooks.includeFile(name.data ? gbufText(&name) : "", once);
  gbufSetLength(&name, 0);
}

// '$LANG: "dialect"
void langMeta() {
  if (!lexAccept(TK_STMTSEP, 0)) {
    diagError(ERR_EXPECTED_COLON, true);
    return;
  }
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(ERR_SYNTAX);
    return;
  }
  int32_t lang = cfgFindDialect(lexTokenText());
  if (lang < 0) {
    diagError(ERR_INVALID_LANG);
    return;
  }
  lexAdvance(0);
  cfgSetOptionFromSource(CFG_OPT_LANG, lang);
  if (cfgEnv.ppFileNumber > 0) {
    std::string text = std::string("'$lang: \"") + cfgGetDialectName(lang) + "\"";
    lexPpAppendText(text.c_str());
  }
}

}  // namespace

int parseComment(LexCheckFlags flags) {
  TokenId id = lexPeekTokenId(flags);
  if (id != TK_COMMENT && id != TK_REM) return 0;
  if (id == TK_REM && cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB && lexCurToken()->suffix) return 0;
  LexContext* lex = lexContext();
  lex->directiveDepth++;
  lexAdvance(kCommentFlags);
  if (lexPeekTokenId(kCommentFlags) == '$') {
    lexAdvance(kCommentFlags);
    parseMetaCommand();
  } else {
    lexSkipRestOfLine();
  }
  lex->directiveDepth--;
  return -1;
}

TokenId parseMetaCommand() {
  TokenId id = lexPeekTokenId(0);
  switch (id) {
    case TK_STATIC:
    case TK_DYNAMIC:
      if (!refuseMeta()) {
        lexAdvance(0);
        cfgEnv.optionDynamic = id == TK_DYNAMIC ? -1 : 0;
        ppAppend(id == TK_DYNAMIC ? "'$dynamic" : "'$static");
      }
      break;
    case TK_INCLUDE:
      if (!refuseMeta()) includeMeta();
      break;
    default:
      if (TokenClass tclass = lexPeekTokenClass(0); tclass == TC_KEYWORD || tclass == TC_BUILTINKW) {
        if (metaAllowed()) diagError(ERR_SYNTAX);
      } else if (lexAcceptWord("LANG", 0)) {
        langMeta();
      }
      break;
  }
  for (id = lexPeekTokenId(kCommentFlags); id != TK_EOL && id != TK_EOF; id = lexPeekTokenId(kCommentFlags))
    lexAdvance(kCommentFlags);
  return id;
}
