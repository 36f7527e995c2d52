#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# sanitizer build (address + undefined), a bounded fuzzing run and the quick
# start checked in fresh clones. Fails when a test program that
# tests/CMakeLists.txt names has no tests in a tree.
#   QUILLET_TEST_QUICK=1  the normal build and its tests only (every program
#                         still checked for tests); used by the quick start
#                         check on its clones
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

# The SDL backend's tests need an X server; start a private one.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  # The server picks a free display number and tells it (-displayfd), so a
  # server left by something else never stands in for ours. -noreset: a
  # server resets when its last client leaves (a probe such as xdpyinfo, or
  # a test's reader), and a program connecting during the reset can be refused
  # ("the X11 display cannot be opened"), which a test then took for a fault.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$display_file")"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

jobs=$(nproc)
quick=${QUILLET_TEST_QUICK:-0}
"$root/scripts/build.sh" "$root/build"
[ "$quick" = 1 ] ||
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
  [ -n "$line" ] || { echo "ctest $*: no tests ran"; return 1; }
  return $rc
}

# Every label tests/CMakeLists.txt gives (one per test program, and the
# layer checks') must have tests in the tree: a program whose tests were not
# found, or a tree configured without tests, fails here.
check_suites() {
  local dir=$1 present missing=0 label
  present=$(ctest --test-dir "$dir" --print-labels 2>/dev/null | sed -n 's/^  //p')
  for label in $( (grep -oE 'quillet_test\(test_[a-z_]+' "$root/tests/CMakeLists.txt" | sed 's/.*(//'
                  grep -oE 'LABELS [a-z_]+' "$root/tests/CMakeLists.txt" | sed 's/LABELS //') | sort -u); do
    grep -qx -- "$label" <<<"$present" || { echo "$dir: no tests found for $label"; missing=1; }
  done
  return $missing
}

echo "== tests (normal build)"
check_suites "$root/build" || status=1
run_ctest --test-dir "$root/build" -j"$jobs" || status=1
if [ "$quick" = 1 ]; then
  echo "== summary"
  echo "$passed passed, $failed failed"
  exit $status
fi
echo "== tests (address + undefined sanitizers, leaks checked)"
check_suites "$root/build-asan" || status=1
# The X11 and SDL libraries keep allocations to the end of the process, so
# the tests on a real display run without the leak check. The run of the
# text programs with every font offered (Fonts.*) proves a property of the
# tests, not of the code: the normal tree's run is enough.
on_display='^(Sdl|ReaderOnX|ReaderScaled|Files/Scenario)'
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest --test-dir "$root/build-asan" -j"$jobs" -E "$on_display|^Fonts\\." || status=1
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
# Everything above (the sanitizer and fuzz trees, their logs) leaves the
# sources as they were: the reader starts without building.
echo "== scripts/run.sh after the tests"
run_failed=0
run_out=$("$root/scripts/run.sh" --version 2>&1) || run_failed=1
[ "$run_out" = "quillet $(sed -nE 's/^project\(Quillet VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")" ] ||
  run_failed=1
if [ "$run_failed" -ne 0 ]; then
  status=1
  echo "scripts/run.sh --version built again or failed:"; head -n 5 <<<"$run_out"
fi
echo "== quick start in fresh clones"
quick_start_failed=0
"$root/scripts/check_quick_start.sh" || { status=1; quick_start_failed=1; }
echo "== summary"
[ "$quick_start_failed" -eq 0 ] || echo "the quick start check failed (see above)"
[ "$run_failed" -eq 0 ] || echo "scripts/run.sh did not start at once after the tests (see above)"
[ "$fuzz_failed" -eq 0 ] || echo "fuzzing found a fault (see above)"
[ -z "$fuzz_line" ] || echo "$fuzz_line"
echo "$passed passed, $failed failed"
exit $status
