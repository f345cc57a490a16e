// Directive hook and dispatcher: a '#' that starts a line (outside any
// directive, argument re-scan or skipped block) runs the directive named
// after it on the spot; the parser never sees directive lines. Directive
// names are looked up in a table of their own, never in the scopes.
#include <array>
#include <cstring>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/text.h"
#include "driver/drv.h"
#include "lex/lex.h"
#include "lex/pp.h"
#include "parse/parse.h"
#include "zq.h"

namespace {

// Runs a directive line when the lexer stands on its '#', and holds the handlers of the smaller
// directives. ppInstallHooks connects the entry points to the other modules, ppInit builds the
// table of directive names and ppEnd takes it down. ppCheckDirective decides whether a '#' opens a
// directive, switches the name lookup to that table and calls ppParseDirective, which picks the
// handler and then checks that the line is used up. The text readers fill one shared buffer per
// character width, so a returned pointer holds only until the next read of that width.
struct PpDirective {
  const char* name;
  TokenId id;
  Symbol* sym;
};

constexpr LexCheckFlags kTextFlags =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;
// Used to look past a '#' inside a text: with LEXCHECK_DIRECTIVE an inner macro or endmacro is
// recognised by its id.
constexpr LexCheckFlags kPeekFlags =
    LEXCHECK_DIRECTIVE | LEXCHECK_NOLOOKUP | LEXCHECK_KEEPQUOTES | LEXCHECK_RAWTEXT | LEXCHECK_NODEFINE;

struct PpState {
  // The size must match the initializer below. A row left over would hand a null name to
  // symAddKeywordSymbol in ppInit.
  std::array<PpDirective, 23> directives;  // name table rows
  Symbol* table;                           // the directive name table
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
}}, nullptr};

// The directive text readers' buffers.
std::string directiveText;
std::u16string directiveTextW;

// Wide directive text as UTF-8, for the console and the diagnostics.
std::string utf8Text(const char16_t* text) {
  std::string out;
  for (; *text; ++text) {
    uint32_t c = *text;
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Reading text[1] is in bounds even at the last unit, because the terminator is there
    // and fails the range test.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      // Skips the low half, which the loop would otherwise encode again.
      ++text;
    }
    textAppendUtf8(out, c);
  }
  return out;
}

// The current literal's characters without quotes or prefix; a Unicode
// source's literal as UTF-8, so that file names and options keep their
// characters.
std::string literalChars() {
  Token* token = lexCurToken();
  // Leaves the literal as the current token, so handlers that echo it can still do so before they
  // advance.
  if (lexTokenIsWide(token)) return utf8Text(token->wtext);
  return lexTokenText();
}

// The same, consuming the literal.
std::string literalText() {
  // The copy is made first, because advancing replaces the current token.
  std::string text = literalChars();
  lexAdvance(0);
  return text;
}

// The text of #print and #error; a Unicode source keeps its characters.
std::string messageText() {
  // The result is a string of its own, so it no longer depends on the shared buffer.
  if (lexIsUnicodeSource()) return utf8Text(ppReadDirectiveTextW(false));
  return ppReadDirectiveText(false);
}

void printText(const char* text) {
  fputs(text, stdout);
  fputc('\n', stdout);
  // Flushing brings the message out while compilation is still running, not when the buffer fills
  // up.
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
  if (chain && chain->sym) {
    Symbol* sym = chain->sym;
    // Only symbols hashed directly in the global namespace can be removed, which the address of
    // the hash node tells. Names found in another namespace are refused.
    if (sym->hashNode != &symGlobalNamespace()->ns.hashNode) {
      diagError(ERR_UNDEF_IN_NAMESPACE);
    } else if (sym->stats & SYM_STATS_NOTREMOVABLE) {
      diagError(ERR_CANNOT_UNDEFINE);
    } else {
      // The echo has to come before the advance at the end, while the name is still the current
      // token. A macro's #undef is not echoed.
      if (cfgEnv.ppFileNumber > 0 && sym->symClass != SYM_DEFINE) {
        lexPpAppendText("#undef");
        lexPpEchoToken();
      }
      symHashRemove(sym);
    }
  }
  // Reached on every path, also when the name has no symbol; in that case nothing is removed and
  // no error is raised here.
  lexAdvance(0);
}

void includeDirective() {
  bool once = lexAcceptWord("ONCE", LEXCHECK_SUFFIXWARN) != 0;
  if (lexPeekTokenClass(0) == TC_STRING) {
    // Consumes the file name before ppIncludeFile runs, so the lexer already stands behind it when
    // the file is taken up.
    std::string name = literalText();
    ppIncludeFile(name, once);
    return;
  }
  diagError(ERR_SYNTAX);
  lexAdvance(0);
}

}  // namespace

// The namespace record serves as holder of the hash node for directive names, and ppCheckDirective
// hands it to the lexer as keywordOverride.
void ppInit() {
  Symbol* table = symAllocRecord();
  table->symClass = SYM_NAMESPACE;
  table->ns.memberList.owner = table;
  symHashNodeInit(&table->ns.hashNode, table, 24);
  pp.table = table;
  for (PpDirective& row : pp.directives) {
    row.sym = symAddKeywordSymbol(row.name, row.id, TC_KEYWORD, &table->ns.hashNode, DT_NOTYPE, 0);
    // The rows after a failed one keep a null sym, which is where ppEnd stops freeing.
    if (!row.sym) return;
  }
  ppIncludeReset();
  ppExpandInit();
  ppCondInit();
  ppPragmaInit();
}

void ppEnd() {
  ppPragmaEnd();
  ppCondEnd();
  // The keyword symbols go before the hash node they are linked in, and the node before the record
  // that contains it. Resetting the pointers keeps a second call from freeing them twice.
  for (PpDirective& row : pp.directives) {
    if (!row.sym) break;
    symFree(row.sym);
    row.sym = nullptr;
  }
  if (pp.table) {
    symHashNodeEnd(&pp.table->ns.hashNode);
    symFreeStorage(pp.table);
    pp.table = nullptr;
  }
  directiveText = std::string();
  directiveTextW = std::u16string();
}

void ppCheckDirective() {
  LexContext* ctx = lexContext();
  // A depth above zero means a directive is being read already, so a '#' within its text is not
  // taken as a new one.
  if (!ctx || ctx->head->id != '#' || ctx->directiveDepth != 0) return;
  // A pass about to start over (a dialect change) reads no directive past it.
  if (cfgEnv.restartRequested != 0) return;
  // Requires a line end, or the -1 value, just before the '#'. One in the middle of a line is left
  // to the parser.
  if (ctx->prevTokenId != TK_EOL && ctx->prevTokenId != -1) return;
  // A directive line is a statement of its own: an error on the line
  // before must not hide its errors.
  ++parser.stmtCount;
  // The depth and the override must both be set before the advance, as that call reads the
  // directive's name.
  ++ctx->directiveDepth;
  ctx->keywordOverride = pp.table;
  lexAdvance(LEXCHECK_DIRECTIVE);
  ppParseDirective();
  // Asks for the context again instead of using ctx, so the depth is lowered on the one that is
  // current after the handler.
  --lexContext()->directiveDepth;
}

void ppParseDirective() {
  TokenId id = lexPeekTokenId(LEXCHECK_DIRECTIVE);
  switch (id) {
    case PP_DEFINE:
    case PP_MACRO:
      // LEXCHECK_NODEFINE keeps the macro's name from being expanded. With N already defined as 1,
      // "#define N 2" would otherwise see 1 as the name.
      lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
      ppDefine(id == PP_MACRO);
      break;
    case PP_UNDEF:
      lexAdvance(LEXCHECK_SUFFIXWARN | LEXCHECK_NODEFINE);
      undefDirective();
      break;
    case PP_IF:
    case PP_IFDEF:
    // No advance here: ppCondIf and ppCondElse peek at the directive's name again to tell their
    // variants apart, and then consume it themselves.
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
      printText(messageText().c_str());
      break;
    case PP_ERROR:
      lexAdvance(LEXCHECK_SUFFIXWARN);
      diagErrorEx(-1, messageText().c_str(), 0, DIAG_COMMA, nullptr);
      // Counts one more statement, as ppCheckDirective does, so that this error does not hide one
      // in the code after it.
      ++parser.stmtCount;
      break;
    // The unknown word is not consumed; the check at the end of the function skips the line.
    default: diagError(ERR_SYNTAX); break;
  }

  // A comment may follow any directive and must be gone before the line end is tested.
  parseComment(0);
  // With debug info on, a directive in the main file and inside a procedure puts its source line
  // into the tree as a literal. The buffer is then cleared, so the same text is not added again.
  if (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0) {
    LexContext* ctx = lexContext();
    const char* line = gbufText(&ctx->lineText);
    if (line && *line && symCtx().currentProc) {
      astAppendStatement(astNewLit(line));
      gbufClear(&ctx->lineText);
    }
  }
  TokenId end = lexPeekTokenId(0);
  // The line end is tested but not consumed. For "#endif foo" the handler stops at foo, which is
  // reported here and skipped.
  if (end == TK_EOL || end == TK_EOF) return;
  diagError(ERR_EXPECTED_EOL);
  parseSkipUntil(TK_EOL, false, 0, false);
}

namespace {

// The overloads pick the text form by the type of the buffer, which lets one template serve both
// widths.
void appendTokenText(std::string& out) { out += lexTokenText(); }

// A string literal of a Unicode source keeps its wide text.
void appendTokenText(std::u16string& out) {
  Token* token = lexCurToken();
  if (lexTokenIsWide(token))
    out += token->wtext;
  else
    out += ppWiden(lexTokenText());
}

// For text that is 8-bit in either case, such as "##" and type names; the wide overload converts
// it.
void appendAscii(std::string& out, const std::string& text) { out += text; }
void appendAscii(std::u16string& out, const std::string& text) { out += ppWiden(text); }

// The directive text reader over either text width.
template <typename Str>
void readDirectiveText(Str& out, bool multiLine) {
  using Ch = typename Str::value_type;
  out.clear();
  // Depth of inner #macro lines, used only in a multi-line body. Their #endmacro lowers it and
  // stays in the text.
  int nest = 0;
  for (;;) {
    TokenId id = lexPeekTokenId(kTextFlags);
    if (id == TK_EOF) {
      if (multiLine) diagError(ERR_EXPECTED_ENDMACRO);
      break;
    }
    if (id == TK_EOL) {
      // In a single-line text the line end stays unread for the final check in ppParseDirective.
      if (!multiLine) break;
      // Line breaks and blanks are added only after other text, so the result never starts with
      // them.
      if (!out.empty()) out += Ch('\n');
      lexAdvance(kTextFlags);
      continue;
    }
    if (id == TK_COMMENT) {
      if (!multiLine) break;
      // Drops the comment but stops before the line end, so the line break is still added on the
      // next turn.
      while (lexPeekTokenId(kTextFlags) != TK_EOL && lexPeekTokenId(kTextFlags) != TK_EOF)
        lexAdvance(kTextFlags | LEXCHECK_NOLINECONT);
      continue;
    }
    if (id == TK_BLANKS) {
      if (!out.empty()) out += Ch(' ');
      lexAdvance(kTextFlags);
      continue;
    }
    // Because kTextFlags turns lookup off, TYPEOF can arrive as a plain name, so its spelling is
    // compared as well.
    if (id == TK_TYPEOF || (id == TK_NAME && symUcase(lexTokenText()) == "TYPEOF")) {
      // The text ends with the type: the rest of the line is the
      // directive's own end.
      appendAscii(out, ppTypeOfText());
      break;
    }
    if (id == '#') {
      TokenId next = lexLookAheadId(1, kPeekFlags);
      // Here "##" is kept for later use, unlike in a macro with parameters. Only before a lone "_"
      // is it dropped: a##b stays a##b, and a##_ becomes a_. The token after the pair is appended
      // below.
      if (next == '#') {
        lexAdvance(kTextFlags);
        lexAdvance(kTextFlags | LEXCHECK_NOLINECONT);
        if (strcmp(lexTokenText(), "_") != 0) appendAscii(out, "##");
      } else if (multiLine && next == PP_MACRO) {
        ++nest;
      } else if (multiLine && next == PP_ENDMACRO) {
        if (nest == 0) {
          lexAdvance(kTextFlags);
          // Plain flags again, since the rest of the line is the directive's end.
          lexAdvance(0);
          // Takes off the line break that stood before #endmacro, so a body of one line "a" is
          // stored as "a" and not with a break behind it.
          while (!out.empty() && (out.back() == Ch(' ') || out.back() == Ch('\t') || out.back() == Ch('\n')))
            out.pop_back();
          break;
        }
        --nest;
      }
    }
    appendTokenText(out);
    lexAdvance(kTextFlags);
  }
}

}  // namespace

const char* ppReadDirectiveText(bool multiLine) {
  readDirectiveText(directiveText, multiLine);
  return directiveText.c_str();
}

const char16_t* ppReadDirectiveTextW(bool multiLine) {
  readDirectiveText(directiveTextW, multiLine);
  return directiveTextW.c_str();
}

// TYPEOF ( type-or-expression ): the type's text in upper case.
std::string ppTypeOfText() {
  lexAdvance(LEXCHECK_SUFFIXWARN);
  // A missing parenthesis is reported, but the type is still parsed, so a text is returned in any
  // case.
  if (!lexAccept('(', 0)) diagError(ERR_EXPECTED_LPAREN);
  Dtype dtype = DT_NOTYPE;
  Symbol* subtype = nullptr;
  int64_t length = 0;
  bool lengthGiven = false;
  Symbol* sym = nullptr;
  // Names inside are the program's, not texts of the condition.
  int64_t saved = parser.flags & PCTX_IN_PPEXPR;
  parser.flags &= ~PCTX_IN_PPEXPR;
  parseTypeOf(&dtype, &subtype, &length, &lengthGiven, &sym);
  // The bit was cleared above, so adding the saved value restores it exactly, whether it was set
  // or not.
  parser.flags |= saved;
  std::string text = symUcase(symTypeToStr(dtype, subtype, length, false));
  if (!lexAccept(')', 0)) {
    diagError(ERR_EXPECTED_RPAREN);
    parseSkipUntil(')', false, 0, false);
  }
  return text;
}

void ppIncLib() {
  if (lexPeekTokenClass(0) == TC_STRING) {
    if (cfgEnv.ppFileNumber > 0) {
      lexPpAppendText("#inclib");
      lexPpEchoToken();
    }
    // Uses literalChars because the literal must stay current for the echo above; the advance at
    // the end consumes it, or the wrong token after an error.
    cfgAddLibrary(literalChars());
  } else {
    diagError(ERR_SYNTAX);
  }
  lexAdvance(0);
}

void ppLibPath() {
  if (lexPeekTokenClass(0) == TC_STRING) {
    if (cfgEnv.ppFileNumber > 0) {
      lexPpAppendText("#libpath");
      lexPpEchoToken();
    }
    // Same order as in ppIncLib: echo, copy, then advance.
    cfgAddLibraryDir(literalChars());
  } else {
    diagError(ERR_SYNTAX);
  }
  lexAdvance(0);
}

// #line number ["file"]
void ppLine() {
  if (lexPeekTokenClass(0) != TC_NUMBER) {
    diagError(ERR_SYNTAX);
    // Skipping to the line end keeps ppParseDirective from reporting a second error for the same
    // line.
    parseSkipUntil(TK_EOL, false, 0, false);
    return;
  }
  int32_t value = zq_VALINT(zq_StrAllocTempDescZ(lexTokenText()));
  lexContext()->lineNum = value;
  lexAdvance(0);
  // The file name is optional; without one the source name stays as it is.
  if (lexPeekTokenClass(0) == TC_STRING) {
    ppSetSourceName(literalChars());
    lexAdvance(0);
  }
}

// #lang "dialect"
void ppLang() {
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(ERR_SYNTAX);
  } else {
    int32_t d = cfgFindDialect(lexTokenText());
    if (d == -1) {
      diagError(ERR_INVALID_LANG);
    } else {
      if (cfgEnv.ppFileNumber > 0) {
        // The echo is built from the dialect's name in the configuration, not from the spelling in
        // the source.
        std::string text = std::string("#lang \"") + cfgGetDialectName(d) + "\"";
        lexPpAppendText(text.c_str());
      }
      // Comes after the echo, because a dialect change can request a restart, and then
      // ppCheckDirective reads no further directives.
      cfgSetOptionFromSource(CFG_OPT_LANG, d);
    }
  }
  lexAdvance(0);
}

// #cmdline "options": the options run through the command line's handler.
void ppCmdline() {
  if (parser.codeSeen) {
    diagWarning(WARN_CMDLINE_IGNORED);
    // Consumes the options, so an ignored directive gives just the warning and no error at the
    // line end.
    lexAdvance(0);
    return;
  }
  if (lexPeekTokenClass(0) != TC_STRING) {
    diagError(ERR_SYNTAX);
    lexAdvance(0);
    return;
  }
  std::string text = literalChars();
  if (cfgEnv.ppFileNumber > 0) lexPpAppendText(("#cmdline \"" + text + "\"").c_str());
  // A nonzero result is itself the error number to report. This test comes first, so a misplaced
  // directive is an error even when CFG_OPT_NOCMDLINE is set.
  if (int32_t error = symOutsideModuleLevelError()) {
    diagError(error);
  } else if (cfgGetOption(CFG_OPT_NOCMDLINE)) {
    diagWarning(WARN_CMDLINE_IGNORED);
  } else {
    // The trimmed, lower-cased copy is only for recognising the two special words, so " -END "
    // counts as "-end". Other options run from the untouched text, which keeps the case of file
    // names.
    std::string t = text;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // tolower is undefined for negative values, so the character goes through unsigned char.
    for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (t == "-end" || t == "-restart") {
      // Only "-restart" asks for another run. Both words then go on to cfgTakeRestartReasons and
      // diagAbort.
      if (t == "-restart") cfgRequestRestart(CFG_RESTART_RUN);
      cfgTakeRestartReasons(CFG_RESTART_MODULE | CFG_RESTART_RUN);
      diagAbort();
    } else {
      drvSplitArgumentLine(text, true);
    }
  }
  lexAdvance(0);
}

// Has to run before the other modules make use of these hooks, as they reach this code through the
// pointers set here.
void ppInstallHooks() {
  lexHooks.ppInit = ppInit;
  lexHooks.ppEnd = ppEnd;
  lexHooks.ppCheckDirective = ppCheckDirective;
  lexHooks.ppMacroExpand = ppMacroExpand;
  // The wrapper drops the int result of ppDeleteDefine.
  symHooks.deleteDefine = [](Symbol* sym) { (void)ppDeleteDefine(sym); };
  symHooks.definesInit = ppDefinesInit;
  symHooks.definesEnd = ppDefinesEnd;
  cfgModuleHooks.ppAddDefine = ppAddCmdLineDefine;
  cfgModuleHooks.includeFile = ppIncludeFile;
  cfgModuleHooks.outsideModuleLevelError = symOutsideModuleLevelError;
  // Within an expression TYPEOF becomes a string literal holding the upper-case type text, so
  // conditions compare types as strings.
  parseExprHandlers.ppTypeOf = [] { return astNewStrLiteral(ppTypeOfText().c_str()); };
}
