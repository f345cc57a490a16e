// SizePool: size classes of (k + 1) * granule bytes. Every block carries its
// class index in the word before it; an index at or above the class count
// marks a block that came straight from the heap.
#include "base/list.h"

#include <cstdlib>

#include "base/util.h"

namespace {

int32_t roundUp4(int32_t n) { return (n + 3) & ~3; }

}  // namespace

void poolInit(SizePool* pool, int32_t initialNodes, int32_t granule, int32_t largest) {
  int32_t g = roundUp4(granule);
  int32_t m = roundUp4(largest);
  pool->granule = static_cast<size_t>(g);
  pool->classCount = (g + m - 1) / g;
  pool->classes = static_cast<LinkedList*>(
      utilCheckedAlloc(static_cast<int32_t>(pool->classCount * static_cast<intptr_t>(sizeof(LinkedList)))));
  for (intptr_t k = 0; k < pool->classCount; k++)
    listInit(&pool->classes[k], initialNodes, static_cast<int32_t>((k + 1) * g + static_cast<int32_t>(sizeof(intptr_t))),
             LF_THREAD_FREE);
}

void poolEnd(SizePool* pool) {
  for (intptr_t k = 0; k < pool->classCount; k++) listEnd(&pool->classes[k]);
  std::free(pool->classes);
  pool->classes = nullptr;
  pool->classCount = 0;
}

void* poolAlloc(SizePool* pool, intptr_t length) {
  if (length <= 0) return nullptr;
  intptr_t k = (length - 1) / static_cast<intptr_t>(pool->granule);
  intptr_t* block;
  if (k < pool->classCount)
    block = static_cast<intptr_t*>(listNewNode(&pool->classes[k]));
  else
    block = static_cast<intptr_t*>(utilCheckedAlloc(static_cast<int32_t>(length + static_cast<intptr_t>(sizeof(intptr_t)))));
  block[0] = k;
  return block + 1;
}

void poolFree(SizePool* pool, void* block) {
  if (!block) return;
  intptr_t* start = static_cast<intptr_t*>(block) - 1;
  if (start[0] < pool->classCount)
    listDeleteNode(&pool->classes[start[0]], start);
  else
    std::free(start);
}
