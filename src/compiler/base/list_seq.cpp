// SeqList: append-only slots in chunks. A slot is a link word (the next slot
// taken) and the item; reset rewinds to the first chunk and reuses the later
// chunks in chain order before growing again.
#include "base/list.h"

namespace {

// Slots come from the chunks of a LinkedList whose free and used lists play no part here.
// seqListNewItem takes the slot at the cursor and writes its address into the link word of the
// slot taken before, so seqListFirst and seqListNext walk the items in the order taken, across
// chunk borders. seqListReset moves the cursor back without touching the slots, which makes it
// cheap but leaves earlier items open to being overwritten.
void** slotOf(const void* item) { return const_cast<void**>(static_cast<void* const*>(item)) - 1; }

}  // namespace

void seqListInit(SeqList* list, int32_t initialCapacity, int32_t itemSize) {
  list->capacity = static_cast<size_t>(initialCapacity);
  list->freeInChunk = initialCapacity;
  listInit(&list->chunks, initialCapacity, itemSize + static_cast<int32_t>(sizeof(void*)), 0);
  list->currentChunk = list->chunks.chunksHead;
  list->chunkBase = static_cast<char*>(list->currentChunk->memory);
  list->usedInChunk = 0;
  list->lastItem = nullptr;
}

void seqListEnd(SeqList* list) {
  list->capacity = 0;
  list->freeInChunk = 0;
  list->usedInChunk = 0;
  list->lastItem = nullptr;
  listEnd(&list->chunks);
  list->currentChunk = nullptr;
  list->chunkBase = nullptr;
}

void* seqListNewItem(SeqList* list) {
  if (list->freeInChunk <= 0) {
    if (ListChunk* next = list->currentChunk->next) {
      list->currentChunk = next;
      list->freeInChunk = static_cast<intptr_t>(next->count);
    } else {
      // Growth is half of all slots: 10 grow by 5, then 15 by 7. The capacity must be at least 2
      // for this to yield a slot.
      size_t grow = list->capacity / 2;
      listAddChunk(&list->chunks, static_cast<int32_t>(grow));
      list->capacity += grow;
      list->freeInChunk = static_cast<intptr_t>(grow);
      list->currentChunk = list->chunks.chunksTail;
    }
    list->chunkBase = static_cast<char*>(list->currentChunk->memory);
    list->usedInChunk = 0;
  }
  auto** slot = reinterpret_cast<void**>(list->chunkBase + list->usedInChunk * list->chunks.nodeSize);
  list->usedInChunk++;
  list->freeInChunk--;
  // After a reset lastItem is null, so the first slot is not linked from a stale one.
  if (list->lastItem) *list->lastItem = slot;
  list->lastItem = slot;
  *slot = nullptr;
  return slot + 1;
}

void seqListReset(SeqList* list) {
  list->currentChunk = list->chunks.chunksHead;
  list->freeInChunk = static_cast<intptr_t>(list->currentChunk->count);
  list->chunkBase = static_cast<char*>(list->currentChunk->memory);
  list->usedInChunk = 0;
  list->lastItem = nullptr;
}

// The first item sits in slot 0 of the first chunk after init and reset alike; meaningful once an
// item was taken.
void* seqListFirst(const SeqList* list) {
  return static_cast<void**>(list->chunks.chunksHead->memory) + 1;
}

void* seqListNext(const void* item) {
  auto** next = static_cast<void**>(*slotOf(item));
  return next ? next + 1 : nullptr;
}
