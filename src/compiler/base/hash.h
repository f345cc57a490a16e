// Foundations: the string-keyed hash table and name sets. Every table of the
// process draws its items from one shared pool, alive while any table is.
// Keys compare byte for byte; equal keys may be added twice and the earliest
// added one is found first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/list.h"
#include "zq.h"

// ---- hash_table.cpp ------------------------------------------------------

struct HashItem {
  const char* key;  // zero-terminated
  void* value;
  HashItem* prev;   // chain within the bucket
  HashItem* next;
  size_t hash;      // as added; the bucket moves with it when the table grows
};

struct HashBucket {
  HashItem* head;
  HashItem* tail;
};

struct HashTable {
  HashBucket* buckets;
  size_t bucketCount;  // grows with the items, so chains stay short
  size_t itemCount;
  intptr_t ownsKeys;  // keys are released with free()
};

// "All ones": let hashAdd compute the hash.
inline constexpr size_t HASH_COMPUTE = ~size_t{0};

void hashInit(HashTable* table, int32_t buckets, bool ownsKeys);
void hashEnd(HashTable* table);
// h = h * 31 + byte, pointer-sized with wrap-around.
size_t hashString(std::string_view key);
[[nodiscard]] void* hashFindHashed(const HashTable* table, std::string_view key, size_t hash);
[[nodiscard]] void* hashFind(const HashTable* table, std::string_view key);
// Stores the key pointer as given (zero-terminated, not copied).
HashItem* hashAdd(HashTable* table, const char* key, void* value, size_t hash = HASH_COMPUTE);
void hashRemove(HashTable* table, HashItem* item, size_t hash);
// The item (not the value) of the first equal key, for callers that remove.
[[nodiscard]] HashItem* hashFindItem(const HashTable* table, std::string_view key, size_t hash);

// ---- hash_nameset.cpp ----------------------------------------------------

struct NameSetItem {
  ZQSTRING text;      // own copy
  intptr_t value;     // user value
  HashItem* hashItem; // null while unindexed
};

// An ordered set of distinct non-empty texts, each with a user value.
struct NameSet {
  LinkedList list;  // NameSetItem, insertion order
  HashTable index;  // key: the item's text, value: the item
};

void nameSetInit(NameSet* set, int32_t count);
void nameSetEnd(NameSet* set);
void nameSetAdd(NameSet* set, std::string_view text, intptr_t value);
void nameSetRemove(NameSet* set, std::string_view text);
void nameSetAddAll(NameSet* dst, const NameSet* src);
// Iteration in insertion order.
inline NameSetItem* nameSetFirst(const NameSet* set) {
  return static_cast<NameSetItem*>(listHead(&set->list));
}
inline NameSetItem* nameSetNext(const NameSetItem* item) {
  return static_cast<NameSetItem*>(listNext(item));
}
