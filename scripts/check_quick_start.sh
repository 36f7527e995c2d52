#!/usr/bin/env bash
# The README's quick start, as a new user meets it: in two fresh clones of
# this repository's HEAD, scripts/run.sh then scripts/test.sh, and
# scripts/test.sh then scripts/run.sh. Each order must build, start the
# reader (asked for --version, so it ends at once), and run every test
# program's tests with none failing; both orders must run the same number of
# tests, and run.sh after test.sh must start without building anything.
# The inner test command runs its quick form (QUILLET_TEST_QUICK=1: the
# normal build only; it still fails when a program's tests are not found).
# The clones share this tree's static SDL2 (a dependency built from Debian's
# source package, the same for every tree) when it has been built, so that
# the check stays within the test command's time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-quick-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(sed -nE 's/^project\(Quillet VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
[ -f "$root/build/deps/sdl2/lib/libSDL2.a" ] && export QUILLET_SDL_PREFIX="${QUILLET_SDL_PREFIX:-$root/build/deps/sdl2}"
# The Windows reader's cross-built libraries likewise (scripts/windows-deps.sh).
[ -f "$root/build/deps/windows/lib/libfreetype.a" ] &&
  export QUILLET_WINDOWS_DEPS="${QUILLET_WINDOWS_DEPS:-$root/build/deps/windows}"
failed=0
fail() { echo "quick start ($1): $2"; failed=1; }

# Runs scripts/run.sh --version in the clone; $2 says whether it may build.
check_run() {
  local clone=$1 may_build=$2 out
  if ! out=$("$clone/scripts/run.sh" --version 2>&1); then
    fail "$clone" "scripts/run.sh failed:"; echo "$out" | tail -n 20; return
  fi
  [ "$(tail -n 1 <<<"$out")" = "quillet $version" ] || fail "$clone" "the reader did not answer: $(tail -n 1 <<<"$out")"
  if [ "$may_build" = no ] && [ "$(wc -l <<<"$out")" -ne 1 ]; then
    fail "$clone" "scripts/run.sh built again after scripts/test.sh:"; head -n 5 <<<"$out"
  fi
}

# Runs the quick test command in the clone; adds the number of tests passed
# to counts.
counts=()
check_test() {
  local clone=$1 out summary expected
  if ! out=$(QUILLET_TEST_QUICK=1 "$clone/scripts/test.sh" 2>&1); then
    fail "$clone" "scripts/test.sh failed:"
    grep -E '\*\*\*(Failed|Timeout|Exception)|no tests (found|ran)|error:|Error [0-9]| - .*\((Failed|Timeout)\)' <<<"$out" |
      head -n 20
    tail -n 5 <<<"$out"
  fi
  if grep -q "No tests were found" <<<"$out"; then fail "$clone" "ctest found no tests"; fi
  summary=$(tail -n 1 <<<"$out")
  expected=$(ctest --test-dir "$clone/build" -N | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  [ "$summary" = "$expected passed, 0 failed" ] ||
    fail "$clone" "summary \"$summary\", but the tree has $expected tests"
  counts+=("$(sed -nE 's/^([0-9]+) passed, .*/\1/p' <<<"$summary")")
}

for order in run-then-test test-then-run; do
  clone="$work/$order"
  git clone -q "$root" "$clone"
  echo "-- $order"
  if [ "$order" = run-then-test ]; then
    check_run "$clone" yes
    check_test "$clone"
  else
    check_test "$clone"
    check_run "$clone" no
  fi
done
[ "${counts[0]}" = "${counts[1]}" ] && [ -n "${counts[0]}" ] ||
  fail both "the two orders ran different numbers of tests: ${counts[*]}"
[ "$failed" -eq 0 ] && echo "quick start: both orders ran ${counts[0]} tests, none failed"
exit "$failed"
