// Statement labels at the start of a line: a name followed by ':' in every
// dialect, a line number where the dialect has numeric labels. A label is
// defined in the current procedure, placed by a LABEL node, and becomes the
// label that a following DATA statement names its table after.
#include "ast/ast.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {


void skipStmt() { parseSkipUntil(-1, false, 0, false); }

}  // namespace

int parseLabel() {
  Symbol* label = nullptr;
  // A label takes a serial of its own, after the statements before it.
  symCtx().blockSerial++;
  switch (lexPeekTokenClass(0)) {
    case TC_NUMBER:
      if (!parseStmtAllowed(STMT_CODE)) {
        skipStmt();
        return 0;
      }
      if (!cfgDialectHas(DIALECT_NUMERIC_LABELS)) {
        diagErrorLangOnly(DIALECT_NUMERIC_LABELS, ERR_ONLY_IN_LANG);
        skipStmt();
        return 0;
      }
      label = symLookupOrAddLabel(lexTokenText(), SYM_LABEL_DEFINE | SYM_LABEL_AUTONAME);
      if (!label) {
        diagErrorEx(ERR_DUPLICATED_DEFINITION, lexTokenText(), 0, DIAG_COMMA, nullptr);
        skipStmt();
        return 0;
      }
      lexAdvance(0);
      // The statement after the line number counts as one of its own.
      parser.stmtCount++;
      break;
    case TC_NAME:
      if (lexLookAheadId(1, 0) != TK_STMTSEP) return 0;
      if (!parseStmtAllowed(STMT_CODE)) {
        skipStmt();
        return 0;
      }
      if (symChainFindByClass(lexCurToken()->chain, SYM_PROC)) return 0;
      label = symLookupOrAddLabel(lexTokenText(), SYM_LABEL_DEFINE | SYM_LABEL_AUTONAME);
      if (!label) diagErrorEx(ERR_DUPLICATED_DEFINITION, lexTokenText(), 0, DIAG_COMMA, nullptr);
      lexAdvance(LEXCHECK_SUFFIXWARN);
      lexAdvance(0);
      if (!label) return 0;
      break;
    default:
      return 0;
  }
  parseNakedBodyAllows(true);
  astAppendStatement(astNewLabel(label, -1));
  symCtx().lastLabel = label;
  astDataLabelDefined(label);
  return -1;
}
