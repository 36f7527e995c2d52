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

# The source files: what git tracks, and new files in the source folders
# that it would track (not the ignored build trees, nor a log file left at
# the top); outside a clone every file but those of the build trees and
# .git. Files only: a folder changes whenever an entry appears in it, which
# says nothing of the sources.
source_files() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached
    git -C "$root" ls-files -z --others --exclude-standard | grep -z / || true
  else
    (cd "$root" && find . \( -path './build*' -o -path ./.git -o -path ./out \) -prune -o -type f -print0)
  fi
}

# True when the reader exists, the tree has scripts/build.sh's options and no
# source file is newer than the stamp of the last build here.
up_to_date() {
  [ -x "$reader" ] && [ -f "$cache" ] && [ -f "$stamp" ] || return 1
  local option
  for option in CMAKE_BUILD_TYPE:STRING=RelWithDebInfo QUILLET_TESTS:BOOL=ON QUILLET_SANITIZE:BOOL=OFF \
                QUILLET_PROFILER:BOOL=OFF QUILLET_SDL:BOOL=ON QUILLET_PORTABLE:BOOL=ON; do
    grep -qx "$option" "$cache" || return 1
  done
  # A file listed but gone (deleted, not yet committed) counts as older.
  local file
  while IFS= read -r -d '' file; do
    [ "$root/$file" -nt "$stamp" ] && return 1
  done < <(source_files)
  return 0
}

up_to_date || QUILLET_BUILD_TARGET=quillet "$root/scripts/build.sh" "$root/build"
exec "$reader" "$@"
