// Drawing primitives on the work page or an image: PSET, POINT, LINE with
// boxes and styles, CIRCLE with arcs, aspect and fill, PAINT with a border
// colour or a tile, and the VIEW and WINDOW coordinate systems with PMAP.
// Every pixel written is clipped to the viewport (the image for an image).
#include "gfx.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Turns logical coordinates into pixels and draws points, lines, boxes, ellipses and fills on a
// GfxSurface, which stands for either the work page or an image. An exported call first resolves
// its target with zq_hGfxSurface, then adds relative offsets, maps through window and viewport,
// converts the colour, draws through the clipped raw routines and finally calls zq_hGfxTouched.
// The viewport, window and last point live in the shared gfx state, so VIEW and WINDOW change how
// later calls map, and both move the last point to the centre of the viewport. Images bypass
// window and viewport and use plain pixel coordinates.
constexpr float kPointCursor = -8388607.0f;

// Logical coordinates far outside any page still map to finite integers.
int32_t toPixel(double v) {
  // NaN is the one value unequal to itself. It must be caught before the cast, which would be
  // undefined, and becomes a coordinate far off any page.
  if (!(v == v)) return INT32_MIN / 2;
  // Halves round upwards, also below zero: 2.5 gives 3 and -2.5 gives -2. The limits of one
  // thousand million leave room for adding the viewport origin without overflow.
  double r = floor(v + 0.5);
  if (r > 1e9) return 1000000000;
  if (r < -1e9) return -1000000000;
  return int32_t(r);
}

int32_t viewWidth() { return gfx.viewX2 - gfx.viewX1 + 1; }
int32_t viewHeight() { return gfx.viewY2 - gfx.viewY1 + 1; }

// Logical <-> viewport-relative physical coordinates. The scale stays in
// double precision: a window far from the origin cancels most of the digits,
// and the single result is rounded once at the end.
double physX(double x) {
  if (!gfx.window) return x;
  return (x - gfx.winX1) * double(viewWidth() - 1) / (double(gfx.winX2) - gfx.winX1);
}

double physY(double y) {
  if (!gfx.window) return y;
  double span = double(gfx.winY2) - gfx.winY1, rows = double(viewHeight() - 1);
  // Without the screen flag y grows upwards, so winY2 is the top row; with it winY1 is. logY must
  // mirror this choice to stay the inverse.
  return gfx.windowScreen ? (y - gfx.winY1) * rows / span : (gfx.winY2 - y) * rows / span;
}

double logX(double px) {
  if (!gfx.window) return px;
  return gfx.winX1 + px * (double(gfx.winX2) - gfx.winX1) / double(viewWidth() - 1);
}

double logY(double py) {
  if (!gfx.window) return py;
  double span = double(gfx.winY2) - gfx.winY1, rows = double(viewHeight() - 1);
  return gfx.windowScreen ? gfx.winY1 + py * span / rows : gfx.winY2 - py * span / rows;
}

bool inClip(const GfxSurface* s, int32_t x, int32_t y) {
  return x >= s->clipX1 && x <= s->clipX2 && y >= s->clipY1 && y <= s->clipY2;
}

// Computes an address without a range check, so callers must have clipped the point already.
uint8_t* at(const GfxSurface* s, int32_t x, int32_t y) {
  return s->pixels + size_t(y) * size_t(s->pitch) + size_t(x) * size_t(s->bpp);
}

void store(uint8_t* p, int32_t bpp, uint32_t pixel) {
  switch (bpp) {
    case 1: *p = uint8_t(pixel); break;
    case 2: memcpy(p, &pixel, 2); break;  // little-endian host
    default: memcpy(p, &pixel, 4); break;
  }
}

uint32_t load(const uint8_t* p, int32_t bpp) {
  uint32_t v = 0;
  memcpy(&v, p, size_t(bpp));
  return v;
}

// A colour argument as the surface's pixel; 8-bit screens keep their mode's colours.
uint32_t pixelOf(const GfxSurface* s, uint32_t color) {
  uint32_t p = zq_hGfxToPixel(color, s->bpp);
  // Keeps a colour number within the range of the current screen mode; one-byte images are left
  // alone and can hold any value.
  if (s->isScreen && s->bpp == 1) p &= uint32_t(gfx.colorMask);
  return p;
}

// Relative coordinates add to the last point.
void applyStep(int32_t flags, float* x, float* y) {
  if (flags & 1) {
    *x += gfx.lastX;
    *y += gfx.lastY;
  }
}

}  // namespace

extern "C" {

// Recognises either header and describes its pixels, with the clip area set to the whole image. It
// returns false without raising an error, so callers decide how to report it. The pixels are not
// copied: the surface is valid only as long as the image.
bool zq_hGfxImageSurface(const void* image, GfxSurface* out) {
  if (!image) return false;
  const GfxImage* h = (const GfxImage*)image;
  if (h->type == GFX_IMAGE_TYPE) {
    if ((h->bpp != 1 && h->bpp != 2 && h->bpp != 4) || h->width == 0 || h->height == 0 ||
        h->pitch < h->width * uint32_t(h->bpp) || h->width > 65536 || h->height > 65536)
      return false;
    out->pixels = (uint8_t*)image + sizeof(GfxImage);
    out->width = int32_t(h->width);
    out->height = int32_t(h->height);
    out->pitch = int32_t(h->pitch);
    out->bpp = h->bpp;
  } else {
    const GfxOldImage* o = (const GfxOldImage*)image;
    // The low 3 bits hold the pixel size and the rest the width, so 81 means 10 pixels of 1 byte.
    // Rows in this layout have no padding.
    int32_t bpp = o->widthBpp & 7;
    if ((bpp != 1 && bpp != 2 && bpp != 4) || (o->widthBpp >> 3) == 0 || o->height == 0) return false;
    out->pixels = (uint8_t*)image + sizeof(GfxOldImage);
    out->width = o->widthBpp >> 3;
    out->height = o->height;
    out->pitch = out->width * bpp;
    out->bpp = bpp;
  }
  out->clipX1 = out->clipY1 = 0;
  out->clipX2 = out->width - 1;
  out->clipY2 = out->height - 1;
  out->isScreen = false;
  return true;
}

// Null selects the work page, clipped to the viewport; other targets must be images. On failure
// the error is already set, so the drawing calls simply return.
bool zq_hGfxSurface(void* target, GfxSurface* out) {
  if (target) {
    if (zq_hGfxImageSurface(target, out)) return true;
    zq_ErrorSetNum(1);
    return false;
  }
  if (!gfx.open) {
    zq_ErrorSetNum(1);
    return false;
  }
  out->pixels = gfx.pages[gfx.work];
  out->width = gfx.width;
  out->height = gfx.height;
  out->pitch = gfx.pitch;
  out->bpp = gfx.bpp;
  out->clipX1 = gfx.viewX1;
  out->clipY1 = gfx.viewY1;
  out->clipX2 = gfx.viewX2;
  out->clipY2 = gfx.viewY2;
  out->isScreen = true;
  return true;
}

void zq_hGfxMapCorners(const GfxSurface* s, float* x1, float* y1, float* x2, float* y2, int32_t flags, int32_t* ax,
                       int32_t* ay, int32_t* bx, int32_t* by) {
  // The order is needed: the first corner becomes absolute before the second is added to it. With
  // the last point at (10, 10), flags 3 and corners (5, 0) and (20, 0), the results are (15, 10)
  // and (35, 10). The sums are written back, and zq_GfxLine stores the second as the new last
  // point.
  if (flags & 2) {
    *x1 += gfx.lastX;
    *y1 += gfx.lastY;
  }
  if (flags & 1) {
    *x2 += *x1;
    *y2 += *y1;
  }
  zq_hGfxMap(s, *x1, *y1, ax, ay);
  zq_hGfxMap(s, *x2, *y2, bx, by);
}

void zq_hGfxMap(const GfxSurface* s, float x, float y, int32_t* px, int32_t* py) {
  if (!s->isScreen) {
    *px = toPixel(x);
    *py = toPixel(y);
    return;
  }
  // With the screen form of VIEW, coordinates already count from the page's corner, so no origin
  // is added. Clipping to the viewport applies either way.
  int32_t ox = gfx.viewScreen ? 0 : gfx.viewX1, oy = gfx.viewScreen ? 0 : gfx.viewY1;
  *px = toPixel(physX(x)) + ox;
  *py = toPixel(physY(y)) + oy;
}

void zq_hGfxUnmap(const GfxSurface* s, float px, float py, float* x, float* y) {
  if (!s->isScreen) {
    *x = px;
    *y = py;
    return;
  }
  int32_t ox = gfx.viewScreen ? 0 : gfx.viewX1, oy = gfx.viewScreen ? 0 : gfx.viewY1;
  *x = float(logX(double(px) - ox));
  *y = float(logY(double(py) - oy));
}

uint32_t zq_hGfxPixelOf(const GfxSurface* s, uint32_t color) { return pixelOf(s, color); }

// Scales a length, not a position, so the window's origin plays no part. Images and screens
// without a window keep the value.
double zq_hGfxScaleX(const GfxSurface* s, float dx) {
  if (!s->isScreen || !gfx.window) return dx;
  return dx * double(viewWidth() - 1) / (double(gfx.winX2) - gfx.winX1);
}

void zq_hGfxPlot(const GfxSurface* s, int32_t x, int32_t y, uint32_t pixel) {
  if (inClip(s, x, y)) store(at(s, x, y), s->bpp, pixel);
}

// Unlike zq_hGfxPlot this does not clip; the point must lie on the surface.
uint32_t zq_hGfxRead(const GfxSurface* s, int32_t x, int32_t y) { return load(at(s, x, y), s->bpp); }

void zq_hGfxHLine(const GfxSurface* s, int32_t x1, int32_t x2, int32_t y, uint32_t pixel) {
  if (y < s->clipY1 || y > s->clipY2) return;
  if (x1 > x2) {
    int32_t t = x1;
    x1 = x2;
    x2 = t;
  }
  // A span wholly outside ends up with x1 greater than x2, and the loop does nothing.
  if (x1 < s->clipX1) x1 = s->clipX1;
  if (x2 > s->clipX2) x2 = s->clipX2;
  for (int32_t x = x1; x <= x2; ++x) store(at(s, x, y), s->bpp, pixel);
}

// Orders and clips just the rows; zq_hGfxHLine does the same for the columns.
void zq_hGfxFillRect(const GfxSurface* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel) {
  if (y1 > y2) {
    int32_t t = y1;
    y1 = y2;
    y2 = t;
  }
  if (y1 < s->clipY1) y1 = s->clipY1;
  if (y2 > s->clipY2) y2 = s->clipY2;
  for (int32_t y = y1; y <= y2; ++y) zq_hGfxHLine(s, x1, x2, y, pixel);
}

// Bresenham from the first point, so that a style pattern and the pixels
// are those of the whole line whatever the clipping leaves of it. Lines far
// longer than any page are first cut to the clip rectangle.
void zq_hGfxLineRaw(const GfxSurface* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t pixel,
                    uint32_t style) {
  // The differences are taken in 64 bits because two int32_t coordinates can lie further apart
  // than an int32_t can hold.
  int64_t dx = llabs(int64_t(x2) - x1), dy = llabs(int64_t(y2) - y1);
  if (dx > 65536 || dy > 65536) {
    // Liang-Barsky on a margin around the clip rectangle.
    double t0 = 0, t1 = 1, fx = x1, fy = y1, ddx = double(x2) - x1, ddy = double(y2) - y1;
    // Each edge limits the part of the line, from t0 to t1, that is kept. Negative p means the
    // line enters across that edge, positive that it leaves, and zero that it runs parallel and is
    // lost if it lies outside. From (0, 10) to (100000, 10) with columns 0 to 319, the right edge
    // gives t1 = 321 / 100000, so the line ends at x = 321.
    double p[4] = {-ddx, ddx, -ddy, ddy};
    double q[4] = {fx - (s->clipX1 - 2), (s->clipX2 + 2) - fx, fy - (s->clipY1 - 2), (s->clipY2 + 2) - fy};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      double r = q[i] / p[i];
      if (p[i] < 0) {
        if (r > t1) return;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return;
        if (r < t1) t1 = r;
      }
    }
    int32_t nx1 = int32_t(lround(fx + t0 * ddx)), ny1 = int32_t(lround(fy + t0 * ddy));
    int32_t nx2 = int32_t(lround(fx + t1 * ddx)), ny2 = int32_t(lround(fy + t1 * ddy));
    x1 = nx1, y1 = ny1, x2 = nx2, y2 = ny2;
    dx = llabs(int64_t(x2) - x1);
    dy = llabs(int64_t(y2) - y1);
  }
  int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = dx - dy;
  uint32_t bit = 0x8000;
  // err weighs the steps in x and y, and both may happen in one pass, giving a diagonal move. The
  // end test follows the plot, so the last point is drawn and a line of length zero gives one
  // pixel.
  for (;;) {
    if (style & bit) zq_hGfxPlot(s, x1, y1, pixel);
    // The style is read from bit 15 down and starts again after 16 pixels: 0xF0F0 draws four,
    // skips four and so on. The bit moves on for clipped pixels too.
    bit = bit == 1 ? 0x8000 : bit >> 1;
    if (x1 == x2 && y1 == y2) break;
    int64_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x1 += sx;
    }
    if (e2 < dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// Span flood fill of the 4-connected region of pixels other than the border
// colour; a tile gives the pixel of each position.
void zq_hGfxFlood(const GfxSurface* s, int32_t x, int32_t y, uint32_t pixel, uint32_t border, const uint8_t* tile,
                  int32_t tileRows) {
  if (!inClip(s, x, y) || zq_hGfxRead(s, x, y) == border) return;
  int32_t w = s->clipX2 - s->clipX1 + 1, h = s->clipY2 - s->clipY1 + 1;
  // One byte per pixel of the clip area marks what is filled. The colours alone cannot tell, since
  // a filled pixel normally still differs from the border and would be visited again without end.
  uint8_t* seen = (uint8_t*)calloc(size_t(w) * size_t(h), 1);
  size_t cap = 1024, top = 0;
  int32_t* stack = (int32_t*)malloc(cap * 2 * sizeof(int32_t));
  if (!seen || !stack) {
    free(seen);
    free(stack);
    zq_ErrorSetNum(4);
    return;
  }
  auto fillable = [&](int32_t px, int32_t py) {
    return !seen[size_t(py - s->clipY1) * size_t(w) + size_t(px - s->clipX1)] && zq_hGfxRead(s, px, py) != border;
  };
  auto push = [&](int32_t px, int32_t py) {
    if (top == cap) {
      // The stack holds pairs, so four integers for each old entry double it. The result goes into
      // a separate variable because a failed realloc leaves the old block allocated, and it still
      // has to be freed.
      int32_t* grown = (int32_t*)realloc(stack, cap * 4 * sizeof(int32_t));
      if (!grown) return false;
      stack = grown;
      cap *= 2;
    }
    stack[2 * top] = px;
    stack[2 * top + 1] = py;
    ++top;
    return true;
  };
  push(x, y);
  while (top > 0) {
    --top;
    int32_t px = stack[2 * top], py = stack[2 * top + 1];
    // An entry may have been covered by another span since it was pushed, so it is tested again
    // before use.
    if (!fillable(px, py)) continue;
    int32_t left = px, right = px;
    while (left > s->clipX1 && fillable(left - 1, py)) --left;
    while (right < s->clipX2 && fillable(right + 1, py)) ++right;
    for (int32_t cx = left; cx <= right; ++cx) {
      seen[size_t(py - s->clipY1) * size_t(w) + size_t(cx - s->clipX1)] = 1;
      uint32_t value = pixel;
      // The tile is anchored at the surface's corner, not at the starting point, so neighbouring
      // fills with the same tile join without a seam. It must hold tileRows rows of eight pixels
      // in the surface's pixel size.
      if (tile) value = load(tile + (size_t(py % tileRows) * 8 + size_t(cx % 8)) * size_t(s->bpp), s->bpp);
      store(at(s, cx, py), s->bpp, value);
    }
    for (int32_t ny = py - 1; ny <= py + 1; ny += 2) {
      if (ny < s->clipY1 || ny > s->clipY2) continue;
      bool inRun = false;
      for (int32_t cx = left; cx <= right; ++cx) {
        bool f = fillable(cx, ny);
        // Pushes just the first pixel of each fillable run, since the span grows to both sides
        // when popped. If columns 0, 1 and 3 of a span are open in the next row, 0 and 3 are
        // pushed.
        if (f && !inRun && !push(cx, ny)) {
          top = 0;
          break;
        }
        inRun = f;
      }
    }
  }
  free(seen);
  free(stack);
}

void zq_GfxPset(void* target, float x, float y, uint32_t color, int32_t flags, int32_t isPreset) {
  GFX_GUARD;
  GfxSurface s;
  if (!zq_hGfxSurface(target, &s)) return;
  applyStep(flags, &x, &y);
  int32_t px, py;
  zq_hGfxMap(&s, x, y, &px, &py);
  zq_hGfxPlot(&s, px, py, pixelOf(&s, zq_hGfxColorArg(color, flags, isPreset != 0)));
  // The last point is kept in logical coordinates and moves even if the pixel was clipped away.
  gfx.lastX = x;
  gfx.lastY = y;
  zq_hGfxTouched(&s);
}

float zq_GfxCursor(int32_t what) {
  GFX_GUARD;
  if (!gfx.open) return 0.0f;
  switch (what) {
    // 0 and 1 give the last point in pixels relative to the viewport, 2 and 3 in logical
    // coordinates. Without an open screen the result is 0 and no error is raised.
    case 0: return float(toPixel(physX(gfx.lastX)));
    case 1: return float(toPixel(physY(gfx.lastY)));
    case 2: return gfx.lastX;
    case 3: return gfx.lastY;
    default: zq_ErrorSetNum(1); return 0.0f;
  }
}

uint32_t zq_GfxPoint(void* target, float x, float y) {
  GFX_GUARD;
  // This special y stands for the form with one argument, where x selects what zq_GfxCursor
  // returns. Going through int32_t keeps negative coordinates as their two's complement bits and
  // drops the fraction.
  if (y == kPointCursor) return uint32_t(int32_t(zq_GfxCursor(int32_t(x))));
  GfxSurface s;
  if (!zq_hGfxSurface(target, &s)) return 0xFFFFFFFFu;
  int32_t px, py;
  zq_hGfxMap(&s, x, y, &px, &py);
  if (!inClip(&s, px, py)) return 0xFFFFFFFFu;
  return zq_hGfxFromPixel(zq_hGfxRead(&s, px, py), s.bpp);
}

void zq_GfxLine(void* target, float x1, float y1, float x2, float y2, uint32_t color, int32_t mode, uint32_t style,
                int32_t flags) {
  GFX_GUARD;
  GfxSurface s;
  if (!zq_hGfxSurface(target, &s)) return;
  int32_t ax, ay, bx, by;
  zq_hGfxMapCorners(&s, &x1, &y1, &x2, &y2, flags, &ax, &ay, &bx, &by);
  uint32_t pixel = pixelOf(&s, zq_hGfxColorArg(color, flags, false));
  style &= 0xFFFF;
  switch (mode) {
    case 0: zq_hGfxLineRaw(&s, ax, ay, bx, by, pixel, style); break;
    case 1:
      // The sides follow one another round the box, and each starts the style from its first bit
      // again. The filled form below ignores the style.
      zq_hGfxLineRaw(&s, ax, ay, bx, ay, pixel, style);
      zq_hGfxLineRaw(&s, bx, ay, bx, by, pixel, style);
      zq_hGfxLineRaw(&s, bx, by, ax, by, pixel, style);
      zq_hGfxLineRaw(&s, ax, by, ax, ay, pixel, style);
      break;
    default: zq_hGfxFillRect(&s, ax, ay, bx, by, pixel); break;
  }
  gfx.lastX = x2;
  gfx.lastY = y2;
  zq_hGfxTouched(&s);
}

void zq_GfxEllipse(void* target, float x, float y, float radius, uint32_t color, float aspect, float start, float end,
                   int32_t fill, int32_t flags) {
  GFX_GUARD;
  GfxSurface s;
  if (!zq_hGfxSurface(target, &s)) return;
  applyStep(flags, &x, &y);
  // The last point moves to the centre before the arguments are checked, so a call that ends in an
  // error has moved it too.
  gfx.lastX = x;
  gfx.lastY = y;
  if (!(radius == radius) || !(aspect == aspect) || !(start == start) || !(end == end)) {
    zq_ErrorSetNum(1);
    return;
  }
  int32_t cx, cy;
  zq_hGfxMap(&s, x, y, &cx, &cy);
  uint32_t pixel = pixelOf(&s, zq_hGfxColorArg(color, flags, false));
  if (aspect == 0.0f) aspect = s.isScreen ? gfx.aspect : 1.0f;
  if (aspect < 0) aspect = -aspect;
  double r = fabs(zq_hGfxScaleX(&s, radius));
  if (r > 1e6) r = 1e6;
  double rx = r, ry = r;
  // The radius is the longer half axis and aspect shortens the other: radius 100 gives 100 by 50
  // at aspect 0.5, and 50 by 100 at aspect 2.
  if (aspect < 1.0f) ry = r * aspect;
  else rx = r / aspect;
  const double twoPi = 6.283185307179586;
  // A negative angle asks for a line from the centre to that end of the arc; its absolute value is
  // the angle itself.
  bool pieStart = start < 0, pieEnd = end < 0;
  double a0 = fabs(double(start)), a1 = fabs(double(end));
  bool full = a0 == 0.0 && fabs(a1 - twoPi) < 1e-5;
  if (a0 > twoPi + 1e-5 || a1 > twoPi + 1e-5) {
    zq_ErrorSetNum(1);
    return;
  }
  // Fill takes effect for a complete ellipse only; an arc goes on to the outline. Each row's half
  // width comes from the ellipse equation: with rx 10, ry 5 and dy 3, t is 0.64 and w is 8.
  // Rounding ry up can make t negative, which counts as 0.
  if (full && fill) {
    int32_t h = int32_t(lround(ry));
    for (int32_t dy = -h; dy <= h; ++dy) {
      double t = 1.0 - (double(dy) * dy) / (ry * ry > 0 ? ry * ry : 1);
      int32_t w = int32_t(lround(rx * sqrt(t > 0 ? t : 0)));
      zq_hGfxHLine(&s, cx - w, cx + w, cy + dy, pixel);
    }
    zq_hGfxTouched(&s);
    return;
  }
  // Points along the outline, dense enough for one pixel steps.
  int64_t steps = int64_t(ceil((rx > ry ? rx : ry) * 8)) + 8;
  if (steps > 8000000) steps = 8000000;
  double span = a1 - a0;
  // An arc whose end lies before its start passes through angle 0: from 5 to 1 the span is -4 +
  // 6.283 = 2.283.
  if (span < 0) span += twoPi;
  if (full) span = twoPi;
  int32_t lastPx = INT32_MIN, lastPy = INT32_MIN;
  // Adding 1 keeps count above zero, so the division in the loop is valid even when start and end
  // are equal.
  int64_t count = int64_t(ceil(double(steps) * span / twoPi)) + 1;
  for (int64_t i = 0; i <= count; ++i) {
    double a = a0 + span * double(i) / double(count);
    // Sine is subtracted because rows grow downwards, which makes angles run anticlockwise on the
    // page.
    int32_t px = cx + int32_t(lround(rx * cos(a))), py = cy - int32_t(lround(ry * sin(a)));
    if (px != lastPx || py != lastPy) zq_hGfxPlot(&s, px, py, pixel);
    lastPx = px;
    lastPy = py;
  }
  if (pieStart)
    zq_hGfxLineRaw(&s, cx, cy, cx + int32_t(lround(rx * cos(a0))), cy - int32_t(lround(ry * sin(a0))), pixel,
                   0xFFFF);
  if (pieEnd)
    zq_hGfxLineRaw(&s, cx, cy, cx + int32_t(lround(rx * cos(a1))), cy - int32_t(lround(ry * sin(a1))), pixel,
                   0xFFFF);
  zq_hGfxTouched(&s);
}

void zq_GfxPaint(void* target, float x, float y, uint32_t color, uint32_t border, ZQSTRING* pattern,
                 int32_t isPattern, int32_t flags) {
  GFX_GUARD;
  GfxSurface s;
  // tile points into the string's data, so the string may be released only after the flood; the
  // early returns release it as well.
  intptr_t len = zq_hStrArgLen(pattern, -1);
  const uint8_t* tile = (const uint8_t*)zq_hStrArgData(pattern, -1);
  if (!zq_hGfxSurface(target, &s)) {
    zq_hStrDelTemp(pattern);
    return;
  }
  applyStep(flags, &x, &y);
  gfx.lastX = x;
  gfx.lastY = y;
  // A classic tile packs each row's eight pixels into one byte per plane,
  // the high bit leftmost; it is unpacked into rows of one pixel per byte.
  int32_t bits = 8, planes = 1;
  bool packed = isPattern && s.isScreen && zq_hGfxClassicPlanes(&bits, &planes) && bits < 8;
  // A packed row takes one byte per plane, any other eight whole pixels. On four one-bit planes a
  // 32-byte string makes 32 / 4 = 8 rows; bytes that do not complete a row are ignored, and less
  // than one row is an error.
  int32_t rowBytes = packed ? planes : 8 * s.bpp;
  if (isPattern && len < rowBytes) {
    zq_hStrDelTemp(pattern);
    zq_ErrorSetNum(1);
    return;
  }
  int32_t rows = isPattern ? int32_t(len / rowBytes) : 0;
  // Matches the capacity of the unpacked buffer, so the two limits must change together.
  if (rows > 64) rows = 64;
  uint8_t unpacked[64 * 8];
  if (packed) {
    // A byte holds 8 / bits pixels; narrower rows repeat to eight.
    int32_t across = 8 / bits;
    for (int32_t row = 0; row < rows; ++row) {
      uint8_t* out = unpacked + row * 8;
      zq_hGfxClassicUnpack(bits, planes, tile + row * planes, across, out);
      // With 2 bits per pixel a byte gives 4 pixels, and copying from four places back repeats
      // them as pixels 4 to 7.
      for (int32_t x = across; x < 8; ++x) out[x] = out[x - across];
    }
    tile = unpacked;
  }
  uint32_t pixel = pixelOf(&s, zq_hGfxColorArg(color, flags, false));
  // Without a border argument a solid fill stops at its own colour, while a tile, having no single
  // colour, stops at the foreground colour.
  uint32_t edge = (flags & GFX_BORDER_OMITTED) ? (isPattern ? pixelOf(&s, gfx.foreground) : pixel) : pixelOf(&s, border);
  int32_t px, py;
  zq_hGfxMap(&s, x, y, &px, &py);
  zq_hGfxFlood(&s, px, py, pixel, edge, isPattern ? tile : nullptr, rows);
  zq_hStrDelTemp(pattern);
  zq_hGfxTouched(&s);
}

void zq_GfxView(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill, uint32_t border, int32_t flags) {
  GFX_GUARD;
  if (!gfx.open) {
    zq_ErrorSetNum(1);
    return;
  }
  // This value in all four coordinates stands for VIEW without arguments and restores the whole
  // page.
  if (x1 == -32768 && y1 == -32768 && x2 == -32768 && y2 == -32768) {
    gfx.viewX1 = gfx.viewY1 = 0;
    gfx.viewX2 = gfx.width - 1;
    gfx.viewY2 = gfx.height - 1;
    gfx.viewScreen = false;
  } else {
    if (x1 > x2) {
      int32_t t = x1;
      x1 = x2;
      x2 = t;
    }
    if (y1 > y2) {
      int32_t t = y1;
      y1 = y2;
      y2 = t;
    }
    // A viewport entirely off the page is refused before anything changes; a partly visible one is
    // trimmed to the page.
    if (x2 < 0 || y2 < 0 || x1 >= gfx.width || y1 >= gfx.height) {
      zq_ErrorSetNum(1);
      return;
    }
    gfx.viewX1 = x1 < 0 ? 0 : x1;
    gfx.viewY1 = y1 < 0 ? 0 : y1;
    gfx.viewX2 = x2 >= gfx.width ? gfx.width - 1 : x2;
    gfx.viewY2 = y2 >= gfx.height ? gfx.height - 1 : y2;
    gfx.viewScreen = (flags & 1) != 0;
    GfxSurface s;
    // Fetched after the viewport is set, so its clip area is already the new one and the fill
    // covers exactly that.
    zq_hGfxSurface(nullptr, &s);
    if (!(flags & GFX_COLOR_OMITTED)) zq_hGfxFillRect(&s, s.clipX1, s.clipY1, s.clipX2, s.clipY2, pixelOf(&s, fill));
    if (!(flags & GFX_BORDER_OMITTED)) {
      // The border lies one pixel outside the viewport, for columns 10 to 20 at 9 and 21, so it
      // needs a surface clipped to the whole page. Sides that fall off the page are not drawn.
      GfxSurface all = s;
      all.clipX1 = all.clipY1 = 0;
      all.clipX2 = all.width - 1;
      all.clipY2 = all.height - 1;
      uint32_t p = pixelOf(&s, border);
      int32_t bx1 = gfx.viewX1 - 1, by1 = gfx.viewY1 - 1, bx2 = gfx.viewX2 + 1, by2 = gfx.viewY2 + 1;
      zq_hGfxLineRaw(&all, bx1, by1, bx2, by1, p, 0xFFFF);
      zq_hGfxLineRaw(&all, bx2, by1, bx2, by2, p, 0xFFFF);
      zq_hGfxLineRaw(&all, bx2, by2, bx1, by2, p, 0xFFFF);
      zq_hGfxLineRaw(&all, bx1, by2, bx1, by1, p, 0xFFFF);
    }
    zq_hGfxTouched(&s);
  }
  gfx.lastX = float(logX(viewWidth() / 2));
  gfx.lastY = float(logY(viewHeight() / 2));
}

void zq_GfxWindow(float x1, float y1, float x2, float y2, int32_t flags) {
  GFX_GUARD;
  if (!gfx.open) {
    zq_ErrorSetNum(1);
    return;
  }
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) {
    gfx.window = false;
  } else {
    // Equal edges would make the mapping divide by zero, and NaN would spoil each later
    // coordinate, so the old window stays in force.
    if (x1 == x2 || y1 == y2 || !(x1 == x1) || !(y1 == y1) || !(x2 == x2) || !(y2 == y2)) {
      zq_ErrorSetNum(1);
      return;
    }
    gfx.window = true;
    gfx.windowScreen = (flags & 1) != 0;
    // Storing the edges in ascending order keeps the scale positive whichever corner came first;
    // windowScreen alone decides the direction of y.
    gfx.winX1 = x1 < x2 ? x1 : x2;
    gfx.winX2 = x1 < x2 ? x2 : x1;
    gfx.winY1 = y1 < y2 ? y1 : y2;
    gfx.winY2 = y1 < y2 ? y2 : y1;
  }
  // The old last point has no meaning in the new system, so it is set to the viewport's centre,
  // converted with the mapping just chosen.
  gfx.lastX = float(logX(viewWidth() / 2));
  gfx.lastY = float(logY(viewHeight() / 2));
}

float zq_GfxPMap(float coord, int32_t func) {
  GFX_GUARD;
  if (!gfx.open) {
    zq_ErrorSetNum(1);
    return 0.0f;
  }
  switch (func) {
    // 0 and 1 turn logical into physical coordinates and round to whole pixels, while 2 and 3 go
    // back without rounding. The physical side counts from the viewport's corner.
    case 0: return float(toPixel(physX(coord)));
    case 1: return float(toPixel(physY(coord)));
    case 2: return float(logX(coord));
    case 3: return float(logY(coord));
    default: zq_ErrorSetNum(1); return 0.0f;
  }
}

}  // extern "C"
