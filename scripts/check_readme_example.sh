#!/usr/bin/env bash
# Runs the README's quillet-drive example as written (the block from
# "cat > /tmp/turn.txt" to its quillet-drive line), with /tmp/ made a
# scratch folder and build/ the tree under test, and checks what the README
# says of it: exit 0, the last state line the one the README shows,
# /tmp/spread.png 680 x 450.
#   scripts/check_readme_example.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ql-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
sed -n '/^cat > \/tmp\/turn.txt/,/quillet-drive /p' "$src/README.md" |
  sed -e "s#/tmp/#$scratch/#g" -e "s#build/#$build/#g" >"$scratch/example.sh"
grep -q quillet-drive "$scratch/example.sh" || { echo "no quillet-drive example in README.md"; exit 1; }
out=$(cd "$src" && bash "$scratch/example.sh") || { echo "the example failed: $out"; exit 1; }
last=$(tail -n 1 <<<"$out")
shown=$(grep -m 1 '^page=1 window=' "$src/README.md")
[ "$last" = "$shown" ] || { echo "the example ends on: $last"$'\n'"the README shows: $shown"; exit 1; }
size=$(identify -format '%w %h' "$scratch/spread.png")
[ "$size" = "680 450" ] || { echo "spread.png is $size"; exit 1; }
echo "the README example runs as written"
