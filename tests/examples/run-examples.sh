#!/usr/bin/env bash
# Builds and runs every program under examples/ the way its comments tell a
# user to, and compares what it prints with NAME.out beside this script.
# usage: run-examples.sh ZQC EXAMPLES_DIR
set -uo pipefail
zqc=$1
examples=$2
expected=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples"/. "$work"/

failed=0
# name | folder | build commands (';'-separated) | program to run
cases=(
  "hello|.|\$zqc hello.bas|./hello"
  "qbasic|.|\$zqc -lang qb qbasic.bas|./qbasic"
  "files|.|\$zqc files.bas|./files"
  "shapes|.|\$zqc shapes.bas|./shapes"
  "modules|modules|\$zqc main.bas stats.bas -x stats_demo|./stats_demo"
  "modules_objects|modules|\$zqc -c stats.bas;\$zqc main.bas stats.o -x stats_objects|./stats_objects"
  "library|library|\$zqc -lib mathlib.bas;\$zqc useit.bas -p .|./useit"
  "graphics|.|\$zqc graphics.bas|./graphics"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name dir build program <<<"$row"
  ok=1
  IFS=';' read -ra steps <<<"$build"
  for step in "${steps[@]}"; do
    read -ra argv <<<"${step//\$zqc/$zqc}"
    if ! out=$(cd "$work/$dir" && "${argv[@]}" 2>&1); then
      echo "FAIL $name: ${argv[*]}"; echo "$out"; ok=0; break
    fi
  done
  if [ $ok = 1 ]; then
    # Without a display the graphics example draws off-screen and does not wait.
    actual=$(cd "$work/$dir" && env -u DISPLAY "$program" 2>&1)
    if [ "$actual" != "$(cat "$expected/$name.out")" ]; then
      echo "FAIL $name: output differs"; diff <(echo "$actual") "$expected/$name.out"; ok=0
    fi
  fi
  [ $ok = 1 ] && echo "ok   $name" || failed=$((failed + 1))
done
echo "$(( ${#cases[@]} - failed )) passed, $failed failed"
[ $failed = 0 ]
