// ItemStack: fixed-size items in chunks whose slots form one doubly linked
// chain in push order; popping moves the top down, chunks stay until stackEnd.
#include "base/list.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/util.h"

namespace {

// The stack is a cursor, top, on a chain of slots that were linked in advance. stackAddChunk
// threads a whole chunk onto the end of the chain, stackPush steps top up one slot and stackPop
// steps it down, leaving the slot above in place for the next push. Chunks never move, so an
// item's address holds while it is on the stack.
void* itemOf(StackSlot* slot) { return slot + 1; }

}  // namespace

void stackInit(ItemStack* stack, int32_t initialSlots, int32_t itemSize, bool clearOnPop) {
  stack->chunksHead = stack->chunksTail = nullptr;
  stack->totalSlots = 0;
  // Rounded so that every slot in a chunk stays aligned for its links and item.
  constexpr size_t align = alignof(std::max_align_t);
  // With 16-byte alignment and 8-byte pointers a 20-byte item takes 20 + 16 = 36 bytes, rounded up
  // to 48.
  stack->slotSize = (static_cast<size_t>(itemSize) + sizeof(StackSlot) + align - 1) & ~(align - 1);
  stack->top = nullptr;
  stack->clearOnPop = clearOnPop;
  stackAddChunk(stack, initialSlots);
}

void stackEnd(ItemStack* stack) {
  ListChunk* chunk = stack->chunksHead;
  while (chunk) {
    ListChunk* next = chunk->next;
    std::free(chunk->memory);
    std::free(chunk);
    chunk = next;
  }
  stack->chunksHead = stack->chunksTail = nullptr;
  stack->totalSlots = 0;
  stack->top = nullptr;
}

void stackAddChunk(ItemStack* stack, int32_t slots) {
  // Eight initial slots keep the quarter that stackPush asks for at this minimum: 8 / 4 = 2.
  if (slots < 2) return;
  int32_t bytes = slots * static_cast<int32_t>(stack->slotSize);
  char* memory = static_cast<char*>(stack->clearOnPop ? utilCheckedAllocZeroed(bytes) : utilCheckedAlloc(bytes));
  auto* chunk = static_cast<ListChunk*>(utilCheckedAlloc(sizeof(ListChunk)));
  chunk->next = nullptr;
  chunk->memory = memory;
  chunk->count = static_cast<size_t>(slots);
  if (stack->chunksTail)
    stack->chunksTail->next = chunk;
  else
    stack->chunksHead = chunk;
  stack->chunksTail = chunk;
  stack->totalSlots += static_cast<size_t>(slots);

  // On growth top is the last slot of the chain, since stackPush adds a chunk when top has no
  // next. At init it is null, which ends the chain below.
  StackSlot* prev = stack->top;
  for (int32_t i = 0; i < slots; i++) {
    auto* slot = reinterpret_cast<StackSlot*>(memory + static_cast<size_t>(i) * stack->slotSize);
    slot->prev = prev;
    if (prev) prev->next = slot;
    prev = slot;
  }
  prev->next = nullptr;
}

void* stackPush(ItemStack* stack) {
  if (!stack->top) {
    stack->top = static_cast<StackSlot*>(stack->chunksHead->memory);
  } else {
    if (!stack->top->next) stackAddChunk(stack, static_cast<int32_t>(stack->totalSlots / 4));
    stack->top = stack->top->next;
  }
  return itemOf(stack->top);
}

void stackPop(ItemStack* stack) {
  // Keeps unused slots zeroed, as they were allocated. The stack must not be empty here.
  if (stack->clearOnPop) std::memset(itemOf(stack->top), 0, stack->slotSize - sizeof(StackSlot));
  stack->top = stack->top->prev;
}

void* stackTop(const ItemStack* stack) { return stack->top ? itemOf(stack->top) : nullptr; }
