#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice, each in a
# build directory of its own (build/ stays the user's): with warnings as
# errors, and under AddressSanitizer and UBSan. Last, the README's quick
# start on a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --all
for preset in ci asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
# The in-process fuzz target for a fixed minute under ASan and UBSan; any
# finding fails the run (scripts/fuzz.sh leaves the input in build-fuzz/findings/).
scripts/fuzz.sh 60
scripts/quickstart-check.sh
