#!/usr/bin/env bash
# Does what a newcomer does first: a fresh clone of this repository, the
# README's quick-start command in it, and a look at what the example printed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git clone -q "$repo" "$work/zqc"
cd "$work/zqc"
# The quick start is the README's one command line that starts with the install script.
command=$(grep -m1 -E '^    scripts/install-deps.sh && ' README.md | sed 's/^    //')
[ -n "$command" ] || { echo "quick start: no command found in README.md"; exit 1; }
echo "quick start: $command"
actual=$(bash -c "$command" 2>&1 | tail -n "$(wc -l < tests/examples/hello.out)")
if [ "$actual" != "$(cat tests/examples/hello.out)" ]; then
  echo "quick start: the example printed something else:"
  echo "$actual"
  exit 1
fi
echo "quick start: ok"
