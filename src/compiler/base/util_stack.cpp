// Running a piece of work on a thread with a large stack.
#include <pthread.h>

#include "base/util.h"

namespace {

struct Work {
  void (*fn)(void*);
  void* arg;
};

void* runWork(void* p) {
  auto* work = static_cast<Work*>(p);
  work->fn(work->arg);
  return nullptr;
}

}  // namespace

bool utilRunOnLargeStack(void (*fn)(void*), void* arg, size_t stackBytes) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  Work work{fn, arg};
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, stackBytes) == 0 &&
                 pthread_create(&thread, &attr, runWork, &work) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}
