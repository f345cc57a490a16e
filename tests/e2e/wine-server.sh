#!/bin/sh
# wine-server.sh start|stop PREFIX WINE WINESERVER
# Makes the tests' Wine prefix and keeps one Wine server running for the
# whole test run. A server that exits when its last client ends races with
# the next client starting ("wine client error ... Connection reset by
# peer"), which many short programs run in parallel hit.
set -u
mode=$1 prefix=$2 wine=$3 server=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all TMPDIR="$prefix-tmp"
# A server left by an interrupted run would keep its old settings.
"$server" -k 2>/dev/null
[ "$mode" = stop ] && exit 0
# The server starts in the prefix, which wineboot fills in a fresh tree.
mkdir -p "$prefix" "$prefix-tmp" || exit 1
# The server and the services wineboot starts outlive this script: they
# must not hold the test's output open. Persistent until stopped, with a
# limit in case the stop never runs.
# The server works in the prefix, which a fresh build tree does not have yet.
mkdir -p "$prefix" || exit 1
"$server" -p1800 </dev/null >/dev/null 2>&1 || exit 1
log="$prefix-tmp/wineboot.log"
if ! "$wine" wineboot --init </dev/null >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"
