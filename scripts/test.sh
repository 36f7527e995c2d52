#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# sanitizer build (address + undefined) and a bounded fuzzing run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

# The SDL backend's tests need an X server; start a private one.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  export DISPLAY=:97
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

jobs=$(nproc)
"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DQUILLET_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

status=0
echo "== tests (normal build)"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure || status=1
echo "== tests (address + undefined sanitizers, leaks checked)"
# The X11 and SDL libraries keep allocations to the end of the process, so
# the tests on a real display run without the leak check.
on_display='^(Sdl|ReaderOnX)'
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure -E "$on_display" || status=1
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure -R "$on_display" || status=1

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh" || status=1
fi
exit $status
