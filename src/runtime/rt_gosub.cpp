// The GOSUB return stack of procedures compiled with runtime GOSUB: every
// GOSUB pushes a buffer that generated code fills, with setjmp or with the
// address of its return point, and RETURN goes back through the newest one.
// The procedure's context pointer (null while no GOSUB is active) heads the
// stack.
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "rt.h"

namespace {

struct GosubFrame {
  GosubFrame* prev;
  jmp_buf buf;
};

} // namespace

void* zq_GosubPush(void** ctx) {
  GosubFrame* frame = (GosubFrame*)malloc(sizeof(GosubFrame));
  if (!frame)
    zq_hOutOfMemory();
  frame->prev = (GosubFrame*)*ctx;
  *ctx = frame;
  return frame->buf;
}

int32_t zq_GosubPop(void** ctx) {
  GosubFrame* frame = (GosubFrame*)*ctx;
  if (!frame)
    return zq_ErrorSetNum(RtErrReturnWithoutGosub);
  *ctx = frame->prev;
  free(frame);
  return zq_ErrorSetNum(RtErrOk);
}

int32_t zq_GosubReturn(void** ctx) {
  GosubFrame* frame = (GosubFrame*)*ctx;
  if (!frame)
    return zq_ErrorSetNum(RtErrReturnWithoutGosub);
  jmp_buf target;
  memcpy(target, frame->buf, sizeof target);
  *ctx = frame->prev;
  free(frame);
  zq_ErrorSetNum(RtErrOk);
  longjmp(target, 1);
}

void* zq_GosubReturnAddr(void** ctx) {
  GosubFrame* frame = (GosubFrame*)*ctx;
  if (!frame) {
    zq_ErrorSetNum(RtErrReturnWithoutGosub);
    return nullptr;
  }
  void* target;
  memcpy(&target, frame->buf, sizeof target);
  *ctx = frame->prev;
  free(frame);
  zq_ErrorSetNum(RtErrOk);
  return target;
}

void zq_GosubExit(void** ctx) {
  while (GosubFrame* frame = (GosubFrame*)*ctx) {
    *ctx = frame->prev;
    free(frame);
  }
}
