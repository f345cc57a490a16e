// The window: an Xlib window that shows the visible page, opened with the
// screen when a display is available. A thread of its own owns the display:
// it takes the events (keys into INKEY's buffer and MULTIKEY's table, the
// mouse, the close button) and repaints the window when the page changed.
// Without a display every hook stays off and the screen lives in memory.
#include "gfx.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Opens an X11 window the size of the screen and serves it from one thread, which about every 8 ms
// carries out requests, takes events and copies the visible page to the window if it changed. The
// hooks make no Xlib calls: under gfx.lock they read input from this shared state or leave request
// flags in it. The connection passes from the opening call to the thread and, after the join, to
// the closing call, so one thread at a time uses it. The hook table depends on gfx.win and must be
// filled again after opening or closing.
struct GfxWindowState {
  Display* display;
  Window window;
  Atom wmDelete;
  GC gc;
  XImage* image;
  Cursor blank;
  int32_t width, height, desktopW, desktopH;
  pthread_t thread;
  volatile int32_t quit;
  // Guarded by gfx.lock.
  int32_t keys[64];
  int32_t keyHead, keyCount;
  uint8_t down[128];
  int32_t mouseX, mouseY, buttons, wheel;
  bool mouseIn;
  bool titleChanged, warp, cursorChanged, cursorHidden;
  int32_t warpX, warpY;
};

namespace {

void sleepMicros(long us) {
  struct timespec t = {us / 1000000, (us % 1000000) * 1000};
  // nanosleep writes the time still left back into t, so a sleep cut short by a signal goes on
  // with the remainder instead of starting over.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The PC scan code of a key, 0 for none.
int32_t scanCodeOf(KeySym sym) {
  static const char rows[4][14] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const int32_t rowStart[4] = {2, 16, 30, 44};
  // Shift or Caps Lock yields the capital's keysym; folding it gives both cases one code. 'D'
  // becomes 'd', found in row 2 at index 2, so 30 + 2 = 32.
  if (sym >= 'A' && sym <= 'Z') sym += 'a' - 'A';
  for (int r = 0; r < 4; ++r)
    for (int i = 0; rows[r][i]; ++i)
      if (KeySym(rows[r][i]) == sym) return rowStart[r] + i;
  if (sym >= XK_F1 && sym <= XK_F10) return 59 + int32_t(sym - XK_F1);
  switch (sym) {
    case XK_Escape: return 1;
    case XK_BackSpace: return 14;
    case XK_Tab: return 15;
    case XK_Return: case XK_KP_Enter: return 28;
    case XK_Control_L: case XK_Control_R: return 29;
    case XK_Shift_L: return 42;
    case XK_backslash: return 43;
    case XK_Shift_R: return 54;
    case XK_Alt_L: case XK_Alt_R: return 56;
    case XK_space: return 57;
    case XK_Caps_Lock: return 58;
    case XK_Home: return 71;
    case XK_Up: return 72;
    case XK_Page_Up: return 73;
    case XK_Left: return 75;
    case XK_Right: return 77;
    case XK_End: return 79;
    case XK_Down: return 80;
    case XK_Page_Down: return 81;
    case XK_Insert: return 82;
    case XK_Delete: return 83;
    case XK_F11: return 87;
    case XK_F12: return 88;
    default: return 0;
  }
}

// The caller holds gfx.lock. When 64 keys wait, the new one is dropped and the older ones stay;
// otherwise it lands behind the last, so head 60 with 6 waiting gives slot 66 % 64 = 2.
void pushKey(GfxWindowState* w, int32_t code) {
  if (w->keyCount == 64) return;
  w->keys[(w->keyHead + w->keyCount++) % 64] = code;
}

void handleEvent(GfxWindowState* w, XEvent& ev, bool* repaint) {
  switch (ev.type) {
    case Expose: *repaint = true; break;
    case KeyPress:
    case KeyRelease: {
      char text[8];
      KeySym sym = 0;
      int n = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
      int32_t code = scanCodeOf(sym);
      // Both press and release pass here, which keeps the table current for multikey. Code 0 is
      // skipped, and the largest code, 88, fits the 128 entries.
      if (code) w->down[code] = ev.type == KeyPress;
      if (ev.type != KeyPress) break;
      // A key with one byte of text is queued as 0 to 255. Others from code 59 up carry the scan
      // code above a low byte of 255: Up gives 72 << 8 | 255 = 18687. Shift and Control alone
      // queue nothing.
      if (n == 1) pushKey(w, (unsigned char)text[0]);
      else if (code && (code >= 59 || code == 71 || code == 79)) pushKey(w, code << 8 | 255);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      // X numbers the buttons left 1, middle 2, right 3, while the mask has left 1, right 2,
      // middle 4. Wheel steps arrive as buttons 4 and 5 and get bit 0, so they leave the mask
      // alone.
      int32_t bit = ev.xbutton.button == 1 ? 1 : ev.xbutton.button == 3 ? 2 : ev.xbutton.button == 2 ? 4 : 0;
      if (ev.type == ButtonPress && ev.xbutton.button == 4) w->wheel++;
      if (ev.type == ButtonPress && ev.xbutton.button == 5) w->wheel--;
      if (ev.type == ButtonPress) w->buttons |= bit;
      else w->buttons &= ~bit;
      w->mouseX = ev.xbutton.x;
      w->mouseY = ev.xbutton.y;
      break;
    }
    case MotionNotify:
      w->mouseX = ev.xmotion.x;
      w->mouseY = ev.xmotion.y;
      w->mouseIn = true;
      break;
    case EnterNotify: w->mouseIn = true; break;
    case LeaveNotify: w->mouseIn = false; break;
    case ClientMessage:
      // The close button does not end the program; it queues the key code 27647, which the program
      // reads like any other key.
      if (Atom(ev.xclient.data.l[0]) == w->wmDelete) pushKey(w, 'k' << 8 | 255);
      break;
    default: break;
  }
}

const char* titleText() {
  return gfx.title ? gfx.title : program_invocation_short_name;
}

void paint(GfxWindowState* w) {
  uint32_t* out = (uint32_t*)w->image->data;
  const uint8_t* page = gfx.pages[gfx.visible];
  for (int32_t y = 0; y < w->height; ++y) {
    // Page rows are gfx.pitch bytes apart, but the image's rows are exactly width pixels, so the
    // two offsets are computed separately.
    const uint8_t* row = page + size_t(y) * size_t(gfx.pitch);
    uint32_t* dst = out + size_t(y) * size_t(w->width);
    for (int32_t x = 0; x < w->width; ++x) {
      uint32_t v = 0;
      // gfx.bpp counts bytes here. v starts at zero, so the bytes a narrow pixel does not fill
      // stay clear.
      memcpy(&v, row + size_t(x) * size_t(gfx.bpp), size_t(gfx.bpp));
      dst[x] = zq_hGfxRgbOf(v, gfx.bpp);
    }
  }
  XPutImage(w->display, w->window, w->gc, w->image, 0, 0, 0, 0, unsigned(w->width), unsigned(w->height));
  // The thread sleeps after painting, so without the flush the image could wait in Xlib's output
  // buffer.
  XFlush(w->display);
}

void* windowThread(void* arg) {
  GfxWindowState* w = (GfxWindowState*)arg;
  bool repaint = true;
  while (!w->quit) {
    pthread_mutex_lock(&gfx.lock);
    // Requests from other threads are carried out and their flags cleared under the lock that
    // guards their setting, so none is lost in between.
    if (w->titleChanged) {
      XStoreName(w->display, w->window, titleText());
      w->titleChanged = false;
    }
    if (w->warp) {
      XWarpPointer(w->display, None, w->window, 0, 0, 0, 0, w->warpX, w->warpY);
      w->warp = false;
    }
    if (w->cursorChanged) {
      if (w->cursorHidden) XDefineCursor(w->display, w->window, w->blank);
      else XUndefineCursor(w->display, w->window);
      w->cursorChanged = false;
    }
    // XPending returns without blocking when no event is there, and flushes the requests made
    // above before it reports zero.
    while (XPending(w->display)) {
      XEvent ev;
      XNextEvent(w->display, &ev);
      handleEvent(w, ev, &repaint);
    }
    // The lock is released before painting, so the input hooks need not wait for a whole frame to
    // be copied.
    pthread_mutex_unlock(&gfx.lock);
    // The order of the two tests matters: while lockCount is nonzero the exchange is not reached,
    // so dirty stays set and the change is painted after the unlock.
    if (gfx.lockCount == 0 && __atomic_exchange_n(&gfx.dirty, 0, __ATOMIC_ACQ_REL)) repaint = true;
    if (repaint) {
      paint(w);
      repaint = false;
    }
    sleepMicros(8000);
  }
  return nullptr;
}

// Returns -1 when the queue is empty and wait is zero, or when there is no window. Otherwise it
// polls every 5 ms, taking the lock anew each time so that the window thread can add keys.
int32_t readKey(int32_t wait) {
  for (;;) {
    pthread_mutex_lock(&gfx.lock);
    GfxWindowState* w = gfx.win;
    int32_t key = -1;
    if (w && w->keyCount) {
      key = w->keys[w->keyHead];
      w->keyHead = (w->keyHead + 1) % 64;
      w->keyCount--;
    }
    pthread_mutex_unlock(&gfx.lock);
    if (key >= 0 || !wait || !w) return key;
    sleepMicros(5000);
  }
}

bool keyWaiting() {
  pthread_mutex_lock(&gfx.lock);
  bool waiting = gfx.win && gfx.win->keyCount > 0;
  pthread_mutex_unlock(&gfx.lock);
  return waiting;
}

// Gives -1 for down and 0 for up. A missing window or a code outside 0 to 127 counts as up, which
// lets this hook stay installed without a window.
int32_t multikey(int32_t scancode) {
  pthread_mutex_lock(&gfx.lock);
  int32_t down = gfx.win && scancode >= 0 && scancode < 128 && gfx.win->down[scancode] ? -1 : 0;
  pthread_mutex_unlock(&gfx.lock);
  return down;
}

int32_t getMouse(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clip) {
  pthread_mutex_lock(&gfx.lock);
  GfxWindowState* w = gfx.win;
  bool in = w && w->mouseIn;
  int32_t values[5] = {-1, -1, -1, -1, -1};
  // With the pointer outside the window every output stays -1 and the result is 1.
  if (in) {
    values[0] = w->mouseX;
    values[1] = w->mouseY;
    values[2] = w->wheel;
    values[3] = w->buttons;
    values[4] = 0;
  }
  pthread_mutex_unlock(&gfx.lock);
  int32_t* outs[5] = {x, y, wheel, buttons, clip};
  for (int i = 0; i < 5; ++i)
    if (outs[i]) *outs[i] = values[i];
  return in ? 0 : 1;
}

int32_t setMouse(int32_t x, int32_t y, int32_t visibility, int32_t clip) {
  (void)clip;
  pthread_mutex_lock(&gfx.lock);
  GfxWindowState* w = gfx.win;
  if (w) {
    // INT32_MIN means "keep this coordinate": x = 100 with y = INT32_MIN warps to column 100 at
    // the last known mouseY. If both are INT32_MIN the pointer is not moved.
    if (x != INT32_MIN || y != INT32_MIN) {
      w->warpX = x == INT32_MIN ? w->mouseX : x;
      w->warpY = y == INT32_MIN ? w->mouseY : y;
      w->warp = true;
    }
    if (visibility == 0 || visibility == 1) {
      w->cursorHidden = visibility == 0;
      w->cursorChanged = true;
    }
  }
  pthread_mutex_unlock(&gfx.lock);
  return w ? 0 : 1;
}

}  // namespace

extern "C" {

bool zq_hGfxWindowOpen(void) {
  const char* name = getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  int depth = DefaultDepth(display, screen);
  // paint stores its 32-bit colours directly in the image, so only a visual with exactly this
  // channel layout is accepted; any other leaves the screen in memory.
  if (visual->c_class != TrueColor || depth < 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    XCloseDisplay(display);
    return false;
  }
  // Zeroed memory is the valid starting state: empty key queue, no key down, no request pending,
  // quit unset.
  GfxWindowState* w = (GfxWindowState*)calloc(1, sizeof(GfxWindowState));
  char* pixels = (char*)calloc(size_t(gfx.width) * size_t(gfx.height), 4);
  if (!w || !pixels) {
    free(w);
    free(pixels);
    XCloseDisplay(display);
    return false;
  }
  w->display = display;
  w->width = gfx.width;
  w->height = gfx.height;
  w->desktopW = DisplayWidth(display, screen);
  w->desktopH = DisplayHeight(display, screen);
  w->window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(gfx.width),
                                  unsigned(gfx.height), 0, BlackPixel(display, screen), BlackPixel(display, screen));
  XSizeHints* hints = XAllocSizeHints();
  if (hints) {
    // Equal minimum and maximum sizes ask the window manager not to offer resizing, since paint
    // works with a fixed width and height.
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = gfx.width;
    hints->min_height = hints->max_height = gfx.height;
    XSetWMNormalHints(display, w->window, hints);
    XFree(hints);
  }
  XStoreName(display, w->window, titleText());
  w->wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // Without this protocol the window manager would cut the connection on close instead of sending
  // the ClientMessage that handleEvent turns into a key.
  XSetWMProtocols(display, w->window, &w->wmDelete, 1);
  // Events must be selected before the window is mapped, or the MapNotify awaited below could be
  // missed.
  XSelectInput(display, w->window,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask);
  w->gc = XCreateGC(display, w->window, 0, nullptr);
  // The image takes over the pixel buffer, and XDestroyImage later frees both.
  w->image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, pixels, unsigned(gfx.width),
                          unsigned(gfx.height), 32, 0);
  static char empty[1] = {0};
  Pixmap none = XCreateBitmapFromData(display, w->window, empty, 1, 1);
  XColor black = {};
  // The single mask bit is clear, so the cursor draws nothing.
  w->blank = XCreatePixmapCursor(display, none, none, &black, &black, 0, 0);
  XFreePixmap(display, none);
  XMapWindow(display, w->window);
  for (;;) {
    XEvent ev;
    XWindowEvent(display, w->window, StructureNotifyMask, &ev);
    if (ev.type == MapNotify) break;
  }
  XFlush(display);
  gfx.win = w;
  if (pthread_create(&w->thread, nullptr, windowThread, w) != 0) {
    gfx.win = nullptr;
    XDestroyImage(w->image);
    XDestroyWindow(display, w->window);
    XCloseDisplay(display);
    free(w);
    return false;
  }
  return true;
}

void zq_hGfxWindowClose(void) {
  GfxWindowState* w = gfx.win;
  if (!w) return;
  w->quit = 1;
  // Join without holding gfx.lock: the thread takes it in each round and could not finish
  // otherwise.
  pthread_join(w->thread, nullptr);
  // Clearing gfx.win under the lock lets a hook already using the state finish before it is freed
  // below.
  pthread_mutex_lock(&gfx.lock);
  gfx.win = nullptr;
  pthread_mutex_unlock(&gfx.lock);
  XDestroyImage(w->image);
  XFreeCursor(w->display, w->blank);
  XFreeGC(w->display, w->gc);
  XDestroyWindow(w->display, w->window);
  XCloseDisplay(w->display);
  free(w);
}

void zq_hGfxWindowTitle(void) {
  pthread_mutex_lock(&gfx.lock);
  if (gfx.win) gfx.win->titleChanged = true;
  pthread_mutex_unlock(&gfx.lock);
}

void zq_hGfxWindowHooks(RtGfxHooks* hooks) {
  bool on = gfx.win != nullptr;
  hooks->readKey = on ? readKey : nullptr;
  hooks->keyWaiting = on ? keyWaiting : nullptr;
  // A screen without a window has a keyboard on which no key is down.
  hooks->multikey = multikey;
  hooks->getMouse = on ? getMouse : nullptr;
  hooks->setMouse = on ? setMouse : nullptr;
}

bool zq_hGfxWindowDesktop(int32_t* w, int32_t* h) {
  if (gfx.win) {
    *w = gfx.win->desktopW;
    *h = gfx.win->desktopH;
    return true;
  }
  const char* name = getenv("DISPLAY");
  Display* display = name && *name ? XOpenDisplay(nullptr) : nullptr;
  if (!display) return false;
  *w = DisplayWidth(display, DefaultScreen(display));
  *h = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
  return true;
}

// One frame of 60 Hz: until the next multiple of 1/60 s.
void zq_hGfxFrameWait(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Taking the seconds modulo 1000 keeps us below 1000000000, within a 32-bit long.
  long us = long(t.tv_nsec / 1000) + long(t.tv_sec % 1000) * 1000000;
  // At us = 40000 the remainder is 6666, so the sleep is 10001 microseconds. Exactly on a boundary
  // it is a full frame.
  sleepMicros(16667 - us % 16667);
}

}  // extern "C"
