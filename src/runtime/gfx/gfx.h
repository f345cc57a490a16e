// Internal interface of the graphics library: the screen state (pages,
// palette, viewport, logical coordinates, keyboard and mouse state), the
// surfaces that drawing works on (a page or an image buffer), image headers,
// colour conversion and the window back end.
#ifndef ZQ_GFX_H
#define ZQ_GFX_H

#include "../rt_io.h"
#include "zq_gfx.h"

#include <pthread.h>
#include <stdint.h>

// The header of an image made by IMAGECREATE or GET (default dialect): the
// pixel rows follow it, each `pitch` bytes long (a multiple of 16).
struct GfxImage {
  uint32_t type;  // GFX_IMAGE_TYPE
  int32_t bpp;    // bytes per pixel: 1, 2 or 4
  uint32_t width;
  uint32_t height;
  uint32_t pitch;
  uint8_t reserved[12];
};
static_assert(sizeof(GfxImage) == 32, "image header layout");
constexpr uint32_t GFX_IMAGE_TYPE = 7;

// The classic buffer of the other dialects: one 16-bit word width << 3 | bpp,
// one 16-bit word height, then the rows without padding.
struct GfxOldImage {
  uint16_t widthBpp;
  uint16_t height;
};

// What a drawing statement works on: the work page or an image.
struct GfxSurface {
  uint8_t* pixels;
  int32_t width, height, pitch, bpp;
  int32_t clipX1, clipY1, clipX2, clipY2;  // inclusive
  bool isScreen;
};

// The flags of the coordinate words the compiler passes.
constexpr int32_t GFX_COLOR_OMITTED = int32_t(0x80000000u);
constexpr int32_t GFX_BORDER_OMITTED = 0x40000000;

struct GfxWindowState;

struct GfxState {
  bool open;
  int32_t mode;          // SCREEN number; 0 for SCREENRES
  int32_t width, height;
  int32_t depth;         // bits: 8, 16 or 32
  int32_t bpp;           // bytes per pixel
  int32_t pitch;
  int32_t colorMask;     // 8-bit modes: the colours the mode has, minus one
  bool classic;          // opened by the qb dialect's SCREEN 1-13: classic tiles and GET buffers
  int32_t pageCount;
  uint8_t** pages;
  int32_t work, visible;
  uint32_t palette[256];  // 0x00RRGGBB
  uint32_t foreground, background;
  float aspect;          // CIRCLE's default aspect

  // VIEW: inclusive corners on the page; viewScreen keeps absolute coordinates.
  int32_t viewX1, viewY1, viewX2, viewY2;
  bool viewScreen;
  // WINDOW: the logical corners (sorted), windowScreen keeps y downwards.
  bool window, windowScreen;
  float winX1, winY1, winX2, winY2;
  // The last point, in logical coordinates.
  float lastX, lastY;

  int32_t lockCount;
  volatile int32_t dirty;
  char* title;

  // Palette ports.
  int32_t dacWriteIndex, dacReadIndex, dacComponent;
  uint8_t dacValues[3];

  pthread_mutex_t lock;    // keyboard, mouse and window requests
  GfxWindowState* win;     // null when headless
};

extern GfxState gfx;

// On x87 every entry computes with double rounding (53-bit precision
// control), so that mapped coordinates and outlines set the same pixels as on
// targets whose double arithmetic is SSE; the caller's setting comes back on
// return.
#if defined(__i386__) && !defined(__SSE2_MATH__)
#include <fpu_control.h>
struct GfxDoubleRounding {
  fpu_control_t saved;
  GfxDoubleRounding() {
    _FPU_GETCW(saved);
    fpu_control_t word = (saved & ~fpu_control_t(_FPU_EXTENDED)) | _FPU_DOUBLE;
    _FPU_SETCW(word);
  }
  ~GfxDoubleRounding() { _FPU_SETCW(saved); }
  GfxDoubleRounding(const GfxDoubleRounding&) = delete;
  GfxDoubleRounding& operator=(const GfxDoubleRounding&) = delete;
};
#define GFX_ROUNDING GfxDoubleRounding gfxRounding
#else
#define GFX_ROUNDING \
  do {               \
  } while (0)
#endif

// In the multithreaded variants one drawing call at a time works on the
// screen state: every entry takes this lock (recursive, as entries call each
// other). The window thread never takes it.
#if defined(ZQ_MT) && ZQ_MT
extern pthread_mutex_t zq_hGfxDrawLock;
struct GfxGuard {
  GfxGuard() { pthread_mutex_lock(&zq_hGfxDrawLock); }
  ~GfxGuard() { pthread_mutex_unlock(&zq_hGfxDrawLock); }
  GfxGuard(const GfxGuard&) = delete;
  GfxGuard& operator=(const GfxGuard&) = delete;
};
#define GFX_GUARD  \
  GfxGuard gfxGuard; \
  GFX_ROUNDING
#else
#define GFX_GUARD GFX_ROUNDING
#endif

extern "C" {
// The classic palettes and colour conversion.
void zq_hGfxDefaultPalette(void);
uint32_t zq_hGfxToPixel(uint32_t color, int32_t bpp);    // a colour argument -> stored pixel
uint32_t zq_hGfxFromPixel(uint32_t pixel, int32_t bpp);  // stored pixel -> the colour POINT gives
uint32_t zq_hGfxRgbOf(uint32_t pixel, int32_t bpp);      // stored pixel -> 0x00RRGGBB for display
uint32_t zq_hGfxMaskColor(int32_t bpp);                  // the transparent pixel
// The classic layout of the screen's pixels in tiles and GET buffers: bits
// per pixel in each plane and the number of planes; false when the screen
// does not use it.
bool zq_hGfxClassicPlanes(int32_t* bits, int32_t* planes);
// One classic row (the bytes of each plane in turn, the leftmost pixel in the
// high bits) as one pixel per byte.
void zq_hGfxClassicUnpack(int32_t bits, int32_t planes, const uint8_t* row, int32_t width, uint8_t* pixels);

// Surfaces: the work page (target null) or an image; false (and error 1) when
// there is neither a screen nor a valid image.
bool zq_hGfxSurface(void* target, GfxSurface* out);
bool zq_hGfxImageSurface(const void* image, GfxSurface* out);
// Logical -> page coordinates of a surface (images take them as pixels).
void zq_hGfxMap(const GfxSurface* s, float x, float y, int32_t* px, int32_t* py);
void zq_hGfxUnmap(const GfxSurface* s, float px, float py, float* x, float* y);
// The two corners of a box statement (GET, LINE) in page coordinates: flags
// bit 2 makes the first relative to the last point, bit 1 the second
// relative to the first (STEP); the logical corners come back resolved.
void zq_hGfxMapCorners(const GfxSurface* s, float* x1, float* y1, float* x2, float* y2, int32_t flags, int32_t* ax,
                       int32_t* ay, int32_t* bx, int32_t* by);
double zq_hGfxScaleX(const GfxSurface* s, float dx);
void zq_hGfxPlot(const GfxSurface* s, int32_t x, int32_t y, uint32_t pixel);
uint32_t zq_hGfxRead(const GfxSurface* s, int32_t x, int32_t y);
void zq_hGfxHLine(const GfxSurface* s, int32_t x1, int32_t x2, int32_t y, uint32_t pixel);
void zq_hGfxFillRect(const GfxSurface* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel);
void zq_hGfxLineRaw(const GfxSurface* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel,
                    uint32_t style);
void zq_hGfxFlood(const GfxSurface* s, int32_t x, int32_t y, uint32_t pixel, uint32_t border, const uint8_t* tile,
                  int32_t tileRows);
void zq_hGfxTouched(const GfxSurface* s);
// A clipped copy of a source rectangle onto a surface through a PUT mode.
void zq_hGfxBlit(const GfxSurface* dst, int32_t dx, int32_t dy, const GfxSurface* src, int32_t sx, int32_t sy,
                 int32_t w, int32_t h, int32_t mode, int32_t alpha, void* blender, void* param);
uint32_t zq_hGfxPixelOf(const GfxSurface* s, uint32_t color);
// A colour argument with its omitted flag: the foreground or the given one.
uint32_t zq_hGfxColorArg(uint32_t color, int32_t flags, bool background);

// The window back end; each is a no-op without a window.
bool zq_hGfxWindowOpen(void);
void zq_hGfxWindowClose(void);
void zq_hGfxWindowTitle(void);
void zq_hGfxWindowHooks(RtGfxHooks* hooks);
bool zq_hGfxWindowDesktop(int32_t* w, int32_t* h);
void zq_hGfxFrameWait(void);

// Text on the screen (gfx_text.cpp): the console's services while a screen is open.
void zq_hGfxTextOpen(void);
void zq_hGfxTextClose(void);
void zq_hGfxTextLocate(int32_t row, int32_t column);
void zq_hGfxTextHome(void);
void zq_hGfxTextClear(void);
bool zq_hGfxTextReadLine(ZQSTRING* line);
void zq_hGfxTextEcho(const char* bytes, size_t count);
}

#endif
