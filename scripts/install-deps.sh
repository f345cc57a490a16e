#!/usr/bin/env bash
# Installs the Debian packages that are missing. Idempotent; runs as root (CI)
# or through sudo.
#
#   scripts/install-deps.sh          build zqc, compile and run native programs
#   scripts/install-deps.sh --all    also the tests, the 32-bit and Windows
#                                    targets and the window tests (what
#                                    scripts/test.sh and CI use)
#   scripts/install-deps.sh --print  [--all] list the packages of the set, install nothing
#
# When another package manager holds the package lock, it waits for it (up to
# ZQC_LOCK_WAIT seconds, 600 by default) instead of failing.
set -euo pipefail

all=0 print=0
for arg in "$@"; do
  case $arg in
    --all) all=1 ;;
    --print) print=1 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-deps.sh: unknown option '$arg' (valid: --all, --print)" >&2; exit 2 ;;
  esac
done

# Building the compiler and its runtime; the C back end (gcc), the LLVM back
# end (llc, opt) and the 64-bit assembly back end (as, ld); the terminal
# library the console statements use. The graphics library is always built
# and links the X libraries.
packages=(cmake ninja-build g++ gcc binutils llvm libncurses-dev
          libx11-dev libxext-dev libxpm-dev libxrandr-dev libxrender-dev)
if [ $all = 1 ]; then
  # The tests and the benchmark check; clang's libFuzzer and sanitizer
  # runtimes for scripts/fuzz.sh; gdb reads the line information of -g programs,
  # valgrind runs them.
  packages+=(libgtest-dev libgmock-dev python3 clang libclang-rt-14-dev gdb valgrind)
  # The window tests run under a virtual X server with a window dump and a key sender.
  packages+=(xvfb x11-apps xdotool)
  # The linux-x86 target: the multilib C toolchain builds the 32-bit runtime and
  # links 32-bit programs against the 32-bit C libraries.
  packages+=(gcc-multilib g++-multilib lib32ncurses-dev)
  # Its graphics programs link the i386 builds of the X libraries.
  packages+=(libx11-dev:i386 libxext-dev:i386 libxpm-dev:i386 libxrandr-dev:i386 libxrender-dev:i386)
  # The win64 and win32 targets: the MinGW-w64 cross toolchains build the
  # Windows runtimes and link Windows programs; Wine runs them in the tests,
  # 32-bit Windows programs with its i386 half.
  packages+=(mingw-w64 wine wine64 wine32:i386)
fi

if [ $print = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
wait_limit=${ZQC_LOCK_WAIT:-600}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs an apt-get command; while it fails on a package lock that another
# process holds, says so once and tries again, up to wait_limit seconds.
apt_get() {
  local waited=0
  while :; do
    if "${sudo[@]}" apt-get "$@" >"$log" 2>&1; then
      cat "$log"
      return 0
    fi
    if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$wait_limit" ]; then
      cat "$log" >&2
      [ "$waited" -gt 0 ] && echo "install-deps.sh: the package lock was still held after ${waited}s" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "install-deps.sh: another package manager holds the lock; waiting up to ${wait_limit}s" >&2
    sleep 5
    waited=$((waited + 5))
  done
}

if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
