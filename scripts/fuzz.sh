#!/usr/bin/env bash
# Builds the book-loader fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) in build-fuzz and runs it for a bounded
# time over a seed corpus of fixture books and their damaged forms.
# Fails on any finding (crash, sanitizer report, leak, timeout, memory
# blow-up); the input is left in build-fuzz/findings/.
#   QUILLET_FUZZ_SECONDS  run time (default 60)
#   QUILLET_FUZZ_SEED     libFuzzer's seed (default 1, so that a run repeats
#                         the same mutations; 0 picks a random seed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-fuzz"
seconds=${QUILLET_FUZZ_SECONDS:-60}
seed=${QUILLET_FUZZ_SEED:-1}

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DQUILLET_FUZZ=ON -DQUILLET_TESTS=OFF \
  -DQUILLET_SDL=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzz_loadbook make_loadbook_corpus >/dev/null

seeds="$dir/corpus/loadbook-seeds"
work="$dir/corpus/loadbook"
findings="$dir/findings"
rm -rf "$seeds"
mkdir -p "$seeds" "$work" "$findings"
"$dir/fuzz/make_loadbook_corpus" "$seeds"

# The seeds are run first, then mutated; new inputs go to $work, which is
# kept between runs.
log="$dir/fuzz_loadbook.log"
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$dir/fuzz/fuzz_loadbook" "$work" "$seeds" \
  -max_total_time="$seconds" -seed="$seed" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
tail -n 30 "$log"
if [ "$status" -ne 0 ]; then
  echo "fuzz_loadbook: finding (exit $status); inputs in $findings" >&2
  exit 1
fi
echo "fuzz_loadbook: no findings in ${seconds}s"
