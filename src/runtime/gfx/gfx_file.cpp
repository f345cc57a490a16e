// BSAVE and BLOAD: the screen or an image as a BMP file (by the file name's
// extension), and memory in the classic BSAVE layout (a 0xFD byte, two
// unused words and the 16-bit length; 0xFE and a 32-bit length above 64K).
#include "gfx.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// The file name as a C string; null when it has a NUL inside.
char* fileName(ZQSTRING* name) {
  // An empty name and a failed allocation give null as well. The caller frees the copy.
  intptr_t len = zq_hStrArgLen(name, -1);
  const char* text = zq_hStrArgData(name, -1);
  if (len <= 0 || memchr(text, 0, size_t(len))) return nullptr;
  char* copy = (char*)malloc(size_t(len) + 1);
  if (!copy) return nullptr;
  memcpy(copy, text, size_t(len));
  copy[len] = 0;
  return copy;
}

// Only saving goes by the name, in either letter case; loading looks at the first bytes of the
// file.
bool isBmpName(const char* name) {
  size_t len = strlen(name);
  return len >= 4 && strcasecmp(name + len - 4, ".bmp") == 0;
}

// Values are stored byte by byte, low byte first, so p needs no alignment.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// The pixel's bytes land in the low end of v and the rest stays zero. Coordinates are not checked
// here or in setPixel; callers keep them within the surface.
uint32_t pixelAt(const GfxSurface& s, int32_t x, int32_t y) {
  uint32_t v = 0;
  memcpy(&v, s.pixels + size_t(y) * size_t(s.pitch) + size_t(x) * size_t(s.bpp), size_t(s.bpp));
  return v;
}

void setPixel(const GfxSurface& s, int32_t x, int32_t y, uint32_t v) {
  memcpy(s.pixels + size_t(y) * size_t(s.pitch) + size_t(x) * size_t(s.bpp), &v, size_t(s.bpp));
}

// Returns 0 or the error number: 1 for an unsuitable depth, 3 for a failed write, 4 for no memory.
// With bits at 0 the depth follows the surface, and 16-bit pixels are saved as 24-bit ones.
int32_t writeBmp(FILE* f, const GfxSurface& s, const uint32_t* palette, int32_t bits) {
  if (bits == 0) bits = s.bpp == 1 ? 8 : s.bpp == 2 ? 24 : 32;
  // Palette pixels can only be saved as 8 bits, and 8 bits only from palette pixels; there is no
  // conversion between the two.
  if ((bits == 8) != (s.bpp == 1) || (bits != 8 && bits != 24 && bits != 32)) return 1;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  uint32_t rowBytes = (uint32_t(s.width) * uint32_t(bits / 8) + 3) & ~3u;
  uint32_t paletteBytes = bits == 8 ? 1024 : 0;
  uint32_t offset = 54 + paletteBytes;
  // Fields not set below stay zero, among them the compression, which marks plain pixels.
  uint8_t head[54] = {'B', 'M'};
  put32(head + 2, offset + rowBytes * uint32_t(s.height));
  put32(head + 10, offset);
  put32(head + 14, 40);
  put32(head + 18, uint32_t(s.width));
  put32(head + 22, uint32_t(s.height));
  put16(head + 26, 1);
  put16(head + 28, uint32_t(bits));
  put32(head + 34, rowBytes * uint32_t(s.height));
  put32(head + 38, 2835);
  put32(head + 42, 2835);
  if (fwrite(head, 1, 54, f) != 54) return 3;
  if (bits == 8) {
    uint8_t pal[1024];
    // Written low byte first, 0x00RRGGBB comes out as blue, green, red, zero, the order of a BMP
    // palette.
    for (int i = 0; i < 256; ++i) put32(pal + 4 * i, palette[i] & 0xFFFFFF);
    if (fwrite(pal, 1, 1024, f) != 1024) return 3;
  }
  // Cleared once, because the loop never writes the padding at the end of a row.
  uint8_t* row = (uint8_t*)calloc(rowBytes, 1);
  if (!row) return 4;
  int32_t err = 0;
  // A positive height in the header means that the bottom row comes first.
  for (int32_t y = s.height - 1; y >= 0 && !err; --y) {
    for (int32_t x = 0; x < s.width; ++x) {
      uint32_t v = pixelAt(s, x, y);
      if (bits == 8) row[x] = uint8_t(v);
      else if (bits == 24) {
        uint32_t rgb = s.bpp == 2 ? zq_hGfxFromPixel(v, 2) : v;
        row[3 * x] = uint8_t(rgb), row[3 * x + 1] = uint8_t(rgb >> 8), row[3 * x + 2] = uint8_t(rgb >> 16);
      } else {
        put32(row + 4 * x, v);
      }
    }
    if (fwrite(row, 1, rowBytes, f) != rowBytes) err = 3;
  }
  free(row);
  return err;
}

// A null source stands for the work page. The name is copied before the string is released, since
// the string may be a temporary. The size matters only for the memory layout; a BMP takes its
// extent from the surface.
int32_t bsave(ZQSTRING* file, const void* source, uint32_t size, const void* palette, int32_t bits) {
  char* name = fileName(file);
  zq_hStrDelTemp(file);
  if (!name) return 1;
  int32_t err = 0;
  bool bmp = isBmpName(name);
  GfxSurface s;
  const uint8_t* data = nullptr;
  size_t length = size;
  if (!source) {
    if (!zq_hGfxSurface(nullptr, &s)) err = 1;
    size_t page = size_t(gfx.pitch) * size_t(gfx.height);
    data = s.pixels;
    // A size of zero or beyond the page means the whole page.
    if (!err && (length == 0 || length > page)) length = page;
  } else if (bmp) {
    if (!zq_hGfxImageSurface(source, &s)) err = 1;
  } else {
    data = (const uint8_t*)source;
    if (length == 0) {
      int32_t total = 0;
      // Without a size the source must be an image, whose header tells its total length.
      if (zq_GfxImageInfo32(source, nullptr, nullptr, nullptr, nullptr, nullptr, &total)) err = 1;
      length = size_t(total);
    }
  }
  // The file is opened only once the source has proved valid, so a bad source leaves an existing
  // file as it was.
  FILE* f = err ? nullptr : fopen(name, "wb");
  if (!err && !f) err = 3;
  if (f) {
    if (bmp) {
      const uint32_t* pal = palette ? (const uint32_t*)palette : gfx.palette;
      err = writeBmp(f, s, pal, bits);
    } else {
      uint8_t head[7] = {0xFD};
      size_t headLen = 7;
      // 64000 bytes get the 7-byte header with the length at offset 5; 307200 bytes exceed 16 bits
      // and get the 5-byte one with the length at offset 1.
      if (length > 0xFFFF) {
        head[0] = 0xFE;
        put32(head + 1, uint32_t(length));
        headLen = 5;
      } else {
        put16(head + 5, uint32_t(length));
      }
      if (fwrite(head, 1, headLen, f) != headLen || fwrite(data, 1, length, f) != length) err = 3;
    }
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a write
    // error. An incomplete file is removed.
    if (fclose(f) != 0 && !err) err = 3;
    if (err) remove(name);
  }
  free(name);
  return err;
}

// Reads to the end into a buffer that doubles when full, without asking for the file's size first.
// The caller frees the result. On null, *err is 2 when the file does not open, 3 for a read error
// and 4 when memory runs out or the file is too large.
uint8_t* readAll(const char* name, size_t* length, int32_t* err) {
  FILE* f = fopen(name, "rb");
  if (!f) {
    *err = 2;
    return nullptr;
  }
  size_t cap = 65536, len = 0;
  uint8_t* data = (uint8_t*)malloc(cap);
  while (data) {
    size_t got = fread(data + len, 1, cap - len, f);
    len += got;
    // A short read means the end or an error; ferror tells them apart below, before fclose makes f
    // unusable.
    if (len < cap) break;
    if (cap > (size_t(1) << 30)) {
      free(data);
      data = nullptr;
      break;
    }
    uint8_t* grown = (uint8_t*)realloc(data, cap * 2);
    if (!grown) {
      free(data);
      data = nullptr;
      break;
    }
    data = grown;
    cap *= 2;
  }
  bool failed = ferror(f);
  fclose(f);
  if (!data || failed) {
    free(data);
    *err = data ? 3 : 4;
    return nullptr;
  }
  *length = len;
  return data;
}

// Loads into the work page (dest null), an existing image, or a plain buffer that is first given a
// header. The old flag selects the classic header for that last case.
int32_t loadBmp(const uint8_t* data, size_t length, void* dest, void* palette, bool old) {
  // 54 bytes cover both headers, so the fixed-offset reads below stay inside the data.
  if (length < 54) return 1;
  uint32_t offset = get32(data + 10), infoSize = get32(data + 14);
  int32_t width = int32_t(get32(data + 18)), height = int32_t(get32(data + 22));
  uint32_t bits = get16(data + 28), compression = get32(data + 30);
  bool topDown = height < 0;
  if (topDown) height = -height;
  if (infoSize < 40 || width <= 0 || height <= 0 || width > 65536 || height > 65536 ||
      (bits != 8 && bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
    return 1;
  uint32_t rowBytes = (uint32_t(width) * (bits / 8) + 3) & ~3u;
  // The offset is checked first so that the subtraction cannot wrap.
  if (offset > length || size_t(rowBytes) * size_t(height) > length - offset) return 1;
  uint32_t pal[256] = {};
  if (bits == 8) {
    uint32_t colors = get32(data + 46);
    // A count of zero means a full palette of 256 entries.
    if (colors == 0 || colors > 256) colors = 256;
    size_t at = 14 + infoSize;
    if (at + size_t(colors) * 4 > offset) return 1;
    for (uint32_t i = 0; i < colors; ++i) pal[i] = get32(data + at + 4 * i) & 0xFFFFFF;
  }
  GfxSurface s;
  if (!dest) {
    if (!zq_hGfxSurface(nullptr, &s)) return 1;
    s.clipX1 = s.clipY1 = 0;
    s.clipX2 = s.width - 1;
    s.clipY2 = s.height - 1;
  } else if (!zq_hGfxImageSurface(dest, &s)) {
    // A plain buffer becomes an image of the file's size.
    int32_t bpp = gfx.open ? gfx.bpp : bits == 8 ? 1 : 4;
    // The classic header keeps the width above three low bits of a 16-bit word: 8191 << 3 is
    // 65528, the largest that fits.
    if (old && width > 8191) return 1;
    // A 1 by 1 image supplies a valid header, and only its dimensions are then replaced. In the
    // default layout the pitch is rounded up to 16: 10 pixels of 4 bytes take 48.
    void* made = old ? zq_GfxImageCreateQB(1, 1, 0, bpp * 8, 0) : zq_GfxImageCreate(1, 1, 0, bpp * 8, 0);
    if (!made) return 1;
    size_t header = old ? sizeof(GfxOldImage) : sizeof(GfxImage);
    memcpy(dest, made, header);
    zq_GfxImageDestroy(made);
    if (old) {
      GfxOldImage* h = (GfxOldImage*)dest;
      h->widthBpp = uint16_t(width << 3 | bpp);
      h->height = uint16_t(height);
    } else {
      GfxImage* h = (GfxImage*)dest;
      h->width = uint32_t(width);
      h->height = uint32_t(height);
      h->pitch = (uint32_t(width) * uint32_t(bpp) + 15) & ~15u;
    }
    if (!zq_hGfxImageSurface(dest, &s)) return 1;
  }
  if (bits != 8 && s.bpp == 1) return 1;
  // The pixels stay palette indexes, so the file's colours go to the caller's array of 256 entries
  // or, for the screen, into its palette. An image loaded without an array keeps just the indexes.
  if (bits == 8 && s.bpp == 1) {
    if (palette) {
      memcpy(palette, pal, sizeof pal);
    } else if (!dest && gfx.open) {
      memcpy(gfx.palette, pal, sizeof pal);
    }
  }
  // A larger picture is cropped at the right and bottom; a smaller one leaves the rest of the
  // surface unchanged.
  for (int32_t y = 0; y < height && y < s.height; ++y) {
    // In a bottom-up file of 200 rows, y = 0 takes stored row 199.
    const uint8_t* row = data + offset + size_t(topDown ? y : height - 1 - y) * rowBytes;
    for (int32_t x = 0; x < width && x < s.width; ++x) {
      uint32_t v;
      if (bits == 8) {
        // Palette and 24-bit colours have no alpha, so the high byte is set to 0xFF; 32-bit pixels
        // bring their own.
        v = s.bpp == 1 ? row[x] : zq_hGfxToPixel(pal[row[x]] | 0xFF000000u, s.bpp);
      } else if (bits == 24) {
        uint32_t rgb = uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
        v = zq_hGfxToPixel(rgb | 0xFF000000u, s.bpp);
      } else {
        v = zq_hGfxToPixel(get32(row + 4 * x), s.bpp);
      }
      setPixel(s, x, y, v);
    }
  }
  if (!dest) gfx.dirty = 1;
  return 0;
}

int32_t bload(ZQSTRING* file, void* dest, void* palette, bool old) {
  char* name = fileName(file);
  zq_hStrDelTemp(file);
  if (!name) return 1;
  int32_t err = 0;
  size_t length = 0;
  uint8_t* data = readAll(name, &length, &err);
  free(name);
  if (!data) return err;
  if (length >= 2 && data[0] == 'B' && data[1] == 'M') {
    err = loadBmp(data, length, dest, palette, old);
  } else if (length >= 7 && (data[0] == 0xFD || data[0] == 0xFE)) {
    size_t headLen = data[0] == 0xFD ? 7 : 5;
    size_t count = data[0] == 0xFD ? get16(data + 5) : get32(data + 1);
    // A file shorter than its header claims yields just the bytes it has.
    if (count > length - headLen) count = length - headLen;
    if (!dest) {
      if (!gfx.open) {
        err = 1;
      } else {
        size_t page = size_t(gfx.pitch) * size_t(gfx.height);
        // Bytes beyond the page are dropped, and a short file changes only the start of the page.
        memcpy(gfx.pages[gfx.work], data + headLen, count < page ? count : page);
        gfx.dirty = 1;
      }
    } else {
      memcpy(dest, data + headLen, count);
    }
  } else {
    err = 1;
  }
  free(data);
  return err;
}

}  // namespace

extern "C" {

int32_t zq_GfxBsave(ZQSTRING* file, const void* source, uint32_t size, const void* palette) {
  GFX_GUARD;
  return zq_ErrorSetNum(bsave(file, source, size, palette, 0));
}

// The explicit depth affects BMP files only; the plain entry passes 0 and leaves the choice to
// writeBmp.
int32_t zq_GfxBsaveEx(ZQSTRING* file, const void* source, uint32_t size, const void* palette, int32_t bits) {
  GFX_GUARD;
  return zq_ErrorSetNum(bsave(file, source, size, palette, bits));
}

int32_t zq_GfxBload(ZQSTRING* file, void* dest, void* palette) {
  GFX_GUARD;
  return zq_ErrorSetNum(bload(file, dest, palette, false));
}

// Differs from zq_GfxBload only in the header that a BMP gives to a plain buffer.
int32_t zq_GfxBloadQB(ZQSTRING* file, void* dest, void* palette) {
  GFX_GUARD;
  return zq_ErrorSetNum(bload(file, dest, palette, true));
}

}  // extern "C"
