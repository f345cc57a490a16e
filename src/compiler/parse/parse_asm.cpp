// Inline assembly: the one-line ASM statement and ASM ... END ASM blocks.
// Each assembly line becomes one ASM node whose items are the line's text
// pieces and references to the program's symbols, so that the back end can
// write each symbol under its own name; constants are folded to their text.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {

constexpr LexCheckFlags kAsmFlags = LEXCHECK_KEEPBLANKS | LEXCHECK_NOCSUFFIX;
constexpr size_t kMaxItemText = 1024;

std::string lowerAscii(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

// The value text of a constant from SIZEOF(...) or CINT(...), which leave their ')' current.
bool constItemText(AstNode* value, std::string* text) {
  if (!value) {
    diagError(ERR_SYNTAX);
    return false;
  }
  if (value->cls != AST_NODECLASS_CONST) {
    diagError(ERR_EXPECTED_CONST);
    astDeleteTree(value);
    return false;
  }
  *text = astConstToStr(value);  // frees the node
  return true;
}

// A program name: a procedure or label is referenced, a constant becomes
// its value, a variable is referenced and counts as accessed.
Symbol* resolveName(std::string* text) {
  Symbol* parent = nullptr;
  SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_NO_FIELDS);
  for (SymbolChain* item = chain; item; item = item->next) {
    for (Symbol* sym = item->sym; sym; sym = sym->nextNamesake) {
      switch (sym->symClass) {
        case SYM_PROC: return sym;
        case SYM_LABEL:
          // As for GOTO: no procedure can jump to another's label, and its
          // assembler label is local to the code that defines it.
          if (symCtx().currentProc && astLabelInOtherProc(symCtx().currentProc, sym)) {
            std::string target = std::string("to label: ") + (sym->name ? sym->name : "");
            diagErrorEx(ERR_BRANCH_OUT_OF_PROC, target.c_str(), 0, DIAG_COMMA, nullptr);
          }
          return sym;
        case SYM_CONST: *text = symConstToStr(sym); return nullptr;
        case SYM_VAR: {
          Symbol* var = symChainFindByClass(chain, SYM_VAR);
          if (!var) var = sym;
          var->stats |= SYM_STATS_QUEUED;
          return var;
        }
        default: break;
      }
    }
  }
  return nullptr;
}

std::string strLiteralText() {
  AstNode* tree = parseStrLiteral(0);
  Symbol* lit = astGetLiteralSymbol(tree);
  std::string text = "\"";
  if (lit && lit->var.litText) {
    if (dtypeBase(lit->dtype) == DT_WSTRING) {
      for (const char16_t* p = static_cast<const char16_t*>(lit->var.litText); *p; p++)
        text += *p < 256 ? char(*p) : '?';
    } else {
      text += static_cast<const char*>(lit->var.litText);
    }
  }
  astDeleteTree(tree);
  return text + "\"";
}

bool endsAsmLine(TokenId id) {
  return id == TK_EOF || id == TK_EOL || id == TK_COMMENT || id == TK_REM || id == TK_END;
}

void appendSourceLineText() {
  if (!cfgGetOption(CFG_OPT_DEBUGINFO) || cfgEnv.includeLevel != 0) return;
  LexContext* lex = lexContext();
  astAppendStatement(astNewLit(lex->lineText.data ? gbufText(&lex->lineText) : ""));
  gbufClear(&lex->lineText);
}

void lineBegin() {
  astAppendStatement(astNewDbg(AST_OP_DBG_LINEINI, lexContext()->lineNum,
                               reinterpret_cast<intptr_t>(cfgEnv.sourceNameInterned)));
}

void lineEnd() { astAppendStatement(astNewDbg(AST_OP_DBG_LINEEND, 0, 0)); }

}  // namespace

void parseAsmLine() {
  AstAsmItem* head = nullptr;
  AstAsmItem* last = nullptr;
  for (;;) {
    TokenId id = lexPeekTokenId(kAsmFlags);
    if (endsAsmLine(id)) break;
    // Blanks before the first item carry nothing.
    if (id == TK_BLANKS && !head) {
      lexAdvance(kAsmFlags);
      continue;
    }
    std::string text = lexTokenText();
    Symbol* sym = nullptr;
    bool failed = false;
    switch (lexPeekTokenClass(kAsmFlags)) {
      case TC_NAME:
      case TC_BUILTINKW:
        if (id == TK_SIZEOF) {
          failed = !constItemText(parseMathFunc(TK_SIZEOF, -1), &text);
        } else if (!parseIsAsmKeyword(lowerAscii(text.c_str()))) {
          sym = resolveName(&text);
        }
        break;
      case TC_KEYWORD:
        if (id == TK_FUNCTION) {
          Symbol* proc = symCtx().currentProc;
          sym = proc ? symProcGetResultVar(proc) : nullptr;
          if (sym) {
            sym->stats |= SYM_STATS_QUEUED;
          } else {
            diagError(ERR_SYNTAX);
            failed = true;
          }
        } else if (id == TK_CINT) {
          failed = !constItemText(parseTypeConvFunc(TK_CINT, true), &text);
        }
        break;
      case TC_NUMBER: {
        AstNode* value = parseNumLiteral(0);
        if (value && value->cls == AST_NODECLASS_CONST) text = astConstToStr(value);
        else astDeleteTree(value);
        break;
      }
      case TC_STRING: text = strLiteralText(); break;
      default: break;
    }
    if (!failed) {
      if (sym) {
        last = astAsmAddSymbol(last, sym);
      } else {
        if (text.size() > kMaxItemText) text.resize(kMaxItemText);
        last = astAsmAddText(last, text.c_str());
      }
      if (!head) head = last;
    }
    lexAdvance(kAsmFlags);
  }
  if (head) astAppendStatement(astNewAsm(head));
}

int parseAsmStmt() {
  if (lexPeekTokenId(0) != TK_ASM) return 0;
  if (!parseStmtAllowed(STMT_CODE)) {
    parseSkipBlock(TK_ASM, -1, 0);
    return 0;
  }
  lexAdvance(LEXCHECK_SUFFIXWARN);
  bool block;
  if (parseComment(0)) {
    block = true;
    appendSourceLineText();
    if (!parseSkipEmptyLines(0)) {
      diagError(ERR_EXPECTED_EOL);
      parseSkipUntil(TK_EOL, true, 0, false);
    }
  } else {
    block = parseSkipEmptyLines(0) != 0;
  }
  for (;;) {
    if (block) lineBegin();
    parseAsmLine();
    parseComment(kAsmFlags);
    appendSourceLineText();
    TokenId id = lexPeekTokenId(0);
    if (id == TK_EOF || id == TK_END) break;
    if (id == TK_EOL) {
      if (!block) break;
      lexAdvance(0);
      lineEnd();
      continue;
    }
    diagError(ERR_EXPECTED_EOL);
    parseSkipUntil(TK_EOL, true, 0, false);
    if (block) lineEnd();
  }
  if (!block) return -1;
  if (!lexAccept(TK_END, LEXCHECK_SUFFIXWARN) || !lexAccept(TK_ASM, LEXCHECK_SUFFIXWARN))
    diagError(ERR_EXPECTED_END_ASM);
  return -1;
}

void parseAsmInstall() { parseStmtHandlers.asmStmt = parseAsmStmt; }
