// NameSet: distinct non-empty texts with user values, in insertion order. The
// index maps each entry's own text characters to the entry.
#include "base/hash.h"

#include "base/text.h"

namespace {

void dropEntry(NameSet* set, NameSetItem* entry) {
  zstrDelete(&entry->text);
  listDeleteNode(&set->list, entry);
}

}  // namespace

void nameSetInit(NameSet* set, int32_t count) {
  listInit(&set->list, count, sizeof(NameSetItem), LF_ALL);
  hashInit(&set->index, count, false);
}

void nameSetEnd(NameSet* set) {
  hashEnd(&set->index);
  for (NameSetItem* entry = nameSetFirst(set); entry; entry = nameSetNext(entry)) zstrDelete(&entry->text);
  listEnd(&set->list);
}

void nameSetAdd(NameSet* set, std::string_view text, intptr_t value) {
  if (text.empty()) return;
  if (hashFind(&set->index, text)) return;
  auto* entry = static_cast<NameSetItem*>(listNewNode(&set->list));
  zstrAssign(&entry->text, text);
  entry->value = value;
  entry->hashItem = nullptr;
  std::string_view copy = zstrView(&entry->text);
  if (!copy.empty()) entry->hashItem = hashAdd(&set->index, entry->text.data, entry, hashString(copy));
}

void nameSetRemove(NameSet* set, std::string_view text) {
  if (text.empty()) return;
  size_t hash = hashString(text);
  if (auto* found = static_cast<NameSetItem*>(hashFindHashed(&set->index, text, hash))) {
    hashRemove(&set->index, found->hashItem, hash);
    found->hashItem = nullptr;
    for (NameSetItem* entry = nameSetFirst(set); entry; entry = nameSetNext(entry))
      if (entry == found) {
        dropEntry(set, entry);
        break;
      }
  }
  // An entry that never made it into the index is found by its text alone.
  for (NameSetItem* entry = nameSetFirst(set); entry; entry = nameSetNext(entry))
    if (zstrView(&entry->text) == text) {
      dropEntry(set, entry);
      break;
    }
}

void nameSetAddAll(NameSet* dst, const NameSet* src) {
  for (NameSetItem* entry = nameSetFirst(src); entry; entry = nameSetNext(entry))
    nameSetAdd(dst, zstrView(&entry->text), entry->value);
}
