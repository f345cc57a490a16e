// Directive hook and dispatcher: a '#' that starts a line (outside any
// directive, argument re-scan or skipped block) runs the directive named
// after it on the spot; the parser never sees directive lines. Directive
// names are looked up in a table of their own, never in the scopes.
#include <array>
#include <cstring>

#include "cfg.h"
#include "ast.h"
#include "diag.h"
#include "drv.h"
#include "lex.h"
#include "parse.h"
#include "pp.h"
#include "zq.h"

namespace {

// ppInit fills sym when it registers the name and ppEnd sets it back to null, so a null sym marks
// a row that isn't registered. The id is what the switch in ppParseDirective tests.
struct PpDirective {
  const char* name;
  TokenId id;
  Symbol* sym;
};

constexpr LexCheckFlags kTextFlags =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;
// Unlike kTextFlags this set includes LEXCHECK_DIRECTIVE, since the word looked at after a '#' is
// compared with directive ids such as PP_ENDMACRO.
constexpr LexCheckFlags kPeekFlags =
    LEXCHECK_DIRECTIVE | LEXCHECK_NOLOOKUP | LEXCHECK_KEEPQUOTES | LEXCHECK_RAWTEXT | LEXCHECK_NODEFINE;

constexpr TokenId kTypeofId = 377;

struct PpState {
  // The extent must match the rows below: one too few rows would still compile and leave a null
  // name for ppInit to register.
  std::array<PpDirective, 23> directives;  // name table rows
  Symbol* table;                           // the directive name table
  // ppReadDirectiveText returns a pointer into this buffer, so its result holds only until the
  // next call.
  GrowBuf text;                            // directive text reader's buffer
};

PpState pp = {{{
    {"IF", PP_IF, nullptr},         {"IFDEF", PP_IFDEF, nullptr},     {"IFNDEF", PP_IFNDEF, nullptr},
    {"ELSE", PP_ELSE, nullptr},     {"ELSEIF", PP_ELSEIF, nullptr},   {"ENDIF", PP_ENDIF, nullptr},
    {"DEFINE", PP_DEFINE, nullptr}, {"UNDEF", PP_UNDEF, nullptr},     {"MACRO", PP_MACRO, nullptr},
    {"ENDMACRO", PP_ENDMACRO, nullptr}, {"INCLUDE", PP_INCLUDE, nullptr}, {"LIBPATH", PP_LIBPATH, nullptr},
    {"INCLIB", PP_INCLIB, nullptr}, {"PRAGMA", PP_PRAGMA, nullptr},   {"PRINT", PP_PRINT, nullptr},
    {"ERROR", PP_ERROR, nullptr},   {"LINE", PP_LINE, nullptr},       {"LANG", PP_LANG, nullptr},
    {"ASSERT", PP_ASSERT, nullptr}, {"CMDLINE", PP_CMDLINE, nullptr}, {"DUMP", PP_DUMP, nullptr},
    {"ODUMP", PP_ODUMP, nullptr},   {"LOOKUP", PP_LOOKUP, nullptr},
}}, nullptr, {}};

// The literal's characters without quotes or prefix.
std::string literalText() {
  GrowBuf buf{};
  gbufInit(&buf);
  lexTakeTokenText(&buf, 0);
  std::string text = gbufText(&buf) ? gbufText(&buf) : "";
  gbufSetLength(&buf, 0);
  return text;
}

void printText(const char* text) {
  fputs(text, stdout);
  fputc('\n', stdout);
  // Flushed at once, so the message doesn't sit in the buffer while compilation goes on.
  fflush(stdout);
}

// #undef name: the name, possibly namespace-qualified, leaves its table.
void undefDirective() {
  Symbol* parent = nullptr;
  SymbolChain* chain = nullptr;
  Token* token = lexCurToken();
  if (token->tclass == TC_NAME || token->id == '.') {
    chain = parseIdentifier(&parent, 0);
  } else if (token->tclass == TC_KEYWORD || token->tclass == TC_BUILTINKW) {
    // Keywords carry no chain; their own symbols answer for them.
    int32_t id = 0, tclass = 0;
    chain = symLookup(lexTokenText(), &id, &tclass);
  }
  // A name that finds no symbol is passed over without an error.
  if (chain && chain->sym) {
    Symbol* sym = chain->sym;
    // Only a symbol hashed directly in the global namespace can be removed; one found in another
    // table gets error 123.
    if (sym->hashNode != &symGlobalNamespace()->ns.hashNode) {
      diagError(123);
    } else if (sym->stats & 0x800000) {
      diagError(177);
    } else {
      if (cfgEnv.ppFileNumber > 0 && sym->symClass != SYM_DEFINE) {
        lexPpAppendText("#undef");
        lexPpEchoToken();
      }
      symHashRemove(sym);
    }
  }
  // Reached on every path, so the name is stepped over even when it was refused.
  lexAdvance(0);
}

void includeDirective() {
  bool once = lexAcceptWord("ONCE", LEXCHECK_SUFFIXWARN) != 0;
  if (lexPeekTokenClass(0) == TC_STRING) {
    std::string name = literalText();
    ppIncludeFile(name, once);
    return;
  }
  diagError(17);
  lexAdvance(0);
}

}  // namespace

void ppInit() {
  Symbol* table = symAllocRecord();
  table->symClass = SYM_NAMESPACE;
  table->ns.memberList.owner = table;
  // The hash node has to exist before the loop, which adds each directive name to it.
  symHashNodeInit(&table->ns.hashNode, table, 24);
  pp.table = table;
  for (PpDirective& row : pp.directives) {
    row.sym = symAddKeywordSymbol(row.name, row.id, TC_KEYWORD, &table->ns.hashNode, DT_NOTYPE, 0);
    if (!row.sym) return;
  }
  gbufInit(&pp.text);
  ppIncludeReset();
  ppExpandInit();
  ppCondInit();
  ppPragmaInit();
}

void ppEnd() {
  ppPragmaEnd();
  ppCondEnd();
  for (PpDirective& row : pp.directives) {
    // ppInit leaves at the first name it can't register, so no row after a null sym holds a
    // symbol.
    if (!row.sym) break;
    symFree(row.sym);
    row.sym = nullptr;
  }
  if (pp.table) {
    symHashNodeEnd(&pp.table->ns.hashNode);
    symFreeStorage(pp.table);
    pp.table = nullptr;
  }
  gbufSetLength(&pp.text, 0);
}

void ppCheckDirective() {
  LexContext* ctx = lexContext();
  // A non-zero depth means a directive is already being read here, so a '#' inside its text isn't
  // taken for a new one.
  if (!ctx || ctx->head->id != '#' || ctx->directiveDepth != 0) return;
  // Either a line end or -1 before the '#' counts as the start of a line. After a token such as
  // '=' the test fails and the '#' stays an ordinary token.
  if (ctx->prevTokenId != TK_EOL && ctx->prevTokenId != -1) return;
  ++ctx->directiveDepth;
  // Set before the advance, because that advance reads the directive's name and must find it in
  // this table.
  ctx->keywordOverride = pp.table;
  lexAdvance(LEXCHECK_DIRECTIVE);
  ppParseDirective();
  // Pairs with the increment above; a depth left above zero would make the test at the top refuse
  // every later '#' in that context.
  --lexContext()->directiveDepth;
}

// Runs one directive and then checks the end of its line. Most cases step past the directive name
// first, so their handler starts on the operand.
void ppParseDirective() {
  TokenId id = lexPeekTokenId(LEXCHECK_DIRECTIVE);
  switch (id) {
    case PP_DEFINE:
    case PP_MACRO:
      // NODEFINE keeps the operand unexpanded: with N already defined as 5, the handler must see N
      // and not 5. #undef needs the same.
      lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
      ppDefine(id == PP_MACRO);
      break;
    case PP_UNDEF:
      lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
      undefDirective();
      break;
    case PP_IF:
    case PP_IFDEF:
    // The conditionals get no advance: the directive name is still the current token, and the
    // handler tells IF, IFDEF and IFNDEF apart from it.
    case PP_IFNDEF: ppCondIf(); break;
    case PP_ELSE:
    case PP_ELSEIF: ppCondElse(); break;
    case PP_ENDIF: ppCondEndIf(); break;
    case PP_ASSERT:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppAssert();
      break;
    case PP_INCLUDE:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      includeDirective();
      break;
    case PP_INCLIB:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppIncLib();
      break;
    case PP_LIBPATH:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppLibPath();
      break;
    case PP_PRAGMA:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppPragma();
      break;
    case PP_LINE:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppLine();
      break;
    case PP_LANG:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppLang();
      break;
    case PP_CMDLINE:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      ppCmdline();
      break;
    case PP_PRINT:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      printText(ppReadDirectiveText(false));
      break;
    case PP_ERROR:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      diagErrorEx(-1, ppReadDirectiveText(false), 0, DIAG_COMMA, nullptr);
      ++parser.stmtCount;
      break;
    // A stray #endmacro ends here too, since only ppReadDirectiveText consumes that name. The name
    // stays current, so the check at the end skips the line.
    default: diagError(17); break;
  }

  parseComment(0);
  // With debug info on, a directive in the main source inside a procedure leaves its line text in
  // the tree as a literal. The text is then cleared so that it isn't added twice.
  if (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0) {
    LexContext* ctx = lexContext();
    const char* line = gbufText(&ctx->lineText);
    if (line && *line && symCtx().currentProc) {
      astAppendStatement(astNewLit(line));
      gbufClear(&ctx->lineText);
    }
  }
  TokenId end = lexPeekTokenId(0);
  // The line end is left unread for the caller. Anything else is surplus: in #inclib "a" b, the b
  // gives error 3 and is skipped.
  if (end == TK_EOL || end == TK_EOF) return;
  diagError(3);
  parseSkipUntil(TK_EOL, false, 0, false);
}

// Collects raw text token by token. Single-line text stops before the line end or a comment;
// multi-line text runs to the #endmacro that matches the #macro already read.
const char* ppReadDirectiveText(bool multiLine) {
  gbufClear(&pp.text);
  int nest = 0;
  // While nothing has been collected, blanks and line ends are dropped, so the text never starts
  // with them.
  auto empty = [] { return !gbufText(&pp.text) || !*gbufText(&pp.text); };
  for (;;) {
    TokenId id = lexPeekTokenId(kTextFlags);
    if (id == TK_EOF) {
      if (multiLine) diagError(134);
      break;
    }
    if (id == TK_EOL) {
      if (!multiLine) break;
      if (!empty()) gbufAppendChar(&pp.text, '\n');
      lexAdvance(kTextFlags);
      continue;
    }
    if (id == TK_COMMENT) {
      // The comment stays unread, and ppParseDirective passes over it with parseComment.
      if (!multiLine) break;
      // Drops the comment but stops at its line end, which the next round adds as a newline.
      // NOLINECONT keeps a '_' in the comment from joining the next line to it.
      while (lexPeekTokenId(kTextFlags) != TK_EOL && lexPeekTokenId(kTextFlags) != TK_EOF)
        lexAdvance(kTextFlags | LEXCHECK_NOLINECONT);
      continue;
    }
    if (id == TK_BLANKS) {
      if (!empty()) gbufAppendChar(&pp.text, ' ');
      lexAdvance(kTextFlags);
      continue;
    }
    if (id == kTypeofId || (id == TK_NAME && symUcase(lexTokenText()) == "TYPEOF")) {
      // The text ends with the type: the rest of the line is the
      // directive's own end.
      gbufConcat(&pp.text, ppTypeOfText().c_str());
      break;
    }
    if (id == '#') {
      TokenId next = lexLookAheadId(1, kPeekFlags);
      if (next == '#') {
        // Steps over both '#' and lands on the token after them, which is appended below. So a##b
        // stays a##b, while a##_ becomes a_. NOLINECONT lets that '_' arrive as a token.
        lexAdvance(kTextFlags);
        lexAdvance(kTextFlags | LEXCHECK_NOLINECONT);
        if (strcmp(lexTokenText(), "_") != 0) gbufConcat(&pp.text, "##");
      } else if (multiLine && next == PP_MACRO) {
        // An inner #macro is kept as text and counted: nest goes from 0 to 1, its #endmacro brings
        // it back to 0, and the next #endmacro closes the outer body.
        ++nest;
      } else if (multiLine && next == PP_ENDMACRO) {
        if (nest == 0) {
          // The first advance moves from '#' to the ENDMACRO word, the second past it.
          lexAdvance(kTextFlags);
          lexAdvance(0);
          char* text = gbufText(&pp.text);
          intptr_t n = text ? static_cast<intptr_t>(strlen(text)) : 0;
          while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\n')) --n;
          // Cuts trailing blanks and line ends: "x\n \n" has length 4 and is cut to 1.
          if (text) gbufSetLength(&pp.text, n);
          break;
        }
        --nest;
      }
    }
    gbufConcat(&pp.text, lexTokenText());
    lexAdvance(kTextFlags);
  }
  return gbufText(&pp.text) ? gbufText(&pp.text) : "";
}

// TYPEOF ( type-or-expression ): the type's text in upper case.
std::string ppTypeOfText() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  if (!lexAccept('(', 0)) diagError(6);
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  uint64_t attrib = 0;
  // The operand is tried as a type first; only when that fails is it parsed as an expression,
  // whose type is taken.
  bool isType = parseExprHandlers.dataType && parseExprHandlers.dataType(&dtype, &subtype, &length, &attrib, 0);
  if (!isType) {
    int64_t saved = parser.flags & PCTX_IN_PPEXPR;
    // Just this one bit is cleared for the operand and put back afterwards, so other flags the
    // expression parser changes are kept.
    parser.flags &= ~PCTX_IN_PPEXPR;
    AstNode* tree = parseExpression();
    parser.flags |= saved;
    if (tree) {
      dtype = tree->dtype;
      subtype = tree->subtype;
      // The tree serves only for its type, which is copied out before the tree is deleted.
      astDeleteTree(tree);
    } else {
      diagError(9);
    }
  }
  std::string text = symUcase(symTypeToStr(dtype, subtype, length, false));
  if (!lexAccept(')', 0)) {
    diagError(7);
    parseSkipUntil(')', false, 0, false);
  }
  return text;
}

void ppIncLib() {
  if (lexPeekTokenClass(0) == TC_STRING) {
    // Echo and registration both use the current token, so they come before the advance at the
    // end.
    if (cfgEnv.ppFileNumber > 0) {
      lexPpAppendText("#inclib");
      lexPpEchoToken();
    }
    cfgAddLibrary(lexTokenText());
  } else {
    diagError(17);
  }
  lexAdvance(0);
}

void ppLibPath() {
  if (lexPeekTokenClass(0) == TC_STRING) {
    if (cfgEnv.ppFileNumber > 0) {
      lexPpAppendText("#libpath");
      lexPpEchoToken();
    }
    cfgAddLibraryDir(lexTokenText());
  } else {
    diagError(17);
  }
  lexAdvance(0);
}

// #line number ["file"]
void ppLine() {
  if (lexPeekTokenClass(0) != TC_NUMBER) {
    diagError(17);
    // Skipping to the line end keeps ppParseDirective from reporting the leftover tokens a second
    // time.
    parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  int32_t value = zq_VALINT(zq_StrAllocTempDescZ(lexTokenText()));
  lexContext()->lineNum = value;
  lexAdvance(0);
  if (lexPeekTokenClass(0) == TC_STRING) {
    ppSetSourceName(lexTokenText());
    lexAdvance(0);
  }
}

// #lang "dialect"
void ppLang() {
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(17);
  } else {
    int32_t d = cfgFindDialect(lexTokenText());
    if (d == -1) {
      diagError(279);
    } else {
      if (cfgEnv.ppFileNumber > 0) {
        // The echo uses the configured dialect name for d, not the spelling in the source.
        std::string text = std::string("#lang \"") + cfgGetDialectName(d) + "\"";
        lexPpAppendText(text.c_str());
      }
      cfgSetOptionFromSource(CFG_OPT_LANG, d);
    }
  }
  lexAdvance(0);
}

// #cmdline "options": the options run through the command line's handler.
void ppCmdline() {
  // Once code has been seen the options are ignored with warning 46, and nothing is echoed.
  if (parser.codeSeen) {
    diagWarning(46);
    lexAdvance(0);
    return;
  }
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(17);
    lexAdvance(0);
    return;
  }
  std::string text = lexTokenText();
  if (cfgEnv.ppFileNumber > 0) lexPpAppendText(("#cmdline \"" + text + "\"").c_str());
  if (symCtx().scopeLevel != 0) {
    diagError(symCtx().currentProc == symCtx().moduleProc ? 96 : 61);
  } else if (cfgGetOption(CFG_OPT_NOCMDLINE)) {
    diagWarning(46);
  } else {
    // The trimmed, lower-case copy is only for the comparison: " -END " matches "-end". Other
    // options go on from the untouched text, so their case is kept.
    std::string t = text;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (t == "-end" || t == "-restart") {
      if (t == "-restart") cfgRequestRestart(CFG_RESTART_RUN);
      cfgTakeRestartReasons(CFG_RESTART_MODULE | CFG_RESTART_RUN);
      diagAbort();
    } else {
      drvSplitArgumentLine(text, true);
    }
  }
  lexAdvance(0);
}

void ppInstallHooks() {
  lexHooks.ppInit = ppInit;
  lexHooks.ppEnd = ppEnd;
  lexHooks.ppCheckDirective = ppCheckDirective;
  lexHooks.ppMacroExpand = ppMacroExpand;
  // The lambda drops ppDeleteDefine's result to fit the hook's signature.
  symHooks.deleteDefine = [](Symbol* sym) { (void)ppDeleteDefine(sym); };
  symHooks.definesInit = ppDefinesInit;
  symHooks.definesEnd = ppDefinesEnd;
  cfgModuleHooks.ppAddDefine = ppAddCmdLineDefine;
  cfgModuleHooks.includeFile = ppIncludeFile;
  parseExprHandlers.ppTypeOf = [] { return astNewStrLiteral(ppTypeOfText().c_str()); };
}
