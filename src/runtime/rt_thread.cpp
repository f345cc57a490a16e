// Threads, mutexes and condition variables on POSIX threads (Windows: the
// system's threads, critical sections and condition variables), and dynamic
// libraries on the dynamic loader (Windows: LoadLibrary). Handles are opaque
// blocks owned by the runtime: a thread's is freed by THREADWAIT, the others
// by their destroy.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

#include "rt.h"

namespace {

// Each platform half provides the same entry points over shared helpers. Creating a thread fills
// one heap block that is both the start routine's argument and the handle given back, so the block
// must outlive the thread's start and is released only after the join. The mutex and condition
// calls go through three templates that allocate, destroy or use a block and hold the null checks,
// while the platform call comes in as a callable. The library calls first turn the runtime string
// into a C string, which they free themselves.
struct RtThread {
#ifdef _WIN32
  HANDLE id;
#else
  pthread_t id;
#endif
  ZQ_THREADPROC proc;
  void* param;
};

#ifdef _WIN32
unsigned __stdcall threadStart(void* arg) {
  RtThread* t = (RtThread*)arg;
  t->proc(t->param);
  zq_hCtxThreadEnd();
  return 0;
}

struct RtMutex {
  CRITICAL_SECTION section;
};
#else
void* threadStart(void* arg) {
  // Only proc and param may be read here: they are stored before the thread starts, while the
  // creator may still be writing id.
  RtThread* t = (RtThread*)arg;
  t->proc(t->param);
  // Runs on the ending thread itself, once the procedure has returned; a procedure that leaves
  // through pthread_exit never gets here.
  zq_hCtxThreadEnd();
  return nullptr;
}
#endif

// Mutexes and condition variables are blocks of the runtime's own; a null
// handle does nothing.
template <typename T, typename Init>
void* newSyncObject(Init init) {
  T* object = (T*)malloc(sizeof(T));
  // init returns true on success. A block whose init failed is freed without its fini, as there is
  // nothing to tear down.
  if (object && !init(object)) {
    free(object);
    object = nullptr;
  }
  return object;
}

template <typename T, typename Fini>
void deleteSyncObject(void* object, Fini fini) {
  if (!object)
    return;
  // The system object lives inside the block, so it must be torn down before the memory goes.
  fini((T*)object);
  free(object);
}

// The result of op is dropped, so a failing lock or signal is not reported to the caller.
template <typename T, typename Op>
void onSyncObject(void* object, Op op) {
  if (object)
    op((T*)object);
}

// The name as a NUL-terminated copy (a descriptor's bytes need not end there);
// null for a name that holds a NUL.
char* nameOf(ZQSTRING* s) {
  if (zq_hStrHasNul(s)) {
    zq_hStrDelTemp(s);
    zq_ErrorSetNum(1);
    return nullptr;
  }
  intptr_t n = zq_hStrArgLen(s, -1);
  // The extra byte holds the NUL, so an empty name gives a valid empty string and not null;
  // callers test for both.
  char* copy = (char*)malloc((size_t)n + 1);
  if (copy) {
    if (n > 0)
      memcpy(copy, s->data, (size_t)n);
    copy[n] = '\0';
  }
  if (s)
    zq_hStrDelTemp(s);
  return copy;
}

} // namespace

#ifdef _WIN32

void* zq_ThreadCreate(ZQ_THREADPROC proc, void* param, intptr_t stackSize) {
  if (!proc)
    return nullptr;
  RtThread* t = (RtThread*)malloc(sizeof(RtThread));
  if (!t)
    return nullptr;
  t->proc = proc;
  t->param = param;
  // The C library's own start routine, so its per-thread data is set up.
  unsigned stack = stackSize > 0 && (uintmax_t)stackSize < UINT_MAX ? (unsigned)stackSize : 0;
  // This call reports failure as 0, which the null test below catches. A stack of 0, used for
  // sizes that are not positive or too large for unsigned, selects the default size.
  t->id = (HANDLE)_beginthreadex(nullptr, stack, threadStart, t, 0, nullptr);
  if (!t->id) {
    free(t);
    return nullptr;
  }
  return t;
}

void zq_ThreadWait(void* thread) {
  RtThread* t = (RtThread*)thread;
  if (!t)
    return;
  WaitForSingleObject(t->id, INFINITE);
  // A thread started with _beginthreadex leaves its handle open when it ends, so it is closed
  // here.
  CloseHandle(t->id);
  free(t);
}

void* zq_MutexCreate(void) {
  return newSyncObject<RtMutex>([](RtMutex* m) {
    InitializeCriticalSection(&m->section);
    return true;
  });
}

void zq_MutexDestroy(void* mutex) {
  deleteSyncObject<RtMutex>(mutex, [](RtMutex* m) { DeleteCriticalSection(&m->section); });
}

void zq_MutexLock(void* mutex) {
  onSyncObject<RtMutex>(mutex, [](RtMutex* m) { EnterCriticalSection(&m->section); });
}

void zq_MutexUnlock(void* mutex) {
  onSyncObject<RtMutex>(mutex, [](RtMutex* m) { LeaveCriticalSection(&m->section); });
}

void* zq_CondCreate(void) {
  return newSyncObject<CONDITION_VARIABLE>([](CONDITION_VARIABLE* c) {
    InitializeConditionVariable(c);
    return true;
  });
}

// Windows has no destroy call for condition variables, so freeing the block is enough, and free
// accepts null.
void zq_CondDestroy(void* cond) { free(cond); }

void zq_CondSignal(void* cond) { onSyncObject<CONDITION_VARIABLE>(cond, WakeConditionVariable); }

void zq_CondBroadcast(void* cond) { onSyncObject<CONDITION_VARIABLE>(cond, WakeAllConditionVariable); }

void zq_CondWait(void* cond, void* mutex) {
  if (cond && mutex)
    SleepConditionVariableCS((CONDITION_VARIABLE*)cond, &((RtMutex*)mutex)->section, INFINITE);
}

// The system adds ".dll" to a name without an extension.
void* zq_DylibLoad(ZQSTRING* name) {
  char* file = nameOf(name);
  HMODULE handle = file && *file ? LoadLibraryA(file) : nullptr;
  free(file);
  return (void*)handle;
}

void* zq_DylibSymbol(void* library, ZQSTRING* symbol) {
  char* name = nameOf(symbol);
  // The name is converted before library is tested, so a temporary symbol string is released even
  // for a null library.
  void* address = library && name && *name ? (void*)GetProcAddress((HMODULE)library, name) : nullptr;
  free(name);
  return address;
}

void* zq_DylibSymbolByOrd(void* library, int16_t ordinal) {
  if (!library)
    return nullptr;
  // Ordinals above 32767 arrive as negative values; -1 is looked up as 65535.
  return (void*)GetProcAddress((HMODULE)library, MAKEINTRESOURCEA((uint16_t)ordinal));
}

void zq_DylibFree(void* library) {
  if (library)
    FreeLibrary((HMODULE)library);
}

#else

void* zq_ThreadCreate(ZQ_THREADPROC proc, void* param, intptr_t stackSize) {
  if (!proc)
    return nullptr;
  RtThread* t = (RtThread*)malloc(sizeof(RtThread));
  if (!t)
    return nullptr;
  t->proc = proc;
  t->param = param;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stackSize > 0) {
    size_t minimum = (size_t)PTHREAD_STACK_MIN;
    // pthread_attr_setstacksize rejects sizes below the minimum, so small requests are raised:
    // with a minimum of 16384, 1000 becomes 16384. Zero or a negative size keeps the default.
    pthread_attr_setstacksize(&attr, (size_t)stackSize < minimum ? minimum : (size_t)stackSize);
  }
  int rc = pthread_create(&t->id, &attr, threadStart, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    free(t);
    return nullptr;
  }
  return t;
}

void zq_ThreadWait(void* thread) {
  RtThread* t = (RtThread*)thread;
  if (!t)
    return;
  // The handle is good for one wait only, since the block is gone afterwards.
  pthread_join(t->id, nullptr);
  free(t);
}

void* zq_MutexCreate(void) {
  // With default attributes the owner must not lock the mutex again, whereas a Windows critical
  // section can be re-entered by its owner.
  return newSyncObject<pthread_mutex_t>([](pthread_mutex_t* m) { return pthread_mutex_init(m, nullptr) == 0; });
}

void zq_MutexDestroy(void* mutex) { deleteSyncObject<pthread_mutex_t>(mutex, pthread_mutex_destroy); }

void zq_MutexLock(void* mutex) { onSyncObject<pthread_mutex_t>(mutex, pthread_mutex_lock); }

void zq_MutexUnlock(void* mutex) { onSyncObject<pthread_mutex_t>(mutex, pthread_mutex_unlock); }

void* zq_CondCreate(void) {
  return newSyncObject<pthread_cond_t>([](pthread_cond_t* c) { return pthread_cond_init(c, nullptr) == 0; });
}

void zq_CondDestroy(void* cond) { deleteSyncObject<pthread_cond_t>(cond, pthread_cond_destroy); }

void zq_CondSignal(void* cond) { onSyncObject<pthread_cond_t>(cond, pthread_cond_signal); }

void zq_CondBroadcast(void* cond) { onSyncObject<pthread_cond_t>(cond, pthread_cond_broadcast); }

// The caller must hold the mutex, which is released during the wait and held again on return.
// Wakeups can be spurious, so the awaited condition has to be tested again in a loop.
void zq_CondWait(void* cond, void* mutex) {
  if (cond && mutex)
    pthread_cond_wait((pthread_cond_t*)cond, (pthread_mutex_t*)mutex);
}

// A bare name ("m") is also tried as "libm.so", the way libraries are named
// on this system.
void* zq_DylibLoad(ZQSTRING* name) {
  char* file = nameOf(name);
  // dlopen given a null name returns the main program's handle, so a missing name must stop here.
  if (!file || !*file) {
    free(file);
    return nullptr;
  }
  void* handle = dlopen(file, RTLD_LAZY);
  // A name with a slash or a dot counts as a path or a full file name and gets no second try.
  if (!handle && !strchr(file, '/') && !strchr(file, '.')) {
    size_t n = strlen(file);
    // Room for "lib", the name, ".so" and the NUL: "m" needs 8 bytes. The last memcpy brings the
    // NUL along as its fourth byte.
    char* lib = (char*)malloc(n + 7);
    if (lib) {
      memcpy(lib, "lib", 3);
      memcpy(lib + 3, file, n);
      memcpy(lib + 3 + n, ".so", 4);
      handle = dlopen(lib, RTLD_LAZY);
      free(lib);
    }
  }
  free(file);
  return handle;
}

void* zq_DylibSymbol(void* library, ZQSTRING* symbol) {
  char* name = nameOf(symbol);
  void* address = library && name && *name ? dlsym(library, name) : nullptr;
  free(name);
  return address;
}

// ELF libraries export no ordinals.
void* zq_DylibSymbolByOrd(void* library, int16_t ordinal) {
  (void)library;
  (void)ordinal;
  return nullptr;
}

// Addresses obtained from the library must not be used once it is unloaded.
void zq_DylibFree(void* library) {
  if (library)
    dlclose(library);
}

#endif
