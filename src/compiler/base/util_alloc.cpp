// Checked heap allocation: the one place where the compiler asks the C heap
// for memory. A failed request never returns; it raises runtime error 4.
#include "base/util.h"

#include <cstdlib>

#include "zq.h"

void utilOutOfMemory() {
  // No handler is ever installed, so the runtime prints its abort message and
  // ends the process with status 4.
  zq_ErrorThrowEx(4, 10, "list", nullptr, nullptr);
  std::abort();
}

void* utilCheckedAlloc(int32_t size) {
  void* block = std::malloc(static_cast<size_t>(static_cast<intptr_t>(size)));
  if (!block) utilOutOfMemory();
  return block;
}

void* utilCheckedAllocZeroed(int32_t size) {
  void* block = std::calloc(static_cast<size_t>(static_cast<intptr_t>(size)), 1);
  if (!block) utilOutOfMemory();
  return block;
}

void* utilCheckedRealloc(void* block, int32_t size) {
  void* resized = std::realloc(block, static_cast<size_t>(static_cast<intptr_t>(size)));
  if (!resized) utilOutOfMemory();
  return resized;
}
