#!/usr/bin/env bash
# scripts/install-deps.sh: the default set holds no cross or test tools, --all
# adds them, and a held package lock is waited for, up to a limit. apt-get,
# dpkg, id and sleep are stand-ins here, so nothing is installed.
# usage: install-deps-test.sh SCRIPTS_DIR
set -uo pipefail
script=$1/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL $name"; failed=$((failed + 1)); fi
}

default=$("$script" --print)
all=$("$script" --print --all)
has() { grep -qx -- "$2" <<<"$1"; }
for p in mingw-w64 wine wine32:i386 gcc-multilib libx11-dev:i386 xvfb xdotool libgtest-dev valgrind; do
  check "default set leaves out $p" eval '! has "$default" "$p"'
  check "--all has $p" has "$all" "$p"
done
for p in cmake ninja-build g++ libncurses-dev libx11-dev; do
  check "default set has $p" has "$default" "$p"
done
check "--all holds the default set" eval '[ -z "$(comm -23 <(sort <<<"$default") <(sort <<<"$all"))" ]'
check "scripts/test.sh installs --all" grep -q '^scripts/install-deps.sh --all$' "$1/test.sh"

# Stand-ins: every package is missing, apt-get meets a held lock for the
# first $LOCKED calls, sleep returns at once.
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
n=$(( $(cat "$STATE" 2>/dev/null || echo 0) + 1 )); echo $n >"$STATE"
if [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt)" >&2; exit 100
fi
echo "apt-get $*" >>"$STATE.calls"
STUB
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho i386\n' >"$work/bin/dpkg"
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/sleep"
chmod +x "$work/bin/"*
run() {  # run LOCKED LIMIT: the script's status, its messages in $work/err
  rm -f "$work/state" "$work/state.calls"
  PATH="$work/bin:$PATH" STATE=$work/state LOCKED=$1 ZQC_LOCK_WAIT=$2 "$script" >"$work/out" 2>"$work/err"
}
run 3 600; rc=$?
check "waits out a held lock" [ $rc = 0 ]
check "says it waits" grep -q 'holds the lock; waiting up to 600s' "$work/err"
check "then updates and installs" eval '[ "$(cut -d" " -f2 "$work/state.calls" | tr "\n" " ")" = "update install " ]'
run 100 20; rc=$?
check "gives up after the limit" [ $rc != 0 ]
check "says the lock stayed held" grep -q 'still held after 20s' "$work/err"
run 0 600
check "no lock, no message" eval '[ ! -s "$work/err" ]'

echo "$passed passed, $failed failed"
[ $failed = 0 ]
