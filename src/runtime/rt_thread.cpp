// Threads, mutexes and condition variables on POSIX threads, and dynamic
// libraries on the dynamic loader. Handles are opaque blocks owned by the
// runtime: a thread's is freed by THREADWAIT, the others by their destroy.
#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

struct RtThread {
  pthread_t id;
  ZQ_THREADPROC proc;
  void* param;
};

void* threadStart(void* arg) {
  RtThread* t = (RtThread*)arg;
  t->proc(t->param);
  return nullptr;
}

// The name as a NUL-terminated copy (a descriptor's bytes need not end there).
char* nameOf(ZQSTRING* s) {
  intptr_t n = zq_hStrArgLen(s, -1);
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
  pthread_join(t->id, nullptr);
  free(t);
}

void* zq_MutexCreate(void) {
  pthread_mutex_t* m = (pthread_mutex_t*)malloc(sizeof(pthread_mutex_t));
  if (m && pthread_mutex_init(m, nullptr) != 0) {
    free(m);
    m = nullptr;
  }
  return m;
}

void zq_MutexDestroy(void* mutex) {
  if (!mutex)
    return;
  pthread_mutex_destroy((pthread_mutex_t*)mutex);
  free(mutex);
}

void zq_MutexLock(void* mutex) {
  if (mutex)
    pthread_mutex_lock((pthread_mutex_t*)mutex);
}

void zq_MutexUnlock(void* mutex) {
  if (mutex)
    pthread_mutex_unlock((pthread_mutex_t*)mutex);
}

void* zq_CondCreate(void) {
  pthread_cond_t* c = (pthread_cond_t*)malloc(sizeof(pthread_cond_t));
  if (c && pthread_cond_init(c, nullptr) != 0) {
    free(c);
    c = nullptr;
  }
  return c;
}

void zq_CondDestroy(void* cond) {
  if (!cond)
    return;
  pthread_cond_destroy((pthread_cond_t*)cond);
  free(cond);
}

void zq_CondSignal(void* cond) {
  if (cond)
    pthread_cond_signal((pthread_cond_t*)cond);
}

void zq_CondBroadcast(void* cond) {
  if (cond)
    pthread_cond_broadcast((pthread_cond_t*)cond);
}

void zq_CondWait(void* cond, void* mutex) {
  if (cond && mutex)
    pthread_cond_wait((pthread_cond_t*)cond, (pthread_mutex_t*)mutex);
}

// A bare name ("m") is also tried as "libm.so", the way libraries are named
// on this system.
void* zq_DylibLoad(ZQSTRING* name) {
  char* file = nameOf(name);
  if (!file || !*file) {
    free(file);
    return nullptr;
  }
  void* handle = dlopen(file, RTLD_LAZY);
  if (!handle && !strchr(file, '/') && !strchr(file, '.')) {
    size_t n = strlen(file);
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

void zq_DylibFree(void* library) {
  if (library)
    dlclose(library);
}
