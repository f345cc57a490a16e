// The built-in fonts: the row (leftmost pixel in bit 7) of a character in an
// 8-pixel-wide cell of height 8 or 16; characters without a glyph are blank.
#ifndef ZQ_GFX_FONT_H
#define ZQ_GFX_FONT_H

unsigned char zq_hGfxFontRow(unsigned char ch, int row, int height);

#endif
