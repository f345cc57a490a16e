#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, only when
# they are missing. Idempotent; runs as root (CI) or through sudo.
set -euo pipefail

packages=(cmake ninja-build g++ gcc binutils libgtest-dev libgmock-dev llvm clang libncurses-dev python3
          libclang-rt-14-dev)  # libFuzzer and the sanitizer runtimes of clang, for scripts/fuzz.sh
# The graphics library links the X libraries; its window tests run under a
# virtual X server with a window dump and a key sender.
packages+=(libx11-dev libxext-dev libxpm-dev libxrandr-dev libxrender-dev xvfb x11-apps xdotool)
# The linux-x86 target: the multilib C toolchain builds the 32-bit runtime and
# links 32-bit programs against the 32-bit C libraries.
packages+=(gcc-multilib g++-multilib lib32ncurses-dev)
# Its graphics programs link the i386 builds of the X libraries.
packages+=(libx11-dev:i386 libxext-dev:i386 libxpm-dev:i386 libxrandr-dev:i386 libxrender-dev:i386)
# The win64 and win32 targets: the MinGW-w64 cross toolchains build the
# Windows runtimes and link Windows programs; Wine runs them in the tests.
packages+=(mingw-w64 wine wine64)
# Wine runs 32-bit Windows programs with its i386 half.
packages+=(wine32:i386)
# gdb reads the line information of -g programs in the debug-information tests.
packages+=(gdb)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
