// Text on a graphics screen: while a screen is open, the console's print,
// size and cursor-column services come here and PRINT, LOCATE, CSRLIN, POS,
// VIEW PRINT, CLS and INPUT's echo work on the work page in 8-pixel-wide
// cells of the built-in font, in the current colours. With a window the text
// shows only there and INPUT reads the window's keys; without one (the screen
// lives in memory) the console gets the text as well, so that scripts still
// read what a program prints.
#include "gfx.h"
#include "gfx_font.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr int kHookCursorX = 7;
constexpr int kHookConsoleSize = 10;
constexpr int kHookConsolePrint = 11;

struct GfxText {
  int32_t row, col;  // 1-based; col may be one past the last column (wrap pending)
  bool installed[3];
  bool window;       // the console's view was the window's while it was open
};

GfxText text;

int32_t cellHeight() { return gfx.height >= 400 ? 16 : 8; }
int32_t columns() { return gfx.width / 8 > 0 ? gfx.width / 8 : 1; }
int32_t rows() { return gfx.height / cellHeight() > 0 ? gfx.height / cellHeight() : 1; }
bool inWindow() { return zq_hGfxHooks && zq_hGfxHooks->readKey; }

// The text region: the VIEW PRINT rows, within the screen's rows.
void region(int32_t* first, int32_t* last) {
  zq_hViewGet(first, last);
  if (*last > rows()) *last = rows();
  if (*first > *last) *first = *last;
}

// The work page without the graphics viewport's clipping.
bool page(GfxSurface* s) {
  if (!gfx.open || !zq_hGfxSurface(nullptr, s)) return false;
  s->clipX1 = s->clipY1 = 0;
  s->clipX2 = s->width - 1;
  s->clipY2 = s->height - 1;
  return true;
}

void drawCell(const GfxSurface* s, int32_t row, int32_t col, unsigned char ch) {
  int32_t h = cellHeight(), x = (col - 1) * 8, y = (row - 1) * h;
  uint32_t fg = zq_hGfxToPixel(gfx.foreground, s->bpp), bg = zq_hGfxToPixel(gfx.background, s->bpp);
  for (int32_t r = 0; r < h; ++r) {
    unsigned char bits = zq_hGfxFontRow(ch, r, h);
    for (int32_t c = 0; c < 8; ++c) zq_hGfxPlot(s, x + c, y + r, (bits & (0x80 >> c)) ? fg : bg);
  }
}

// The region's rows move up by one text row; the freed row is cleared.
void scroll(const GfxSurface* s, int32_t first, int32_t last) {
  int32_t h = cellHeight();
  int32_t top = (first - 1) * h, bottom = last * h;  // pixel rows [top, bottom)
  if (bottom - top > h)
    memmove(s->pixels + size_t(top) * size_t(s->pitch), s->pixels + size_t(top + h) * size_t(s->pitch),
            size_t(bottom - top - h) * size_t(s->pitch));
  zq_hGfxFillRect(s, 0, bottom - h, s->width - 1, bottom - 1, zq_hGfxToPixel(gfx.background, s->bpp));
}

void lineFeed(const GfxSurface* s, int32_t first, int32_t last) {
  text.col = 1;
  if (text.row < first) text.row = first;
  if (++text.row > last) {
    scroll(s, first, last);
    text.row = last;
  }
}

// Writes bytes at the text cursor: CR, LF, BS and TAB move it, BEL is
// silent, anything else is a character; text wraps at the right edge and
// scrolls the region at its bottom.
void write(const unsigned char* bytes, size_t count) {
  GfxSurface s;
  if (!page(&s)) return;
  int32_t first, last;
  region(&first, &last);
  if (text.row < first || text.row > last) text.row = text.row < first ? first : last;
  int32_t cols = columns();
  for (size_t i = 0; i < count; ++i) {
    unsigned char ch = bytes[i];
    switch (ch) {
      case '\r': text.col = 1; break;
      case '\n': lineFeed(&s, first, last); break;
      case '\b':
        if (text.col > 1) --text.col;
        break;
      case '\a': break;
      case '\t': {
        int32_t next = ((text.col - 1) / 8 + 1) * 8 + 1;
        static const unsigned char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        write(blanks, size_t(next - text.col > 8 ? 8 : next - text.col));
        break;
      }
      default:
        if (text.col > cols) lineFeed(&s, first, last);
        drawCell(&s, text.row, text.col, ch);
        ++text.col;
    }
  }
  zq_hGfxTouched(&s);
}

void hookPrint(const void* bytes, size_t count, uint32_t flags) {
  GFX_GUARD;
  if (!inWindow()) zq_hConsolePrintRaw(bytes, count, flags);
  write((const unsigned char*)bytes, count);
  zq_hConsoleSetRow(text.row);
}

void hookSize(int32_t* width, int32_t* height) {
  if (width) *width = columns();
  if (height) *height = rows();
}

int32_t hookCursorX() { return text.col > columns() ? columns() : text.col; }

}  // namespace

void zq_hGfxTextLocate(int32_t row, int32_t column) {
  GFX_GUARD;
  if (row > 0) text.row = row > rows() ? rows() : row;
  if (column > 0) text.col = column > columns() ? columns() : column;
  zq_hConsoleSetRow(text.row);
}

void zq_hGfxTextHome(void) {
  int32_t first, last;
  region(&first, &last);
  text.row = first;
  text.col = 1;
  zq_hConsoleSetRow(text.row);
  zq_hConsoleHandle()->column = 0;
}

// Clears the text region's rows (CLS 2).
void zq_hGfxTextClear(void) {
  GfxSurface s;
  if (!page(&s)) return;
  int32_t first, last;
  region(&first, &last);
  zq_hGfxFillRect(&s, 0, (first - 1) * cellHeight(), s.width - 1, last * cellHeight() - 1,
                  zq_hGfxToPixel(gfx.background, s.bpp));
  zq_hGfxTouched(&s);
}

// A line typed in the window: keys echo at the cursor, backspace takes the
// last one back, Enter ends it.
bool zq_hGfxTextReadLine(ZQSTRING* line) {
  char* typed = nullptr;
  size_t length = 0, room = 0;
  for (;;) {
    int32_t key = zq_hGfxHooks && zq_hGfxHooks->readKey ? zq_hGfxHooks->readKey(-1) : -1;
    if (key < 0 || key == '\r' || key == '\n') break;
    if (key > 255) continue;
    if (key == '\b') {
      if (length == 0) continue;
      --length;
      zq_hGfxTextEcho("\b \b", 3);
      continue;
    }
    if (length + 1 > room) {
      room = room ? room * 2 : 64;
      char* grown = (char*)realloc(typed, room);
      if (!grown) break;
      typed = grown;
    }
    typed[length++] = (char)key;
    char ch = (char)key;
    zq_hGfxTextEcho(&ch, 1);
  }
  zq_hGfxTextEcho("\n", 1);
  ZQSTRING* result = length ? zq_hStrMakeTemp(typed, (intptr_t)length) : zq_hEmptyStr();
  zq_StrAssign(line, -1, result, -1, 0);
  free(typed);
  return true;
}

void zq_hGfxTextEcho(const char* bytes, size_t count) {
  GFX_GUARD;
  write((const unsigned char*)bytes, count);
  zq_hConsoleSetRow(text.row);
}

void zq_hGfxTextOpen(void) {
  void* mine[3] = {(void*)hookCursorX, (void*)hookSize, (void*)hookPrint};
  const int slots[3] = {kHookCursorX, kHookConsoleSize, kHookConsolePrint};
  // A program's own services stay.
  for (int i = 0; i < 3; ++i) {
    text.installed[i] = zq_hContext.serviceHooks[slots[i]] == nullptr;
    if (text.installed[i]) zq_hContext.serviceHooks[slots[i]] = mine[i];
  }
  RtFileHandle* console = zq_hConsoleHandle();
  zq_hConsoleDevSetWrite();
  console->width = (uint32_t)columns();
  text.window = inWindow();
  if (text.window) zq_hViewSet(1, rows());
  zq_hGfxTextHome();
}

void zq_hGfxTextClose(void) {
  const int slots[3] = {kHookCursorX, kHookConsoleSize, kHookConsolePrint};
  for (int i = 0; i < 3; ++i)
    if (text.installed[i]) zq_hContext.serviceHooks[slots[i]] = nullptr;
  text.installed[0] = text.installed[1] = text.installed[2] = false;
  // The terminal's rows and VIEW PRINT range are asked again.
  if (text.window) zq_hConsoleStateClear();
  text.window = false;
  RtFileHandle* console = zq_hConsoleHandle();
  int32_t width;
  zq_hConsoleGetSize(&width, nullptr);
  console->width = (uint32_t)width;
  console->column = 0;
}
