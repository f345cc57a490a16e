// The zqc executable: joins the subsystems to the driver's module compile and
// hands the process over to the driver. (Tests that run drvMain install
// stand-ins of their own instead.)
#include "drv.h"

int main(int argc, char** argv) {
  drvInstallSubsystems();
  return drvMain(argc, argv);
}
