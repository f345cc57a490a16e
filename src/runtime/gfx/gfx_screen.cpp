// The graphics screen: the classic SCREEN modes and SCREENRES, pages and
// their copies, the palette (with the classic DAC ports), SCREENLOCK,
// SCREENPTR, SCREENINFO, the frame wait, and the hooks through which CLS,
// COLOR, PCOPY and SCREEN's page form reach the screen while it is open.
#include "gfx.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

// Holds the state of the one graphics screen and the calls that open, change and query it. Opening
// goes from zq_GfxScreen, zq_GfxScreenQB or zq_GfxScreenRes into openScreen, which allocates the
// pages, fills gfx, opens the window and publishes the hook table; closeScreen undoes this and is
// the path to mode 0 as well. Drawing goes to page gfx.work while gfx.visible is shown, and a
// change that must appear sets gfx.dirty. Colours are palette indexes at one byte per pixel and
// RGB values otherwise, so many calls branch on gfx.bpp. Mode and size fields keep their old
// values after a close, so gfx.open has to be tested before they are believed.
GfxState gfx = {};
#if defined(ZQ_MT) && ZQ_MT
// Recursive, so a thread that already holds it can take it again without deadlock.
pthread_mutex_t zq_hGfxDrawLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
#endif

namespace {

// One row of the mode table. The pages value is a minimum: screenMode raises a smaller request to
// it but accepts a larger one.
struct ClassicMode {
  int32_t mode, width, height, colors, pages;
  // Width of a pixel divided by its height. For 320x200 filling a 4:3 display this is (4/3) /
  // (320/200) = 0.8333; 1.0 means square pixels.
  float aspect;
};

// The classic modes; 14 and above are the square-pixel sizes of later
// programs, with a depth of their choice.
constexpr ClassicMode kModes[] = {
    {1, 320, 200, 4, 1, 0.8333333f},   {2, 640, 200, 2, 1, 0.4166667f},  {7, 320, 200, 16, 8, 0.8333333f},
    {8, 640, 200, 16, 4, 0.4166667f},  {9, 640, 350, 16, 2, 0.7291667f}, {11, 640, 480, 2, 1, 1.0f},
    {12, 640, 480, 16, 1, 1.0f},       {13, 320, 200, 256, 1, 0.8333333f}, {14, 320, 240, 256, 1, 1.0f},
    {15, 400, 300, 256, 1, 1.0f},      {16, 512, 384, 256, 1, 1.0f},      {17, 640, 400, 256, 1, 1.0f},
    {18, 640, 480, 256, 1, 1.0f},      {19, 800, 600, 256, 1, 1.0f},      {20, 1024, 768, 256, 1, 1.0f},
    {21, 1280, 1024, 256, 1, 1.0f},
};

constexpr uint32_t kEga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                               0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Keeps the size arithmetic in range: at 4 bytes per pixel a row is at most 65536 bytes, so the
// pitch fits an int32_t and a page is at most 1 GiB.
constexpr int32_t kMaxSide = 16384;

// Widens a six-bit DAC level to eight bits, rounding down: 63 gives 255, 42 gives 170 and 21 gives
// 85. The input must already lie in 0 to 63, because nothing is masked here and a larger value
// would spill into the neighbouring channel.
uint32_t scale6(int32_t v) { return uint32_t(v * 255 / 63); }

// The 256-colour default: the 16 classic colours, a grey ramp, then nine
// rings of 24 hues (three intensities, three saturations), then black.
void vgaPalette(uint32_t* pal) {
  static const int32_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) pal[i] = kEga[i];
  // The multiplication copies one level into red, green and blue: grey level 8 scales to 0x20 and
  // becomes 0x202020.
  for (int i = 0; i < 16; ++i) pal[16 + i] = scale6(grey[i]) * 0x010101u;
  static const int32_t high[3] = {63, 28, 16};
  int index = 32;
  for (int ring = 0; ring < 9; ++ring) {
    int32_t hi = high[ring / 3];
    // The lowest channel level sets the saturation. With hi at 63 the three rings use 0, 31 and
    // 45, so each is paler than the one before.
    int32_t lo = (ring % 3 == 0) ? 0 : (ring % 3 == 1) ? hi / 2 : hi * 45 / 63;
    for (int hue = 0; hue < 24; ++hue) {
      int32_t seg = hue / 4, step = hue % 4;
      // Four steps lead from one corner of the colour wheel towards the next. With lo 0 and hi 63,
      // up runs 0, 15, 31, 47 and down runs 63, 48, 32, 16; the corner itself is step 0 of the
      // next segment, so no hue appears twice in a ring.
      int32_t up = lo + (hi - lo) * step / 4, down = hi - (hi - lo) * step / 4;
      int32_t r, g, b;
      switch (seg) {
        case 0: r = up, g = lo, b = hi; break;     // blue to magenta
        case 1: r = hi, g = lo, b = down; break;   // to red
        case 2: r = hi, g = up, b = lo; break;     // to yellow
        case 3: r = down, g = hi, b = lo; break;   // to green
        case 4: r = lo, g = hi, b = up; break;     // to cyan
        default: r = lo, g = down, b = hi; break;  // back to blue
      }
      pal[index++] = scale6(r) << 16 | scale6(g) << 8 | scale6(b);
    }
  }
  while (index < 256) pal[index++] = 0;
}

// Picks the default palette by colour count. The cyan, magenta and white set belongs to mode 1
// alone; a four-colour screen from zq_GfxScreenRes has mode 0 and falls through to the 16 classic
// colours.
void fillPalette(uint32_t* pal, int32_t mode, int32_t colors) {
  // Entries beyond the ones set below stay black, and entry 0 of the two- and four-colour sets
  // relies on this too.
  memset(pal, 0, 256 * sizeof(uint32_t));
  if (colors == 2) {
    pal[1] = 0xFFFFFF;
  } else if (colors == 4 && mode == 1) {
    pal[1] = 0x55FFFF;
    pal[2] = 0xFF55FF;
    pal[3] = 0xFFFFFF;
  } else if (colors <= 16) {
    for (int i = 0; i < 16; ++i) pal[i] = kEga[i];
  } else {
    vgaPalette(pal);
  }
}

RtGfxHooks hooks;

void freePages() {
  if (gfx.pages) {
    for (int32_t i = 0; i < gfx.pageCount; ++i) free(gfx.pages[i]);
    free(gfx.pages);
  }
  gfx.pages = nullptr;
  gfx.pageCount = 0;
}

// Does nothing when no screen is open, so it can be called freely. The pages are freed last, after
// the window and the text layer that work with them have been closed and the hooks withdrawn.
void closeScreen() {
  if (!gfx.open) return;
  zq_hGfxWindowClose();
  zq_hGfxHooks = nullptr;
  zq_hGfxTextClose();
  freePages();
  gfx.open = false;
}

// Puts the view back to the whole page with inclusive corners, and the last point to the middle:
// 320x200 gives corners 0,0 and 319,199 and the point 160,100. It reads gfx.width and gfx.height,
// so openScreen calls it after setting them.
void resetView() {
  gfx.viewX1 = 0;
  gfx.viewY1 = 0;
  gfx.viewX2 = gfx.width - 1;
  gfx.viewY2 = gfx.height - 1;
  gfx.viewScreen = false;
  gfx.window = false;
  gfx.lastX = float(gfx.width / 2);
  gfx.lastY = float(gfx.height / 2);
}

// Returns 0 on success, 1 for a size or page count out of range and 4 when memory runs out.
// Callers pass the result to zq_ErrorSetNum.
int32_t openScreen(int32_t mode, int32_t width, int32_t height, int32_t depth, int32_t colors, int32_t pages,
                   float aspect) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || pages < 1 || pages > 64) return 1;
  int32_t bpp = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
  // Rounds the row up to a multiple of 16 bytes: 350 pixels at one byte give (350 + 15) & ~15 =
  // 352. Code that walks a page must step by the pitch and not by the width.
  int32_t pitch = (width * bpp + 15) & ~15;
  size_t pageBytes = size_t(pitch) * size_t(height);
  // All pages are allocated before the old screen is touched, so a failed request leaves the
  // current screen and its contents as they were.
  uint8_t** list = (uint8_t**)calloc(size_t(pages), sizeof(uint8_t*));
  if (!list) return 4;
  for (int32_t i = 0; i < pages; ++i) {
    list[i] = (uint8_t*)calloc(pageBytes, 1);
    if (!list[i]) {
      for (int32_t k = 0; k < i; ++k) free(list[k]);
      free(list);
      return 4;
    }
  }
  closeScreen();
  gfx.open = true;
  gfx.mode = mode;
  gfx.width = width;
  gfx.height = height;
  gfx.depth = bpp == 1 ? 8 : bpp == 2 ? 16 : 32;
  gfx.bpp = bpp;
  gfx.pitch = pitch;
  // The highest valid colour index, 15 for 16 colours. At deeper formats it is -1, whose bits are
  // all set, so masking with it changes nothing.
  gfx.colorMask = bpp == 1 ? colors - 1 : -1;
  // zq_GfxScreenQB turns this on after a successful open, so it must be cleared here and not
  // later.
  gfx.classic = false;
  gfx.pages = list;
  gfx.pageCount = pages;
  gfx.work = 0;
  gfx.visible = 0;
  gfx.aspect = aspect;
  fillPalette(gfx.palette, mode, colors);
  // The default is the last colour, but at most 15: two colours give 1 and 256 give 15. At two
  // bytes per pixel the value is still 24-bit RGB, since zq_hGfxToPixel does the packing when a
  // pixel is made.
  gfx.foreground = bpp == 1 ? uint32_t(colors - 1 < 15 ? colors - 1 : 15) : bpp == 2 ? 0xFFFFFFu : 0xFFFFFFFFu;
  gfx.background = 0;
  gfx.lockCount = 0;
  gfx.dacWriteIndex = gfx.dacReadIndex = gfx.dacComponent = 0;
  resetView();
  gfx.dirty = 1;
  zq_hGfxWindowOpen();
  zq_hGfxWindowHooks(&hooks);
  // Line input needs a source of keys, so it is offered only if readKey is set once the window has
  // had its turn at the table. The test has to follow zq_hGfxWindowHooks for that reason.
  hooks.readLine = hooks.readKey ? zq_hGfxTextReadLine : nullptr;
  zq_hGfxHooks = &hooks;
  zq_hGfxTextOpen();
  return 0;
}

bool validPage(int32_t page) { return page >= 0 && page < gfx.pageCount; }

// Copies a whole page; a negative source means the work page and a negative target the visible
// one. All pages share one pitch and height, so one memcpy covers the padding too.
int32_t copyPage(int32_t from, int32_t to) {
  if (!gfx.open) return 1;
  if (from < 0) from = gfx.work;
  if (to < 0) to = gfx.visible;
  if (!validPage(from) || !validPage(to)) return 1;
  // Source and target must differ, because memcpy does not allow overlapping memory.
  if (from != to) memcpy(gfx.pages[to], gfx.pages[from], size_t(gfx.pitch) * size_t(gfx.height));
  gfx.dirty = 1;
  return 0;
}

// A negative argument keeps that page as it is. Both numbers are checked before either is stored,
// so a bad visible page does not leave the work page half switched.
int32_t setPages(int32_t active, int32_t visible) {
  if (!gfx.open) return 1;
  if ((active >= 0 && !validPage(active)) || (visible >= 0 && !validPage(visible))) return 1;
  if (active >= 0) gfx.work = active;
  if (visible >= 0 && visible != gfx.visible) {
    gfx.visible = visible;
    gfx.dirty = 1;
  }
  return 0;
}

int32_t hookPageCopy(int32_t from, int32_t to) {
  GFX_GUARD;
  return zq_ErrorSetNum(copyPage(from, to));
}
int32_t hookPageSet(int32_t active, int32_t visible) {
  GFX_GUARD;
  return zq_ErrorSetNum(setPages(active, visible));
}

// Mode 0 clears the whole page and mode 1 only the clip rectangle the surface came with, leaving
// the text position alone. Mode 2 goes to the text layer. Other values clear the clip rectangle as
// 1 does but also send the text position home.
void hookCls(int32_t mode) {
  GFX_GUARD;
  GfxSurface s;
  if (!zq_hGfxSurface(nullptr, &s)) return;
  uint32_t pixel = zq_hGfxToPixel(gfx.background, s.bpp);
  if (mode == 0 || mode == 2) {
    s.clipX1 = s.clipY1 = 0;
    s.clipX2 = s.width - 1;
    s.clipY2 = s.height - 1;
  }
  if (mode == 2) {
    // The text region only.
    zq_hGfxTextClear();
  } else {
    zq_hGfxFillRect(&s, s.clipX1, s.clipY1, s.clipX2, s.clipY2, pixel);
    zq_hGfxTouched(&s);
  }
  if (mode != 1) zq_hGfxTextHome();
}

// Bit 0 of flags keeps the foreground and bit 1 the background. The old colours are returned
// packed at one byte per pixel, so foreground 7 on background 1 gives 0x10007; at deeper formats
// the foreground needs all the bits and is returned alone.
uint32_t hookColor(int32_t foreground, int32_t background, uint32_t flags) {
  GFX_GUARD;
  uint32_t previous = gfx.bpp == 1 ? (gfx.foreground | gfx.background << 16) : gfx.foreground;
  if (!(flags & 1)) gfx.foreground = uint32_t(foreground);
  if (!(flags & 2)) gfx.background = uint32_t(background);
  return previous;
}

// Uses the monotonic clock, so setting the system time does not disturb the retrace timing.
int64_t nowMicros() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The emulated retrace: a short pulse at the start of each 60 Hz frame.
bool inRetrace() { return nowMicros() % 16667 < 1200; }

bool setPaletteEntry(int32_t index, uint32_t rgb) {
  if (index < 0 || index > 255) return false;
  gfx.palette[index] = rgb & 0xFFFFFF;
  gfx.dirty = 1;
  return true;
}

// Returns false for a port it does not handle. Writing an index to 0x3C7 or 0x3C8 also restarts
// the component count, which reads and writes share, so a program should select an index before it
// changes direction.
bool hookPortOut(uint16_t port, uint8_t value) {
  GFX_GUARD;
  switch (port) {
    case 0x3C7: gfx.dacReadIndex = value; gfx.dacComponent = 0; return true;
    case 0x3C8: gfx.dacWriteIndex = value; gfx.dacComponent = 0; return true;
    case 0x3C9:
      // Levels arrive as red, green, blue. Only the third write changes the palette: 63, 0, 0
      // stores 0xFF0000 and moves on to the next index, wrapping from 255 to 0, so a whole palette
      // can be sent after one index.
      gfx.dacValues[gfx.dacComponent++] = value & 63;
      if (gfx.dacComponent == 3) {
        setPaletteEntry(gfx.dacWriteIndex, scale6(gfx.dacValues[0]) << 16 | scale6(gfx.dacValues[1]) << 8 |
                                               scale6(gfx.dacValues[2]));
        gfx.dacWriteIndex = (gfx.dacWriteIndex + 1) & 255;
        gfx.dacComponent = 0;
      }
      return true;
    default: return false;
  }
}

bool hookPortIn(uint16_t port, int32_t* value) {
  switch (port) {
    case 0x3C9: {
      uint32_t rgb = gfx.palette[gfx.dacReadIndex & 255];
      // Components 0, 1 and 2 use shifts 16, 8 and 0, giving red, green and blue in turn. The
      // third read moves to the next index.
      int32_t shift = 16 - 8 * gfx.dacComponent;
      *value = int32_t(((rgb >> shift) & 255) * 63 / 255);
      if (++gfx.dacComponent == 3) {
        gfx.dacComponent = 0;
        gfx.dacReadIndex = (gfx.dacReadIndex + 1) & 255;
      }
      return true;
    }
    // Bit 3 is the vertical retrace and bit 0 tells that the display is inactive; both are raised
    // together during the pulse.
    case 0x3DA: *value = inRetrace() ? 8 | 1 : 0; return true;
    default: return false;
  }
}

// Waits until a bit selected by andMask is set after the XOR. On 0x3DA, masks 8 and 0 wait for the
// retrace to begin, while 8 and 8 wait for it to be over.
bool hookPortWait(uint16_t port, int32_t andMask, int32_t xorMask) {
  int32_t value = 0;
  if (!hookPortIn(port, &value)) return false;
  while (((value ^ xorMask) & andMask) == 0) {
    // A 200 microsecond pause spares the processor and is still well below the 1200 microsecond
    // pulse, so polling normally does not step over it.
    struct timespec pause = {0, 200000};
    nanosleep(&pause, nullptr);
    hookPortIn(port, &value);
  }
  return true;
}

const ClassicMode* findMode(int32_t mode) {
  for (const ClassicMode& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// Mode 0 closes the screen and opens nothing. Modes below 14 ignore the requested depth and use
// one byte per pixel; the others accept only the listed depths and take 8 when none is given.
int32_t screenMode(int32_t mode, int32_t depth, int32_t pages) {
  if (mode == 0) {
    closeScreen();
    return 0;
  }
  const ClassicMode* m = findMode(mode);
  if (!m) return 1;
  int32_t colors = m->colors;
  if (mode >= 14) {
    if (depth <= 0) depth = 8;
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 1;
  } else {
    depth = 8;
  }
  if (pages < m->pages) pages = m->pages;
  return openScreen(mode, m->width, m->height, depth, colors, pages, m->aspect);
}

}  // namespace

extern "C" {

void zq_hGfxDefaultPalette(void) {
  const ClassicMode* m = findMode(gfx.mode);
  fillPalette(gfx.palette, gfx.mode, m ? m->colors : gfx.colorMask + 1);
  gfx.dirty = 1;
}

// Packs 24-bit RGB into 5-6-5 bits at two bytes per pixel by dropping the low bits of each
// channel: 0xFF0000 becomes 0xF800. Indexes keep their low byte and 32-bit colours pass through
// with their top byte.
uint32_t zq_hGfxToPixel(uint32_t color, int32_t bpp) {
  switch (bpp) {
    case 1: return color & 0xFF;
    case 2: return ((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F);
    default: return color;
  }
}

uint32_t zq_hGfxFromPixel(uint32_t pixel, int32_t bpp) {
  if (bpp != 2) return pixel;
  uint32_t r = (pixel >> 11) & 31, g = (pixel >> 5) & 63, b = pixel & 31;
  // Repeats the high bits of each channel in the freed low ones, so full intensity stays full: red
  // 31 gives 248 | 7 = 255, where a plain shift would stop at 248.
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t zq_hGfxRgbOf(uint32_t pixel, int32_t bpp) {
  switch (bpp) {
    case 1: return gfx.palette[pixel & 255];
    case 2: return zq_hGfxFromPixel(pixel, 2);
    default: return pixel & 0xFFFFFF;
  }
}

// Gives the bits per pixel in each plane and the number of planes; their product is the colour
// depth, so 16 colours give 1 and 4. It fails, leaving both outputs alone, unless the screen was
// opened through zq_GfxScreenQB in a mode up to 13.
bool zq_hGfxClassicPlanes(int32_t* bits, int32_t* planes) {
  if (!gfx.open || !gfx.classic) return false;
  switch (gfx.colorMask + 1) {
    case 2: *bits = 1, *planes = 1; break;
    case 4: *bits = 2, *planes = 1; break;
    case 16: *bits = 1, *planes = 4; break;
    default: *bits = 8, *planes = 1; break;
  }
  return true;
}

// The transparent colour in pixel form: index 0, or magenta. 0xF81F is what zq_hGfxToPixel makes
// of 0xFF00FF at two bytes per pixel.
uint32_t zq_hGfxMaskColor(int32_t bpp) { return bpp == 1 ? 0 : bpp == 2 ? 0xF81F : 0xFFFF00FF; }

// Omission is told by the flag and not by a special colour, because each 32-bit value can be a
// real colour.
uint32_t zq_hGfxColorArg(uint32_t color, int32_t flags, bool background) {
  if (flags & GFX_COLOR_OMITTED) return background ? gfx.background : gfx.foreground;
  return color;
}

// Asks for a redraw only if the drawing can be seen: it went to the screen, the work page is the
// visible one and no lock is held. Drawing under a lock is picked up by zq_GfxUnlock.
void zq_hGfxTouched(const GfxSurface* s) {
  if (s->isScreen && gfx.work == gfx.visible && gfx.lockCount == 0) gfx.dirty = 1;
}

int32_t zq_GfxScreen(int32_t mode, int32_t depth, int32_t pages, int32_t flags, int32_t refresh) {
  GFX_GUARD;
  (void)flags;
  (void)refresh;
  return zq_ErrorSetNum(screenMode(mode, depth, pages));
}

int32_t zq_GfxScreenQB(int32_t mode, int32_t active, int32_t visible) {
  GFX_GUARD;
  // An open screen already in this mode is kept, so a call that only switches pages does not wipe
  // their contents.
  if (!gfx.open || gfx.mode != mode) {
    int32_t err = screenMode(mode, 8, 0);
    if (err) return zq_ErrorSetNum(err);
    gfx.classic = mode <= 13;
  }
  // After closing there are no pages, and setPages would report an error.
  if (mode == 0) return zq_ErrorSetNum(0);
  return zq_ErrorSetNum(setPages(active, visible));
}

int32_t zq_GfxScreenRes(int32_t width, int32_t height, int32_t depth, int32_t pages, int32_t flags,
                        int32_t refresh) {
  GFX_GUARD;
  (void)flags;
  (void)refresh;
  int32_t colors;
  switch (depth) {
    // Depths 1, 2 and 4 still take a whole byte per pixel; only the colour count differs, 2, 4 or
    // 16.
    case 1: case 2: case 4: case 8: colors = 1 << depth; break;
    case 15: case 16: case 24: case 32: colors = 0; break;
    default: return zq_ErrorSetNum(1);
  }
  if (pages <= 0) pages = 1;
  return zq_ErrorSetNum(openScreen(0, width, height, depth <= 8 ? 8 : depth, colors ? colors : 256, pages, 1.0f));
}

// Returns the pages in use before the call, even if the new ones are refused: work page 2 with
// visible page 1 gives 2 | 1 << 8 = 258. The limit of 64 pages keeps each number within its byte.
int32_t zq_GfxPageSet(int32_t active, int32_t visible) {
  GFX_GUARD;
  int32_t previous = gfx.open ? gfx.work | gfx.visible << 8 : 0;
  if (setPages(active, visible)) zq_ErrorSetNum(1);
  return previous;
}

int32_t zq_GfxFlip(int32_t from, int32_t to) { return zq_ErrorSetNum(copyPage(from, to)); }

int32_t zq_GfxWaitVSync(void) {
  zq_hGfxFrameWait();
  return 0;
}

// Locks nest: each call adds one, and redraws from zq_hGfxTouched resume when the count is back at
// 0.
void zq_GfxLock(void) {
  GFX_GUARD;
  if (gfx.open) gfx.lockCount++;
}

void zq_GfxUnlock(int32_t first, int32_t last) {
  GFX_GUARD;
  (void)first;
  (void)last;
  if (gfx.lockCount > 0) gfx.lockCount--;
  // Set without asking what was drawn, since writes made directly through zq_GfxScreenPtr do not
  // pass zq_hGfxTouched.
  if (gfx.lockCount == 0) gfx.dirty = 1;
}

// Points at the work page as it is now. Switching the work page does not move a pointer already
// handed out, and closing or replacing the screen frees the memory behind it.
void* zq_GfxScreenPtr(void) { return gfx.open ? gfx.pages[gfx.work] : nullptr; }

void zq_GfxSetWindowTitle(ZQSTRING* title) {
  GFX_GUARD;
  intptr_t len = zq_hStrArgLen(title, -1);
  const char* text = zq_hStrArgData(title, -1);
  // The new copy is complete before the old title is freed, so if memory runs out the old title
  // stays. The title is not tied to an open screen and survives a mode change.
  char* copy = (char*)malloc(size_t(len) + 1);
  if (copy) {
    if (len) memcpy(copy, text, size_t(len));
    copy[len] = 0;
    free(gfx.title);
    gfx.title = copy;
    zq_hGfxWindowTitle();
  }
  zq_hStrDelTemp(title);
}

// With no screen open, the size is that of the desktop, and a width of 0 makes depth, bytes per
// pixel and rate 0 as well. Null outputs are skipped.
void zq_GfxScreenInfo32(int32_t* w, int32_t* h, int32_t* depth, int32_t* bpp, int32_t* pitch, int32_t* rate,
                        ZQSTRING* driver) {
  GFX_GUARD;
  int32_t dw = 0, dh = 0;
  if (!gfx.open) zq_hGfxWindowDesktop(&dw, &dh);
  if (w) *w = gfx.open ? gfx.width : dw;
  if (h) *h = gfx.open ? gfx.height : dh;
  if (depth) *depth = gfx.open ? gfx.depth : (dw ? 32 : 0);
  if (bpp) *bpp = gfx.open ? gfx.bpp : (dw ? 4 : 0);
  if (pitch) *pitch = gfx.open ? gfx.pitch : 0;
  if (rate) *rate = gfx.open || dw ? 60 : 0;
  // An omitted driver argument arrives as a temporary of "": nothing to fill.
  if (driver && (ZQ_STR_ISTEMP(driver) || zq_hStrIsPoolDesc(driver))) {
    zq_hStrDelTemp(driver);
  } else if (driver) {
    const char* name = gfx.win ? "X11" : gfx.open ? "memory" : "";
    zq_StrAssign(driver, -1, name, 0, 0);
  }
}

void zq_GfxScreenInfo64(int64_t* w, int64_t* h, int64_t* depth, int64_t* bpp, int64_t* pitch, int64_t* rate,
                        ZQSTRING* driver) {
  GFX_GUARD;
  int32_t v[6];
  zq_GfxScreenInfo32(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], driver);
  int64_t* outs[6] = {w, h, depth, bpp, pitch, rate};
  for (int i = 0; i < 6; ++i)
    if (outs[i]) *outs[i] = v[i];
}

// The sizes SCREENRES offers; a depth starts the list, 0 gives the next size.
int32_t zq_GfxScreenList(int32_t depth) {
  GFX_GUARD;
  static const int32_t sizes[][2] = {{320, 200}, {320, 240}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};
  // The position is kept between calls and shared by all depths. It starts at -1, so asking for
  // the next size before naming a depth gives 0, which is also the end mark.
  static int32_t next = -1;
  if (depth != 0) {
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 0;
    next = 0;
  }
  if (next < 0 || next >= int32_t(sizeof sizes / sizeof sizes[0])) return 0;
  const int32_t* s = sizes[next++];
  // Width in the high half, height in the low: 320x200 gives 320 << 16 | 200 = 20971720.
  return s[0] << 16 | s[1];
}

// A negative index restores the default palette. Negative green and blue mean that color holds the
// whole value, read in the classic form in modes 1 to 13 and as plain RGB elsewhere.
void zq_GfxPalette(int32_t index, int32_t color, int32_t green, int32_t blue) {
  GFX_GUARD;
  if (!gfx.open) {
    zq_ErrorSetNum(1);
    return;
  }
  if (index < 0) {
    zq_hGfxDefaultPalette();
    return;
  }
  if (gfx.bpp == 1 && index > gfx.colorMask) {
    zq_ErrorSetNum(1);
    return;
  }
  uint32_t rgb;
  if (green >= 0 || blue >= 0) {
    rgb = uint32_t(color & 255) << 16 | uint32_t(green & 255) << 8 | uint32_t(blue & 255);
  } else if (gfx.mode >= 1 && gfx.mode <= 13) {
    // The classic form: blue * 65536 + green * 256 + red, six bits each.
    rgb = scale6(color & 63) << 16 | scale6((color >> 8) & 63) << 8 | scale6((color >> 16) & 63);
  } else {
    rgb = uint32_t(color) & 0xFFFFFF;
  }
  if (!setPaletteEntry(index, rgb)) zq_ErrorSetNum(1);
}

namespace {

// The reverse of the packed form zq_GfxPalette accepts: in modes 1 to 13 stored 0xFF0000 is
// returned as 63, elsewhere as it is.
int32_t classicValue(uint32_t rgb) {
  if (gfx.mode >= 1 && gfx.mode <= 13) {
    int32_t r = int32_t((rgb >> 16) & 255) * 63 / 255, g = int32_t((rgb >> 8) & 255) * 63 / 255,
            b = int32_t(rgb & 255) * 63 / 255;
    return b << 16 | g << 8 | r;
  }
  return int32_t(rgb & 0xFFFFFF);
}

// The number of elements the array calls below read or write, so the caller's array must be at
// least this long: 16 in mode 7, and 256 at deeper formats.
int32_t paletteCount() { return gfx.bpp == 1 ? gfx.colorMask + 1 : 256; }

}  // namespace

// A negative element leaves its palette entry unchanged. The two -1 arguments select the packed
// form of zq_GfxPalette.
void zq_GfxPaletteUsing(const int32_t* values) {
  GFX_GUARD;
  if (!gfx.open || !values) {
    zq_ErrorSetNum(1);
    return;
  }
  for (int32_t i = 0; i < paletteCount(); ++i)
    if (values[i] >= 0) zq_GfxPalette(i, values[i], -1, -1);
}

void zq_GfxPaletteUsing64(const int64_t* values) {
  GFX_GUARD;
  if (!gfx.open || !values) {
    zq_ErrorSetNum(1);
    return;
  }
  for (int32_t i = 0; i < paletteCount(); ++i)
    if (values[i] >= 0) zq_GfxPalette(i, int32_t(values[i]), -1, -1);
}

// The presence of green or blue decides the form: with either, three separate levels from 0 to
// 255; with color alone, the packed value of classicValue.
void zq_GfxPaletteGet(int32_t index, int32_t* color, int32_t* green, int32_t* blue) {
  GFX_GUARD;
  if (!gfx.open || index < 0 || index > 255) {
    zq_ErrorSetNum(1);
    return;
  }
  uint32_t rgb = gfx.palette[index];
  if (green || blue) {
    if (color) *color = int32_t((rgb >> 16) & 255);
    if (green) *green = int32_t((rgb >> 8) & 255);
    if (blue) *blue = int32_t(rgb & 255);
  } else if (color) {
    *color = classicValue(rgb);
  }
}

void zq_GfxPaletteGet64(int32_t index, int64_t* color, int64_t* green, int64_t* blue) {
  GFX_GUARD;
  int32_t c = 0, g = 0, b = 0;
  // Null is passed on for a missing green or blue, because always handing over locals would force
  // the form with separate levels.
  zq_GfxPaletteGet(index, &c, green ? &g : nullptr, blue ? &b : nullptr);
  if (color) *color = c;
  if (green) *green = g;
  if (blue) *blue = b;
}

void zq_GfxPaletteGetUsing(int32_t* values) {
  GFX_GUARD;
  if (!gfx.open || !values) {
    zq_ErrorSetNum(1);
    return;
  }
  for (int32_t i = 0; i < paletteCount(); ++i) values[i] = classicValue(gfx.palette[i]);
}

void zq_GfxPaletteGetUsing64(int64_t* values) {
  GFX_GUARD;
  if (!gfx.open || !values) {
    zq_ErrorSetNum(1);
    return;
  }
  for (int32_t i = 0; i < paletteCount(); ++i) values[i] = classicValue(gfx.palette[i]);
}

// There is no joystick here: every query reports none.
int32_t zq_GfxGetJoystick(int32_t id, intptr_t* buttons, float* a1, float* a2, float* a3, float* a4, float* a5,
                          float* a6, float* a7, float* a8) {
  GFX_GUARD;
  (void)id;
  if (buttons) *buttons = -1;
  float* axes[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
  for (float* a : axes)
    if (a) *a = -1000.0f;
  return 1;
}

int32_t zq_GfxStickQB(int32_t axis) {
  GFX_GUARD;
  (void)axis;
  return 0;
}

int32_t zq_GfxStrigQB(int32_t button) {
  GFX_GUARD;
  (void)button;
  return 0;
}

// No event queue is kept: programs poll INKEY, MULTIKEY and GETMOUSE.
int32_t zq_GfxEvent(void* event) {
  GFX_GUARD;
  (void)event;
  return 0;
}

namespace {

enum : int32_t {
  GetWindowTitle = 1,
  GetDesktopSize = 3,
  GetScreenSize = 4,
  GetScreenDepth = 5,
  GetScreenBpp = 6,
  GetScreenPitch = 7,
  GetScreenRate = 8,
  GetDriverName = 9,
  SetWindowTitle = 101,
};

}  // namespace

void zq_GfxControl_s(int32_t what, ZQSTRING* text) {
  GFX_GUARD;
  if (!text) return;
  switch (what) {
    case GetWindowTitle: zq_StrAssign(text, -1, gfx.title ? gfx.title : "", 0, 0); break;
    case GetDriverName: zq_StrAssign(text, -1, gfx.win ? "X11" : gfx.open ? "memory" : "", 0, 0); break;
    case SetWindowTitle: {
      // zq_GfxSetWindowTitle ends by calling zq_hStrDelTemp on its argument, so it is given a
      // local copy and the caller's string is left out of that.
      ZQSTRING copy = {nullptr, 0, 0};
      zq_StrAssign(&copy, -1, text, -1, 0);
      zq_GfxSetWindowTitle(&copy);
      zq_StrDelete(&copy);
      break;
    }
    default: break;
  }
}

void zq_GfxControl_i32(int32_t what, int32_t* p1, int32_t* p2, int32_t* p3, int32_t* p4) {
  GFX_GUARD;
  (void)p3;
  (void)p4;
  int32_t a = 0, b = 0;
  switch (what) {
    case GetDesktopSize: zq_hGfxWindowDesktop(&a, &b); break;
    case GetScreenSize: a = gfx.open ? gfx.width : 0; b = gfx.open ? gfx.height : 0; break;
    case GetScreenDepth: a = gfx.open ? gfx.depth : 0; break;
    case GetScreenBpp: a = gfx.open ? gfx.bpp : 0; break;
    case GetScreenPitch: a = gfx.open ? gfx.pitch : 0; break;
    case GetScreenRate: a = gfx.open ? 60 : 0; break;
    // An unknown request leaves the outputs untouched.
    default: return;
  }
  if (p1) *p1 = a;
  // Only the two size requests have a second value; for the rest p2 keeps what the caller had in
  // it.
  if (p2 && (what == GetDesktopSize || what == GetScreenSize)) *p2 = b;
}

void zq_GfxControl_i64(int32_t what, int64_t* p1, int64_t* p2, int64_t* p3, int64_t* p4) {
  GFX_GUARD;
  // Starts from the caller's values, so an output that the 32-bit call does not set is written
  // back with the value it had, provided it fits 32 bits.
  int32_t v[4] = {p1 ? int32_t(*p1) : 0, p2 ? int32_t(*p2) : 0, 0, 0};
  zq_GfxControl_i32(what, &v[0], &v[1], &v[2], &v[3]);
  if (p1) *p1 = v[0];
  if (p2) *p2 = v[1];
  (void)p3;
  (void)p4;
}

// No OpenGL modes here.
void* zq_GfxGetGLProcAddress(const char* name) {
  GFX_GUARD;
  (void)name;
  return nullptr;
}

}  // extern "C"

// Runs before main and only fills the table; the hooks take effect when openScreen points
// zq_hGfxHooks at it. readKey is not set here, and readLine is decided at each open.
__attribute__((constructor)) static void gfxInit() {
  hooks.pageCopy = hookPageCopy;
  hooks.pageSet = hookPageSet;
  hooks.cls = hookCls;
  hooks.color = hookColor;
  hooks.portOut = hookPortOut;
  hooks.portIn = hookPortIn;
  hooks.portWait = hookPortWait;
  hooks.locate = zq_hGfxTextLocate;
  hooks.echo = zq_hGfxTextEcho;
  pthread_mutex_init(&gfx.lock, nullptr);
}

// The window goes before the process does.
__attribute__((destructor)) static void gfxEnd() { closeScreen(); }
