/* Maps one page for the program at the fixed address it names, so that
   reads and writes through a constant address have memory to reach. */
#include <stdint.h>
#ifdef _WIN32
#include <windows.h>

void *map_fixed_page(uintptr_t address) {
  return VirtualAlloc((void *)address, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
#else
#include <sys/mman.h>
#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

void *map_fixed_page(uintptr_t address) {
  void *p = mmap((void *)address, 4096, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  return p == MAP_FAILED ? 0 : p;
}
#endif
