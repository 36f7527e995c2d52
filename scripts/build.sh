#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
# Every option the scripts care about is set each time (the defaults below,
# then the caller's), so a tree configured otherwise before, by hand or by
# another script, is brought back rather than silently kept.
#   QUILLET_BUILD_TARGET  build only this target (default: everything)
#   QUILLET_JOBS          parallel jobs (default: the number of processors)
#   QUILLET_SDL_PREFIX    where the static SDL2 of the portable build is kept
#                         (default: inside DIR)
#   QUILLET_WINDOWS_DEPS  where the Windows reader's cross-built libraries are
#                         kept (default: inside DIR)
# A build that succeeds leaves DIR/build.stamp, dated when it started (so a
# source changed meanwhile counts as newer): scripts/run.sh starts without
# building while no source is newer than it.
set -euo pipefail
dir=$1; shift
mkdir -p "$dir"
touch "$dir/build.stamp.next"
# Portable unless sanitized (the sanitizer builds test the code, not the package).
portable=ON
for option in "$@"; do [ "$option" = -DQUILLET_SANITIZE=ON ] && portable=OFF; done
cmake -S "$(dirname "$0")/.." -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLET_TESTS=ON -DQUILLET_SANITIZE=OFF -DQUILLET_PROFILER=OFF -DQUILLET_SDL=ON \
  -DQUILLET_PORTABLE=$portable ${QUILLET_SDL_PREFIX:+-DQUILLET_SDL_PREFIX="$QUILLET_SDL_PREFIX"} \
  ${QUILLET_WINDOWS_DEPS:+-DQUILLET_WINDOWS_DEPS="$QUILLET_WINDOWS_DEPS"} "$@" >/dev/null
cmake --build "$dir" -j"${QUILLET_JOBS:-$(nproc)}" ${QUILLET_BUILD_TARGET:+--target "$QUILLET_BUILD_TARGET"}
mv "$dir/build.stamp.next" "$dir/build.stamp"
