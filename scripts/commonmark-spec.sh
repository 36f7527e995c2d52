#!/usr/bin/env bash
# Fetches the example files of CommonMark's reference text from Debian's
# source packages into DIR: scripts/commonmark-spec.sh DIR
#   DIR/commonmark-spec.txt   cmark's test/spec.txt (CommonMark's reference text)
#   DIR/gfm-spec.txt          cmark-gfm's test/spec.txt (the same with GitHub's extensions)
#   DIR/gfm-extensions.txt    cmark-gfm's test/extensions.txt
# The tests compile every example as a book. Cached: a second run with the
# same source versions returns at once. `apt-get source` needs the deb-src
# line that scripts/setup.sh adds.
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
work="$dir.work"
# The versions the archive offers (cmark-gfm's follows the installed library).
gfm=$(dpkg-query -W -f='${Version}' libcmark-gfm-dev 2>/dev/null || true)
cm=$(apt-cache showsrc cmark 2>/dev/null | awk '/^Version:/ { print $2; exit }' || true)
stamp="$dir/.fetched"
want="cmark ${cm:-unknown} cmark-gfm ${gfm:-unknown}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f "$dir/commonmark-spec.txt" ] &&
   [ -f "$dir/gfm-spec.txt" ] && [ -f "$dir/gfm-extensions.txt" ]; then
  exit 0
fi
rm -rf "$work" && mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
fetch() {
  (cd "$work" && apt-get source -qq "$1" >/dev/null 2>"$work/fetch.log") || {
    cat "$work/fetch.log" >&2
    echo "commonmark-spec.sh: apt-get source $1 failed (is there a deb-src line? scripts/setup.sh adds one)" >&2
    exit 1
  }
}
fetch "cmark${cm:+=$cm}"
fetch "cmark-gfm${gfm:+=$gfm}"
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'cmark-[0-9]*' | head -n 1)
gsrc=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'cmark-gfm-*' | head -n 1)
cp "$src/test/spec.txt" "$dir/commonmark-spec.txt"
cp "$gsrc/test/spec.txt" "$dir/gfm-spec.txt"
cp "$gsrc/test/extensions.txt" "$dir/gfm-extensions.txt"
echo "$want" >"$stamp"
