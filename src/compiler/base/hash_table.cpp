// HashTable: buckets of items chained both ways, the items drawn from one pool
// shared by every table of the process. The pool lives while a table does.
#include "base/hash.h"

#include <cstdlib>
#include <cstring>

#include "base/util.h"

namespace {

struct HashState {
  LinkedList itemPool;  // HashItem nodes of all tables
  int32_t tables;       // live tables; the pool exists while above 0
};

HashState state;

HashBucket* bucketOf(const HashTable* table, size_t hash) { return &table->buckets[hash % table->bucketCount]; }

bool keyEquals(const char* key, std::string_view text) {
  size_t i = 0;
  for (; i < text.size(); i++)
    if (key[i] == '\0' || key[i] != text[i]) return false;
  return key[i] == '\0';
}

void append(HashBucket* bucket, HashItem* item) {
  item->prev = bucket->tail;
  item->next = nullptr;
  if (bucket->tail)
    bucket->tail->next = item;
  else
    bucket->head = item;
  bucket->tail = item;
}

void unlink(HashBucket* bucket, HashItem* item) {
  if (item->prev)
    item->prev->next = item->next;
  else
    bucket->head = item->next;
  if (item->next)
    item->next->prev = item->prev;
  else
    bucket->tail = item->prev;
  listDeleteNode(&state.itemPool, item);
}

// Twice the buckets; each old chain is walked head to tail and appended in
// order, so equal keys keep their order.
void grow(HashTable* table) {
  size_t count = table->bucketCount * 2;
  auto* buckets = static_cast<HashBucket*>(std::calloc(count, sizeof(HashBucket)));
  if (!buckets) return;  // longer chains, still correct
  for (size_t i = 0; i < table->bucketCount; i++) {
    HashItem* item = table->buckets[i].head;
    while (item) {
      HashItem* next = item->next;
      append(&buckets[item->hash % count], item);
      item = next;
    }
  }
  std::free(table->buckets);
  table->buckets = buckets;
  table->bucketCount = count;
}

}  // namespace

void hashInit(HashTable* table, int32_t buckets, bool ownsKeys) {
  if (++state.tables == 1) listInit(&state.itemPool, 8096, sizeof(HashItem), LF_THREAD_FREE | LF_TRACK_USED);
  if (buckets < 1) buckets = 1;
  table->buckets = static_cast<HashBucket*>(utilCheckedAllocZeroed(buckets * static_cast<int32_t>(sizeof(HashBucket))));
  table->bucketCount = static_cast<size_t>(buckets > 0 ? buckets : 1);
  table->itemCount = 0;
  table->ownsKeys = ownsKeys ? -1 : 0;
}

void hashEnd(HashTable* table) {
  for (size_t i = 0; i < table->bucketCount; i++) {
    HashBucket* bucket = &table->buckets[i];
    HashItem* item = bucket->head;
    while (item) {
      HashItem* next = item->next;
      if (table->ownsKeys) std::free(const_cast<char*>(item->key));
      item->key = nullptr;
      unlink(bucket, item);
      item = next;
    }
  }
  std::free(table->buckets);
  table->buckets = nullptr;
  table->itemCount = 0;
  if (--state.tables == 0) listEnd(&state.itemPool);
}

size_t hashString(std::string_view key) {
  size_t h = 0;
  for (unsigned char b : key) {
    if (b == 0) break;
    h = h * 31 + b;
  }
  return h;
}

HashItem* hashFindItem(const HashTable* table, std::string_view key, size_t hash) {
  // An item keeps the hash it was filed under, and a table is searched with
  // one hash function: a different hash is a different key.
  for (HashItem* item = bucketOf(table, hash)->head; item; item = item->next)
    if (item->hash == hash && keyEquals(item->key, key)) return item;
  return nullptr;
}

void* hashFindHashed(const HashTable* table, std::string_view key, size_t hash) {
  HashItem* item = hashFindItem(table, key, hash);
  return item ? item->value : nullptr;
}

void* hashFind(const HashTable* table, std::string_view key) { return hashFindHashed(table, key, hashString(key)); }

HashItem* hashAdd(HashTable* table, const char* key, void* value, size_t hash) {
  if (hash == HASH_COMPUTE) hash = hashString(key);
  if (++table->itemCount > table->bucketCount * 2) grow(table);
  HashBucket* bucket = bucketOf(table, hash);
  auto* item = static_cast<HashItem*>(listNewNode(&state.itemPool));
  item->key = key;
  item->value = value;
  item->hash = hash;
  append(bucket, item);
  return item;
}

void hashRemove(HashTable* table, HashItem* item, size_t hash) {
  if (!item) return;
  if (table->ownsKeys) std::free(const_cast<char*>(item->key));
  item->key = nullptr;
  item->value = nullptr;
  (void)hash;  // the item keeps its own
  unlink(bucketOf(table, item->hash), item);
  table->itemCount--;
}
