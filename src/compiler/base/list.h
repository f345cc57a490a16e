// Foundations: pooled containers. LinkedList is a chunked node pool with an
// optional doubly linked list of the nodes in use; SeqList, ItemStack and
// SizePool are the append-and-rewind list, the chunked stack and the size-class
// pools built beside it. Chunk memory goes back to the heap only at the end
// call of its container; nodes are recycled through free lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zq.h"

// ---- list_list.cpp -------------------------------------------------------

struct ListChunk {
  ListChunk* next;  // null for the last chunk
  void* memory;     // the block holding the nodes
  size_t count;     // nodes in this chunk
};

// Node header in front of every item of a list with LF_TRACK_USED: two
// pointers. Without it the node is the item, its second word the free link
// while the node is free.
struct ListNode {
  ListNode* prev;
  ListNode* next;
};
inline constexpr size_t LIST_NODE_HEADER = sizeof(ListNode);

enum ListFlags : intptr_t {
  LF_ZERO_ITEMS = 1,   // chunks zero-filled, items zeroed when deleted
  LF_THREAD_FREE = 2,  // new chunks' nodes are threaded into the free list
  LF_TRACK_USED = 4,   // taken nodes are kept on the used list
  LF_ALL = -1,
};

struct LinkedList {
  ListChunk* chunksHead;
  ListChunk* chunksTail;
  size_t totalNodes;  // nodes in all chunks
  size_t nodeSize;    // item size, + LIST_NODE_HEADER with LF_TRACK_USED
  ListNode* freeHead;
  ListNode* usedHead;
  ListNode* usedTail;
  intptr_t flags;     // ListFlags, fixed at creation
};

// A list that takes nodes needs at least 4 initial nodes (growth is a quarter).
void listInit(LinkedList* list, int32_t initialNodes, int32_t itemSize, intptr_t flags);
// Frees all chunks; items are not finalised.
void listEnd(LinkedList* list);
void listAddChunk(LinkedList* list, int32_t nodes);
// The item of a fresh node; without LF_TRACK_USED, the whole node.
void* listNewNodeAny(LinkedList* list);
void listDeleteNodeAny(LinkedList* list, void* item);
// A list that neither tracks nor zeroes its nodes (the tree nodes') takes
// and gives them back inline.
inline void* listNewNode(LinkedList* list) {
  ListNode* node = list->freeHead;
  if (!node || (list->flags & LF_TRACK_USED)) return listNewNodeAny(list);
  list->freeHead = node->next;
  return node;
}
inline void listDeleteNode(LinkedList* list, void* item) {
  if (!item) return;
  if (list->flags & (LF_TRACK_USED | LF_ZERO_ITEMS)) return listDeleteNodeAny(list, item);
  auto* node = static_cast<ListNode*>(item);
  node->next = list->freeHead;
  list->freeHead = node;
}
void* listHead(const LinkedList* list);
void* listTail(const LinkedList* list);
void* listNext(const void* item);
void* listPrev(const void* item);

// A list of strings: each item is one ZQSTRING, all flags set.
void listInitStrings(LinkedList* list, int32_t initialNodes);
// A new item holding a copy of the text.
ZQSTRING* listAddString(LinkedList* list, std::string_view text);
// Empties every item's text, then ends the list.
void listEndStrings(LinkedList* list);

// ---- list_seq.cpp --------------------------------------------------------

// Append-only sequence of fixed-size items; reset drops all items at once and
// keeps the chunks for reuse.
struct SeqList {
  size_t capacity;     // slots in all chunks
  intptr_t freeInChunk;
  char* chunkBase;
  size_t usedInChunk;  // index of the next slot of the current chunk
  void** lastItem;     // slot taken last, null when none
  LinkedList chunks;   // flags 0: only allocates and chains the chunks
  ListChunk* currentChunk;
};

void seqListInit(SeqList* list, int32_t initialCapacity, int32_t itemSize);
void seqListEnd(SeqList* list);
// The item of a new slot; only its link word is set, the rest is stale.
void* seqListNewItem(SeqList* list);
void seqListReset(SeqList* list);
void* seqListFirst(const SeqList* list);
void* seqListNext(const void* item);

// ---- list_stack.cpp ------------------------------------------------------

struct StackSlot {
  StackSlot* prev;  // the slot below
  StackSlot* next;  // the slot above
};

struct ItemStack {
  ListChunk* chunksHead;
  ListChunk* chunksTail;
  size_t totalSlots;
  size_t slotSize;  // item size + sizeof(StackSlot)
  StackSlot* top;   // null when empty
  bool clearOnPop;
};

// At least 8 initial slots.
void stackInit(ItemStack* stack, int32_t initialSlots, int32_t itemSize, bool clearOnPop);
void stackEnd(ItemStack* stack);
void* stackPush(ItemStack* stack);
void stackPop(ItemStack* stack);
void* stackTop(const ItemStack* stack);
void stackAddChunk(ItemStack* stack, int32_t slots);

// ---- list_pool.cpp -------------------------------------------------------

// Size-class pools: class k hands out blocks of (k + 1) * granule bytes;
// larger blocks come from the heap.
struct SizePool {
  intptr_t classCount;
  size_t granule;        // a multiple of 4
  LinkedList* classes;   // classCount lists
};

void poolInit(SizePool* pool, int32_t initialNodes, int32_t granule, int32_t largest);
void poolEnd(SizePool* pool);
// Null for a length of 0 or less.
[[nodiscard]] void* poolAlloc(SizePool* pool, intptr_t length);
void poolFree(SizePool* pool, void* block);
