/*
 * Checks the memory containers: a linked list with reusable nodes, a sequential list, a stack and
 * a pool of size classes. The first three take items from a chain of chunks, and the tests pin
 * down how large the next chunk is, in which order released items return and what they then hold.
 * Growth is worked out from the current total in whole numbers, so the expected counts depend on
 * the exact number of items taken before them. Many checks compare addresses, because reuse of the
 * same memory is the behaviour under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/list.h"
#include "base/text.h"
#include "base/util.h"

// Let a failed allocation return null under AddressSanitizer, as the C heap
// does, so that the out-of-memory path can be seen.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// Counts chunks by walking the chain, which shows whether an item came from existing room or from
// a new chunk.
size_t chunkCount(const LinkedList& list) {
  size_t n = 0;
  for (ListChunk* c = list.chunksHead; c; c = c->next) n++;
  return n;
}

TEST(LinkedList, GrowsByAQuarterOfItsTotal) {
  LinkedList list;
  listInit(&list, 4, 8, LF_ALL);
  for (int i = 0; i < 4; i++) (void)listNewNode(&list);
  EXPECT_EQ(chunkCount(list), 1u);
  (void)listNewNode(&list);  // fifth: a chunk of 1
  EXPECT_EQ(list.totalNodes, 5u);
  EXPECT_EQ(list.chunksTail->count, 1u);
  for (int i = 0; i < 3; i++) (void)listNewNode(&list);  // chunks of 1, 1, 1 bring it to 8
  EXPECT_EQ(list.totalNodes, 8u);
  (void)listNewNode(&list);
  // A quarter of 8 is 2. The totals 5, 6 and 7 before it each gave 1, as the division drops the
  // remainder.
  EXPECT_EQ(list.chunksTail->count, 2u);
  listEnd(&list);
  EXPECT_EQ(list.chunksHead, nullptr);
  EXPECT_EQ(list.totalNodes, 0u);
}

TEST(LinkedList, FreeListIsLastInFirstOut) {
  LinkedList list;
  listInit(&list, 4, 8, LF_ALL);
  void* a = listNewNode(&list);
  void* b = listNewNode(&list);
  // "b" is released last and therefore comes back first.
  listDeleteNode(&list, a);
  listDeleteNode(&list, b);
  EXPECT_EQ(listNewNode(&list), b);
  EXPECT_EQ(listNewNode(&list), a);
  listEnd(&list);
}

TEST(LinkedList, UsedListKeepsTakingOrder) {
  LinkedList list;
  listInit(&list, 4, sizeof(int), LF_ALL);
  EXPECT_EQ(listHead(&list), nullptr);
  EXPECT_EQ(listTail(&list), nullptr);
  int* items[6];
  for (int i = 0; i < 6; i++) *(items[i] = static_cast<int*>(listNewNode(&list))) = i;
  // Removes the first item, one from the middle and the last, so each way of unlinking is used.
  // Walking in both directions afterwards shows that next and previous links agree. Deleting null
  // does nothing.
  listDeleteNode(&list, items[0]);
  listDeleteNode(&list, items[3]);
  listDeleteNode(&list, items[5]);
  listDeleteNode(&list, nullptr);
  std::string forward, backward;
  for (auto* p = static_cast<int*>(listHead(&list)); p; p = static_cast<int*>(listNext(p))) forward += char('0' + *p);
  for (auto* p = static_cast<int*>(listTail(&list)); p; p = static_cast<int*>(listPrev(p))) backward += char('0' + *p);
  EXPECT_EQ(forward, "124");
  EXPECT_EQ(backward, "421");
  for (int i : {1, 2, 4}) listDeleteNode(&list, items[i]);
  EXPECT_EQ(listHead(&list), nullptr);
  EXPECT_EQ(listTail(&list), nullptr);
  // totalNodes counts the nodes allocated, not those in use: 4 at first and two chunks of 1,
  // unchanged by the deletions.
  EXPECT_EQ(list.totalNodes, 6u);
  listEnd(&list);
}

TEST(LinkedList, ZeroFlagClearsDeletedItems) {
  struct Case {
    intptr_t flags;
    bool zeroed;
  };
  for (Case c : {Case{LF_ALL, true}, Case{LF_THREAD_FREE | LF_TRACK_USED, false}}) {
    SCOPED_TRACE(c.flags);
    LinkedList list;
    listInit(&list, 4, 16, c.flags);
    auto* item = static_cast<char*>(listNewNode(&list));
    std::memset(item, 0x5A, 16);
    listDeleteNode(&list, item);
    auto* again = static_cast<char*>(listNewNode(&list));
    // The next check makes sense only if the same node is handed out again. It looks at the last
    // of the 16 bytes to show that clearing reaches the end of the item.
    ASSERT_EQ(again, item);
    EXPECT_EQ(again[15], c.zeroed ? 0 : 0x5A);
    listEnd(&list);
  }
}

TEST(LinkedList, StringItemsAreCopies) {
  LinkedList list;
  listInitStrings(&list, 4);
  std::string source = "abc";
  ZQSTRING* item = listAddString(&list, source);
  source[0] = 'x';
  EXPECT_EQ(zstrView(item), "abc");
  EXPECT_EQ(listHead(&list), item);
  listEndStrings(&list);
}

TEST(CheckedAlloc, FailureEndsWithRuntimeError4) {
  // A size of -1 cannot be satisfied. The call runs in a child process, so its exit with code 4
  // does not end the test program, and the text is matched against that child's error output.
  EXPECT_EXIT((void)utilCheckedAlloc(-1), testing::ExitedWithCode(4), "runtime error 4");
}

TEST(SeqList, GrowsByHalfAndIteratesInTakingOrder) {
  SeqList list;
  seqListInit(&list, 4, sizeof(int));
  for (int i = 0; i < 5; i++) *static_cast<int*>(seqListNewItem(&list)) = i;
  // Half of 4 makes the second chunk 2 items, for a capacity of 6; half of 6 makes the third 3,
  // for 9.
  EXPECT_EQ(list.capacity, 6u);
  EXPECT_EQ(list.currentChunk->count, 2u);
  int* last = nullptr;
  for (int i = 5; i < 7; i++) *(last = static_cast<int*>(seqListNewItem(&list))) = i;
  EXPECT_EQ(list.capacity, 9u);
  EXPECT_EQ(list.currentChunk->count, 3u);
  // Seven of nine places are taken, so iteration must end at the last item taken and not run on
  // into the unused rest of the chunk.
  EXPECT_EQ(seqListNext(last), nullptr);
  std::string seen;
  for (auto* p = static_cast<int*>(seqListFirst(&list)); p; p = static_cast<int*>(seqListNext(p))) seen += char('0' + *p);
  EXPECT_EQ(seen, "0123456");

  // A reset reuses every chunk in order before growing again.
  seqListReset(&list);
  // Nine items fill the existing capacity exactly. The falling values differ from the first round,
  // so leftovers could not pass for new items.
  for (int i = 0; i < 9; i++) *static_cast<int*>(seqListNewItem(&list)) = 9 - i;
  EXPECT_EQ(list.capacity, 9u);
  seen.clear();
  for (auto* p = static_cast<int*>(seqListFirst(&list)); p; p = static_cast<int*>(seqListNext(p))) seen += char('0' + *p);
  EXPECT_EQ(seen, "987654321");
  seqListEnd(&list);
}

TEST(ItemStack, GrowsByAQuarterAndRestartsAtTheBottom) {
  ItemStack stack;
  stackInit(&stack, 128, sizeof(int), false);
  EXPECT_EQ(stackTop(&stack), nullptr);
  void* first = stackPush(&stack);
  for (int i = 1; i < 128; i++) *static_cast<int*>(stackPush(&stack)) = i;
  EXPECT_EQ(stack.chunksHead, stack.chunksTail);
  (void)stackPush(&stack);
  // The first 128 pushes fit one chunk; the next adds a quarter of 128, which is 32.
  EXPECT_EQ(stack.chunksTail->count, 32u);
  EXPECT_EQ(stack.totalSlots, 160u);
  // 129 pops match the 129 pushes, crossing back into the first chunk. The next push then returns
  // the very first slot.
  for (int i = 0; i < 129; i++) stackPop(&stack);
  EXPECT_EQ(stackTop(&stack), nullptr);
  EXPECT_EQ(stackPush(&stack), first);
  stackEnd(&stack);
}

TEST(ItemStack, ClearOnPopZeroesTheItem) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear);
    ItemStack stack;
    stackInit(&stack, 8, sizeof(int), clear);
    *static_cast<int*>(stackPush(&stack)) = 1;
    *static_cast<int*>(stackPush(&stack)) = 42;
    stackPop(&stack);
    EXPECT_EQ(*static_cast<int*>(stackTop(&stack)), 1);
    // A push does not clear its slot, so the value left behind shows what the pop did: 0 with
    // clearing, the old 42 without.
    EXPECT_EQ(*static_cast<int*>(stackPush(&stack)), clear ? 0 : 42);
    stackEnd(&stack);
  }
}

TEST(SizePool, LengthsMapToClassesAndLargeBlocksToTheHeap) {
  SizePool pool;
  // The 17 is rounded up to a granule of 20, and seven classes of 20 reach 140, enough for 129. A
  // length belongs to class (length - 1) / 20: 20 gives 0, 21 gives 1, and 141 gives 7, the first
  // beyond the pool's classes.
  poolInit(&pool, 1000, 17, 129);
  ASSERT_EQ(pool.classCount, 7);
  EXPECT_EQ(pool.granule, 20u);
  struct Case {
    intptr_t length;
    intptr_t cls;
  };
  for (Case c : {Case{1, 0}, {20, 0}, {21, 1}, {40, 1}, {121, 6}, {140, 6}, {141, 7}, {4000, 199}}) {
    SCOPED_TRACE(c.length);
    auto* block = static_cast<char*>(poolAlloc(&pool, c.length));
    // The class number is stored in the word just before the block, which is how poolFree can do
    // without the length. Large blocks carry a number too: 4000 gives 199.
    EXPECT_EQ(reinterpret_cast<intptr_t*>(block)[-1], c.cls);
    std::memset(block, 1, static_cast<size_t>(c.length));
    poolFree(&pool, block);
    // Only lengths within the seven classes promise the same address again; larger blocks go back
    // to the heap.
    if (c.cls < 7) {
      EXPECT_EQ(poolAlloc(&pool, c.length), block);  // back on its class's free list
    }
  }
  EXPECT_EQ(poolAlloc(&pool, 0), nullptr);
  poolFree(&pool, nullptr);
  poolEnd(&pool);
}

}  // namespace
