// The zqc executable: hands the process over to the driver.
#include "drv.h"

int main(int argc, char** argv) { return drvMain(argc, argv); }
