// Preprocessor: directives and their dispatcher, conditional compilation,
// macro definition and expansion, predefined macros and include files.
//
// It runs inside the lexer through lexHooks (directive hook, macro
// expander) and joins the module through symHooks and cfgModuleHooks;
// ppInstallHooks fills those slots. A #define is a class-5 symbol of the
// global name table whose def part this module owns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "lex/lex.h"
#include "symbols/sym.h"

// ------------------------------------------------------------ pp_directive

// Directive ids as the directive name table gives them.
enum : TokenId {
  PP_IF = 266, PP_IFDEF, PP_IFNDEF, PP_ELSE, PP_ELSEIF, PP_ENDIF,
  PP_DEFINE, PP_UNDEF, PP_MACRO, PP_ENDMACRO, PP_INCLUDE, PP_INCLIB,
  PP_LIBPATH, PP_PRAGMA, PP_PRINT, PP_ERROR, PP_LINE, PP_LANG,
  PP_ASSERT, PP_CMDLINE, PP_DUMP, PP_ODUMP, PP_LOOKUP,
};

// Sets the lexer's, symbol table's and module pipeline's preprocessor slots;
// the compiler's start-up calls it once.
void ppInstallHooks();

void ppInit();
void ppEnd();
void ppCheckDirective();
void ppParseDirective();
// The rest of the directive line as text (multiLine: a #macro body up to
// its #endmacro); valid until the next call.
const char* ppReadDirectiveText(bool multiLine);
// The same for a Unicode source: string literals keep their wide text.
const char16_t* ppReadDirectiveTextW(bool multiLine);
// TYPEOF ( type-or-expression ) at the current token: the type's text.
std::string ppTypeOfText();
void ppLine();
void ppIncLib();
void ppLibPath();
void ppLang();
void ppCmdline();

// ------------------------------------------------------------- pp_pragma

void ppPragmaInit();
void ppPragmaEnd();
void ppPragma();

// --------------------------------------------------------------- pp_cond

struct CondFrame {
  int64_t taken;      // -1 once a branch of this level was selected
  int64_t elseCount;  // #else seen at this level
};
inline constexpr int PP_MAX_IF_DEPTH = 64;

void ppCondInit();
void ppCondEnd();
void ppCondIf();
void ppCondElse();
void ppCondEndIf();
void ppAssert();
[[nodiscard]] int ppEvalCondition();
void ppSkipFalseBlock();
int32_t ppCondDepth();
bool ppIsSkipping();

// ------------------------------------------------------------- pp_define

enum DefineFlags : int64_t {
  DEFINE_QUOTED = 0x1,      // callback result inserted as $"..."
  DEFINE_NOTGCC = 0x2,      // refused with the C back end
  DEFINE_VARIADIC = 0x4,    // the last parameter takes the rest
  DEFINE_NEEDPARENS = 0x8,  // expanded only when '(' follows
};

struct MacroParam {
  char* name;     // upper-cased, owned
  int64_t index;  // position in the macro's list
  MacroParam* next;
};

enum MacroTokenKind : int64_t { MT_PARAM = 0, MT_STRINGIZE = 1, MT_TEXT = 2, MT_WTEXT = 3 };

struct MacroToken {
  int64_t kind;   // MacroTokenKind
  void* value;    // parameter index (MT_PARAM, MT_STRINGIZE) or owned text
  MacroToken* prev;
  MacroToken* next;
};

struct MacroArgs;
// Object-like callback: the value text. Function-like: from the argument
// texts, setting *error to a message number when it refuses them.
using PpTextFn = const char* (*)();
using PpMacroFn = std::string (*)(const MacroArgs* args, int32_t* error);
// Function-like callback for Unicode sources, on the wide argument texts.
using PpMacroFnW = std::u16string (*)(const MacroArgs* args, int32_t* error);

inline constexpr int PP_MAX_PARAMS = 31;

Symbol* ppAddDefine(std::string_view name, const char* text, int64_t length, int64_t emptyParens,
                    PpTextFn callback, int64_t flags);
// A wide body (dtype WSTRING), made for a #define read from a Unicode source.
Symbol* ppAddDefineW(std::string_view name, const char16_t* text, int64_t length, int64_t emptyParens,
                     PpTextFn callback, int64_t flags);
Symbol* ppAddMacro(std::string_view name, MacroToken* body, int64_t paramCount, MacroParam* first,
                   int64_t flags);
MacroParam* ppAddMacroParam(MacroParam* prev, std::string_view name);
MacroToken* ppAddMacroToken(MacroToken* prev, int64_t kind);
MacroToken* ppFreeMacroToken(MacroToken* token);
int ppDeleteDefine(Symbol* sym);
void ppDefine(bool isMacro);
void ppClearMacroParamNames();
// -d NAME[=VALUE] and the pipeline's defines.
void ppAddCmdLineDefine(std::string_view name, std::string_view value);

// ------------------------------------------------------------- pp_expand

struct MacroArgs {
  std::string text[PP_MAX_PARAMS + 1];      // argument texts by parameter index
  std::u16string wtext[PP_MAX_PARAMS + 1];  // the same as read from a Unicode source
  int64_t count;                            // arguments seen
};

int ppMacroExpand(Symbol* sym, Symbol* expanding);
void ppMacroError(Symbol* sym, int32_t number);
// Skips what is left of the line without expanding it; the line end stays.
void ppSkipRestOfLine();
// Pushes text in front of the pending macro text of the current context.
void ppPushText(std::string_view text);
void ppPushTextW(std::u16string_view text);
// Byte-to-unit widening (0-255 one to one) and its inverse ('?' above 255).
std::u16string ppWiden(std::string_view text);
std::string ppNarrow(std::u16string_view text);
void ppExpandInit();

// ------------------------------------------------------------- pp_predef

void ppDefinesInit(bool isMain);
void ppDefinesEnd();
// Days since 1899-12-30 with the time as fraction: SOURCE_DATE_EPOCH when
// it is valid (read once per process), else the local time now.
double ppSourceDate();
// Forgets the SOURCE_DATE_EPOCH that was read (tests).
void ppResetSourceDate();

// ------------------------------------------------------------ pp_builtin

void ppBuiltinsInit();
// The constant value of an expression text, as source text; *error set on
// a refusal the caller reports (errors of the expression are reported here).
std::string ppEvalArgText(const std::string& text, int32_t* error);
std::u16string ppEvalArgTextW(const std::u16string& text, int32_t* error);

// ------------------------------------------------------------ pp_include

// #include, the include metacommand and -include: search, once, nesting.
void ppIncludeFile(std::string_view name, bool once);
// #pragma once.
void ppAddCurrentFileOnce();
// #line's file name: messages and __FILE__ use it; the file read stays.
void ppSetSourceName(std::string_view name);
// Forgets the files read so far (module start).
void ppIncludeReset();
// The -showincludes line of a file at a level.
void ppShowIncludeLine(int32_t level, std::string_view text);
// The absolute directory of the current source, without a trailing '/'.
std::string ppSourceDir();
