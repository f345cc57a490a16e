#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only when
# they are missing. Idempotent; runs as root (CI) or through sudo.
set -euo pipefail

packages=(cmake ninja-build g++ gcc binutils libgtest-dev libgmock-dev llvm clang libncurses-dev
          libclang-rt-14-dev)  # libFuzzer and the sanitizer runtimes of clang, for scripts/fuzz.sh
if [ "${ZQC_CROSS:-0}" = 1 ]; then
  packages+=(gcc-multilib g++-multilib mingw-w64 wine)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
