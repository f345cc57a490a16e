// Runtime context, start-up and shut-down. The library's constructor and
// destructor live here, beside zq_Init and zq_End, so that any program that
// calls the runtime links them; their priority runs them before every module
// constructor and after every module destructor.
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

RtContext zq_hContext;
#if defined(ZQ_MT) && ZQ_MT && defined(_WIN32)
namespace {
SRWLOCK rtLock = SRWLOCK_INIT;
}
void zq_hRtLockAcquire(void) { AcquireSRWLockExclusive(&rtLock); }
void zq_hRtLockRelease(void) { ReleaseSRWLockExclusive(&rtLock); }
#elif defined(ZQ_MT) && ZQ_MT
pthread_mutex_t zq_hRtLock = PTHREAD_MUTEX_INITIALIZER;
#endif

// The file layer's, when a program links it.
__attribute__((weak)) void zq_hFileFlushAll(void) {}

namespace {

int32_t startCount;     // start-routine calls minus stop-routine calls
void* ctxSlots[RT_CTX_SLOTS]; // records behind one destructor word each
#if defined(ZQ_MT) && ZQ_MT
// Each thread has its own error state: ERR right after a call is that call's,
// whatever other threads do meanwhile.
__thread void* threadErrorSlot;
bool perThread(int32_t index) { return index == RT_CTX_ERROR; }
#else
void* threadErrorSlot;
bool perThread(int32_t) { return false; }
#endif

void** slotOf(int32_t index) {
  return perThread(index) ? &threadErrorSlot : &ctxSlots[index];
}

struct StartupRecord {
  void* self;
  uint64_t word;
  int32_t flag;
};

struct SignalRow {
  int signal;
  int32_t error;
};

constexpr SignalRow signalRows[] = {
    {SIGINT, RtErrSigInterrupt},     {SIGILL, RtErrSigIllegalInstruction}, {SIGFPE, RtErrSigFloatingPoint},
    {SIGSEGV, RtErrSigSegmentation}, {SIGTERM, RtErrSigTermination},       {SIGABRT, RtErrSigAbnormal},
#ifdef SIGQUIT
    {SIGQUIT, RtErrSigQuit},
#endif
};

// Fatal signals of a program built without error checking: what it printed
// and wrote so far is flushed, then it dies of the same signal, quietly. The
// handlers run on a stack of their own, so a stack overflow is covered too.
#ifndef _WIN32
alignas(16) char altStack[64 * 1024];

void useAltStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
    return;
  stack_t stack = {};
  stack.ss_sp = altStack;
  stack.ss_size = sizeof altStack;
  sigaltstack(&stack, nullptr);
}

void installHandler(int sig, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | flags;
  sigaction(sig, &action, nullptr);
}
#else
// The C library's signal() is what Windows has: no alternate stack, and the
// handler is reset to the default one before it runs.
void useAltStack() {}

constexpr int SA_RESETHAND = 0, SA_NODEFER = 0;
void installHandler(int sig, void (*handler)(int), int) { signal(sig, handler); }
#endif

#ifndef ZQ_HOST_COPY
constexpr int quietSignals[] = {
    SIGSEGV, SIGFPE, SIGILL, SIGABRT,
#ifdef SIGBUS
    SIGBUS,
#endif
};

void quietFatalHandler(int sig) {
  // SA_RESETHAND made the action the default one again: a fault while
  // flushing, and the raise below, end the process with this signal.
  zq_hFileFlushAll();
  fflush(nullptr);
  raise(sig);
}
#endif

void abortForSignal(int sig) {
  for (const SignalRow& row : signalRows) {
    if (row.signal == sig) {
      // A second fault while aborting ends the process the default way.
      signal(sig, SIG_DFL);
      RtErrorContext* ctx = zq_hErrorCtx();
      zq_hErrorAbort((uint32_t)row.error, -1, ctx ? ctx->modName : nullptr, ctx ? ctx->funcName : nullptr);
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Depth of the file operations this thread is inside, and the termination
// request that waits for their end. Faults cannot wait: their instruction
// would run again.
#if defined(ZQ_MT) && ZQ_MT
__thread volatile sig_atomic_t holdDepth;
__thread volatile sig_atomic_t heldSignal;
#else
volatile sig_atomic_t holdDepth;
volatile sig_atomic_t heldSignal;
#endif

bool mayWait(int sig) {
#ifdef SIGQUIT
  if (sig == SIGQUIT)
    return true;
#endif
  return sig == SIGINT || sig == SIGTERM;
}

void signalHandler(int sig) {
  // A second request while one waits (an operation blocked on a pipe) ends
  // the program at once.
  if (holdDepth > 0 && heldSignal == 0 && mayWait(sig)) {
    heldSignal = sig;
    return;
  }
  abortForSignal(sig);
}

} // namespace

void zq_hSignalHoldEnter(void) { holdDepth = holdDepth + 1; }

void zq_hSignalHoldLeave(void) {
  holdDepth = holdDepth - 1;
  if (holdDepth == 0 && heldSignal != 0) {
    int sig = heldSignal;
    heldSignal = 0;
    abortForSignal(sig);
  }
}

__attribute__((weak)) void zq_hFileCloseAllHandles(void) {}
__attribute__((weak)) void zq_hConsoleDevFree(void) {}
__attribute__((weak)) void zq_hConsoleStateClear(void) {}

void zq_hFpuInit(void) {
#if defined(__i386__) || defined(__x86_64__)
  // x87: round to nearest, 64-bit precision.
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  cw = (uint16_t)((cw & ~0x0F00u) | 0x0300u);
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
#if defined(__SSE__) || defined(__x86_64__)
  uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  csr &= ~0x6000u; // round to nearest
  __asm__ volatile("ldmxcsr %0" : : "m"(csr));
#endif
  zq_hConsoleStateClear();
}

void zq_hExitHook(void* arg) { (void)arg; }

void* zq_hCtxGet(int32_t index, size_t size, RtCtxDestructor dtor) {
  if (index < 0 || index >= RT_CTX_SLOTS)
    return nullptr;
  void** slot = slotOf(index);
  if (void* record = __atomic_load_n(slot, __ATOMIC_ACQUIRE))
    return record;
  if (size > SIZE_MAX - sizeof(void*))
    return nullptr;
  bool shared = !perThread(index);
  if (shared)
    ZQ_RT_LOCK();
  if (!*slot) {
    void** block = (void**)calloc(1, sizeof(void*) + size);
    if (block) {
      block[0] = (void*)dtor;
      __atomic_store_n(slot, (void*)(block + 1), __ATOMIC_RELEASE);
    }
  }
  if (shared)
    ZQ_RT_UNLOCK();
  return *slot;
}

void zq_hCtxFree(int32_t index) {
  if (index < 0 || index >= RT_CTX_SLOTS)
    return;
  void** slot = slotOf(index);
  if (!*slot)
    return;
  void** block = (void**)*slot - 1;
  RtCtxDestructor dtor = (RtCtxDestructor)block[0];
  if (dtor)
    dtor(*slot);
  free(block);
  *slot = nullptr;
}

void zq_hCtxThreadEnd(void) {
  if (perThread(RT_CTX_ERROR))
    zq_hCtxFree(RT_CTX_ERROR);
}

void zq_hCtxFreeAll(void) {
  for (int32_t i = 0; i < RT_CTX_SLOTS; i++)
    zq_hCtxFree(i);
}

void* zq_hCtxSlot5Init(void) {
  StartupRecord* rec = (StartupRecord*)zq_hCtxGet(RT_CTX_STARTUP, sizeof(StartupRecord), nullptr);
  if (rec) {
    rec->self = &rec->word;
    rec->word = 0;
    rec->flag = 1;
  }
  return rec;
}

void* zq_hCtxSlot5Get(void) {
  StartupRecord* rec = (StartupRecord*)ctxSlots[RT_CTX_STARTUP];
  if (!rec)
    rec = (StartupRecord*)zq_hCtxSlot5Init();
  return rec ? rec->self : nullptr;
}

int32_t zq_hStartCount(void) { return startCount; }

void zq_hRtlibInit(void) {
  if (++startCount != 1)
    return;
  memset(&zq_hContext, 0, sizeof zq_hContext);
  zq_hFpuInit();
  zq_hCtxSlot5Init();
  setlocale(LC_CTYPE, "");
#ifdef _WIN32
  // LOCATE, COLOR and CLS write terminal sequences, which a Windows console
  // interprets once asked to.
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (GetConsoleMode(console, &mode))
    SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | 0x0004 /* ENABLE_VIRTUAL_TERMINAL_PROCESSING */);
#endif
#ifndef ZQ_HOST_COPY
  // Not in the compiler's own copy: its sanitizer builds keep their handlers.
  useAltStack();
  for (int sig : quietSignals)
    installHandler(sig, quietFatalHandler, SA_RESETHAND | SA_NODEFER);
#endif
}

void zq_hRtlibExit(void) {
  if (--startCount != 0)
    return;
  zq_hFileCloseAllHandles();
  zq_hExitHook(nullptr);
  zq_hConsoleDevFree();
  zq_hCtxFreeAll();
  if (zq_hContext.abortMessage) {
    fputs(zq_hContext.abortMessage, stderr);
    fflush(stderr);
  }
}

namespace {

// The earliest user priority: before module constructors, and (destructors
// run in reverse) after module destructors.
__attribute__((constructor(101))) void rtlibConstructor() { zq_hRtlibInit(); }
__attribute__((destructor(101))) void rtlibDestructor() { zq_hRtlibExit(); }

} // namespace

void zq_Init(int32_t argc, char** argv, int32_t dialect) {
  zq_hContext.argc = argc;
  zq_hContext.argv = argv;
  zq_hContext.dialect = dialect;
}

void zq_End(int32_t code) {
  if (zq_hContext.exitHook)
    zq_hContext.exitHook(code);
  exit(code);
}

ZQSTRING* zq_Command(int32_t n) {
  int32_t argc = zq_hContext.argc;
  char** argv = zq_hContext.argv;
  if (!argv || argc < 1)
    return zq_hEmptyStr();
  if (n >= 0) {
    if (n >= argc || !argv[n])
      return zq_hEmptyStr();
    return zq_hStrMakeTemp(argv[n], (intptr_t)strlen(argv[n]));
  }
  intptr_t total = 0;
  for (int32_t i = 1; i < argc; i++)
    if (!zq_hSizeAdd(total, (intptr_t)strlen(argv[i]) + (i > 1), &total))
      return zq_hEmptyStr();
  if (total == 0)
    return zq_hEmptyStr();
  ZQSTRING* r = zq_hStrAllocTemp(nullptr, total);
  if (!r)
    return zq_hEmptyStr();
  char* p = r->data;
  for (int32_t i = 1; i < argc; i++) {
    if (i > 1)
      *p++ = ' ';
    size_t len = strlen(argv[i]);
    memcpy(p, argv[i], len);
    p += len;
  }
  *p = '\0';
  return r;
}

void zq_InitSignals(void) {
  // Only programs compiled with error checking call this.
  useAltStack();
  for (const SignalRow& row : signalRows)
    installHandler(row.signal, signalHandler, 0);
}

uint32_t zq_CpuDetect(void) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
    return 3u << 28;
  uint32_t family = (eax >> 8) & 15;
  if (family > 6)
    family = 6;
  return (family << 28) | (edx & 0x0FFFFFFFu);
#else
  return 0;
#endif
}

