/* Records of 1 to 7 bytes (and one whose second eightbyte holds 4) taken by
   value, and memory that ends right after a record: a read past its last
   byte faults. */
#include <stddef.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

struct r1 { unsigned char a; };
struct r2 { short a; };
struct r3 { unsigned char a, b, c; };
struct r4 { float a; };
struct r5 { unsigned char a, b, c, d, e; };
struct r6 { short a, b, c; };
struct r7 { unsigned char a, b, c, d, e, f, g; };
struct r12 { int a; float b; float c; };

int c_r1(struct r1 r) { return r.a; }
int c_r2(struct r2 r) { return r.a; }
int c_r3(int k, struct r3 r) { return k + r.a * 100 + r.b * 10 + r.c; }
double c_r4(struct r4 r) { return r.a; }
int c_r5(struct r5 r) { return r.a + r.b + r.c + r.d + r.e * 100; }
int c_r6(struct r6 r) { return r.a * 10000 + r.b * 100 + r.c; }
int c_r7(struct r7 r) { return r.a + r.b + r.c + r.d + r.e + r.f + r.g * 100; }
double c_r12(struct r12 r) { return r.a + r.b + r.c; }

/* The last size bytes before a page that may not be read. */
void *page_end(int size) {
  static char *page;
  if (!page) {
#ifdef _WIN32
    DWORD old;
    page = VirtualAlloc(NULL, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!page || !VirtualProtect(page + 4096, 4096, PAGE_NOACCESS, &old))
      return NULL;
#else
    void *p = mmap(NULL, 2 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED || mprotect((char *)p + 4096, 4096, PROT_NONE) != 0)
      return NULL;
    page = p;
#endif
  }
  return page + 4096 - size;
}
