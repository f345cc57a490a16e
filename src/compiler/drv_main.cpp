// Program entry and main sequence of the driver.
#include "drv.h"

#include <cstdio>
#include <cstring>

int drvMain(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "-version") == 0) {
    std::printf("zqc: Zorquil compiler, built for %s (64bit)\n", ZQC_HOST_TARGET);
    return 0;
  }
  return 1;
}
