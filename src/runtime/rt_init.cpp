// Runtime context, start-up and shut-down.
#include "zq.h"

extern "C" void zq_Init(int argc, char** argv, int lang) {
  (void)argc;
  (void)argv;
  (void)lang;
}
