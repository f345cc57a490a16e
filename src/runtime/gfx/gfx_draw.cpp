// DRAW's macro language (U D L R E F G H M B N A TA C P S X) and DRAW STRING
// with the built-in fonts or a font image.
#include "gfx.h"
#include "gfx_font.h"

#include <ctype.h>
#include <math.h>
#include <string.h>

namespace {

// The state that the commands of one DRAW share. It is passed by reference, so a string run by X
// changes the same colour, scale and angle. The position is held in doubles, so fractions left by
// scaling and rotation add up across moves and are rounded only for drawing.
struct DrawPen {
  const GfxSurface* s;
  double x, y;  // page coordinates
  uint32_t pixel;
  double scale;  // S: quarter pixels per unit
  double angle;  // degrees, counter-clockwise
};

struct Reader {
  const char* p;
  const char* end;

  void skipBlanks() {
    while (p < end && (*p == ' ' || *p == ';' || *p == '\t')) ++p;
  }
  bool atEnd() {
    skipBlanks();
    return p >= end;
  }
  // A number, or false when none is written.
  bool number(double* value) {
    // Parsing runs on q, and p moves on only after success. Without a number *value keeps what the
    // caller put there, which is how an omitted count becomes 1.
    skipBlanks();
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q >= end || !(isdigit((unsigned char)*q) || *q == '.')) return false;
    double v = 0;
    while (q < end && isdigit((unsigned char)*q)) v = v * 10 + (*q++ - '0');
    if (q < end && *q == '.') {
      double f = 0.1;
      for (++q; q < end && isdigit((unsigned char)*q); ++q, f /= 10) v += (*q - '0') * f;
    }
    p = q;
    *value = negative ? -v : v;
    return true;
  }
};

// Far-off pen positions stay within what a pixel coordinate holds.
double clampPos(double v) { return v > 1e9 ? 1e9 : v < -1e9 ? -1e9 : v; }

// Clamps nx and ny in place, so the position the caller stores afterwards is limited too. The
// bound of 1e9 fits an int32_t even after rounding.
void lineTo(DrawPen& pen, double& nx, double& ny, bool draw) {
  nx = clampPos(nx);
  ny = clampPos(ny);
  if (draw)
    zq_hGfxLineRaw(pen.s, int32_t(lround(pen.x)), int32_t(lround(pen.y)), int32_t(lround(nx)), int32_t(lround(ny)),
                   pen.pixel, 0xFFFF);
}

// Runs the commands; false on a malformed one. X runs the commands of
// another string, named by the address of its descriptor in the pointer's
// bytes, low byte first (what MKL or MKLONGINT of the address gives).
bool runDraw(DrawPen& pen, Reader r, int depth) {
  // Both prefixes stay set across C, S, A, TA, X and P, and the next movement clears them. They
  // are local, so a B at the end of an X string does not reach the outer one.
  bool penUp = false, returnAfter = false;
  while (!r.atEnd()) {
    char c = char(toupper((unsigned char)*r.p++));
    double n = 1, dx = 0, dy = 0;
    switch (c) {
      case 'B': penUp = true; continue;
      case 'N': returnAfter = true; continue;
      case 'U': dy = -1; break;
      case 'D': dy = 1; break;
      case 'L': dx = -1; break;
      case 'R': dx = 1; break;
      // Diagonals step a full unit on both axes: E10 goes 10 right and 10 up at the default scale.
      // Page y grows downwards, hence -1 for up.
      case 'E': dx = 1, dy = -1; break;
      case 'F': dx = 1, dy = 1; break;
      case 'G': dx = -1, dy = 1; break;
      case 'H': dx = -1, dy = -1; break;
      case 'M': {
        r.skipBlanks();
        // The sign of the first number alone decides for both: M+5,3 is relative, M5,+3 is
        // absolute.
        bool relative = r.p < r.end && (*r.p == '+' || *r.p == '-');
        double mx, my;
        if (!r.number(&mx)) return false;
        r.skipBlanks();
        if (r.p >= r.end || *r.p != ',') return false;
        ++r.p;
        if (!r.number(&my)) return false;
        double nx, ny;
        if (relative) {
          double a = pen.angle * 3.14159265358979 / 180.0, k = pen.scale / 4;
          nx = pen.x + k * (mx * cos(a) + my * sin(a));
          ny = pen.y + k * (-mx * sin(a) + my * cos(a));
        } else {
          // Absolute positions are neither scaled nor rotated, but count from the viewport's
          // corner unless VIEW SCREEN is in force. Images have no such offset.
          int32_t ox = pen.s->isScreen && !gfx.viewScreen ? gfx.viewX1 : 0;
          int32_t oy = pen.s->isScreen && !gfx.viewScreen ? gfx.viewY1 : 0;
          nx = ox + mx;
          ny = oy + my;
        }
        lineTo(pen, nx, ny, !penUp);
        if (!returnAfter) pen.x = nx, pen.y = ny;
        penUp = returnAfter = false;
        continue;
      }
      case 'C':
        if (!r.number(&n)) return false;
        // Going through int64_t lets a negative colour wrap to its 32-bit pattern: -1 becomes
        // 0xFFFFFFFF.
        pen.pixel = zq_hGfxPixelOf(pen.s, uint32_t(int64_t(n)));
        continue;
      case 'S':
        if (!r.number(&n) || n < 0) return false;
        pen.scale = n;
        continue;
      case 'A':
        // Quarter turns; a fraction is dropped, so A1.5 gives 90 degrees.
        if (!r.number(&n) || n < 0 || n > 3) return false;
        pen.angle = 90 * floor(n);
        continue;
      case 'T': {
        if (r.p >= r.end || toupper((unsigned char)*r.p) != 'A') return false;
        ++r.p;
        if (!r.number(&n) || n < -360 || n > 360) return false;
        pen.angle = n;
        continue;
      }
      case 'X': {
        ZQSTRING* sub = nullptr;
        // The address must follow the letter directly: blanks are not skipped, as a byte of the
        // address may itself equal a blank. The depth limit makes a string that runs itself end in
        // an error instead of endless recursion.
        if (r.end - r.p < intptr_t(sizeof sub) || depth >= 16) return false;
        memcpy(&sub, r.p, sizeof sub);
        r.p += sizeof sub;
        if (!sub) return false;
        Reader inner = {zq_hStrArgData(sub, -1), nullptr};
        inner.end = inner.p + zq_hStrArgLen(sub, -1);
        if (!runDraw(pen, inner, depth + 1)) return false;
        continue;
      }
      case 'P': {
        // Fill and border are both required. The flood starts at the rounded pen position and the
        // pen stays there.
        double fill, border;
        if (!r.number(&fill)) return false;
        r.skipBlanks();
        if (r.p >= r.end || *r.p != ',') return false;
        ++r.p;
        if (!r.number(&border)) return false;
        zq_hGfxFlood(pen.s, int32_t(lround(pen.x)), int32_t(lround(pen.y)),
                     zq_hGfxPixelOf(pen.s, uint32_t(int64_t(fill))), zq_hGfxPixelOf(pen.s, uint32_t(int64_t(border))),
                     nullptr, 0);
        continue;
      }
      default: return false;
    }
    // The result is ignored on purpose, since the count is optional: R alone moves one unit, and a
    // negative count moves the opposite way.
    r.number(&n);
    // With S8 and angle 90, R10 gives k = 10 * 8 / 4 = 20, which turns (1, 0) into a move of 20
    // pixels straight up.
    double a = pen.angle * 3.14159265358979 / 180.0, k = n * pen.scale / 4;
    double nx = pen.x + k * (dx * cos(a) + dy * sin(a));
    double ny = pen.y + k * (-dx * sin(a) + dy * cos(a));
    lineTo(pen, nx, ny, !penUp);
    if (!returnAfter) pen.x = nx, pen.y = ny;
    penUp = returnAfter = false;
  }
  return true;
}

int32_t builtinHeight() { return gfx.open && gfx.height >= 400 ? 16 : 8; }

}  // namespace

extern "C" {

// Each call starts afresh from the last point with the foreground colour, scale 4 and angle 0.
// After a malformed command, what was drawn before it stays and the last point is still updated.
// The string is released last because the reader points into its bytes.
void zq_GfxDraw(void* target, ZQSTRING* commands) {
  GFX_GUARD;
  GfxSurface s;
  Reader r = {zq_hStrArgData(commands, -1), nullptr};
  r.end = r.p + zq_hStrArgLen(commands, -1);
  if (!zq_hGfxSurface(target, &s)) {
    zq_hStrDelTemp(commands);
    return;
  }
  int32_t px, py;
  zq_hGfxMap(&s, gfx.lastX, gfx.lastY, &px, &py);
  DrawPen pen = {&s, double(px), double(py), zq_hGfxPixelOf(&s, gfx.foreground), 4.0, 0.0};
  if (!runDraw(pen, r, 0)) zq_ErrorSetNum(1);
  float lx, ly;
  zq_hGfxUnmap(&s, float(pen.x), float(pen.y), &lx, &ly);
  gfx.lastX = lx;
  gfx.lastY = ly;
  zq_hGfxTouched(&s);
  zq_hStrDelTemp(commands);
}

// Draws one line of text with its upper left corner at the given point. That start, not the end of
// the text, becomes the last point.
intptr_t zq_GfxDrawString(void* target, float x, float y, int32_t flags, ZQSTRING* text, uint32_t color,
                          const void* font, int32_t mode, void* helper, void* blender, void* param) {
  GFX_GUARD;
  (void)helper;
  intptr_t len = zq_hStrArgLen(text, -1);
  const unsigned char* chars = (const unsigned char*)zq_hStrArgData(text, -1);
  GfxSurface s;
  int32_t err = 0;
  if (!zq_hGfxSurface(target, &s)) {
    err = 1;
  } else {
    if (flags & 1) {
      x += gfx.lastX;
      y += gfx.lastY;
    }
    int32_t px, py;
    zq_hGfxMap(&s, x, y, &px, &py);
    if (!font) {
      int32_t h = builtinHeight();
      uint32_t pixel = zq_hGfxPixelOf(&s, zq_hGfxColorArg(color, flags, false));
      for (intptr_t i = 0; i < len; ++i, px += 8) {
        // px only grows, so nothing after this character can be visible.
        if (px > s.clipX2) break;
        for (int32_t row = 0; row < h; ++row) {
          unsigned char bits = zq_hGfxFontRow(chars[i], row, h);
          for (int32_t col = 0; bits && col < 8; ++col)
            if (bits & (0x80 >> col)) zq_hGfxPlot(&s, px + col, py + row, pixel);
        }
      }
    } else {
      GfxSurface f;
      // Row 0 of a font image holds its description and the glyphs start at row 1, so at least two
      // rows are needed.
      if (!zq_hGfxImageSurface(font, &f) || f.height < 2 || f.bpp != s.bpp) {
        err = 1;
      } else {
        const uint8_t* head = f.pixels;
        int32_t first = head[1], last = head[2];
        // Byte 0 is zero, bytes 1 and 2 are the first and last character, then comes one width
        // byte for each. Characters 32 to 34 take 3 + 3 = 6 bytes, which must fit in the row.
        if (head[0] != 0 || last < first || 3 + (last - first + 1) > f.pitch) {
          err = 1;
        } else {
          // Font images carry their own colours, so the colour argument serves as the blit's alpha
          // value.
          int32_t alpha = int32_t(color);
          for (intptr_t i = 0; i < len; ++i) {
            int32_t ch = chars[i];
            // A character the font lacks is skipped and takes no space.
            if (ch < first || ch > last) continue;
            int32_t offset = 0;
            // Glyphs lie side by side, so the widths before this one add up to its column: with
            // widths 5, 6 and 7 the third starts at 11.
            for (int32_t k = first; k < ch; ++k) offset += head[3 + k - first];
            int32_t w = head[3 + ch - first];
            if (offset + w > f.width) break;
            zq_hGfxBlit(&s, px, py, &f, offset, 1, w, f.height - 1, mode, alpha, blender, param);
            px += w;
          }
        }
      }
    }
    gfx.lastX = x;
    gfx.lastY = y;
    zq_hGfxTouched(&s);
  }
  zq_hStrDelTemp(text);
  return zq_ErrorSetNum(err);
}

}  // extern "C"
