// DEFxxx statements: the type that implicitly typed names take from their
// first letter. The letter table lives in the symbol table; this reads the
// letter ranges and stores one type per range.
#include <iterator>
#include <string>

#include "base/cfg.h"
#include "base/diag.h"
#include "parse/parse.h"

namespace {


// In keyword order, DEFBYTE to DEFSTR; DEFINT is decided by the dialect.
constexpr DataType kDefTypes[] = {
    DT_BYTE, DT_UBYTE, DT_SHORT, DT_USHORT, DT_INTEGER, DT_UINTEGER, DT_LONG,
    DT_ULONG, DT_LONGINT, DT_ULONGINT, DT_SINGLE, DT_DOUBLE, DT_STRING,
};
static_assert(std::size(kDefTypes) == 13);
constexpr size_t kDefIntRow = 4;

// One letter of a range; ERR_EXPECTED_COMMA when the token is longer than one
// character (its first character is used anyway).
int readLetter() {
  std::string text = symUcase(lexTokenText());
  if (text.size() != 1) diagError(ERR_EXPECTED_COMMA);
  int letter = text.empty() ? 'A' : (unsigned char)text[0];
  lexAdvance(LEXCHECK_SUFFIXWARN);
  return letter;
}

}  // namespace

void parseDefTypeStmt() {
  if (!cfgDialectHas(DIALECT_DEFTYPES)) {
    diagErrorLangOnly(DIALECT_DEFTYPES, ERR_ONLY_IN_LANG);
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  bool qb = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB;
  if (!parseStmtAllowed(qb ? STMT_CODEORDECL : STMT_DECL)) {
    parseSkipUntil(-1, false, 0, false);
    return;
  }
  size_t row = size_t(lexPeekTokenId(0) - TK_DEFBYTE);
  Dtype dtype = row == kDefIntRow && qb ? Dtype(DT_SHORT) : Dtype(kDefTypes[row < std::size(kDefTypes) ? row : 0]);
  lexAdvance(LEXCHECK_SUFFIXWARN);
  for (;;) {
    int first = readLetter();
    int last = first;
    if (lexAccept('-', 0)) last = readLetter();
    symSetDefType(first, last, dtype);
    if (!lexAccept(',', 0)) return;
  }
}
