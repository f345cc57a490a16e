// Lexer contexts: one record per source being read (the main file, each
// nested include, each re-scan of macro-argument text), kept in a fixed stack.
// A push on a full stack is refused, so the stack is never overrun.
#include "base/cfg.h"
#include "base/diag.h"
#include "lex/lex.h"

LexState lexState;
LexHooks lexHooks;

namespace {

// The diagnostics may report while a token is being read: they see the
// current slot as it stands and never make the lexer read.
// A report made after the last context was popped sees no line and no token.
int32_t hookLineNumber() { return lexState.cur ? static_cast<int32_t>(lexState.cur->lineNum) : 0; }
bool hookHasContext() { return lexState.cur != nullptr; }
int32_t hookTokenId() { return lexState.cur && lexState.cur->head ? lexState.cur->head->id : -1; }
const char* hookTokenText() { return hookTokenId() == -1 ? "" : lexTokenText(); }

void clearMacroText(LexContext* ctx) {
  if (lexIsUnicodeSource())
    gbufWSetLength(&ctx->macroText, 0);
  else
    gbufSetLength(&ctx->macroText, 0);
}

// The diagnostics read the line, the current token and the source echo
// through their hooks while a context exists.
void installDiagHooks() {
  diagHooks.hasContext = hookHasContext;
  diagHooks.lineNumber = hookLineNumber;
  diagHooks.tokenText = hookTokenText;
  diagHooks.tokenId = hookTokenId;
  diagHooks.sourceLine = lexGetSourceLine;
}

}  // namespace

int lexContextDepth() {
  return lexState.cur ? static_cast<int>(lexState.cur - lexState.contexts) : 0;
}

bool lexPushContext() {
  if (!lexState.cur)
    lexState.cur = &lexState.contexts[0];
  if (lexState.cur == &lexState.contexts[LEX_MAX_CONTEXTS - 1])
    return false;
  ++lexState.cur;
  return true;
}

void lexPopContext() {
  LexContext* ctx = lexState.cur;
  if (!ctx)
    return;
  if (cfgEnv.includeLevel == 0)
    gbufSetLength(&ctx->lineText, 0);
  clearMacroText(ctx);
  if (ctx != &lexState.contexts[0])
    --lexState.cur;
}

void lexInitContext(int noPpStart, int mode) {
  if ((mode == 0 && cfgEnv.includeLevel == 0) || !lexState.cur) {
    lexState.cur = &lexState.contexts[0];
    installDiagHooks();
  }
  LexContext* ctx = lexState.cur;
  const LexContext* prev = ctx != &lexState.contexts[0] ? ctx - 1 : nullptr;

  ctx->lookAhead = 0;
  ctx->head = ctx->tail = &ctx->tokens[0];
  for (int i = 0; i < 4; ++i) {
    ctx->tokens[i].next = &ctx->tokens[(i + 1) % 4];
    ctx->tokens[i].id = -1;
  }
  ctx->char0 = ctx->char1 = ctx->char2 = -1;
  ctx->rescanMode = mode;
  if (mode != 0 && prev) {
    ctx->lineNum = prev->lineNum;
    ctx->directiveDepth = prev->directiveDepth;
    ctx->expandingMacro = prev->expandingMacro;
  } else {
    ctx->lineNum = 1;
    ctx->directiveDepth = 0;
    ctx->expandingMacro = nullptr;
  }
  ctx->prevTokenId = -1;
  ctx->inputPending = 0;
  ctx->macroPending = 0;
  ctx->macroPos = nullptr;
  ctx->macroMade = 0;
  ctx->inputPos = lexIsUnicodeSource() || mode != 0 ? static_cast<const void*>(ctx->input.bytes)
                                                    : nullptr;
  clearMacroText(ctx);
  if (mode != 0 && prev) {
    ctx->bufFilePos = prev->bufFilePos;
    ctx->tokenPos = prev->tokenPos;
  } else {
    ctx->bufFilePos = 0;
    ctx->tokenPos = 0;
  }
  if (mode == -1 || cfgEnv.includeLevel == 0) {
    gbufClear(&ctx->lineText);
    lexState.macroBracketOpen = 0;
  }
  ctx->afterSpacePending = 0;
  ctx->nulReported = 0;
  if (mode == 0 && noPpStart == 0 && lexHooks.ppInit)
    lexHooks.ppInit();
}

void lexEnd() {
  gbufSetLength(&lexState.ppLine, 0);
  if (lexHooks.ppEnd)
    lexHooks.ppEnd();
  for (LexContext& ctx : lexState.contexts) {
    gbufSetLength(&ctx.macroText, 0);
    gbufSetLength(&ctx.lineText, 0);
  }
  lexState.cur = nullptr;
}
