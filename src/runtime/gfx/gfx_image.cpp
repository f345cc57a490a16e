// Image buffers: IMAGECREATE (both header layouts), IMAGEDESTROY, IMAGEINFO,
// IMAGECONVERTROW, graphics GET and PUT with every blending mode, and the
// blend helpers whose addresses PUT and DRAW STRING are given.
#include "gfx.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Creates, describes, frees, captures and draws pixel blocks that sit directly behind a small
// header. One layout is typed and has padded rows, the other is older and has tight rows; a flag
// picks one when writing, and the type field tells them apart when reading. PUT resolves target
// and source to GfxSurface, trims the source area and calls zq_hGfxBlit, which clips to the
// destination and runs blendRect, where blend decides each pixel. GET goes the other way, copying
// or packing rows into the caller's buffer. The page, palette and last point come from the shared
// gfx state.
constexpr int32_t kAreaUnset = int32_t(0xFFFF0000u);

using BlenderFn = uint32_t (*)(uint32_t source, uint32_t dest, void* param);

// Rounds a depth in bits up to a pixel size, so 15 gives 2 bytes and 24 gives 4. Zero or a
// negative depth means the open screen's size, or 4 bytes without a screen. Above 32 the result is
// 0, which imageCreate takes as an invalid argument.
int32_t bppOfDepth(int32_t depth) {
  if (depth <= 0) return gfx.open ? gfx.bpp : 4;
  if (depth <= 8) return 1;
  if (depth <= 16) return 2;
  if (depth <= 32) return 4;
  return 0;
}

// Rounds the row up to a multiple of 16 bytes: 10 pixels of 4 bytes are 40 bytes, and (40 + 15) &
// ~15 gives 48.
uint32_t pitchOf(int32_t width, int32_t bpp) { return (uint32_t(width) * uint32_t(bpp) + 15) & ~15u; }

// At 4 bytes the top byte is left out of the comparison, so magenta counts as transparent whatever
// its alpha; the smaller sizes compare the whole pixel.
bool isMask(uint32_t pixel, int32_t bpp) {
  if (bpp == 4) return (pixel & 0xFFFFFF) == 0xFF00FF;
  return pixel == zq_hGfxMaskColor(bpp);
}

// Starting from zero keeps the upper bytes clear when fewer than four are copied, and memcpy
// allows a pixel at any address. The low bytes of v are the ones filled, which relies on a
// little-endian host.
uint32_t loadPx(const uint8_t* p, int32_t bpp) {
  uint32_t v = 0;
  memcpy(&v, p, size_t(bpp));
  return v;
}

void storePx(uint8_t* p, int32_t bpp, uint32_t v) { memcpy(p, &v, size_t(bpp)); }

// Two-byte pixels are expanded to 8 bits per channel and made opaque so that mix and addSat can
// work on them; other sizes pass through unchanged. fromArgb is the way back.
uint32_t toArgb(uint32_t pixel, int32_t bpp) {
  return bpp == 2 ? (zq_hGfxFromPixel(pixel, 2) | 0xFF000000u) : pixel;
}

uint32_t fromArgb(uint32_t argb, int32_t bpp) { return bpp == 2 ? zq_hGfxToPixel(argb, 2) : argb; }

// a in 0..255 of the source over the destination, every channel.
uint32_t mix(uint32_t s, uint32_t d, uint32_t a) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t cs = (s >> shift) & 255, cd = (d >> shift) & 255;
    // Adding 127 before dividing rounds to the nearest value: cs 200, cd 100 and a 128 give (25600
    // + 12700 + 127) / 255 = 150. With a at 255 the result is exactly cs, with 0 exactly cd.
    out |= ((cs * a + cd * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

uint32_t addSat(uint32_t s, uint32_t d, uint32_t a) {
  // The destination keeps its own top byte; the loop adds to the three lower channels and stops
  // each at 255. With d 180, s 200 and a 128 the sum is 180 + 100 = 280, stored as 255, so no
  // carry reaches the next channel.
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = ((d >> shift) & 255) + ((s >> shift) & 255) * a / 255;
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

// One pixel through a mode; false leaves the destination as it is.
bool blend(int32_t mode, uint32_t s, uint32_t d, int32_t bpp, uint32_t alpha, BlenderFn fn, void* param,
           uint32_t* out) {
  // The 4-byte case is separate because shifting a 32-bit value by 32 is undefined. The mask keeps
  // the inverted or custom result within the pixel size.
  uint32_t mask = bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
  switch (mode) {
    // Modes 1 to 5 and 8 return before the mask colour test, so they also process transparent
    // pixels; XOR, for example, has to touch every source pixel for a second PUT to restore the
    // background.
    case 1: *out = s; return true;
    case 2: *out = ~s & mask; return true;
    case 3: *out = s & d; return true;
    case 4: *out = s | d; return true;
    case 5: *out = s ^ d; return true;
    case 8:
      if (!fn) return false;
      *out = fn(s, d, param) & mask;
      return true;
    default: break;
  }
  // Per-pixel alpha needs a top byte, which only 4-byte pixels have. This case also precedes the
  // mask test, so a magenta pixel is mixed by its own alpha instead of being skipped.
  if (mode == 6 && bpp == 4) {
    *out = mix(s, d, s >> 24);
    return true;
  }
  if (isMask(s, bpp)) return false;
  // One-byte pixels are palette indexes, whose channels cannot be mixed, so modes 6, 7 and 9
  // become a plain copy with transparency there. Mode 6 does the same for two-byte pixels, which
  // carry no alpha.
  if (bpp == 1 || mode == 0 || mode == 6) {
    *out = s;
    return true;
  }
  uint32_t a = alpha > 255 ? 255 : alpha;
  uint32_t r = mode == 7 ? addSat(toArgb(s, bpp), toArgb(d, bpp), a) : mix(toArgb(s, bpp), toArgb(d, bpp), a);
  *out = fromArgb(r, bpp);
  return true;
}

// Does no clipping: the caller must pass a rectangle that lies inside both buffers, with both
// using the same bpp. Rows run from top to bottom and pixels from left to right, each read just
// before it is written, so overlapping source and destination can feed already written pixels back
// in.
void blendRect(int32_t mode, const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t srcPitch,
               int32_t dstPitch, int32_t bpp, uint32_t alpha, BlenderFn fn, void* param) {
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* sp = src + size_t(y) * size_t(srcPitch);
    uint8_t* dp = dst + size_t(y) * size_t(dstPitch);
    for (int32_t x = 0; x < w; ++x, sp += bpp, dp += bpp) {
      uint32_t out;
      if (blend(mode, loadPx(sp, bpp), loadPx(dp, bpp), bpp, alpha, fn, param, &out)) storePx(dp, bpp, out);
    }
  }
}

// The pixel size the blend helpers work with, set by the blit that calls them.
int32_t helperBpp = 4;

void sortPair(int32_t* a, int32_t* b) {
  if (*a > *b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
  }
}

// Adds in 64 bits and stops at the int32_t limits, so a huge relative corner in PUT cannot wrap
// round to the other side.
int64_t clampSum(int32_t a, int32_t b) {
  int64_t sum = int64_t(a) + b;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum;
}

void* imageCreate(int32_t width, int32_t height, uint32_t color, int32_t depth, int32_t flags, bool old) {
  int32_t bpp = bppOfDepth(depth);
  // The old header keeps the width in the 13 bits above the 3-bit pixel size, hence the limit of
  // 8191: 8191 << 3 | 4 is 65532 and still fits 16 bits.
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536 || !bpp || (old && width > 8191)) {
    zq_ErrorSetNum(1);
    return nullptr;
  }
  uint32_t pitch = old ? uint32_t(width * bpp) : pitchOf(width, bpp);
  size_t header = old ? sizeof(GfxOldImage) : sizeof(GfxImage);
  size_t bytes = size_t(pitch) * size_t(height);
  uint8_t* block = (uint8_t*)malloc(header + bytes);
  if (!block) {
    zq_ErrorSetNum(4);
    return nullptr;
  }
  if (old) {
    GfxOldImage* h = (GfxOldImage*)block;
    h->widthBpp = uint16_t(width << 3 | bpp);
    h->height = uint16_t(height);
  } else {
    GfxImage* h = (GfxImage*)block;
    memset(h, 0, sizeof *h);
    h->type = GFX_IMAGE_TYPE;
    h->bpp = bpp;
    h->width = uint32_t(width);
    h->height = uint32_t(height);
    h->pitch = pitch;
  }
  // Without a colour argument the image starts out in the mask colour, so the modes that test for
  // it treat the new image as fully transparent.
  uint32_t pixel = (flags & GFX_COLOR_OMITTED) ? zq_hGfxMaskColor(bpp) : zq_hGfxToPixel(color, bpp);
  uint8_t* row = block + header;
  // The first row is filled pixel by pixel and then copied to the others, after which the padding
  // of the typed layout is zeroed. For 10 pixels of 4 bytes that is 40 bytes of pixels and 8 of
  // padding in each 48-byte row.
  for (int32_t x = 0; x < width; ++x) storePx(row + size_t(x) * size_t(bpp), bpp, pixel);
  for (int32_t y = 1; y < height; ++y) memcpy(row + size_t(y) * pitch, row, size_t(width) * size_t(bpp));
  if (!old)
    for (int32_t y = 0; y < height; ++y)
      memset(row + size_t(y) * pitch + size_t(width) * size_t(bpp), 0, pitch - size_t(width) * size_t(bpp));
  return block;
}

// The classic buffer of the qb dialect's SCREEN 1-13: a word of the width in
// bits (pixels times the bits each pixel has in a plane), a word of the
// height, then for each row the bytes of each plane in turn, the leftmost
// pixel in the high bits.
struct ClassicLayout {
  int32_t bits, planes;
  // Size of one plane's part of a row, rounded up to whole bytes: 10 pixels of 2 bits are 20 bits,
  // so 3 bytes. A complete row takes this times the number of planes.
  uint32_t rowBytes(int32_t width) const { return uint32_t((width * bits + 7) / 8); }
  uint32_t fieldOf(uint32_t pixel, int32_t plane) const { return pixel >> (plane * bits) & ((1u << bits) - 1); }
};

// Splits each one-byte pixel over the planes. The row is cleared first because the fields are ORed
// in. With 2 bits per pixel, x = 5 starts at bit 10, so it lands in byte 1 shifted left by 8 - 2 -
// 2 = 4. zq_hGfxClassicUnpack is the inverse and must keep the same bit order.
void classicPack(const ClassicLayout& c, const uint8_t* pixels, int32_t w, uint8_t* row) {
  uint32_t bytes = c.rowBytes(w);
  memset(row, 0, size_t(bytes) * size_t(c.planes));
  for (int32_t x = 0; x < w; ++x) {
    int32_t bit = x * c.bits;
    for (int32_t p = 0; p < c.planes; ++p)
      row[size_t(p) * bytes + size_t(bit / 8)] |= uint8_t(c.fieldOf(pixels[x], p) << (8 - c.bits - bit % 8));
  }
}

// Pixels unpacked for one PUT, freed when it returns.
struct Scratch {
  // Owned by this object and released on every way out of zq_GfxPut. Copying is deleted because
  // two owners would free the same block twice; a null pointer is fine for free.
  uint8_t* bytes = nullptr;
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { free(bytes); }
};

bool classicLayout(ClassicLayout* c) { return zq_hGfxClassicPlanes(&c->bits, &c->planes); }

// PUT's source: an image, or on a classic screen a classic buffer, unpacked
// into scratch when its pixels have fewer than eight bits.
bool putSource(const void* image, GfxSurface* out, uint8_t** scratch) {
  ClassicLayout c = {8, 1};
  const GfxOldImage* o = (const GfxOldImage*)image;
  // A null pointer, a typed header, or a screen without a classic layout goes to the general
  // header reader. The type is tested before the screen, so typed images work on classic screens
  // too.
  if (!image || ((const GfxImage*)image)->type == GFX_IMAGE_TYPE || !classicLayout(&c))
    return zq_hGfxImageSurface(image, out);
  // In this layout the first word is the width in bits without a pixel size in its low bits: 16
  // pixels of 2 bits are stored as 32. A remainder means it does not describe whole pixels, and
  // the source is refused.
  int32_t w = o->widthBpp / c.bits, h = o->height;
  if (w == 0 || h == 0 || o->widthBpp % c.bits) return false;
  const uint8_t* data = (const uint8_t*)image + sizeof(GfxOldImage);
  if (c.bits == 8) {
    out->pixels = (uint8_t*)data;
  } else {
    *scratch = (uint8_t*)malloc(size_t(w) * size_t(h));
    if (!*scratch) return false;
    size_t stride = size_t(c.rowBytes(w)) * size_t(c.planes);
    for (int32_t y = 0; y < h; ++y)
      zq_hGfxClassicUnpack(c.bits, c.planes, data + size_t(y) * stride, w, *scratch + size_t(y) * size_t(w));
    out->pixels = *scratch;
  }
  out->width = w;
  out->height = h;
  out->pitch = w;
  out->bpp = 1;
  out->clipX1 = out->clipY1 = 0;
  out->clipX2 = w - 1;
  out->clipY2 = h - 1;
  out->isScreen = false;
  return true;
}

// Returns 0 on success and 1 on failure, which the two exported wrappers hand to zq_ErrorSetNum.
// The room checks come before the first write, so a refused GET leaves the destination as it was.
int32_t gfxGet(const void* source, float x1, float y1, float x2, float y2, void* dest, int32_t flags,
               ZQARRAY* array, bool old) {
  GfxSurface s;
  if (!zq_hGfxSurface((void*)source, &s) || !dest) return 1;
  int32_t ax, ay, bx, by;
  zq_hGfxMapCorners(&s, &x1, &y1, &x2, &y2, flags, &ax, &ay, &bx, &by);
  sortPair(&ax, &bx);
  sortPair(&ay, &by);
  // The area is tested against the whole surface and not against the viewport, and a corner
  // outside fails the call instead of being trimmed.
  if (ax < 0 || ay < 0 || bx >= s.width || by >= s.height) return 1;
  int32_t w = bx - ax + 1, h = by - ay + 1;
  ClassicLayout c = {8, 1};
  bool classic = old && s.isScreen && classicLayout(&c);
  if (old && (classic ? w * c.bits > 65535 : w > 8191)) return 1;
  uint32_t pitch = classic ? c.rowBytes(w) * uint32_t(c.planes) : old ? uint32_t(w * s.bpp) : pitchOf(w, s.bpp);
  size_t header = old ? sizeof(GfxOldImage) : sizeof(GfxImage);
  size_t need = header + size_t(pitch) * size_t(h);
  if (array) {
    const uint8_t* first = (const uint8_t*)array->ptr;
    // The room is counted from dest to the end of the array, not from its start, since dest may
    // point at a later element.
    if (!first || (uint8_t*)dest < first || (uint8_t*)dest + need > first + array->size) return 1;
  } else {
    // An image already in the buffer tells how much room it has.
    GfxSurface existing;
    if (zq_hGfxImageSurface(dest, &existing) &&
        size_t(existing.pitch) * size_t(existing.height) < size_t(pitch) * size_t(h))
      return 1;
  }
  if (classic) {
    GfxOldImage* hd = (GfxOldImage*)dest;
    hd->widthBpp = uint16_t(w * c.bits);
    hd->height = uint16_t(h);
    uint8_t* out = (uint8_t*)dest + header;
    for (int32_t y = 0; y < h; ++y)
      classicPack(c, s.pixels + size_t(ay + y) * size_t(s.pitch) + size_t(ax), w, out + size_t(y) * pitch);
    return 0;
  }
  if (old) {
    GfxOldImage* hd = (GfxOldImage*)dest;
    hd->widthBpp = uint16_t(w << 3 | s.bpp);
    hd->height = uint16_t(h);
  } else {
    GfxImage* hd = (GfxImage*)dest;
    memset(hd, 0, sizeof *hd);
    hd->type = GFX_IMAGE_TYPE;
    hd->bpp = s.bpp;
    hd->width = uint32_t(w);
    hd->height = uint32_t(h);
    hd->pitch = pitch;
  }
  uint8_t* out = (uint8_t*)dest + header;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = out + size_t(y) * pitch;
    memcpy(row, s.pixels + size_t(ay + y) * size_t(s.pitch) + size_t(ax) * size_t(s.bpp), size_t(w) * size_t(s.bpp));
    // Clears the padding of typed rows; in the old layout pitch equals the pixel bytes and nothing
    // is left to clear.
    if (pitch > uint32_t(w * s.bpp)) memset(row + w * s.bpp, 0, pitch - uint32_t(w * s.bpp));
  }
  return 0;
}

}  // namespace

extern "C" {

// Collects each pixel's field from every plane, with plane 0 as the lowest bits. With one bit in
// four planes, set bits in planes 0, 2 and 3 give 1 + 4 + 8 = 13.
void zq_hGfxClassicUnpack(int32_t bits, int32_t planes, const uint8_t* row, int32_t width, uint8_t* pixels) {
  ClassicLayout c = {bits, planes};
  uint32_t bytes = c.rowBytes(width);
  for (int32_t x = 0; x < width; ++x) {
    int32_t bit = x * bits;
    uint32_t value = 0;
    for (int32_t p = 0; p < planes; ++p)
      value |= c.fieldOf(uint32_t(row[size_t(p) * bytes + size_t(bit / 8)]) >> (8 - bits - bit % 8), 0) << (p * bits);
    pixels[x] = uint8_t(value);
  }
}

void zq_hGfxBlit(const GfxSurface* dst, int32_t dx, int32_t dy, const GfxSurface* src, int32_t sx, int32_t sy,
                 int32_t w, int32_t h, int32_t mode, int32_t alpha, void* blender, void* param) {
  // Cutting on the left or top must move the source start by the same amount, or the picture would
  // slide. With dx -3, clipX1 0 and w 10, the blit starts at sx + 3 and draws 7 columns.
  if (dx < dst->clipX1) {
    int32_t cut = dst->clipX1 - dx;
    sx += cut, w -= cut, dx = dst->clipX1;
  }
  if (dy < dst->clipY1) {
    int32_t cut = dst->clipY1 - dy;
    sy += cut, h -= cut, dy = dst->clipY1;
  }
  if (dx + w - 1 > dst->clipX2) w = dst->clipX2 - dx + 1;
  if (dy + h - 1 > dst->clipY2) h = dst->clipY2 - dy + 1;
  // A rectangle wholly outside the clip area ends here, before any pointer is formed from it. The
  // source rectangle itself is not checked, so callers must trim it first, as zq_GfxPut does.
  if (w <= 0 || h <= 0) return;
  helperBpp = dst->bpp;
  const uint8_t* sp = src->pixels + size_t(sy) * size_t(src->pitch) + size_t(sx) * size_t(src->bpp);
  uint8_t* dp = dst->pixels + size_t(dy) * size_t(dst->pitch) + size_t(dx) * size_t(dst->bpp);
  blendRect(mode, sp, dp, w, h, src->pitch, dst->pitch, dst->bpp, alpha < 0 ? 255u : uint32_t(alpha),
            (BlenderFn)blender, param);
}

void* zq_GfxImageCreate(int32_t width, int32_t height, uint32_t color, int32_t depth, int32_t flags) {
  GFX_GUARD;
  return imageCreate(width, height, color, depth, flags, false);
}

void* zq_GfxImageCreateQB(int32_t width, int32_t height, uint32_t color, int32_t depth, int32_t flags) {
  GFX_GUARD;
  return imageCreate(width, height, color, depth, flags, true);
}

// Frees the whole block, header included, so the pointer must be the one returned by an image
// creation call; null does nothing.
void zq_GfxImageDestroy(const void* image) { free((void*)image); }

// Null output pointers are skipped, and a block that is not recognised returns 1 without raising
// an error or writing any output. The size covers header, pixels and row padding.
int32_t zq_GfxImageInfo32(const void* image, int32_t* width, int32_t* height, int32_t* bypp, int32_t* pitch,
                          void** pixels, int32_t* size) {
  GFX_GUARD;
  GfxSurface s;
  if (!zq_hGfxImageSurface(image, &s)) return 1;
  size_t header = ((const GfxImage*)image)->type == GFX_IMAGE_TYPE ? sizeof(GfxImage) : sizeof(GfxOldImage);
  if (width) *width = s.width;
  if (height) *height = s.height;
  if (bypp) *bypp = s.bpp;
  if (pitch) *pitch = s.pitch;
  if (pixels) *pixels = s.pixels;
  if (size) *size = int32_t(header + size_t(s.pitch) * size_t(s.height));
  return 0;
}

int32_t zq_GfxImageInfo64(const void* image, int64_t* width, int64_t* height, int64_t* bypp, int64_t* pitch,
                          void** pixels, int64_t* size) {
  GFX_GUARD;
  int32_t v[5];
  // Reuses the 32-bit query and widens its results, so both report alike. GFX_GUARD is entered a
  // second time inside this call and must therefore allow nesting.
  int32_t r = zq_GfxImageInfo32(image, &v[0], &v[1], &v[2], &v[3], pixels, &v[4]);
  if (r) return r;
  int64_t* outs[5] = {width, height, bypp, pitch, size};
  for (int i = 0; i < 5; ++i)
    if (outs[i]) *outs[i] = v[i];
  return 0;
}

// One row of pixels from one depth (8, 16, 24, 32 bits) into 16 or 32 bits;
// isRgb 0 swaps red and blue of the source.
void zq_GfxImageConvertRow(const void* src, int32_t srcBits, void* dst, int32_t dstBits, int32_t width,
                           int32_t isRgb) {
  GFX_GUARD;
  if (!src || !dst || width <= 0 || (dstBits != 16 && dstBits != 32) ||
      (srcBits != 8 && srcBits != 16 && srcBits != 24 && srcBits != 32)) {
    zq_ErrorSetNum(1);
    return;
  }
  const uint8_t* in = (const uint8_t*)src;
  uint8_t* out = (uint8_t*)dst;
  for (int32_t x = 0; x < width; ++x) {
    uint32_t argb;
    switch (srcBits) {
      case 8: argb = gfx.palette[in[x]] | 0xFF000000u; break;
      case 16: argb = zq_hGfxFromPixel(uint32_t(in[2 * x] | in[2 * x + 1] << 8), 2) | 0xFF000000u; break;
      case 24: argb = uint32_t(in[3 * x] | in[3 * x + 1] << 8 | in[3 * x + 2] << 16) | 0xFF000000u; break;
      default: argb = loadPx(in + 4 * x, 4); break;
    }
    // Exchanges the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
    // It acts on the expanded colour, so it applies to palette entries as well.
    if (!isRgb) argb = (argb & 0xFF00FF00u) | (argb >> 16 & 255) | (argb & 255) << 16;
    if (dstBits == 16) storePx(out + 2 * x, 2, zq_hGfxToPixel(argb, 2));
    else storePx(out + 4 * x, 4, argb);
  }
}

int32_t zq_GfxGet(const void* source, float x1, float y1, float x2, float y2, void* dest, int32_t flags,
                  ZQARRAY* array) {
  GFX_GUARD;
  return zq_ErrorSetNum(gfxGet(source, x1, y1, x2, y2, dest, flags, array, false));
}

int32_t zq_GfxGetQB(const void* source, float x1, float y1, float x2, float y2, void* dest, int32_t flags,
                    ZQARRAY* array) {
  GFX_GUARD;
  return zq_ErrorSetNum(gfxGet(source, x1, y1, x2, y2, dest, flags, array, true));
}

int32_t zq_GfxPut(void* target, float x, float y, const void* source, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, int32_t flags, int32_t mode, void* helper, int32_t alpha, void* blender, void* param) {
  GFX_GUARD;
  (void)helper;
  GfxSurface dst, src;
  if (!zq_hGfxSurface(target, &dst)) return zq_ErrorSetNum(1);
  Scratch scratch;
  // The order matters: src is filled in only when putSource succeeds, so its bpp may be read only
  // after that. Pixel sizes must match because blendRect uses a single bpp for both sides.
  if (!putSource(source, &src, &scratch.bytes) || src.bpp != dst.bpp || mode < 0 || mode > 9 ||
      (mode == 8 && !blender))
    return zq_ErrorSetNum(1);
  int32_t sx = 0, sy = 0, w = src.width, h = src.height;
  // Four unset values select the whole source. Otherwise a step flag makes the second corner
  // relative to the first, and the area is trimmed to the image. For an image 16 wide, columns 20
  // to 30 become 20 to 15, a width of -4, and the call succeeds without drawing.
  if (x1 != kAreaUnset || y1 != kAreaUnset || x2 != kAreaUnset || y2 != kAreaUnset) {
    if (flags & 1) {
      x2 = int32_t(clampSum(x2, x1));
      y2 = int32_t(clampSum(y2, y1));
    }
    sortPair(&x1, &x2);
    sortPair(&y1, &y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 >= src.width) x2 = src.width - 1;
    if (y2 >= src.height) y2 = src.height - 1;
    sx = x1, sy = y1, w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (w <= 0 || h <= 0) return zq_ErrorSetNum(0);
  }
  if (flags & 2) {
    x += gfx.lastX;
    y += gfx.lastY;
  }
  int32_t px, py;
  zq_hGfxMap(&dst, x, y, &px, &py);
  // The alpha argument counts for modes 7 and 9 alone; the rest get 255. Unpacked pixels stay
  // valid here because scratch is destroyed when the function returns.
  zq_hGfxBlit(&dst, px, py, &src, sx, sy, w, h, mode, mode == 9 || mode == 7 ? alpha : 255, blender, param);
  zq_hGfxTouched(&dst);
  return zq_ErrorSetNum(0);
}

// The blend helpers: one mode over a rectangle of the pixel size of the blit
// in progress.
#define ZQ_PUT_HELPER(name, mode)                                                                                  \
  void name(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t srcPitch, int32_t dstPitch,            \
            int32_t alpha, void* blender, void* param) {                                                           \
    blendRect(mode, src, dst, w, h, srcPitch, dstPitch, helperBpp, alpha < 0 ? 255u : uint32_t(alpha),             \
              (BlenderFn)blender, param);                                                                          \
  }
// The numbers are the cases of blend. These functions do not clip, and they take the pixel size
// from helperBpp because their parameters have none. With mode 8 and a null blender, blend returns
// false and the rectangle stays unchanged.
ZQ_PUT_HELPER(zq_hPutTrans, 0)
ZQ_PUT_HELPER(zq_hPutPSet, 1)
ZQ_PUT_HELPER(zq_hPutPReset, 2)
ZQ_PUT_HELPER(zq_hPutAnd, 3)
ZQ_PUT_HELPER(zq_hPutOr, 4)
ZQ_PUT_HELPER(zq_hPutXor, 5)
ZQ_PUT_HELPER(zq_hPutAlpha, 6)
ZQ_PUT_HELPER(zq_hPutAdd, 7)
ZQ_PUT_HELPER(zq_hPutCustom, 8)
ZQ_PUT_HELPER(zq_hPutBlend, 9)
#undef ZQ_PUT_HELPER

}  // extern "C"
