// Driver: program entry, command line, module compile loop and toolchain runs.
#pragma once

// Runs the whole compiler; the result is the process exit code.
int drvMain(int argc, char** argv);
