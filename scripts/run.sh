#!/usr/bin/env bash
# Installs what is missing, builds the reader, and starts it on its sample
# book: build/app/quillet, the portable reader with the book bound into it.
# Arguments go to the reader (scripts/run.sh --version). Uses the same tree
# and options as scripts/test.sh (build/), building only the reader and what
# it needs; when nothing in the sources changed since the last build of the
# tree (build/build.stamp, written by scripts/build.sh), it starts at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
reader="$root/build/app/quillet"
cache="$root/build/CMakeCache.txt"
stamp="$root/build/build.stamp"

# True when the reader exists, the tree has scripts/build.sh's options and no
# file of the sources (build trees and .git left out) is newer than the
# stamp of the last build here.
up_to_date() {
  [ -x "$reader" ] && [ -f "$cache" ] && [ -f "$stamp" ] || return 1
  local option
  for option in CMAKE_BUILD_TYPE:STRING=RelWithDebInfo QUILLET_TESTS:BOOL=ON QUILLET_SANITIZE:BOOL=OFF \
                QUILLET_PROFILER:BOOL=OFF QUILLET_SDL:BOOL=ON QUILLET_PORTABLE:BOOL=ON; do
    grep -qx "$option" "$cache" || return 1
  done
  [ -z "$(find "$root" \( -path "$root/build*" -o -path "$root/.git" -o -path "$root/out" \) -prune \
            -o -newer "$stamp" -print -quit)" ]
}

up_to_date || QUILLET_BUILD_TARGET=quillet "$root/scripts/build.sh" "$root/build"
exec "$reader" "$@"
