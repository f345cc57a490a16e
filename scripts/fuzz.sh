#!/usr/bin/env bash
# Builds the in-process fuzz target under AddressSanitizer and UBSan (clang,
# libFuzzer) and runs it for a fixed time on a corpus seeded from the e2e
# fixtures, with a dictionary made from the keyword table.
#
#   scripts/fuzz.sh [seconds] [more libFuzzer options, e.g. -jobs=4 -workers=4]
#
# Exits non-zero on any finding; the input that caused it is left in
# build-fuzz/findings/ (make it a diag fixture once fixed). The corpus grows
# in build-fuzz/corpus/ from one run to the next; the jobs' logs of the last
# run are in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZQC_FUZZ=ON -DZQC_SANITIZE=ON -DZQC_WERROR=ON -DZQC_TESTS=OFF >/dev/null
cmake --build "$build" --target zqc_fuzz -j"${ZQC_FUZZ_BUILD_JOBS:-8}"

mkdir -p "$build/corpus" "$build/findings" "$build/tmp"
rm -rf "$build/seeds"
mkdir -p "$build/seeds"
# The fixtures, and the shapes of fuzz/seeds/ that no fixture can hold (the
# target compiles its input as fuzz.bas, so a seed may include itself).
find tests/e2e fuzz/seeds \( -name '*.bas' -o -name '*.bi' \) -type f -print0 |
  while IFS= read -r -d '' f; do
    cp "$f" "$build/seeds/$(echo "$f" | tr '/' '_')"
  done

# Keywords as the lexer knows them, in lower case too, then directives.
dict="$build/zqc.dict"
{
  grep -o '^SYM_KEYWORD_ROW([A-Z0-9_]*, "[^"]*"' src/compiler/symbols/sym_keywords.def | sed 's/^[^"]*//' | sort -u |
    while IFS= read -r kw; do
      echo "$kw"
      echo "$kw" | tr 'A-Z' 'a-z'
    done
  cat <<'DICT'
"#if "
"#ifdef "
"#ifndef "
"#elseif "
"#else"
"#endif"
"#define "
"#macro "
"#endmacro"
"#undef "
"#include "
"#include once "
"#lang \"qb\""
"#lang \"deprecated\""
"#lang \"zqlite\""
"#cmdline \""
"#pragma "
"#error "
"#print "
"#assert "
"#line "
"##"
"..."
"->"
"&h"
"&b"
"<>"
"\x0a"
" _\x0a"
"/'"
"'/"
DICT
} >"$dict"

# The target's private directory goes below the build tree, not /tmp.
root="$PWD/$build"
export TMPDIR="$root/tmp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# With -jobs, each job writes fuzz-N.log into the working directory: that is
# build-fuzz/logs/, which keeps the last run's logs.
rm -rf "$root/logs"
mkdir -p "$root/logs"
cd "$root/logs"
"$root/fuzz/zqc_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
  -dict="$root/zqc.dict" -artifact_prefix="$root/findings/" -print_final_stats=1 "$@" \
  "$root/corpus" "$root/seeds"
