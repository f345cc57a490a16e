#!/usr/bin/env bash
# zqc_test_tmp: the command runs with TMPDIR a new directory below the given
# one, which is gone afterwards whether the command passed, failed or died;
# its exit status or signal is the launcher's, and anything it left fails it.
# usage: tmp-launcher-test.sh LAUNCHER
set -uo pipefail
launcher=$1
# The test runs under the launcher itself: its own TMPDIR is private already.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$work/tmp
mkdir "$base"
failed=0 passed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

# name | shell command run by the launcher | expected status | stderr has
cases=(
  'passes|exit 0|0|'
  'keeps the exit status|exit 3|3|'
  'a file left fails|touch "$TMPDIR/x"|1|  x'
  'a failure keeps its status with a file left|touch "$TMPDIR/y"; exit 4|4|  y'
  'Wine'"'"'s own directory is no leftover|mkdir "$TMPDIR/wine-1"|0|'
  'ends by the signal that ended the command|kill -TERM $$|143|'
  'a crash with a file left|touch "$TMPDIR/z"; kill -SEGV $$|139|  z'
)
for row in "${cases[@]}"; do
  IFS='|' read -r name cmd want text <<<"$row"
  # (the shell's own note of a command killed by a signal is not wanted)
  { TMPDIR=$base "$launcher" bash -c "echo \"\$TMPDIR\" >$work/seen; $cmd" 2>"$work/err"; } 2>/dev/null
  got=$?
  seen=$(cat "$work/seen" 2>/dev/null); rm -f "$work/seen"
  check "$name: status $got" [ "$got" = "$want" ]
  check "$name: a directory of its own below TMPDIR" eval '[[ "$seen" == "$base"/run-* ]]'
  check "$name: nothing left" eval '[ -z "$(ls -A "$base")" ]'
  [ -n "$text" ] && check "$name: names the leftover" grep -qx -- "$text" "$work/err"
  rm -f "$work/err"
done
TMPDIR=$base "$launcher" /nonexistent/command 2>/dev/null
check "a command that cannot start: 127" [ $? = 127 ]
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
