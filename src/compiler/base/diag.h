// Foundations: numbered errors and warnings. One console line per message
// ("file(line) error N: text"), at most one error per parser statement at the
// current position, a per-module error count with the -maxerr limit, and
// warning levels. Texts returned by the *Text helpers live in a buffer of the
// helper, valid until its next call.
#pragma once

#include <array>
#include <cstdint>

struct Symbol;  // symbol table record

// ---- diag_tables.cpp -----------------------------------------------------

inline constexpr int32_t DIAG_ERROR_COUNT = 331;
inline constexpr int32_t DIAG_WARNING_COUNT = 49;

// The names of the numbers: ERR_* for errors, WARN_* for warnings. The
// reporters take the number, so a name and a computed number mix freely.
enum DiagNumber : int32_t {
#define DIAG_ERROR(number, name, text) name = number,
#define DIAG_WARNING(number, name, level, text) name = number,
#include "base/diag_messages.def"
#undef DIAG_ERROR
#undef DIAG_WARNING
};

struct WarningRow {
  int32_t level;  // 0 to 3; shown when at least the -w level
  const char* text;
};

// Error N is element N - 1, warning W row W - 1.
extern const std::array<const char*, DIAG_ERROR_COUNT> ErrorMessageTable;
extern const std::array<WarningRow, DIAG_WARNING_COUNT> WarningTable;

// The text of error N, "" outside 1 to 331.
const char* diagErrorText(int32_t number);

// ---- diag_report.cpp -----------------------------------------------------

// What the reporter reads of subsystems that come later. Each subsystem sets
// its own slots when it starts; a null slot means that subsystem is not there:
// no statement counter (no error is suppressed), no lexer context (line 0, no
// current token, no source echo), no symbol texts (empty).
struct DiagHooks {
  // Parser: the statement counter, raised at every ':' and line end.
  int32_t (*stmtCounter)();
  // Lexer: current line number; null or a false `hasContext` means no context.
  bool (*hasContext)();
  int32_t (*lineNumber)();
  // Text and id of the current token (text valid until the next call).
  const char* (*tokenText)();
  int32_t (*tokenId)();
  // The current source line, trimmed of blanks and tabs when asked; *marker
  // gets the caret line (blanks/tabs up to the token, then "^"). Both texts
  // stay valid until the next call.
  const char* (*sourceLine)(const char** marker, bool trim);
  // Symbol table: the procedure's words and texts.
  uint64_t (*procAttrib)(const Symbol* proc);  // ProcAttrib word
  uint64_t (*symStats)(const Symbol* sym);     // SymStats word
  const char* (*symName)(const Symbol* sym);
  // Name of the parameter at 0-based position in the procedure's parameter
  // list (a method's hidden instance parameter is position 0); null past the end.
  const char* (*paramName)(const Symbol* proc, int32_t position);
  const char* (*procSignatureText)(const Symbol* proc);
  const char* (*procFullSignatureText)(const Symbol* proc);
  const char* (*backendName)(const Symbol* sym);
  const char* (*keywordName)(int32_t tokenId);
};

extern DiagHooks diagHooks;

// Argument context that messages append as "at parameter N (name) of PROC()".
struct ParamContext {
  const Symbol* proc;  // null: use the operator id
  intptr_t opId;       // keyword token id, -1 for none
  intptr_t index;      // 1-based; 0 or less: no argument
  const char* name;    // null: look it up in the parameter list
};

// Flags of the reporters: the separator before the argument text.
enum DiagFlags : int32_t {
  DIAG_COMMA = 1,  // ", "
  DIAG_COLON = 2,  // ": " (when DIAG_COMMA is clear); neither: " "
  DIAG_QUOTE = 4,  // the argument in double quotes
};

// ProcAttrib and SymStats bits that the reporter tests.
inline constexpr uint64_t DIAG_PROC_METHOD = 0x2;
inline constexpr uint64_t DIAG_PROC_SPECIAL_MASK = 0x101c;
inline constexpr uint64_t DIAG_STATS_RTL = 0x20;
inline constexpr uint64_t DIAG_STATS_PROCPTRPROTO = 0x4000;

void diagInit();
void diagEnd();
void diagClearAbort();
void diagAbort();
bool diagIsAborted();
int32_t diagGetErrorCount();

void diagPushParamContext(const Symbol* proc, int32_t opId, int32_t index, const char* name);
void diagPopParamContext();

// Line 0 = the current position; the driver passes -1.
void diagErrorEx(int32_t number, const char* arg, int32_t line, int32_t flags, const char* extra);
// As diagErrorEx for the current statement (one error each), shown at the given line.
void diagErrorStmtAt(int32_t number, int32_t line, const char* extra);
void diagError(int32_t number, bool before = false, const char* extra = nullptr);
void diagErrorLangOnly(uint64_t dialectMask, int32_t number, const char* tokenText = nullptr);
void diagErrorAtParam(const Symbol* proc, int32_t index, const char* name, int32_t number);
void diagErrorOnce(int32_t number, const char* name);
void diagWarningEx(int32_t number, const char* arg, int32_t line, int32_t flags, const char* extra);
void diagWarning(int32_t number, const char* arg = nullptr, int32_t flags = 0,
                 const char* extra = nullptr);
void diagWarningAtParam(const Symbol* proc, int32_t index, const char* name, int32_t number);

const char* diagTokenContextText(bool before, bool comma, const char* tokenText);
const char* diagDialectListText(uint64_t dialectMask, const char* tokenText);
const char* diagParamContextText(const char* arg);
void diagPrintMessage(int32_t number, const char* arg, int32_t flags, int32_t line, bool showSource,
                      const char* extra);
