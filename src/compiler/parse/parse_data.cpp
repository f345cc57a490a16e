// DATA, READ and RESTORE: DATA items go into a static table of the module,
// chained after its previous one; READ assigns the next item to each target
// at run time and RESTORE moves the read position to a label's table or to
// the module's first. In the qb dialect an item is the raw text between the
// commas.
#include <string>

#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"
#include "rtl/rtl.h"

namespace {

constexpr LexCheckFlags kKw = LEXCHECK_SUFFIXWARN;
constexpr LexCheckFlags kRaw =
    LEXCHECK_NODEFINE | LEXCHECK_KEEPBLANKS | LEXCHECK_RAWTEXT | LEXCHECK_KEEPQUOTES | LEXCHECK_NOLOOKUP;

void skipStmt() { parseSkipUntil(-1, false, 0, false); }

bool endsDataItems(TokenId id) {
  return id == TK_EOL || id == TK_EOF || id == TK_STMTSEP || id == TK_COMMENT || id == TK_REM;
}

// RESTORE [label]
int parseRestore() {
  lexAdvance(kKw);
  Symbol* label = nullptr;
  TokenClass c = lexPeekTokenClass(0);
  if (c == TC_NAME || c == TC_BUILTINKW || c == TC_NUMBER) {
    if (c != TC_NUMBER) {
      Symbol* parent = nullptr;
      if (SymbolChain* chain = parseIdentifier(&parent, QN_REPORT | QN_NO_FIELDS))
        label = symChainFindByClass(chain, SYM_LABEL);
    }
    if (!label) label = symLookupOrAddLabel(lexTokenText(), SYM_LABEL_GLOBAL | SYM_LABEL_AUTONAME);
    if (!label) {
      diagError(ERR_DUPLICATED_DEFINITION);
      skipStmt();
      return -1;
    }
    lexAdvance(kKw);
  }
  return rtlCallDataRestore(label, nullptr) ? -1 : 0;
}

// READ target {, target}
int parseRead() {
  lexAdvance(kKw);
  do {
    AstNode* target = parseVarExpression(0);
    if (!target) {
      diagError(ERR_EXPECTED_IDENTIFIER);
      parseSkipUntil(',', false, 0, false);
      continue;
    }
    if (!rtlCallDataRead(target)) {
      // A target no reader fits would silently keep its value.
      diagError(ERR_INVALID_DATA_TYPES);
      skipStmt();
      return -1;
    }
  } while (lexAccept(',', 0));
  return -1;
}

// The items of the qb form: the source text between the commas.
bool qbItems(AstNode* head) {
  lexAdvance(kRaw);
  for (;;) {
    std::string text;
    int64_t tokens = 0;
    TokenId id;
    while (!endsDataItems(id = lexPeekTokenId(kRaw)) && id != ',') {
      text += lexTokenText();
      if (id != TK_BLANKS) tokens++;
      lexAdvance(kRaw);
    }
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (tokens == 1 && text.size() >= 2 && text.front() == '"' && text.back() == '"')
      text = text.substr(1, text.size() - 2);
    if (!astDataStmtAdd(head, astNewStrLiteral(text.c_str()))) return false;
    if (id != ',') return true;
    lexAdvance(kRaw);
  }
}

// The items of the other dialects: constants, addresses and literals.
bool constItems(AstNode* head) {
  lexAdvance(kKw);
  do {
    AstNode* item = parseExprOrZero(DT_INTEGER);
    bool accepted = item->cls == AST_NODECLASS_CONST || item->cls == AST_NODECLASS_OFFSET ||
                    ((dtypeBasePtr(item->dtype) == DT_ZSTRING || dtypeBasePtr(item->dtype) == DT_WSTRING) &&
                     astGetLiteralSymbol(item));
    if (!accepted) {
      diagError(ERR_EXPECTED_CONST);
      astDeleteTree(item);
      continue;
    }
    if (!astDataStmtAdd(head, item)) return false;
  } while (lexAccept(',', 0));
  return true;
}

// DATA item {, item}
int parseData() {
  const SymContext& ctx = symCtx();
  bool moduleLevel = ctx.currentProc == ctx.moduleProc;
  if (cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB) {
    if (!moduleLevel) {
      diagError(ERR_INSIDE_FUNCTION);
      skipStmt();
      return -1;
    }
  } else {
    if (!parseStmtAllowed(STMT_DATA)) {
      skipStmt();
      return -1;
    }
    if (parser.flags & PCTX_IN_SCOPE) {
      diagError(moduleLevel ? ERR_INSIDE_COMPOUND : ERR_INSIDE_FUNCTION);
      skipStmt();
      return -1;
    }
  }
  AstNode* head = astDataStmtBegin();
  bool ok = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? qbItems(head) : constItems(head);
  astDataStmtEnd(head);
  astFreeNode(head);
  return ok ? -1 : 0;
}

}  // namespace

int parseDataStmts(TokenId id) {
  switch (id) {
    case TK_RESTORE: return parseRestore();
    case TK_READ: return parseRead();
    case TK_DATA: return parseData();
    default: return 0;
  }
}

void parseDataInstall() {
  for (TokenId id : {TK_RESTORE, TK_READ, TK_DATA}) parseBuiltinRegisterStmt(id, parseDataStmts);
}
