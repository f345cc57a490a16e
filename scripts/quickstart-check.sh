#!/usr/bin/env bash
# Does what a newcomer does first: a fresh clone of this repository, the
# README's quick-start command in it, and a look at what the example printed;
# then, with the PATH the README sets, every example of its table built and
# run in the folder the table names, exactly as written there.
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

path_line=$(grep -m1 -E '^    export PATH=' README.md | sed 's/^    //')
[ -n "$path_line" ] || { echo "quick start: README.md does not say how to put zqc on the PATH"; exit 1; }
# The example rows: | `examples/NAME` | what | `FOLDER` | `BUILD` | `RUN` |
rows=$(grep -E '^\| `examples/' README.md)
[ "$(wc -l <<<"$rows")" -ge 7 ] || { echo "examples: the README's table has fewer rows than expected"; exit 1; }
failed=0
while IFS='|' read -r _ source _ folder build run _; do
  name=$(sed -E 's/^ *`examples\/([a-z_]+)(\.bas|\/)`.*/\1/' <<<"$source")
  strip() { sed -E 's/^ *`(.*)` *$/\1/' <<<"$1"; }
  folder=$(strip "$folder") build=$(strip "$build") run=$(strip "$run")
  # Without a display the graphics example draws off-screen and does not wait.
  if ! actual=$(cd "$work/zqc" && env -u DISPLAY bash -c "$path_line && cd $folder && $build && $run" 2>&1) ||
     [ "$actual" != "$(cat "tests/examples/$name.out")" ]; then
    echo "examples: $name ($folder: $build, then $run) went wrong:"
    echo "$actual"
    failed=1
  else
    echo "examples: $name ok"
  fi
done <<<"$rows"
# What the examples leave is ignored by git.
if [ -n "$(git status --porcelain)" ]; then
  echo "examples: building them left files that git does not ignore:"
  git status --porcelain
  failed=1
fi
exit $failed
