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
passed=0
failed=0
# Runs ctest with the given arguments, keeping its count for the summary.
run_ctest() {
  local log rc=0
  log=$(mktemp)
  ctest "$@" --output-on-failure 2>&1 | tee "$log" || rc=1  # pipefail: ctest's status
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
  fi
  rm -f "$log"
  return $rc
}

echo "== tests (normal build)"
run_ctest --test-dir "$root/build" -j"$jobs" || status=1
echo "== tests (address + undefined sanitizers, leaks checked)"
# The X11 and SDL libraries keep allocations to the end of the process, so
# the tests on a real display run without the leak check.
on_display='^(Sdl|ReaderOnX|Files/Scenario)'
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest --test-dir "$root/build-asan" -j"$jobs" -E "$on_display" || status=1
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest --test-dir "$root/build-asan" -j"$jobs" -R "$on_display" || status=1

fuzz_failed=0
fuzz_line=""
if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzzing"
  fuzz_log=$(mktemp)
  "$root/scripts/fuzz.sh" 2>&1 | tee "$fuzz_log" || { status=1; fuzz_failed=1; }
  fuzz_line=$(grep -E '^fuzzing: [0-9]+ executions' "$fuzz_log" | tail -n 1 || true)
  rm -f "$fuzz_log"
fi
echo "== summary"
[ "$fuzz_failed" -eq 0 ] || echo "fuzzing found a fault (see above)"
[ -z "$fuzz_line" ] || echo "$fuzz_line"
echo "$passed passed, $failed failed"
exit $status
