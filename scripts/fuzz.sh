#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz and runs each for a bounded
# time over its seed corpus:
#   fuzz_loadbook  the reader's loader and page drawing, on fixture books
#                  and their damaged forms
#   fuzz_markup    the book compiler on book sources: explored at its own
#                  depth (parse and lay out), then every input kept and
#                  every seed through the round trip (written, checked)
#   fuzz_check     quillet-check on the fixture books and damaged forms
#   fuzz_settings  the settings store on stores made of the input (ours,
#                  and with triggers, views, other tables as seeds)
#   fuzz_fonts     a bound reader's fonts section: its reader, and
#                  quillet-check on a small book bound with it
# Each starts from its minimised corpus kept in fuzz/seeds/NAME (libFuzzer
# -merge=1 of earlier runs; refresh it the same way) and, for the two book
# targets, the fixture books as written now. Reports each target's
# executions and their rate, and the total.
# Fails on any finding (crash, sanitizer report, leak, timeout, memory
# blow-up); the input is left in build-fuzz/findings/.
#   QUILLET_FUZZ_SECONDS        fuzz_loadbook's run time (default 50)
#   QUILLET_FUZZ_TOOLS_SECONDS  run time of each tool target (default 20)
#   QUILLET_FUZZ_SMALL_SECONDS  run time of fuzz_settings and fuzz_fonts
#                               (default 5; with fuzz_loadbook's 50 they
#                               share the minute it once had alone)
#   QUILLET_FUZZ_SEED           libFuzzer's seed (default 1, so that a run
#                               repeats the same mutations; 0 picks a random
#                               seed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${QUILLET_FUZZ_SECONDS:-50}
tool_seconds=${QUILLET_FUZZ_TOOLS_SECONDS:-20}
small_seconds=${QUILLET_FUZZ_SMALL_SECONDS:-5}
seed=${QUILLET_FUZZ_SEED:-1}
# Two threads: the loader's work on several cores is fuzzed too, without a
# thread per core being made for every input. fuzz_markup sets one for
# itself (the compiler's bytes never depend on the threads, and threads
# made afresh for every input cost it more than they give).
export QUILLET_THREADS=${QUILLET_THREADS:-2}

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DQUILLET_FUZZ=ON -DQUILLET_TESTS=OFF \
  -DQUILLET_SDL=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target fuzz_loadbook fuzz_markup fuzz_check \
  fuzz_settings fuzz_fonts make_loadbook_corpus make_small_corpora >/dev/null

findings="$dir/findings"
mkdir -p "$findings"
rm -rf "$dir/corpus/loadbook-seeds" "$dir/corpus/check-seeds" "$dir/corpus/settings-seeds" \
  "$dir/corpus/fonts-seeds"
mkdir -p "$dir/corpus/loadbook-seeds" "$dir/corpus/check-seeds"
"$dir/fuzz/make_loadbook_corpus" "$dir/corpus/loadbook-seeds"
"$dir/fuzz/make_loadbook_corpus" --containers "$dir/corpus/check-seeds"
"$dir/fuzz/make_small_corpora" "$dir/corpus/settings-seeds" "$dir/corpus/fonts-seeds"

# target NAME LOG ARGS...: runs fuzz_NAME with libFuzzer's ARGS under the
# sanitizers' settings, its output in LOG. Stops the script on a finding;
# else leaves its executions in runs and adds them to total.
# Allocation and free stacks are kept 8 frames deep, not 30: recording them
# was a tenth of the compiler target's time, and 8 still names the caller
# (and fontconfig for the leak suppression). The stack of a faulting access
# is whole either way; run a finding again for deeper allocation stacks.
total=0
runs=0
target() {
  local name=$1 log=$2 status=0
  shift 2
  ASAN_OPTIONS=detect_leaks=1:malloc_context_size=8 LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz/fuzz_$name" "$@" -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  tail -n 30 "$log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$name: finding (exit $status, log $log); inputs in $findings" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
}

# run NAME SECONDS MAX_LEN SEEDS...: the seeds are run first, then mutated;
# new inputs go to corpus/NAME, which is kept between runs.
run() {
  local name=$1 time=$2 max_len=$3
  shift 3
  local work="$dir/corpus/$name" log="$dir/fuzz_$name.log"
  mkdir -p "$work"
  # -reload=0: nothing else writes the corpus, and rescanning its folder
  # every second took a twentieth of a run once it held a thousand inputs.
  target "$name" "$log" "$work" "$@" -max_total_time="$time" -seed="$seed" -max_len="$max_len" -reload=0
  local rate
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  echo "fuzz_$name: $runs executions in ${time}s (${rate:-0} a second), no findings"
}

# roundtrip NAME SEEDS...: runs each input of corpus/NAME and the seeds
# once (-runs=0 stops after the corpus), at the target's default depth.
roundtrip() {
  local name=$1
  shift
  target "$name" "$dir/fuzz_${name}_roundtrip.log" "$dir/corpus/$name" "$@" -runs=0
  echo "fuzz_$name: $runs kept inputs and seeds through the whole round trip, no findings"
}

run loadbook "$seconds" 4096 "$root/fuzz/seeds/loadbook" "$dir/corpus/loadbook-seeds"
# The compiler's inputs reach some 10,000 coverage features; libFuzzer's
# entropic schedule then spends as long on its feature counts as the target
# does on an input, so this target is run with the plain schedule.
# It explores at the compiler's own depth (parse and lay out); then every
# input it kept, and every seed, is taken once through the whole round trip
# (pictures, the container written, quillet-check on it), which costs the
# compressor several milliseconds a book.
QUILLET_FUZZ_MARKUP=explore run markup "$tool_seconds" 4096 "$root/fuzz/seeds/markup" -entropic=0
roundtrip markup "$root/fuzz/seeds/markup" -entropic=0
run check "$tool_seconds" 4096 "$root/fuzz/seeds/check" "$dir/corpus/check-seeds"
# A store is a few database pages: room for two or three of them.
run settings "$small_seconds" 16384 "$dir/corpus/settings-seeds"
run fonts "$small_seconds" 4096 "$dir/corpus/fonts-seeds"
echo "fuzzing: $total executions, no findings"
