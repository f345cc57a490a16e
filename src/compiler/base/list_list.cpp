// LinkedList: a chunked node pool. Nodes are on the free list or, with
// LF_TRACK_USED, on the used list; chunk memory is returned only by listEnd.
#include "base/list.h"

#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "base/util.h"

namespace {

ListNode* nodeOf(const void* item) {
  return reinterpret_cast<ListNode*>(const_cast<char*>(static_cast<const char*>(item)) -
                                     LIST_NODE_HEADER);
}

void* itemOf(ListNode* node) { return node ? reinterpret_cast<char*>(node) + LIST_NODE_HEADER : nullptr; }

}  // namespace

void listInit(LinkedList* list, int32_t initialNodes, int32_t itemSize, intptr_t flags) {
  list->chunksHead = list->chunksTail = nullptr;
  list->totalNodes = 0;
  // Nodes stay pointer-aligned whatever the item size (size pools ask for
  // sizes that are only multiples of 4). Only the used list needs a header in
  // front of the item; a node off that list holds its free link in the item.
  size_t align = alignof(ListNode);
  size_t bytes = static_cast<size_t>(itemSize) + ((flags & LF_TRACK_USED) ? LIST_NODE_HEADER : 0);
  if (bytes < sizeof(ListNode)) bytes = sizeof(ListNode);
  list->nodeSize = (bytes + align - 1) & ~(align - 1);
  list->freeHead = nullptr;
  list->usedHead = list->usedTail = nullptr;
  list->flags = flags;
  listAddChunk(list, initialNodes);
}

void listEnd(LinkedList* list) {
  ListChunk* chunk = list->chunksHead;
  while (chunk) {
    ListChunk* next = chunk->next;
    std::free(chunk->memory);
    std::free(chunk);
    chunk = next;
  }
  list->chunksHead = list->chunksTail = nullptr;
  list->totalNodes = 0;
  list->freeHead = nullptr;
  list->usedHead = list->usedTail = nullptr;
}

void listAddChunk(LinkedList* list, int32_t nodes) {
  int32_t bytes = nodes * static_cast<int32_t>(list->nodeSize);
  char* memory = static_cast<char*>((list->flags & LF_ZERO_ITEMS) ? utilCheckedAllocZeroed(bytes)
                                                                   : utilCheckedAlloc(bytes));
  auto* chunk = static_cast<ListChunk*>(utilCheckedAlloc(sizeof(ListChunk)));
  chunk->next = nullptr;
  chunk->memory = memory;
  chunk->count = static_cast<size_t>(nodes);
  if (list->chunksTail)
    list->chunksTail->next = chunk;
  else
    list->chunksHead = chunk;
  list->chunksTail = chunk;

  // Chunks are added only when the free list is empty.
  list->freeHead = reinterpret_cast<ListNode*>(memory);
  list->totalNodes += static_cast<size_t>(nodes);

  if (list->flags & LF_THREAD_FREE) {
    ListNode* prev = nullptr;
    for (int32_t i = 0; i < nodes; i++) {
      auto* node = reinterpret_cast<ListNode*>(memory + static_cast<size_t>(i) * list->nodeSize);
      node->prev = prev;
      node->next = i + 1 < nodes ? reinterpret_cast<ListNode*>(memory + static_cast<size_t>(i + 1) * list->nodeSize)
                                 : nullptr;
      prev = node;
    }
  }
}

void* listNewNodeAny(LinkedList* list) {
  if (!list->freeHead) listAddChunk(list, static_cast<int32_t>(list->totalNodes / 4));
  ListNode* node = list->freeHead;
  list->freeHead = node->next;
  if (!(list->flags & LF_TRACK_USED)) return node;

  node->prev = list->usedTail;
  node->next = nullptr;
  if (list->usedTail)
    list->usedTail->next = node;
  else
    list->usedHead = node;
  list->usedTail = node;
  return itemOf(node);
}

void listDeleteNodeAny(LinkedList* list, void* item) {
  if (!item) return;
  ListNode* node;
  if (list->flags & LF_TRACK_USED) {
    node = nodeOf(item);
    if (node->prev)
      node->prev->next = node->next;
    else
      list->usedHead = node->next;
    if (node->next)
      node->next->prev = node->prev;
    else
      list->usedTail = node->prev;
  } else {
    node = static_cast<ListNode*>(item);
  }
  // Zeroed before linking: on an untracked list the item starts at the node.
  if (list->flags & LF_ZERO_ITEMS)
    std::memset(item, 0, list->nodeSize - ((list->flags & LF_TRACK_USED) ? LIST_NODE_HEADER : 0));
  node->next = list->freeHead;
  list->freeHead = node;
}

void* listHead(const LinkedList* list) { return itemOf(list->usedHead); }
void* listTail(const LinkedList* list) { return itemOf(list->usedTail); }
void* listNext(const void* item) { return itemOf(nodeOf(item)->next); }
void* listPrev(const void* item) { return itemOf(nodeOf(item)->prev); }

void listInitStrings(LinkedList* list, int32_t initialNodes) {
  listInit(list, initialNodes, sizeof(ZQSTRING), LF_ALL);
}

ZQSTRING* listAddString(LinkedList* list, std::string_view text) {
  auto* str = static_cast<ZQSTRING*>(listNewNode(list));
  zstrAssign(str, text);
  return str;
}

void listEndStrings(LinkedList* list) {
  for (auto* str = static_cast<ZQSTRING*>(listHead(list)); str; str = static_cast<ZQSTRING*>(listNext(str)))
    zstrDelete(str);
  listEnd(list);
}
