// THREADCALL: starts a SUB with arbitrary arguments in a new thread. The
// compiler passes the SUB's address, a calling-convention code, a stack size
// (0: the default), the argument count and, per argument, a type code and the
// address of its value. Every value is copied here, before the thread starts,
// so the caller's temporaries may go away as soon as this returns; the call
// is then rebuilt on the new thread by a small routine that loads the
// argument registers and the stack words of the host's C convention.
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

// Type codes of the argument list.
enum : intptr_t {
  TC_BYTE = 2,
  TC_UBYTE = 3,
  TC_SHORT = 4,
  TC_USHORT = 5,
  TC_LONG = 6,
  TC_ULONG = 7,
  TC_LONGINT = 8,
  TC_ULONGINT = 9,
  TC_SINGLE = 10,
  TC_DOUBLE = 11,
  TC_UDT = 12,
  TC_POINTER = 13,
  TC_STRCOPY = 14,  // a string temporary: the thread gets its own copy
};

#ifdef _WIN32
constexpr intptr_t kConvStdcall = 0;  // on x64 the one convention
#endif
constexpr intptr_t kConvCdecl = 1;

bool knownConv(int32_t conv) {
#ifdef _WIN32
  // The invoke routines restore the stack pointer, so a callee that pops
  // its arguments is as welcome as one that does not.
  return conv == kConvCdecl || conv == kConvStdcall;
#else
  return conv == kConvCdecl;
#endif
}

} // namespace

// The conventions with a frame builder: x86-64 System V (Linux), Windows
// x64, and i386 cdecl (Linux and Windows).
#if defined(__x86_64__) && defined(__linux__)
#define TC_SYSV64 1
#elif defined(__x86_64__) && defined(_WIN32)
#define TC_WIN64 1
#elif defined(__i386__) && (defined(__linux__) || defined(_WIN32))
#define TC_I386 1
#endif

// The invoke routine's name and head in the assembler's object format.
#if defined(_WIN32) && defined(__i386__)
#define TC_INVOKE_HEAD ".globl _zq_hThreadCallInvoke\n_zq_hThreadCallInvoke:\n"
#define TC_INVOKE_TAIL ""
#elif defined(_WIN32)
#define TC_INVOKE_HEAD ".globl zq_hThreadCallInvoke\nzq_hThreadCallInvoke:\n"
#define TC_INVOKE_TAIL ""
#else
#define TC_INVOKE_HEAD                                                                                     \
  ".globl zq_hThreadCallInvoke\n.hidden zq_hThreadCallInvoke\n.type zq_hThreadCallInvoke, @function\n"      \
  "zq_hThreadCallInvoke:\n"
#define TC_INVOKE_TAIL ".size zq_hThreadCallInvoke, .-zq_hThreadCallInvoke\n"
#endif

#if defined(TC_SYSV64) || defined(TC_WIN64) || defined(TC_I386)

namespace {

constexpr int kMaxLeaves = 64;  // scalar members of one UDT argument
#if defined(__i386__) && !defined(_WIN32)
constexpr size_t kMaxScalarAlign = 4;
#else
constexpr size_t kMaxScalarAlign = 8;
#endif

// One scalar of a UDT laid out in memory.
struct Leaf {
  size_t offset;
  size_t size;
  bool isFloat;
};

struct Layout {
  Leaf leaves[kMaxLeaves];
  int count;
};

// A string copied for the thread, freed when the call returns.
struct OwnedStr {
  ZQSTRING str;
  OwnedStr* next;
};

// Copies of the caller's string temporaries: the temporary dies at the end
// of its statement, which may come before the thread reads it.
ZQSTRING* ownStrCopy(OwnedStr** owned, const void* at) {
  ZQSTRING* src;
  memcpy(&src, at, sizeof src);
  OwnedStr* own = (OwnedStr*)calloc(1, sizeof(OwnedStr));
  if (!own)
    return nullptr;
  own->next = *owned;
  *owned = own;
  if (src)
    zq_StrInit(&own->str, -1, src, -1, 0);
  return &own->str;
}

void freeOwnedStrs(OwnedStr** owned) {
  while (OwnedStr* own = *owned) {
    *owned = own->next;
    zq_StrDelete(&own->str);
    free(own);
  }
}

bool scalarSize(intptr_t code, size_t* size) {
  switch (code) {
    case TC_BYTE:
    case TC_UBYTE: *size = 1; return true;
    case TC_SHORT:
    case TC_USHORT: *size = 2; return true;
    case TC_LONG:
    case TC_ULONG:
    case TC_SINGLE: *size = 4; return true;
    case TC_LONGINT:
    case TC_ULONGINT:
    case TC_DOUBLE: *size = 8; return true;
    case TC_POINTER:
    case TC_STRCOPY: *size = sizeof(void*); return true;
    default: return false;
  }
}

size_t alignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

// The stack words of an argument frame, grown as arguments are added.
template <typename Word>
struct StackWords {
  Word* words;
  size_t count;
  size_t cap;

  // Appends size bytes as whole words, the last one padded with zeros.
  bool push(const void* at, size_t size) {
    size_t more = alignUp(size, sizeof(Word)) / sizeof(Word);
    if (count + more > cap) {
      size_t grown = cap ? cap : 8;
      while (grown < count + more)
        grown *= 2;
      Word* bigger = (Word*)realloc(words, grown * sizeof(Word));
      if (!bigger)
        return false;
      words = bigger;
      cap = grown;
    }
    memset(words + count, 0, more * sizeof(Word));
    memcpy(words + count, at, size);
    count += more;
    return true;
  }
};

#if defined(TC_SYSV64) || defined(TC_WIN64)
// A scalar as its 64-bit argument word: integers widened with their sign
// (unsigned ones with zeros), SINGLE in the low half.
uint64_t scalarWord(intptr_t code, const void* at) {
  switch (code) {
    case TC_BYTE: return (uint64_t)(int64_t) * (const int8_t*)at;
    case TC_UBYTE: return *(const uint8_t*)at;
    case TC_SHORT: return (uint64_t)(int64_t) * (const int16_t*)at;
    case TC_USHORT: return *(const uint16_t*)at;
    case TC_LONG: return (uint64_t)(int64_t) * (const int32_t*)at;
    case TC_ULONG:
    case TC_SINGLE: {
      uint32_t bits;
      memcpy(&bits, at, 4);
      return bits;
    }
    default: {
      uint64_t word;
      memcpy(&word, at, 8);
      return word;
    }
  }
}
#endif

// Reads the field count and field codes of a UDT and lays the fields out
// as the C compiler does for a type without packing; the i386 System V
// convention aligns 8-byte members to 4 bytes only.
bool readUdt(va_list* ap, Layout* out, size_t* size, size_t* align) {
  intptr_t fields = va_arg(*ap, intptr_t);
  if (fields < 1)
    return false;
  size_t offset = 0, maxAlign = 1;
  for (intptr_t i = 0; i < fields; i++) {
    intptr_t code = va_arg(*ap, intptr_t);
    size_t fieldSize, fieldAlign;
    int first = out->count;
    if (code == TC_UDT) {
      if (!readUdt(ap, out, &fieldSize, &fieldAlign))
        return false;
    } else {
      if (code == TC_STRCOPY || !scalarSize(code, &fieldSize) || out->count == kMaxLeaves)
        return false;
      fieldAlign = fieldSize < kMaxScalarAlign ? fieldSize : kMaxScalarAlign;
      out->leaves[out->count++] = {0, fieldSize, code == TC_SINGLE || code == TC_DOUBLE};
    }
    offset = alignUp(offset, fieldAlign);
    for (int k = first; k < out->count; k++)
      out->leaves[k].offset += offset;
    offset += fieldSize;
    if (fieldAlign > maxAlign)
      maxAlign = fieldAlign;
  }
  *size = alignUp(offset, maxAlign);
  *align = maxAlign;
  return true;
}

} // namespace

#endif

#if defined(TC_SYSV64)

// zq_hThreadCallInvoke (fn, gpr[6], sse[8], stack, stackWords): loads rdi..r9
// from gpr and xmm0..7 from sse, copies the stack words so that the first
// lies at the stack pointer, which is 16-byte aligned at the call, and calls
// fn. al holds the count of vector registers for a variadic callee.
extern "C" void zq_hThreadCallInvoke(void* fn, const uint64_t* gpr, const uint64_t* sse, const uint64_t* stack,
                                     size_t stackWords);
__asm__(".text\n" TC_INVOKE_HEAD
        "  pushq %rbp\n"
        "  movq %rsp, %rbp\n"
        "  pushq %rbx\n"
        "  movq %rdi, %r10\n"        // fn
        "  movq %rsi, %r11\n"        // gpr
        "  movq %rdx, %rbx\n"        // sse
        "  leaq 0(,%r8,8), %rax\n"   // room for the stack words, realigned
        "  subq %rax, %rsp\n"
        "  andq $-16, %rsp\n"
        "  xorl %eax, %eax\n"
        "1:\n"
        "  cmpq %r8, %rax\n"
        "  jae 2f\n"
        "  movq (%rcx,%rax,8), %r9\n"
        "  movq %r9, (%rsp,%rax,8)\n"
        "  incq %rax\n"
        "  jmp 1b\n"
        "2:\n"
        "  movq 0(%rbx), %xmm0\n"
        "  movq 8(%rbx), %xmm1\n"
        "  movq 16(%rbx), %xmm2\n"
        "  movq 24(%rbx), %xmm3\n"
        "  movq 32(%rbx), %xmm4\n"
        "  movq 40(%rbx), %xmm5\n"
        "  movq 48(%rbx), %xmm6\n"
        "  movq 56(%rbx), %xmm7\n"
        "  movq 0(%r11), %rdi\n"
        "  movq 8(%r11), %rsi\n"
        "  movq 16(%r11), %rdx\n"
        "  movq 24(%r11), %rcx\n"
        "  movq 32(%r11), %r8\n"
        "  movq 40(%r11), %r9\n"
        "  movl $8, %eax\n"
        "  call *%r10\n"
        "  leaq -8(%rbp), %rsp\n"
        "  popq %rbx\n"
        "  popq %rbp\n"
        "  ret\n"
        TC_INVOKE_TAIL);

namespace {

// The argument frame as it is built, then handed to the new thread.
struct Frame {
  OwnedStr* strings;
  void* fn;
  uint64_t gpr[6];
  uint64_t sse[8];
  int gprUsed;
  int sseUsed;
  StackWords<uint64_t> stack;
};

bool pushStack(Frame* f, uint64_t word) { return f->stack.push(&word, sizeof word); }

// A scalar in its register: a general one, a vector one for floating point,
// the stack when they are used up.
bool passScalar(Frame* f, intptr_t code, const void* at) {
  uint64_t word = scalarWord(code, at);
  bool isFloat = code == TC_SINGLE || code == TC_DOUBLE;
  if (isFloat && f->sseUsed < 8) {
    f->sse[f->sseUsed++] = word;
    return true;
  }
  if (!isFloat && f->gprUsed < 6) {
    f->gpr[f->gprUsed++] = word;
    return true;
  }
  return pushStack(f, word);
}

// A UDT by value: up to 16 bytes travel in registers, one per eightbyte,
// a vector register when the eightbyte holds only floating-point members;
// larger ones, or ones that do not fit the registers left, go on the stack.
bool passUdt(Frame* f, const Layout* layout, size_t size, const void* at) {
  size_t words = alignUp(size, 8) / 8;
  uint64_t value[2] = {0, 0};
  bool sseWord[2] = {true, true};
  if (words <= 2) {
    memcpy(value, at, size);
    for (int i = 0; i < layout->count; i++) {
      const Leaf& leaf = layout->leaves[i];
      if (!leaf.isFloat)
        sseWord[leaf.offset / 8] = false;
    }
    int needGpr = 0, needSse = 0;
    for (size_t w = 0; w < words; w++)
      (sseWord[w] ? needSse : needGpr)++;
    if (f->gprUsed + needGpr <= 6 && f->sseUsed + needSse <= 8) {
      for (size_t w = 0; w < words; w++) {
        if (sseWord[w])
          f->sse[f->sseUsed++] = value[w];
        else
          f->gpr[f->gprUsed++] = value[w];
      }
      return true;
    }
  }
  return f->stack.push(at, size);
}

// The thread gets a string descriptor of its own.
bool passStrCopy(Frame* f, const void* at) {
  ZQSTRING* copy = ownStrCopy(&f->strings, at);
  return copy && passScalar(f, TC_POINTER, &copy);
}

void freeFrame(Frame* f) {
  freeOwnedStrs(&f->strings);
  free(f->stack.words);
  free(f);
}

void invoke(Frame* f) { zq_hThreadCallInvoke(f->fn, f->gpr, f->sse, f->stack.words, f->stack.count); }

} // namespace

#elif defined(TC_WIN64)

// zq_hThreadCallInvoke (fn, regs[4], stack, stackWords): copies the stack
// words above the 32-byte home area at the 16-byte aligned stack pointer,
// loads rcx, rdx, r8, r9 and the same bits into xmm0..3 (each argument has
// its position's register, whatever its class), and calls fn.
extern "C" void zq_hThreadCallInvoke(void* fn, const uint64_t* regs, const uint64_t* stack, size_t stackWords);
__asm__(".text\n" TC_INVOKE_HEAD
        "  pushq %rbp\n"
        "  movq %rsp, %rbp\n"
        "  pushq %rsi\n"
        "  pushq %rdi\n"
        "  movq %rcx, %r10\n"        // fn
        "  movq %rdx, %r11\n"        // regs
        "  leaq 32(,%r9,8), %rax\n"
        "  subq %rax, %rsp\n"
        "  andq $-16, %rsp\n"
        "  movq %r8, %rsi\n"
        "  leaq 32(%rsp), %rdi\n"
        "  movq %r9, %rcx\n"
        "  cld\n"
        "  rep movsq\n"
        "  movq 0(%r11), %rcx\n"
        "  movq 8(%r11), %rdx\n"
        "  movq 16(%r11), %r8\n"
        "  movq 24(%r11), %r9\n"
        "  movq %rcx, %xmm0\n"
        "  movq %rdx, %xmm1\n"
        "  movq %r8, %xmm2\n"
        "  movq %r9, %xmm3\n"
        "  call *%r10\n"
        "  leaq -16(%rbp), %rsp\n"
        "  popq %rdi\n"
        "  popq %rsi\n"
        "  popq %rbp\n"
        "  ret\n" TC_INVOKE_TAIL);

namespace {

// A UDT copied for a by-reference argument, freed when the call returns.
struct OwnedCopy {
  OwnedCopy* next;
  alignas(16) unsigned char bytes[1];
};

// The argument frame as it is built: one word per argument, the first four
// in registers.
struct Frame {
  OwnedStr* strings;
  OwnedCopy* copies;
  void* fn;
  uint64_t regs[4];
  size_t used;  // arguments placed so far
  StackWords<uint64_t> stack;
};

bool passWord(Frame* f, uint64_t word) {
  if (f->used < 4) {
    f->regs[f->used++] = word;
    return true;
  }
  f->used++;
  return f->stack.push(&word, sizeof word);
}

bool passScalar(Frame* f, intptr_t code, const void* at) { return passWord(f, scalarWord(code, at)); }

// A UDT of 1, 2, 4 or 8 bytes travels as its word; any other goes by
// reference to a copy of the caller's.
bool passUdt(Frame* f, const Layout* layout, size_t size, const void* at) {
  (void)layout;
  if (size == 1 || size == 2 || size == 4 || size == 8) {
    uint64_t word = 0;
    memcpy(&word, at, size);
    return passWord(f, word);
  }
  // The system's malloc aligns to 16 bytes on x64, so the bytes are too.
  OwnedCopy* copy = (OwnedCopy*)malloc(offsetof(OwnedCopy, bytes) + size);
  if (!copy)
    return false;
  copy->next = f->copies;
  f->copies = copy;
  memcpy(copy->bytes, at, size);
  return passWord(f, (uint64_t)(uintptr_t)copy->bytes);
}

bool passStrCopy(Frame* f, const void* at) {
  ZQSTRING* copy = ownStrCopy(&f->strings, at);
  return copy && passWord(f, (uint64_t)(uintptr_t)copy);
}

void freeFrame(Frame* f) {
  freeOwnedStrs(&f->strings);
  while (OwnedCopy* copy = f->copies) {
    f->copies = copy->next;
    free(copy);
  }
  free(f->stack.words);
  free(f);
}

void invoke(Frame* f) { zq_hThreadCallInvoke(f->fn, f->regs, f->stack.words, f->stack.count); }

} // namespace

#elif defined(TC_I386)

// zq_hThreadCallInvoke (fn, stack, stackWords): copies the stack words so
// that the first lies at the stack pointer, 16-byte aligned at the call, and
// calls fn; the stack pointer comes back from the frame, whoever pops.
extern "C" void zq_hThreadCallInvoke(void* fn, const uint32_t* stack, size_t stackWords);
__asm__(".text\n" TC_INVOKE_HEAD
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  pushl %esi\n"
        "  movl 12(%ebp), %edx\n"     // stack
        "  movl 16(%ebp), %ecx\n"     // stackWords
        "  leal 0(,%ecx,4), %eax\n"
        "  subl %eax, %esp\n"
        "  andl $-16, %esp\n"
        "  xorl %eax, %eax\n"
        "1:\n"
        "  cmpl %ecx, %eax\n"
        "  jae 2f\n"
        "  movl (%edx,%eax,4), %esi\n"
        "  movl %esi, (%esp,%eax,4)\n"
        "  incl %eax\n"
        "  jmp 1b\n"
        "2:\n"
        "  call *8(%ebp)\n"
        "  leal -4(%ebp), %esp\n"
        "  popl %esi\n"
        "  popl %ebp\n"
        "  ret\n"
        TC_INVOKE_TAIL);

namespace {

// The argument frame as it is built: every argument in stack words.
struct Frame {
  OwnedStr* strings;
  void* fn;
  StackWords<uint32_t> stack;
};

bool pushBytes(Frame* f, const void* at, size_t size) { return f->stack.push(at, size); }

// Integers narrower than a word are widened with their sign; 8-byte values
// take two words, low word first.
bool passScalar(Frame* f, intptr_t code, const void* at) {
  int32_t word;
  switch (code) {
    case TC_BYTE: word = *(const int8_t*)at; break;
    case TC_UBYTE: word = *(const uint8_t*)at; break;
    case TC_SHORT: word = *(const int16_t*)at; break;
    case TC_USHORT: word = *(const uint16_t*)at; break;
    default: {
      size_t size;
      return scalarSize(code, &size) && pushBytes(f, at, size);
    }
  }
  return pushBytes(f, &word, 4);
}

// A UDT by value is copied onto the stack whole.
bool passUdt(Frame* f, const Layout* layout, size_t size, const void* at) {
  (void)layout;
  return pushBytes(f, at, size);
}

bool passStrCopy(Frame* f, const void* at) {
  ZQSTRING* copy = ownStrCopy(&f->strings, at);
  return copy && pushBytes(f, &copy, sizeof copy);
}

void freeFrame(Frame* f) {
  freeOwnedStrs(&f->strings);
  free(f->stack.words);
  free(f);
}

void invoke(Frame* f) { zq_hThreadCallInvoke(f->fn, f->stack.words, f->stack.count); }

} // namespace

#endif

#if defined(TC_SYSV64) || defined(TC_WIN64) || defined(TC_I386)

namespace {

bool buildFrame(Frame* f, intptr_t count, va_list* ap) {
  for (intptr_t i = 0; i < count; i++) {
    intptr_t code = va_arg(*ap, intptr_t);
    if (code == TC_UDT) {
      Layout layout;
      layout.count = 0;
      size_t size, align;
      if (!readUdt(ap, &layout, &size, &align))
        return false;
      const void* at = va_arg(*ap, const void*);
      if (!at || !passUdt(f, &layout, size, at))
        return false;
      continue;
    }
    size_t size;
    if (!scalarSize(code, &size))
      return false;
    const void* at = va_arg(*ap, const void*);
    if (!at || !(code == TC_STRCOPY ? passStrCopy(f, at) : passScalar(f, code, at)))
      return false;
  }
  return true;
}

void ZQ_API threadCallStart(void* param) {
  Frame* f = (Frame*)param;
  invoke(f);
  freeFrame(f);
}

} // namespace

void* zq_ThreadCall(void* proc, int32_t conv, intptr_t stackSize, int32_t count, ...) {
  if (!proc || !knownConv(conv) || count < 0) {
    zq_ErrorSetNum(RtErrIllegalFunctionCall);
    return nullptr;
  }
  Frame* f = (Frame*)calloc(1, sizeof(Frame));
  if (!f) {
    zq_ErrorSetNum(RtErrOutOfMemory);
    return nullptr;
  }
  f->fn = proc;
  va_list ap;
  va_start(ap, count);
  bool built = buildFrame(f, count, &ap);
  va_end(ap);
  void* thread = built ? zq_ThreadCreate(threadCallStart, f, stackSize) : nullptr;
  if (!thread) {
    zq_ErrorSetNum(built ? RtErrOutOfMemory : RtErrIllegalFunctionCall);
    freeFrame(f);
  }
  return thread;
}

#else

// Other hosts have no argument-frame builder: the call is refused.
void* zq_ThreadCall(void* proc, int32_t conv, intptr_t stackSize, int32_t count, ...) {
  (void)proc;
  (void)conv;
  (void)stackSize;
  (void)count;
  (void)knownConv;
  zq_ErrorSetNum(RtErrIllegalFunctionCall);
  return nullptr;
}

#endif
