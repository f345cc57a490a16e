// The error and warning reporter. Messages go to the console one line at a
// time; errors at the current position are reported at most once per value of
// the parser's statement counter, and reaching the -maxerr limit silences every
// later message until the abort flag is cleared.
#include "base/diag.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/cfg.h"
#include "base/hash.h"
#include "base/list.h"
#include "base/text.h"
#include "zq.h"

// Numbered errors and warnings become console lines here, and errors are counted against the
// -maxerr limit. The error reporters meet in diagErrorEx, which adds the parameter context, drops
// repeats within a statement, prints through diagPrintMessage and counts; warnings run separately
// through diagWarningEx. Both paths share the file's state, including text buffers that the next
// call overwrites. Parser, lexer and symbol table are reached through these hooks, which start out
// null and are tested before use. Parameter contexts and the once-per-name filter work between
// diagInit and diagEnd, while plain messages also print outside that span.
DiagHooks diagHooks{};

namespace {

// Each text helper has its own buffer because their results feed one another: a token text goes
// into the dialect list, that into the parameter text, and that into the printed line. A shared
// buffer would be overwritten while still being read.
struct DiagState {
  int32_t active;        // diagInit calls not yet matched by diagEnd
  int32_t errorCount;    // errors of the module (and warnings under -w error)
  bool aborted;          // drop every message while set
  int32_t lastStmt;      // statement counter at the last error, -1 after init
  HashTable onceSet;     // names reported by diagErrorOnce, keys owned
  std::vector<ParamContext> contexts;  // the back innermost
  GrowBuf tokenContext;  // diagTokenContextText
  GrowBuf dialectList;   // diagDialectListText
  GrowBuf paramText;     // diagParamContextText
  GrowBuf procText;      // the procedure part of it
  GrowBuf line;          // the message being printed
};

// Static storage starts zeroed, so active is 0 before the first diagInit and the context functions
// do nothing.
DiagState state;

// Ids of tokens without a printable text; diagTokenContextText leaves them out of messages.
constexpr int32_t kTokenEof = 256;
constexpr int32_t kTokenEol = 257;
constexpr int32_t kLastControlToken = 32;

const char* orEmpty(const char* text) { return text ? text : ""; }

// The line hook is what counts: with it set, a null hasContext is taken as having a context, and
// just a false result denies it.
bool hasLexContext() { return diagHooks.lineNumber && (!diagHooks.hasContext || diagHooks.hasContext()); }

int32_t lexLine() { return hasLexContext() ? diagHooks.lineNumber() : 0; }

// The file being read (an include file while inside one), never cut.
std::string_view sourceFileName() { return cfgEnv.sourceName; }

// The pointer goes into the vector, so it must not be kept across a push or pop.
ParamContext* innermostContext() {
  return state.active > 0 && !state.contexts.empty() ? &state.contexts.back() : nullptr;
}

void appendNumber(GrowBuf* buf, int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  gbufConcat(buf, digits);
}

// The comma wins when both separator flags are set. With DIAG_COMMA and DIAG_QUOTE, the argument x
// is appended as a comma, a blank and "x".
void appendArgument(GrowBuf* buf, int32_t flags, const char* arg) {
  gbufConcat(buf, (flags & DIAG_COMMA) ? ", " : (flags & DIAG_COLON) ? ": " : " ");
  if (flags & DIAG_QUOTE) gbufConcat(buf, "\"");
  gbufConcat(buf, arg);
  if (flags & DIAG_QUOTE) gbufConcat(buf, "\"");
}

// Prints the text and a line end on the console.
void printLine(std::string_view text) {
  // An empty text goes through zq_PrintVoid, which still ends the line. The const_cast is there
  // because the string descriptor holds a non-const pointer.
  auto length = static_cast<intptr_t>(text.size());
  ZQSTRING piece{const_cast<char*>(text.data()), length, length};
  if (length > 0)
    zq_PrintString(0, &piece, ZQ_PRINT_NEWLINE);
  else
    zq_PrintVoid(0, ZQ_PRINT_NEWLINE);
}

// The view points into the line buffer and lasts until that buffer is written again.
std::string_view lineText() { return std::string_view(orEmpty(gbufText(&state.line)), state.line.length); }

}  // namespace

void diagInit() {
  state.active++;
  state.errorCount = 0;
  state.aborted = false;
  // No statement counted from 0 equals -1, so the first error gets past the repeat filter.
  state.lastStmt = -1;
  // The table owns its keys, matching the copies that diagErrorOnce makes.
  hashInit(&state.onceSet, 64, true);
  state.contexts.clear();
}

// The error count and abort flag are left alone, so they can still be read after the module ends.
void diagEnd() {
  state.contexts.clear();
  hashEnd(&state.onceSet);
  state.active--;
}

void diagClearAbort() { state.aborted = false; }
// Nothing is stopped here; the flag merely makes the reporters return early until it is cleared.
void diagAbort() { state.aborted = true; }
bool diagIsAborted() { return state.aborted; }
int32_t diagGetErrorCount() { return state.errorCount; }

// For a method, callers count the instance as argument 1, so index 3 is stored as 2, while index 1
// stays 1. The name pointer is kept as given and must outlive the context.
void diagPushParamContext(const Symbol* proc, int32_t opId, int32_t index, const char* name) {
  if (state.active <= 0) return;  // outside a module there is no context stack
  // The hidden instance argument of a method is not counted.
  if (proc && diagHooks.procAttrib && (diagHooks.procAttrib(proc) & DIAG_PROC_METHOD) && index > 1) index--;
  state.contexts.push_back(ParamContext{proc, opId, index, name});
}

// Outside a module the matching push stored nothing, so the pop does nothing either and pairs stay
// balanced.
void diagPopParamContext() {
  if (state.active > 0 && !state.contexts.empty()) state.contexts.pop_back();
}

// Builds, for example, "a.zq(12) error 5: " and the text; a line of 0 or less leaves the
// parentheses empty. The source echo needs a positive line and a non-empty source text.
void diagPrintMessage(int32_t number, const char* arg, int32_t flags, int32_t line, bool showSource,
                      const char* extra) {
  arg = orEmpty(arg);
  GrowBuf* buf = &state.line;
  gbufClear(buf);
  std::string_view file = sourceFileName();
  if (!file.empty()) {
    gbufConcatN(buf, file);
    gbufConcat(buf, "(");
    if (line > 0) appendNumber(buf, line);
    gbufConcat(buf, ") ");
  }
  gbufConcat(buf, "error");
  // A negative number means the argument is the whole message, so no table text is looked up.
  if (number < 0) {
    gbufConcat(buf, ": ");
    gbufConcat(buf, arg);
    return printLine(lineText());
  }
  gbufConcat(buf, " ");
  appendNumber(buf, number);
  gbufConcat(buf, ": ");
  gbufConcat(buf, diagErrorText(number));
  gbufConcat(buf, extra);
  if (*arg) appendArgument(buf, flags, arg);

  const char* source = nullptr;
  const char* marker = nullptr;
  // In this mode the trimmed source joins the message line; otherwise the source and its caret
  // marker follow on lines of their own, untrimmed so that the two align.
  bool oneLine = cfgDialectHas(DIALECT_ONELINE_ECHO);
  if (showSource && line > 0 && diagHooks.sourceLine) source = diagHooks.sourceLine(&marker, oneLine);
  if (!source || !*source) return printLine(lineText());
  if (oneLine) {
    gbufConcat(buf, " in '");
    gbufConcat(buf, source);
    gbufConcat(buf, "'");
    return printLine(lineText());
  }
  printLine(lineText());
  printLine(source);
  printLine(orEmpty(marker));
}

void diagErrorEx(int32_t number, const char* arg, int32_t line, int32_t flags, const char* extra) {
  if (state.aborted) return;
  if (state.active > 0) arg = diagParamContextText(arg);
  if (line == 0) {
    // Without a parser every error has a statement of its own.
    if (diagHooks.stmtCounter) {
      int32_t stmt = diagHooks.stmtCounter();
      if (stmt == state.lastStmt) return;
      state.lastStmt = stmt;
    }
    line = lexLine();
  }
  diagPrintMessage(number, arg, flags, line, cfgGetOption(CFG_OPT_SHOWERRLINE) != 0, extra);
  // With a limit of 10, the tenth error makes the count 10, so the closing message follows it and
  // later ones are dropped. That closing message is not counted.
  if (++state.errorCount < cfgGetOption(CFG_OPT_MAXERRORS)) return;
  diagPrintMessage(ERR_TOO_MANY_ERRORS, nullptr, 0, line, false, nullptr);
  state.aborted = true;
}

// An explicit line bypasses the filter in diagErrorEx, so it is applied here first. The line must
// not be 0: diagErrorEx would filter again, find the statement just recorded and drop the error.
void diagErrorStmtAt(int32_t number, int32_t line, const char* extra) {
  if (state.aborted) return;
  if (diagHooks.stmtCounter) {
    int32_t stmt = diagHooks.stmtCounter();
    if (stmt == state.lastStmt) return;
    state.lastStmt = stmt;
  }
  diagErrorEx(number, "", line, 0, extra);
}

void diagError(int32_t number, bool before, const char* extra) {
  // Inside a parameter context the parameter already tells the place, so the token is left out and
  // diagErrorEx supplies the context text.
  const char* arg = innermostContext() ? nullptr : diagTokenContextText(before, false, nullptr);
  diagErrorEx(number, arg, 0, DIAG_COMMA, extra);
}

void diagErrorLangOnly(uint64_t dialectMask, int32_t number, const char* tokenText) {
  diagErrorEx(number, diagDialectListText(dialectMask, tokenText), 0, 0, nullptr);
}

// The context exists just for this one message; the operator id of -1 is unused when a procedure
// is given.
void diagErrorAtParam(const Symbol* proc, int32_t index, const char* name, int32_t number) {
  diagPushParamContext(proc, -1, index, name);
  diagErrorEx(number, nullptr, 0, DIAG_COMMA, nullptr);
  diagPopParamContext();
}

void diagErrorOnce(int32_t number, const char* name) {
  name = orEmpty(name);
  if (state.active > 0) {
    // One hash serves both the search and the insertion.
    size_t hash = hashString(name);
    if (hashFindHashed(&state.onceSet, name, hash)) return;
    // The caller's text may not last, and the table will free its keys, so it gets a copy. The
    // copy is also the value, because the search returns the value and a null would read as not
    // found.
    char* copy = zstrDup(name);
    hashAdd(&state.onceSet, copy, copy, hash);
  }
  diagErrorEx(number, name, 0, DIAG_COMMA, nullptr);
}

// Warnings have no statement filter. A level 1 warning is silent when the option is 2, and a
// number outside the table is ignored.
void diagWarningEx(int32_t number, const char* arg, int32_t line, int32_t flags, const char* extra) {
  if (number < 1 || number > DIAG_WARNING_COUNT) return;
  const WarningRow& row = WarningTable[number - 1];
  if (row.level < cfgGetOption(CFG_OPT_WARNLEVEL)) return;
  if (state.aborted) return;
  bool asError = cfgGetOption(CFG_OPT_WARNFLAGS) & CFG_WARN_ERROR;
  // Under this option a warning counts as an error, after the level and abort checks, so silent
  // ones are not counted.
  if (asError) state.errorCount++;
  if (state.active > 0) arg = diagParamContextText(arg);

  GrowBuf* buf = &state.line;
  gbufClear(buf);
  std::string_view file = sourceFileName();
  if (!file.empty()) {
    gbufConcatN(buf, file);
  } else if (arg) {
    // Without a file the argument (an object or library name) takes its place.
    gbufConcat(buf, arg);
    // Cleared so that the name is not appended a second time after the text.
    arg = nullptr;
  }
  // The second number is the level: warning 4 of level 1 reads "a.zq(12) warning 4(1): " and the
  // text.
  gbufConcat(buf, "(");
  if (line > 0) appendNumber(buf, line);
  gbufConcat(buf, ")");
  if (asError) gbufConcat(buf, " error");
  gbufConcat(buf, " warning ");
  appendNumber(buf, number);
  gbufConcat(buf, "(");
  appendNumber(buf, row.level);
  gbufConcat(buf, "): ");
  gbufConcat(buf, row.text);
  gbufConcat(buf, extra);
  if (arg) appendArgument(buf, flags, arg);
  printLine(lineText());
}

void diagWarning(int32_t number, const char* arg, int32_t flags, const char* extra) {
  // Without a lexer context the line is 0, which prints as empty parentheses.
  diagWarningEx(number, arg, lexLine(), flags, extra);
}

void diagWarningAtParam(const Symbol* proc, int32_t index, const char* name, int32_t number) {
  diagPushParamContext(proc, -1, index, name);
  diagWarning(number, nullptr, DIAG_COMMA, nullptr);
  diagPopParamContext();
}

// Gives "before 'x'" or "found 'x'" for the token x. A text passed in replaces the token's own,
// but the current token's id still decides whether anything is shown.
const char* diagTokenContextText(bool before, bool comma, const char* tokenText) {
  GrowBuf* buf = &state.tokenContext;
  gbufAssign(buf, "");
  if (!tokenText) tokenText = diagHooks.tokenText ? diagHooks.tokenText() : "";
  if (!tokenText || !*tokenText) return "";
  if (diagHooks.tokenId) {
    int32_t id = diagHooks.tokenId();
    if (id <= kLastControlToken || id == kTokenEol || id == kTokenEof) return "";
  }
  if (comma) gbufConcat(buf, ", ");
  gbufConcat(buf, before ? "before '" : "found '");
  gbufConcat(buf, tokenText);
  gbufConcat(buf, "'");
  return gbufText(buf);
}

// A dialect is listed when it shares at least one bit with the mask: 0x2 gives "zq or deprecated",
// then ", found 'x'" for the token x. The comma is asked for only after a listed name.
const char* diagDialectListText(uint64_t dialectMask, const char* tokenText) {
  GrowBuf* buf = &state.dialectList;
  gbufAssign(buf, "");
  bool listed = false;
  for (int32_t dialect = 0; dialect < CFG_LANGS; dialect++) {
    if (!(cfgGetDialectMask(dialect) & dialectMask)) continue;
    if (listed) gbufConcat(buf, " or ");
    gbufConcat(buf, cfgGetDialectName(dialect));
    listed = true;
  }
  gbufConcat(buf, diagTokenContextText(false, listed, tokenText));
  return orEmpty(gbufText(buf));
}

// Appends the innermost context, giving for example "at parameter 2 (x) of FOO()". Without a
// context the argument comes back unchanged, null included.
const char* diagParamContextText(const char* arg) {
  const ParamContext* context = innermostContext();
  if (!context) return arg;
  GrowBuf* buf = &state.paramText;
  gbufAssign(buf, "");
  if (arg) {
    gbufConcat(buf, arg);
    gbufConcat(buf, " ");
  }
  const Symbol* proc = context->proc;
  // A missing hook and a null result both become an empty text, so the cases below need no checks.
  auto hook = [](auto fn, auto... args) -> const char* { return fn ? orEmpty(fn(args...)) : ""; };
  if (context->index > 0) {
    gbufConcat(buf, "at parameter ");
    appendNumber(buf, context->index);
    const char* name = context->name;
    if (!name && proc && diagHooks.paramName) {
      // A method's list starts with the hidden instance parameter, number 0.
      bool method = diagHooks.procAttrib && (diagHooks.procAttrib(proc) & DIAG_PROC_METHOD);
      // Position 0 is the instance, so a method's index 2 is position 2, while a plain procedure's
      // index 2 is position 1.
      name = diagHooks.paramName(proc, static_cast<int32_t>(method ? context->index : context->index - 1));
    }
    if (name && *name) {
      gbufConcat(buf, " (");
      gbufConcat(buf, name);
      gbufConcat(buf, ")");
    }
  }
  GrowBuf* text = &state.procText;
  gbufAssign(text, "");
  if (proc) {
    uint64_t stats = diagHooks.symStats ? diagHooks.symStats(proc) : 0;
    uint64_t attrib = diagHooks.procAttrib ? diagHooks.procAttrib(proc) : 0;
    std::string_view name = hook(diagHooks.symName, proc);
    if (stats & DIAG_STATS_RTL) {
      // The runtime library's own procedures are not named.
      if (!name.empty() && !name.starts_with("ZQ_")) {
        gbufAssignN(text, name);
        gbufConcat(text, "()");
      }
    } else if (stats & DIAG_STATS_PROCPTRPROTO) {
      gbufAssign(text, hook(diagHooks.procSignatureText, proc));
    } else if (attrib & DIAG_PROC_SPECIAL_MASK) {
      gbufAssign(text, hook(diagHooks.procFullSignatureText, proc));
    } else {
      // The backend name is a fallback for a procedure without a name of its own.
      gbufAssign(text, name.empty() ? hook(diagHooks.backendName, proc) : nullptr);
      if (!name.empty()) gbufAssignN(text, name);
      gbufConcat(text, "()");
    }
  } else {
    gbufAssign(text, hook(diagHooks.keywordName, static_cast<int32_t>(context->opId)));
  }
  // A procedure left unnamed, such as one starting with "ZQ_", ends the text after the parameter,
  // without a dangling " of ".
  if (text->length > 0 || !proc) {
    if (context->index > 0) gbufConcat(buf, " of ");
    gbufConcat(buf, gbufText(text));
  }
  return orEmpty(gbufText(buf));
}
