/*
 * Checks the string hash, the chained hash table built on it and the insertion-ordered name set.
 * Tables hold pointers to the caller's values, so the lookups compare addresses, not contents.
 * Each table or set is initialised before use and ended by its test, and the flag given to
 * hashInit decides whether the table frees its keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hash.h"
#include "base/text.h"

namespace {

TEST(HashString, MultipliesBy31AndAddsEachByte) {
  struct Case {
    const char* key;
    size_t hash;
  };
  // For "ab" the hash is 97 * 31 + 98 = 3105. The byte 0xff must count as 255: taken as a signed
  // char it would be -1 and wrap to a huge value.
  for (Case c : {Case{"", 0}, {"a", 97}, {"ab", 3105}, {"\xff", 255}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(hashString(c.key), c.hash);
  }
  // Wraps around in pointer-sized arithmetic.
  size_t h = 0;
  for (char c : std::string(40, 'z')) h = h * 31 + static_cast<unsigned char>(c);
  EXPECT_EQ(hashString(std::string(40, 'z')), h);
}

TEST(HashTable, SharedBucketAndDuplicateKeys) {
  HashTable table;
  hashInit(&table, 1, false);
  int one = 1, two = 2, three = 3;
  HashItem* first = hashAdd(&table, "alpha", &one);
  hashAdd(&table, "beta", &two);
  hashAdd(&table, "alpha", &three);
  EXPECT_EQ(hashFind(&table, "beta"), &two);
  EXPECT_EQ(hashFind(&table, "alpha"), &one);  // the earliest added
  // A prefix or an extension of a stored key must not match, so the whole text has to be compared.
  EXPECT_EQ(hashFind(&table, "alph"), nullptr);
  EXPECT_EQ(hashFind(&table, "alphax"), nullptr);
  // Removal goes by item, not by key: the later "alpha" stays and becomes the one found.
  hashRemove(&table, first, hashString("alpha"));
  EXPECT_EQ(hashFind(&table, "alpha"), &three);
  EXPECT_EQ(hashFind(&table, "beta"), &two);
  hashRemove(&table, nullptr, 0);
  hashEnd(&table);
  EXPECT_EQ(table.buckets, nullptr);
}

// A table that starts small grows as items come in: every key stays found,
// duplicates keep their order and removal after growth still unlinks.
TEST(HashTable, GrowsAndKeepsEveryKeyAndTheirOrder) {
  HashTable table;
  hashInit(&table, 2, false);
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; i++) keys.push_back("k" + std::to_string(i));
  std::vector<int> values(keys.size());
  int dup = -1;
  // Key 7 goes in before all others and again after them, so its two items must keep their order
  // through every growth. The table borrows these key texts, so the vector must not change while
  // it is in use.
  HashItem* firstDup = hashAdd(&table, keys[7].c_str(), &values[7]);
  for (size_t i = 0; i < keys.size(); i++) {
    values[i] = static_cast<int>(i);
    if (i != 7) hashAdd(&table, keys[i].c_str(), &values[i]);
  }
  hashAdd(&table, keys[7].c_str(), &dup);
  EXPECT_GT(table.bucketCount, size_t{1000});
  for (size_t i = 0; i < keys.size(); i++) ASSERT_EQ(hashFind(&table, keys[i]), &values[i]) << keys[i];
  hashRemove(&table, firstDup, hashString(keys[7]));
  EXPECT_EQ(hashFind(&table, keys[7]), &dup);
  EXPECT_EQ(hashFind(&table, "k5000"), nullptr);
  hashEnd(&table);
}

TEST(HashTable, EmptyKeyIsAKey) {
  HashTable table;
  hashInit(&table, 8, false);
  int value = 7;
  hashAdd(&table, "", &value);
  EXPECT_EQ(hashFind(&table, ""), &value);
  hashEnd(&table);
}

TEST(HashTable, OwnedKeysAreReleasedAndThePoolOutlivesEarlierTables) {
  // Owned keys are freed by remove and end (the sanitizer build checks it).
  HashTable first, second;
  hashInit(&first, 4, true);
  hashInit(&second, 4, true);
  // An owning table needs heap copies; a literal here would be freed.
  HashItem* item = hashAdd(&first, zstrDup("gone"), nullptr);
  hashAdd(&first, zstrDup("kept"), nullptr);
  hashRemove(&first, item, hashString("gone"));
  hashEnd(&first);
  int value = 1;
  hashAdd(&second, zstrDup("k"), &value);
  EXPECT_EQ(hashFind(&second, "k"), &value);
  hashEnd(&second);
  HashTable third;  // a fresh pool
  hashInit(&third, 4, false);
  hashAdd(&third, "x", &value);
  EXPECT_EQ(hashFind(&third, "x"), &value);
  hashEnd(&third);
}

std::vector<std::string> texts(const NameSet& set) {
  std::vector<std::string> out;
  for (NameSetItem* e = nameSetFirst(&set); e; e = nameSetNext(e))
    out.push_back(std::string(zstrView(&e->text)) + "=" + std::to_string(e->value));
  return out;
}

TEST(NameSet, KeepsDistinctTextsInInsertionOrder) {
  NameSet set;
  nameSetInit(&set, 16);
  // The empty text is not stored, unlike the empty key of a hash table.
  nameSetAdd(&set, "", 9);
  nameSetAdd(&set, "x", 1);
  nameSetAdd(&set, "y", 2);
  // A repeated text keeps its first value, 1.
  nameSetAdd(&set, "x", 3);
  EXPECT_EQ(texts(set), (std::vector<std::string>{"x=1", "y=2"}));
  nameSetRemove(&set, "absent");
  nameSetRemove(&set, "");
  EXPECT_EQ(texts(set), (std::vector<std::string>{"x=1", "y=2"}));
  nameSetRemove(&set, "x");
  // Added again after removal, "x" goes to the end.
  nameSetAdd(&set, "x", 4);
  EXPECT_EQ(texts(set), (std::vector<std::string>{"y=2", "x=4"}));

  NameSet dst;
  nameSetInit(&dst, 16);
  nameSetAdd(&dst, "x", 0);
  nameSetAdd(&set, "z", 5);
  // The "x" already in dst keeps 0 rather than taking 4; only "y" and "z" are appended.
  nameSetAddAll(&dst, &set);
  EXPECT_EQ(texts(dst), (std::vector<std::string>{"x=0", "y=2", "z=5"}));
  nameSetEnd(&dst);
  nameSetEnd(&set);
}

}  // namespace
