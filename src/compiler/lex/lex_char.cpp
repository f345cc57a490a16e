// Character reader: macro text first, then the context's input buffer, which
// is refilled from the source file. 8-bit sources are read as bytes; Unicode
// sources (after a byte-order mark) are decoded into 16-bit units, characters
// above U+FFFF as surrogate pairs. A NUL in the source ends the input there
// and is reported once.
#include <cstring>

#include "base/cfg.h"
#include "base/diag.h"
#include "base/util.h"
#include "lex/lex.h"
#include "zq.h"

namespace {

// Raw bytes of one refill of a Unicode source; at most 4 bytes make one
// character, which never needs more than 2 units.
uint8_t fillScratch[LEX_INPUT_UNITS * 4];

bool unicode() { return cfgEnv.sourceEncoding != ENC_NONE; }

void storeValue(char16_t* dst, int64_t& n, uint32_t value) {
  if (value > 0x10FFFF) {
    dst[n++] = u'?';
  } else if (value > 0xFFFF) {
    dst[n++] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
    dst[n++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
  } else {
    dst[n++] = static_cast<char16_t>(value);
  }
}

constexpr uint32_t kUtf8Offsets[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080u, 0x82082080u};

int utf8Trailing(uint8_t lead) {
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// Decodes whole characters of src[0..size) into dst until it holds
// LEX_INPUT_UNITS units; returns the bytes used.
int64_t decode(int encoding, const uint8_t* src, int64_t size, char16_t* dst, int64_t& units) {
  int64_t at = 0;
  while (units <= LEX_INPUT_UNITS - 2 || (units < LEX_INPUT_UNITS && encoding >= ENC_UTF16LE &&
                                          encoding <= ENC_UTF16BE)) {
    uint32_t value = 0;
    switch (encoding) {
      case ENC_UTF8: {
        if (at >= size) return at;
        int trailing = utf8Trailing(src[at]);
        if (at + trailing >= size) return at;
        for (int i = 0; i < trailing; ++i) value = (value + src[at + i]) << 6;
        value += src[at + trailing];
        value -= kUtf8Offsets[trailing];
        at += trailing + 1;
        break;
      }
      case ENC_UTF16LE:
      case ENC_UTF16BE:
        if (at + 2 > size) return at;
        value = encoding == ENC_UTF16LE ? (src[at] | src[at + 1] << 8) : (src[at] << 8 | src[at + 1]);
        dst[units++] = static_cast<char16_t>(value);
        at += 2;
        continue;
      default: {
        if (at + 4 > size) return at;
        const uint8_t* b = src + at;
        value = encoding == ENC_UTF32LE
                    ? (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24)
                    : (uint32_t{b[3]} | uint32_t{b[2]} << 8 | uint32_t{b[1]} << 16 | uint32_t{b[0]} << 24);
        at += 4;
        break;
      }
    }
    storeValue(dst, units, value);
  }
  return at;
}

void fillUnicode(LexContext* ctx) {
  int64_t start = lexSourceTell();
  int64_t want = cfgEnv.sourceEncoding == ENC_UTF8 ? LEX_INPUT_UNITS
                 : cfgEnv.sourceEncoding <= ENC_UTF16BE ? LEX_INPUT_UNITS * 2
                                                        : LEX_INPUT_UNITS * 4;
  int64_t size = lexSourceRead(fillScratch, want);
  int64_t units = 0;
  int64_t used = size > 0 ? decode(cfgEnv.sourceEncoding, fillScratch, size, ctx->input.units, units) : 0;
  // Bytes read beyond the last whole character are read again next time,
  // unless they are the broken tail of the file.
  if (used < size && units > 0)
    lexSourceSeek(start + used);
  ctx->input.units[units] = 0;
  ctx->inputPending = units;
  ctx->inputPos = ctx->input.units;
}

void fillBytes(LexContext* ctx) {
  int64_t size = lexSourceRead(ctx->input.bytes, LEX_INPUT_UNITS);
  if (size < 0) size = 0;
  ctx->input.bytes[size] = 0;
  ctx->inputPending = size;
  ctx->inputPos = ctx->input.bytes;
}

int unitAt(const void* pos) {
  return unicode() ? *static_cast<const char16_t*>(pos) : *static_cast<const uint8_t*>(pos);
}

const void* stepUnit(const void* pos) {
  return unicode() ? static_cast<const void*>(static_cast<const char16_t*>(pos) + 1)
                   : static_cast<const void*>(static_cast<const uint8_t*>(pos) + 1);
}

}  // namespace

bool lexIsUnicodeSource() { return unicode(); }

// The runtime counts file positions from 1; the lexer from 0.
int64_t lexSourceRead(void* dst, int64_t count) {
  size_t got = 0;
  if (count <= 0 || cfgEnv.sourceFileNumber <= 0)
    return 0;
  (void)zq_FileGetLargeIOB(cfgEnv.sourceFileNumber, 0, dst, static_cast<size_t>(count), &got);
  return static_cast<int64_t>(got);
}

int64_t lexSourceTell() {
  return cfgEnv.sourceFileNumber > 0 ? zq_FileTell(cfgEnv.sourceFileNumber) - 1 : 0;
}

void lexSourceSeek(int64_t offset) {
  if (cfgEnv.sourceFileNumber > 0)
    (void)zq_FileSeekLarge(cfgEnv.sourceFileNumber, offset + 1);
}

bool lexSourceAtEnd() {
  return cfgEnv.sourceFileNumber <= 0 || zq_FileEof(cfgEnv.sourceFileNumber) != 0;
}

void lexRefillInput() {
  LexContext* ctx = lexContext();
  if (unicode())
    fillUnicode(ctx);
  else
    fillBytes(ctx);
}

int lexReadChar() {
  LexContext* ctx = lexContext();
  // The common case: a byte of an 8-bit source already in the buffer, and no
  // line text to record.
  if (ctx->macroPending <= 0 && ctx->inputPending > 0 && !unicode()) {
    int unit = *static_cast<const uint8_t*>(ctx->inputPos);
    if (unit != 0) {
      if (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0)
        lexRecordLineChar(unit);
      return unit;
    }
  }
  if (ctx->macroPending > 0) {
    int unit = unitAt(ctx->macroPos);
    lexRecordLineChar(unit);
    return unit;
  }
  if (ctx->inputPending <= 0 && ctx->rescanMode == 0 && !ctx->nulReported && !lexSourceAtEnd()) {
    ctx->bufFilePos = lexSourceTell();
    lexRefillInput();
  }
  if (ctx->inputPending <= 0)
    return 0;
  int unit = unitAt(ctx->inputPos);
  if (unit == 0) {
    // A NUL is no end of file: say so, then stop reading this source.
    if (!ctx->nulReported) {
      ctx->nulReported = -1;
      diagErrorEx(ERR_INVALID_CHAR, nullptr, static_cast<int32_t>(ctx->lineNum), 0, nullptr);
    }
    return 0;
  }
  lexRecordLineChar(unit);
  return unit;
}

const uint8_t* lexBufferedBytes(int64_t* count) {
  LexContext* ctx = lexContext();
  *count = 0;
  if (ctx->char0 != -1 || ctx->char1 != -1 || ctx->macroPending > 0 || ctx->inputPending <= 0 || unicode() ||
      (cfgGetOption(CFG_OPT_DEBUGINFO) && cfgEnv.includeLevel == 0))
    return nullptr;
  *count = ctx->inputPending;
  return static_cast<const uint8_t*>(ctx->inputPos);
}

void lexSkipSourceUnit() {
  LexContext* ctx = lexContext();
  if (ctx->macroPending > 0) {
    --ctx->macroPending;
    ctx->macroPos = stepUnit(ctx->macroPos);
    if (ctx->macroPending == 0)
      ctx->expandingMacro = nullptr;
    return;
  }
  if (ctx->char0 != 0 && ctx->inputPending > 0) {
    --ctx->inputPending;
    ctx->inputPos = stepUnit(ctx->inputPos);
  }
}

int lexPeekChar2() {
  LexContext* ctx = lexContext();
  if (ctx->char1 == -1) {
    lexSkipSourceUnit();
    ctx->char1 = lexReadChar();
  }
  return ctx->char1;
}

int lexPeekChar3() {
  LexContext* ctx = lexContext();
  if (ctx->char2 == -1) {
    lexPeekChar2();
    if (ctx->char1 != 0)
      lexSkipSourceUnit();
    ctx->char2 = lexReadChar();
  }
  return ctx->char2;
}

void lexMarkTokenPos() {
  LexContext* ctx = lexContext();
  if (ctx->macroPending > 0 || unicode() || !ctx->inputPos)
    return;
  int64_t held = ctx->char1 == -1 ? 0 : ctx->char2 == -1 ? 1 : 2;
  int64_t index = static_cast<const uint8_t*>(ctx->inputPos) - ctx->input.bytes;
  ctx->tokenPos = ctx->bufFilePos + index - held;
}

int lexSkipBlanks() {
  LexContext* ctx = lexContext();
  int skipped = 0;
  for (int c = lexPeekChar(); c == ' ' || c == '\t'; c = lexPeekChar()) {
    lexEatChar();
    ctx->afterSpacePending = -1;
    skipped = -1;
  }
  return skipped;
}
