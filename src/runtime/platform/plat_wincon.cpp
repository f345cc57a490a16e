// The classic console writer of the Windows console: text becomes character
// cells written at the cursor inside the VIEW PRINT rows, with BEL, BS, TAB,
// CR and LF interpreted here, scrolling of the text region, and the window
// kept on the region. Screen statements work on the screen buffer directly,
// so nothing depends on the console understanding terminal sequences.
#include "zq_plat.h"

#include <string.h>
#include <windows.h>

namespace {

constexpr size_t kChunk = 1024;

// A line break written on the region's last row that is carried out only by
// the next write, so that the bottom row is not scrolled away early.
bool newlinePending = false;

HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// The view: columns 0 to the buffer's width - 1, the window's rows.
bool viewOf(HANDLE out, CONSOLE_SCREEN_BUFFER_INFO& info, SMALL_RECT& view) {
  DWORD mode;
  if (out == INVALID_HANDLE_VALUE || out == nullptr || !GetConsoleMode(out, &mode) ||
      !GetConsoleScreenBufferInfo(out, &info))
    return false;
  view = {0, info.srWindow.Top, (SHORT)(info.dwSize.X - 1), info.srWindow.Bottom};
  return view.Right > view.Left && view.Bottom > view.Top;
}

struct Writer {
  HANDLE out;
  SMALL_RECT view;
  SMALL_RECT region;  // screen coordinates
  bool restricted;    // the region is not the whole view
  int bufferWidth, bufferHeight;
  WORD attribute;
  int column, row;    // the cursor, screen coordinates

  int width() const { return region.Right - region.Left + 1; }
  int height() const { return region.Bottom - region.Top + 1; }

  void clearRows(int from, int to) {
    for (int y = from; y <= to; ++y) {
      COORD at = {region.Left, (SHORT)y};
      DWORD done;
      FillConsoleOutputAttribute(out, attribute, (DWORD)width(), at, &done);
      FillConsoleOutputCharacterA(out, ' ', (DWORD)width(), at, &done);
    }
  }

  // Moves the rectangle's rows up by n, blanks coming in below.
  void moveUp(SMALL_RECT rect, int n) {
    CHAR_INFO fill;
    fill.Char.AsciiChar = ' ';
    fill.Attributes = attribute;
    SMALL_RECT from = {rect.Left, (SHORT)(rect.Top + n), rect.Right, rect.Bottom};
    COORD to = {rect.Left, rect.Top};
    ScrollConsoleScreenBufferA(out, &from, &rect, to, &fill);
  }

  void scroll(int n) {
    if (n <= 0)
      return;
    if (restricted) {
      if (n < height())
        moveUp(region, n);
      else
        clearRows(region.Top, region.Bottom);
    } else {
      // Rows of the buffer below the region are taken first.
      int below = bufferHeight - 1 - region.Bottom;
      int slide = below < n ? below : n;
      if (slide > 0) {
        region.Top = (SHORT)(region.Top + slide);
        region.Bottom = (SHORT)(region.Bottom + slide);
        n -= slide;
      }
      if (n == 0)
        return;
      if (n >= bufferHeight) {
        clearRows(region.Top, region.Bottom);
      } else {
        SMALL_RECT all = {0, 0, (SHORT)(bufferWidth - 1), (SHORT)(bufferHeight - 1)};
        moveUp(all, n);
      }
    }
    row = region.Bottom;
  }

  void scrollIntoRegion() {
    if (row > region.Bottom)
      scroll(row - region.Bottom);
  }

  template <typename Unit>
  bool writeCells(const Unit* text, int count) {
    CHAR_INFO cells[kChunk];
    for (int i = 0; i < count; ++i) {
      if constexpr (sizeof(Unit) == 1)
        cells[i].Char.AsciiChar = (CHAR)text[i];
      else
        cells[i].Char.UnicodeChar = (WCHAR)text[i];
      cells[i].Attributes = attribute;
    }
    COORD size = {(SHORT)count, 1};
    COORD origin = {0, 0};
    SMALL_RECT target = {(SHORT)column, (SHORT)row, (SHORT)(column + count - 1), (SHORT)row};
    if constexpr (sizeof(Unit) == 1)
      return WriteConsoleOutputA(out, cells, size, origin, &target) != 0;
    else
      return WriteConsoleOutputW(out, cells, size, origin, &target) != 0;
  }

  // A chunk in pieces that each fit the rest of the cursor's row.
  template <typename Unit>
  void writeChunk(const Unit* text, size_t count) {
    while (count > 0) {
      scrollIntoRegion();
      size_t room = (size_t)(region.Right - column + 1);
      size_t piece = count < room ? count : room;
      if (!writeCells(text, (int)piece))
        return;
      text += piece;
      count -= piece;
      column += (int)piece;
      if (column > region.Right) {
        column = region.Left;
        ++row;
      }
    }
  }

  template <typename Unit>
  void format(const Unit* text, size_t count) {
    if (width() <= 0 || count == 0)
      return;
    Unit chunk[kChunk];
    size_t used = 0;
    // Where the chunk's end leaves the cursor, for TAB stops.
    int at = column;
    auto flush = [&] {
      writeChunk(chunk, used);
      used = 0;
      at = column;
    };
    auto add = [&](Unit unit) {
      if (used == kChunk)
        flush();
      chunk[used++] = unit;
      if (++at > region.Right)
        at = region.Left;
    };
    for (size_t i = 0; i < count; ++i) {
      Unit unit = text[i];
      switch ((unsigned)unit) {
        case 7: Beep(1000, 250); break;
        case 8:
          flush();
          if (column > region.Left)
            --column;
          at = column;
          break;
        case 9: {
          int blanks = 8 - (at - region.Left) % 8;
          while (blanks-- > 0)
            add((Unit)' ');
          break;
        }
        case 10:
          flush();
          ++row;
          column = region.Left;
          at = column;
          break;
        case 13:
          flush();
          column = region.Left;
          at = column;
          break;
        default: add(unit); break;
      }
    }
    flush();
  }
};

bool writerFor(Writer& w, int first, int last) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  w.out = output();
  if (!viewOf(w.out, info, w.view))
    return false;
  w.region = {w.view.Left, (SHORT)(w.view.Top + first - 1), w.view.Right, (SHORT)(w.view.Top + last - 1)};
  if (w.region.Bottom > w.view.Bottom)
    w.region.Bottom = w.view.Bottom;
  w.restricted = w.region.Top != w.view.Top || w.region.Bottom != w.view.Bottom;
  w.bufferWidth = info.dwSize.X;
  w.bufferHeight = info.dwSize.Y;
  w.attribute = info.wAttributes;
  w.column = info.dwCursorPosition.X;
  w.row = info.dwCursorPosition.Y;
  return true;
}

template <typename Unit>
void consoleWrite(const Unit* text, size_t count, int first, int last) {
  Writer w;
  if (!writerFor(w, first, last))
    return;
  SHORT top = w.region.Top;
  if (newlinePending) {
    newlinePending = false;
    w.column = w.region.Left;
    ++w.row;
    w.scrollIntoRegion();
  }
  w.format(text, count);
  if (w.column == w.region.Left && w.row == w.region.Bottom + 1) {
    w.column = w.region.Right;
    w.row = w.region.Bottom;
    newlinePending = true;
  } else {
    w.scrollIntoRegion();
  }
  COORD cursor = {(SHORT)w.column, (SHORT)w.row};
  SetConsoleCursorPosition(w.out, cursor);
  if (w.region.Top != top && !w.restricted) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(w.out, &info)) {
      SMALL_RECT window = {info.srWindow.Left, w.region.Top, info.srWindow.Right, w.region.Bottom};
      SetConsoleWindowInfo(w.out, TRUE, &window);
    }
  }
}

}  // namespace

extern "C" int zq_hPlatConsoleActive(void) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  SMALL_RECT view;
  return viewOf(output(), info, view) ? 1 : 0;
}

extern "C" void zq_hPlatConsoleWrite(const char* text, size_t count, int first, int last) {
  consoleWrite(text, count, first, last);
}

extern "C" void zq_hPlatConsoleWriteWide(const wchar_t* text, size_t count, int first, int last) {
  consoleWrite(text, count, first, last);
}

extern "C" int zq_hPlatConsoleCursor(int* column, int* row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  SMALL_RECT view;
  if (!viewOf(output(), info, view))
    return 0;
  int x = info.dwCursorPosition.X - view.Left + 1;
  int y = info.dwCursorPosition.Y - view.Top + 1;
  // Past a pending line break the next write starts at the left edge of
  // the bottom row, once that has scrolled.
  if (newlinePending)
    x = 1;
  if (column)
    *column = x;
  if (row)
    *row = y;
  return 1;
}

extern "C" int zq_hPlatConsoleLocate(int row, int column, int cursor) {
  HANDLE out = output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  SMALL_RECT view;
  if (!viewOf(out, info, view))
    return 0;
  COORD at = info.dwCursorPosition;
  if (newlinePending && (row > 0 || column > 0)) {
    // The pending break is overtaken by the new position.
    newlinePending = false;
    at.X = view.Left;
  }
  if (row > 0)
    at.Y = (SHORT)(view.Top + row - 1);
  if (column > 0)
    at.X = (SHORT)(view.Left + column - 1);
  if (at.Y > view.Bottom || at.X > view.Right)
    return -1;
  SetConsoleCursorPosition(out, at);
  if (cursor >= 0) {
    CONSOLE_CURSOR_INFO shape;
    if (GetConsoleCursorInfo(out, &shape)) {
      shape.bVisible = cursor != 0;
      SetConsoleCursorInfo(out, &shape);
    }
  }
  return 1;
}

extern "C" void zq_hPlatConsoleClear(int first, int last) {
  Writer w;
  if (!writerFor(w, first, last))
    return;
  newlinePending = false;
  w.clearRows(w.region.Top, w.region.Bottom);
  COORD home = {w.region.Left, w.region.Top};
  SetConsoleCursorPosition(w.out, home);
}

extern "C" void zq_hPlatConsoleColor(int foreground, int background) {
  // The classic colour numbers are the console's attribute bits.
  SetConsoleTextAttribute(output(), (WORD)((foreground & 15) | ((background & 15) << 4)));
}

extern "C" int zq_hPlatConsoleRead(int column, int row, int colour, uint32_t* value) {
  HANDLE out = output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  SMALL_RECT view;
  if (!viewOf(out, info, view) || row < 1 || column < 1 || view.Top + row - 1 > view.Bottom ||
      view.Left + column - 1 > view.Right)
    return 0;
  COORD at = {(SHORT)(view.Left + column - 1), (SHORT)(view.Top + row - 1)};
  DWORD done = 0;
  if (colour) {
    WORD attribute = 0;
    if (!ReadConsoleOutputAttribute(out, &attribute, 1, at, &done) || done != 1)
      return 0;
    *value = attribute & 0xFF;
  } else {
    char c = 0;
    if (!ReadConsoleOutputCharacterA(out, &c, 1, at, &done) || done != 1)
      return 0;
    *value = (unsigned char)c;
  }
  return 1;
}
