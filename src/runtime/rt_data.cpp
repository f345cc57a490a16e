// DATA tables at run time: READ takes the item under the read position and
// steps on, following each table's link record to the module's next table;
// RESTORE moves the position to the start of a table. A record is a 16-bit
// kind and a pointer, packed: the layout the compiler writes the tables in.
// Past the last item a READ gives zero or the empty string.
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "rt.h"

namespace {

constexpr uint16_t kLink = 0xFFFF, kAddress = 0xFFFE, kWide = 0x8000;
constexpr size_t kRecordSize = 2 + sizeof(void*);

const unsigned char* readPos;

struct Item {
  uint16_t kind;
  const void* node;
};

Item recordAt(const unsigned char* at) {
  Item item;
  memcpy(&item.kind, at, 2);
  memcpy(&item.node, at + 2, sizeof item.node);
  return item;
}

// The next item, or kind kLink with no node at the end of the data.
Item nextItem() {
  while (readPos) {
    Item item = recordAt(readPos);
    if (item.kind == kLink) {
      readPos = (const unsigned char*)item.node;
      continue;
    }
    readPos += kRecordSize;
    return item;
  }
  return Item{kLink, nullptr};
}

// An item's text as a narrow string; wide items keep the low byte of each
// character and an address item has no text.
struct ItemText {
  char small[64];
  char* data;
  intptr_t len;
};

void itemText(const Item& item, ItemText* out) {
  out->data = out->small;
  out->len = 0;
  out->small[0] = 0;
  if (item.kind == kLink || item.kind == kAddress || !item.node) return;
  if (item.kind & kWide) {
    const wchar_t* w = (const wchar_t*)item.node;
    intptr_t n = item.kind - kWide;
    if (n >= (intptr_t)sizeof out->small) n = sizeof out->small - 1;
    for (intptr_t i = 0; i < n; i++) out->small[i] = (char)(w[i] & 0xFF);
    out->small[n] = 0;
    out->len = n;
    return;
  }
  out->data = (char*)item.node;
  out->len = item.kind;
}

int64_t readSigned() {
  Item item = nextItem();
  if (item.kind == kAddress) return (int64_t)(intptr_t)item.node;
  ItemText text;
  itemText(item, &text);
  ZQSTRING s = {text.data, text.len, text.len + 1};
  return zq_VALLNG(&s);
}

uint64_t readUnsigned() {
  Item item = nextItem();
  if (item.kind == kAddress) return (uint64_t)(uintptr_t)item.node;
  ItemText text;
  itemText(item, &text);
  ZQSTRING s = {text.data, text.len, text.len + 1};
  return zq_VALULNG(&s);
}

double readDouble() {
  Item item = nextItem();
  ItemText text;
  itemText(item, &text);
  ZQSTRING s = {text.data, text.len, text.len + 1};
  return zq_VAL(&s);
}

}  // namespace

void zq_DataRestore(const void* table) { readPos = (const unsigned char*)table; }

void zq_DataReadStr(void* dst, intptr_t size, int32_t fill) {
  ItemText text;
  itemText(nextItem(), &text);
  zq_StrAssign(dst, size, text.data, 0, fill);
}

void zq_DataReadWstr(wchar_t* dst, intptr_t chars) {
  Item item = nextItem();
  if ((item.kind & kWide) && item.kind != kLink && item.kind != kAddress && item.node) {
    zq_WstrAssign(dst, chars, (const wchar_t*)item.node);
    return;
  }
  ItemText text;
  itemText(item, &text);
  zq_WstrAssignFromA(dst, chars, text.data, 0);
}

void zq_DataReadBool(int8_t* dst) {
  ItemText text;
  itemText(nextItem(), &text);
  ZQSTRING s = {text.data, text.len, text.len + 1};
  *dst = zq_VALBOOL(&s);
}

void zq_DataReadByte(int8_t* dst) { *dst = (int8_t)readSigned(); }
void zq_DataReadShort(int16_t* dst) { *dst = (int16_t)readSigned(); }
void zq_DataReadInt(int32_t* dst) { *dst = (int32_t)readSigned(); }
void zq_DataReadLongint(int64_t* dst) { *dst = readSigned(); }
void zq_DataReadUByte(uint8_t* dst) { *dst = (uint8_t)readUnsigned(); }
void zq_DataReadUShort(uint16_t* dst) { *dst = (uint16_t)readUnsigned(); }
void zq_DataReadUInt(uint32_t* dst) { *dst = (uint32_t)readUnsigned(); }
void zq_DataReadULongint(uint64_t* dst) { *dst = readUnsigned(); }
void zq_DataReadSingle(float* dst) { *dst = (float)readDouble(); }
void zq_DataReadDouble(double* dst) { *dst = readDouble(); }
