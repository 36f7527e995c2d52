#!/usr/bin/env bash
# Runs the README's examples as written, in a built tree:
#   - every ```sh block that follows a line "<!-- runs in the tests -->",
#     with /tmp/ made a scratch folder and build/ the tree under test; each
#     must exit 0;
#   - the complete book source of "The book source" (the block after "A
#     complete example"), compiled with pictures of the sizes it names.
#   scripts/check_readme_examples.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ql-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Each marked block into its own script.
awk -v dir="$scratch" '
  /^<!-- runs in the tests -->$/ { marked = 1; next }
  marked && /^```sh$/ { n++; file = dir "/block-" n ".sh"; inside = 1; marked = 0; next }
  inside && /^```$/ { inside = 0; close(file); next }
  inside { print > file; next }
  { marked = 0 }
' "$src/README.md"
blocks=("$scratch"/block-*.sh)
[ -e "${blocks[0]}" ] || { echo "no example marked to run in README.md"; exit 1; }
for block in "${blocks[@]}"; do
  sed -i -e "s#/tmp/#$scratch/#g" -e "s#build/#$build/#g" "$block"
  out=$(cd "$src" && bash -e "$block" 2>&1) || { echo "$(basename "$block") failed:"; cat "$block"; echo "$out"; exit 1; }
done

# The complete example and the pictures it asks for.
river="$scratch/river"
mkdir -p "$river"
sed -n '/^A complete example/,/^### /p' "$src/README.md" |
  awk '/^```$/ { if (inside) exit; inside = 1; next } inside' >"$river/river.qlt"
grep -q '^title: ' "$river/river.qlt" || { echo "no complete example in README.md"; exit 1; }
convert -size 340x450 xc:'#E8DCC0' "$river/cover.png"
convert -size 64x64 xc:'#F3EAD7' "$river/paper.png"
convert -size 240x120 xc:'#9DB4C0' "$river/map.png"
out=$("$build/tools/quillet-make" "$river/river.qlt" -o "$river/river.book" 2>&1) ||
  { echo "the complete example does not compile: $out"; exit 1; }
echo "the README's examples run as written (${#blocks[@]} blocks and the complete book source)"
