/* The Zorquil graphics library (libzqgfx): the procedures that the graphics
   statements call. A null target or source is the work page of the screen. */
#ifndef ZQ_GFX_H_PUBLIC
#define ZQ_GFX_H_PUBLIC

#include "zq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Screens and pages */
int32_t zq_GfxScreen(int32_t mode, int32_t depth, int32_t pages, int32_t flags, int32_t refresh);
/* C linkage allows no overloads, so each variant has a name of its own. This one takes the active
   and visible page where zq_GfxScreen takes depth, page count, flags and refresh. */
int32_t zq_GfxScreenQB(int32_t mode, int32_t active, int32_t visible);
int32_t zq_GfxScreenRes(int32_t width, int32_t height, int32_t depth, int32_t pages, int32_t flags, int32_t refresh);
/* The window paints the visible page, while a null drawing target means the work page, so a
   program can draw on one page and show another. */
int32_t zq_GfxPageSet(int32_t active, int32_t visible);
int32_t zq_GfxFlip(int32_t from, int32_t to);
int32_t zq_GfxWaitVSync(void);
void zq_GfxLock(void);
void zq_GfxUnlock(int32_t first, int32_t last);
void* zq_GfxScreenPtr(void);
void zq_GfxSetWindowTitle(ZQSTRING* title);
void zq_GfxScreenInfo32(int32_t* w, int32_t* h, int32_t* depth, int32_t* bpp, int32_t* pitch, int32_t* rate,
                        ZQSTRING* driver);
/* Same outputs as the 32-bit form but through int64_t pointers. The caller's variables must have
   the matching width, because eight bytes are stored through each of these pointers. */
void zq_GfxScreenInfo64(int64_t* w, int64_t* h, int64_t* depth, int64_t* bpp, int64_t* pitch, int64_t* rate,
                        ZQSTRING* driver);
int32_t zq_GfxScreenList(int32_t depth);
int32_t zq_GfxEvent(void* event);
void zq_GfxControl_s(int32_t what, ZQSTRING* text);
/* The four parameters are pointers, so one call can both take values in and hand results back
   through the same variables. */
void zq_GfxControl_i32(int32_t what, int32_t* p1, int32_t* p2, int32_t* p3, int32_t* p4);
void zq_GfxControl_i64(int32_t what, int64_t* p1, int64_t* p2, int64_t* p3, int64_t* p4);
/* The name is a plain C string, not a ZQSTRING descriptor as in zq_GfxSetWindowTitle. */
void* zq_GfxGetGLProcAddress(const char* name);
/* buttons points to an intptr_t, whose size follows the target's pointers, while the axes are
   floats on each target. */
int32_t zq_GfxGetJoystick(int32_t id, intptr_t* buttons, float* a1, float* a2, float* a3, float* a4, float* a5,
                          float* a6, float* a7, float* a8);
int32_t zq_GfxStickQB(int32_t axis);
int32_t zq_GfxStrigQB(int32_t button);

/* Palette */
void zq_GfxPalette(int32_t index, int32_t color, int32_t green, int32_t blue);
/* No element count is passed, so the caller must supply an array long enough for the palette in
   use. */
void zq_GfxPaletteUsing(const int32_t* values);
void zq_GfxPaletteUsing64(const int64_t* values);
void zq_GfxPaletteGet(int32_t index, int32_t* color, int32_t* green, int32_t* blue);
void zq_GfxPaletteGet64(int32_t index, int64_t* color, int64_t* green, int64_t* blue);
void zq_GfxPaletteGetUsing(int32_t* values);
void zq_GfxPaletteGetUsing64(int64_t* values);

/* Drawing */
void zq_GfxPset(void* target, float x, float y, uint32_t color, int32_t flags, int32_t isPreset);
uint32_t zq_GfxPoint(void* target, float x, float y);
void zq_GfxLine(void* target, float x1, float y1, float x2, float y2, uint32_t color, int32_t mode, uint32_t style,
                int32_t flags);
void zq_GfxEllipse(void* target, float x, float y, float radius, uint32_t color, float aspect, float start, float end,
                   int32_t fill, int32_t flags);
/* Both a colour and a pattern have a place in the signature; isPattern tells which kind of fill is
   meant. */
void zq_GfxPaint(void* target, float x, float y, uint32_t color, uint32_t border, ZQSTRING* pattern,
                 int32_t isPattern, int32_t flags);
void zq_GfxDraw(void* target, ZQSTRING* commands);
intptr_t zq_GfxDrawString(void* target, float x, float y, int32_t flags, ZQSTRING* text, uint32_t color,
                          const void* font, int32_t mode, void* helper, void* blender, void* param);
void zq_GfxView(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill, uint32_t border, int32_t flags);
void zq_GfxWindow(float x1, float y1, float x2, float y2, int32_t flags);
float zq_GfxPMap(float coord, int32_t func);
float zq_GfxCursor(int32_t what);

/* Images */
void* zq_GfxImageCreate(int32_t width, int32_t height, uint32_t color, int32_t depth, int32_t flags);
void* zq_GfxImageCreateQB(int32_t width, int32_t height, uint32_t color, int32_t depth, int32_t flags);
void zq_GfxImageDestroy(const void* image);
/* pixels receives an address, so it has the same type in both widths of this call; only the
   integer outputs differ. */
int32_t zq_GfxImageInfo32(const void* image, int32_t* width, int32_t* height, int32_t* bypp, int32_t* pitch,
                          void** pixels, int32_t* size);
int32_t zq_GfxImageInfo64(const void* image, int64_t* width, int64_t* height, int64_t* bypp, int64_t* pitch,
                          void** pixels, int64_t* size);
/* Sizes are given in bits per pixel. There is a width but no height or pitch, so a caller
   converting a whole image steps src and dst itself for each row. */
void zq_GfxImageConvertRow(const void* src, int32_t srcBits, void* dst, int32_t dstBits, int32_t width,
                           int32_t isRgb);
/* dest is the raw address to store at, and array is the descriptor of the array passed beside it. */
int32_t zq_GfxGet(const void* source, float x1, float y1, float x2, float y2, void* dest, int32_t flags,
                  ZQARRAY* array);
int32_t zq_GfxGetQB(const void* source, float x1, float y1, float x2, float y2, void* dest, int32_t flags,
                    ZQARRAY* array);
/* The position on the target is in float coordinates, but the source rectangle is in whole
   numbers. alpha, blender and param match the last parameters of the blend helpers below. */
int32_t zq_GfxPut(void* target, float x, float y, const void* source, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, int32_t flags, int32_t mode, void* helper, int32_t alpha, void* blender, void* param);
int32_t zq_GfxBsave(ZQSTRING* file, const void* source, uint32_t size, const void* palette);
int32_t zq_GfxBsaveEx(ZQSTRING* file, const void* source, uint32_t size, const void* palette, int32_t bits);
int32_t zq_GfxBload(ZQSTRING* file, void* dest, void* palette);
int32_t zq_GfxBloadQB(ZQSTRING* file, void* dest, void* palette);

/* The PUT blend helpers */
#define ZQ_GFX_PUT_HELPER(name)                                                                              \
  void name(const uint8_t* src, uint8_t* dst, int32_t w, int32_t h, int32_t srcPitch, int32_t dstPitch, \
            int32_t alpha, void* blender, void* param)
/* All ten helpers share one signature, so any of them fits the helper argument of zq_GfxPut. That
   argument is an untyped pointer, so the compiler will not notice a helper whose parameters
   differ. Source and target have separate pitches because their rows can be different distances
   apart. */
ZQ_GFX_PUT_HELPER(zq_hPutTrans);
ZQ_GFX_PUT_HELPER(zq_hPutPSet);
ZQ_GFX_PUT_HELPER(zq_hPutPReset);
ZQ_GFX_PUT_HELPER(zq_hPutAnd);
ZQ_GFX_PUT_HELPER(zq_hPutOr);
ZQ_GFX_PUT_HELPER(zq_hPutXor);
ZQ_GFX_PUT_HELPER(zq_hPutAlpha);
ZQ_GFX_PUT_HELPER(zq_hPutBlend);
ZQ_GFX_PUT_HELPER(zq_hPutAdd);
ZQ_GFX_PUT_HELPER(zq_hPutCustom);
#undef ZQ_GFX_PUT_HELPER

#ifdef __cplusplus
}
#endif

#endif
