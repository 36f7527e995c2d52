#!/usr/bin/env bash
# Runs the speed comparisons side by side and prints one table of ratios:
# bench/run.sh [BUILD_DIR]   (default build/; needs mutool, groff, ps2pdf,
# Xvfb, xdotool and taskset, which scripts/setup.sh installs). Every
# reference is measured in the same run, in turn with the work it is set
# against; figures are "median / fastest". bench/README.md says what each
# reference is and why it is a fair one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
rows=()
row() { rows+=("$(printf '%-50s %17s %17s %13s  %s' "$1" "$2" "$3" "$4" "$5")"); }
section() { rows+=("" "$1"); }
measure() { python3 "$root/bench/measure.py" "$@"; }
# "A / B" of two numbers, and "A1 / A2" of the ratios of two pairs.
pair() { python3 -c "print('%.${3:-3}f / %.${3:-3}f' % ($1, $2))"; }
ratio() { python3 -c "print('%.2f' % ($1 / max($2, 1e-9)))"; }
ratios() { echo "$(ratio "$1" "$3") / $(ratio "$2" "$4")"; }
# The number of pages of a book (its page index, after the header and the
# images and styles chunks).
pages_of() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
p = 1603
for _ in range(2):
    n, = struct.unpack_from("<I", d, p); p += 4 + n
print(struct.unpack_from("<I", d, p)[0] - 1)
PY
}

# The sample's own text typeset by groff on pages of the sample's size, face
# size and line spacing: the reference document of every mutool row.
sample=$build/sample/guide.book
python3 "$root/bench/book_text.py" ms "$root/assets/sample/guide.qlt" "$work/guide.ms"
groff -ms -Tps -P-p337.5p,255p "$work/guide.ms" >"$work/guide.ps"
ps2pdf -dDEVICEWIDTHPOINTS=255 -dDEVICEHEIGHTPOINTS=337.5 -dFIXEDMEDIA "$work/guide.ps" "$work/guide.pdf"
pdf_pages=$(mutool info "$work/guide.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')

# Books of natural text: 300, 3,000 and 10,000 source pages.
for n in 300 3000 10000; do python3 "$root/bench/make_source.py" $n "$work/b$n"; done
"$build/tools/quillet-make" "$work/b3000/book.qlt" -o "$work/b3000/book.book" >/dev/null 2>&1

# 1, 2: the reader headless, against memcpy, a region copy and mutool.
QUILLET_BENCH_PDF=$work/guide.pdf QUILLET_BENCH_PDF_PAGES=$pdf_pages \
  "$build/bench/bench_reader" --benchmark_format=json >"$work/reader.json" 2>/dev/null
QUILLET_BENCH_BOOK=$work/b3000/book.book "$build/bench/bench_reader" --benchmark_filter=BM_PageTurn \
  --benchmark_format=json >"$work/turn3000.json" 2>/dev/null
eval "$(python3 - "$work/reader.json" "$work/turn3000.json" <<'PY'
import json, sys
b = {x["name"]: x for x in json.load(open(sys.argv[1]))["benchmarks"]}
big = {x["name"]: x for x in json.load(open(sys.argv[2]))["benchmarks"]}
out = {}
for name, bench, prefix in [("draw", "BM_SpreadDraw", "draw"), ("drawcpu", "BM_SpreadDraw", "draw_cpu"),
                            ("copy", "BM_SpreadDraw", "memcpy"), ("mutool", "BM_SpreadDraw", "mutool_page"),
                            ("mutoolcpu", "BM_SpreadDraw", "mutool_page_cpu"),
                            ("turn", "BM_PageTurn", "turn"), ("turnall", "BM_PageTurn", "turn_all"),
                            ("turncpu", "BM_PageTurn", "turn_cpu"),
                            ("turncopy", "BM_PageTurn", "memcpy")]:
    c = b[bench]
    scale = 2 if name.startswith("mutool") else 1  # a spread is two of its pages
    out[name] = c[prefix + "_ns"] * scale / 1e3
    out[name + "_min"] = c[prefix + "_min_ns"] * scale / 1e3
for name, prefix in [("big", "turn"), ("bigall", "turn_all"), ("bigcpu", "turn_cpu"), ("bigcopy", "memcpy")]:
    out[name] = big["BM_PageTurn"][prefix + "_ns"] / 1e3
    out[name + "_min"] = big["BM_PageTurn"][prefix + "_min_ns"] / 1e3
out["views"] = int(b["BM_PageTurn"]["views"])
out["bigviews"] = int(big["BM_PageTurn"]["views"])
f = b["BM_FadeTick"]
out["tick"] = f["tick_ns"] / 1e3
out["region"] = f["region_copy_ns"] / 1e3
print(" ".join("%s=%s" % (k, v) for k, v in out.items()))
PY
)"
section "in the reader (microseconds; median / fastest round)"
row "spread draw / memcpy of the window" "$(pair $draw $draw_min 1)" "$(pair $copy $copy_min 1)" \
  "$(ratios $draw $draw_min $copy $copy_min)" "target <= 3"
row "page turn, the sample's $views spreads / memcpy" "$(pair $turn $turn_min 1)" "$(pair $turncopy $turncopy_min 1)" \
  "$(ratios $turn $turn_min $turncopy $turncopy_min)" "target <= 3"
row "  the same with reading ahead, wall / memcpy" "$(pair $turnall $turnall_min 1)" "$(pair $turncopy $turncopy_min 1)" \
  "$(ratios $turnall $turnall_min $turncopy $turncopy_min)" ""
row "  the same with reading ahead, CPU / memcpy" "$(pair $turncpu $turncpu_min 1)" "$(pair $turncopy $turncopy_min 1)" \
  "$(ratios $turncpu $turncpu_min $turncopy $turncopy_min)" ""
row "page turn, 3,000 pages' $bigviews spreads / memcpy" "$(pair $big $big_min 1)" "$(pair $bigcopy $bigcopy_min 1)" \
  "$(ratios $big $big_min $bigcopy $bigcopy_min)" "target <= 3"
row "  the same with reading ahead, wall / memcpy" "$(pair $bigall $bigall_min 1)" "$(pair $bigcopy $bigcopy_min 1)" \
  "$(ratios $bigall $bigall_min $bigcopy $bigcopy_min)" ""
row "  the same with reading ahead, CPU / memcpy" "$(pair $bigcpu $bigcpu_min 1)" "$(pair $bigcopy $bigcopy_min 1)" \
  "$(ratios $bigcpu $bigcpu_min $bigcopy $bigcopy_min)" ""
row "mutool -F pnm, two pages / spread draw" "$(pair $mutool $mutool_min 1)" "$(pair $draw $draw_min 1)" \
  "$(ratios $mutool $mutool_min $draw $draw_min)" "target >= 20"
row "mutool -F pnm, two pages / page turn" "$(pair $mutool $mutool_min 1)" "$(pair $turn $turn_min 1)" \
  "$(ratios $mutool $mutool_min $turn $turn_min)" "target >= 10"
row "  the same, CPU" "$(pair $mutoolcpu $mutoolcpu_min 1)" "$(pair $turncpu $turncpu_min 1)" \
  "$(ratios $mutoolcpu $mutoolcpu_min $turncpu $turncpu_min)" "target >= 10"
row "fade tick / copy of its region (fastest)" "$(printf %.2f $tick)" "$(printf %.2f $region)" "$(ratio "$tick" "$region")" \
  "target <= 2"

# 3, 4: the real reader on a private X server: CPU of fade frames and idle.
# The server picks a free display number and tells it (-displayfd), so that
# no other user's display is taken.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cpu_ns() { awk '{s += $1} END {print s}' /proc/"$1"/task/*/schedstat; }
wakeups() { awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}' /proc/"$1"/task/*/status; }
"$build/app/quillet" >/dev/null 2>&1 &
reader=$!
sleep 3
# Start-up: the CPU of the whole process until it waits at its first
# start's greeting, the book loaded and the cover drawn behind it.
startup=$(python3 -c "print('%.4f' % ($(cpu_ns $reader) / 1e9))")
xdotool key Return 2>/dev/null || true  # the first start's greeting
sleep 1
a=$(cpu_ns $reader)
xdotool mousemove 492 589  # over the cover's next-page corner (340 x 450 at 172, 159)
sleep 0.55                 # the fade-in: 10 frames
b=$(cpu_ns $reader)
frame=$(python3 -c "print('%.2f' % (($b - $a) / 10 / 1e6))")
section "the bound reader on a private X server"
row "fade frame on the SDL window (ms CPU)" "$frame" "" "" "target <= 1"
xdotool mousemove 5 5
sleep 8  # the fade runs out
a=$(cpu_ns $reader); wa=$(wakeups $reader)
sleep 60
b=$(cpu_ns $reader); wb=$(wakeups $reader)
idle=$(python3 -c "print('%.4f' % (($b - $a) / 60e9 * 100))")
row "idle reader, 60 s (% CPU)" "$idle" "" "" "target <= 0.05"
row "idle reader, 60 s (wake-ups)" "$((wb - wa))" "" "" "target 0"
kill $reader 2>/dev/null || true

# 5: opening one spread, whole process: both write the spread's pixels as
# PNG (mutool the two pages of the sample's text as two files).
section "whole processes (seconds, MB = 10^6 bytes; median / fastest)"
open_row() {  # label, measure options
  local label=$1; shift
  mapfile -t m < <(measure 9 "$@" "$build/tools/quillet-render" "$sample" --page 5 -o "$work/p5.png" \
    -- mutool draw -q -r 96 -o "$work/m%d.png" "$work/guide.pdf" 5,6)
  read -r qw qwm qc qcm _ <<<"${m[0]}"; read -r mw mwm mc mcm _ <<<"${m[1]}"
  row "quillet-render --page 5 / mutool, $label wall" "$(pair $qw $qwm)" "$(pair $mw $mwm)" "$(ratios $qw $qwm $mw $mwm)" ""
  row "  the same, $label CPU" "$(pair $qc $qcm)" "$(pair $mc $mcm)" "$(ratios $qc $qcm $mc $mcm)" "target <= 3"
}
open_row "all cores,"
row "the bound reader's start-up, CPU / mutool's" "$startup" "$(pair $mc $mcm)" "$(ratio $startup $mc)" "target <= 3"
open_row "one core," --cpus 1

# 6, 7: compiling natural text, against groff -ms | ps2pdf of the same text.
make_row() {  # pages, runs, label, targets of wall, CPU and memory, measure options
  local n=$1 runs=$2 label=$3 twall=$4 tcpu=$5 tmem=$6; shift 6
  mapfile -t m < <(measure "$runs" "$@" "$build/tools/quillet-make" "$work/b$n/book.qlt" -o "$work/b$n/book.book" \
    -- sh -c "groff -ms -Tps '$work/b$n/book.ms' | ps2pdf - '$work/b$n/ref.pdf'")
  read -r qw qwm qc qcm qm <<<"${m[0]}"; read -r gw gwm gc gcm gm <<<"${m[1]}"
  local pages; pages=$(pages_of "$work/b$n/book.book")
  row "quillet-make $n ($pages pages) / groff, ${label}wall" "$(pair $qw $qwm 2)" "$(pair $gw $gwm 2)" "$(ratios $qw $qwm $gw $gwm)" "$twall"
  [ -n "$label" ] && return
  row "  the same, CPU" "$(pair $qc $qcm 2)" "$(pair $gc $gcm 2)" "$(ratios $qc $qcm $gc $gcm)" "$tcpu"
  row "  the same, peak MB" "$qm" "$gm" "$(ratio $qm $gm)" "$tmem"
}
make_row 300 5 "" "" "target <= 1.5" ""
make_row 300 5 "two cores, " "target < 1" "" "" --cpus 2
make_row 300 3 "one core, " "" "" "" --cpus 1
make_row 3000 3 "" "" "" ""
make_row 10000 1 "" "" "" "target <= 200 MB"
"$build/tools/quillet-make" "$work/b300/book.qlt" -o "$work/b300/again.book" >/dev/null 2>&1
QUILLET_THREADS=1 "$build/tools/quillet-make" "$work/b300/book.qlt" -o "$work/b300/one.book" >/dev/null 2>&1
cmp -s "$work/b300/book.book" "$work/b300/again.book" && cmp -s "$work/b300/book.book" "$work/b300/one.book" \
  && same=yes || same=NO
row "the same source gives the same bytes (3 runs)" "$same" "" "" "one of them on one thread"

# 8: the last page of 3,000 pages drawn from the start.
last=$(( $(pages_of "$work/b3000/book.book") - 1 ))
last_row() {  # label, target, measure options
  local label=$1 target=$2; shift 2
  read -r lw lwm lc lcm _ < <(measure 5 "$@" "$build/tools/quillet-render" "$work/b3000/book.book" \
    --page "$last" -o "$work/last.png")
  row "3,000 pages: last page from start, ${label}wall" "$(pair $lw $lwm)" "" "" "$target"
  row "  the same, CPU" "$(pair $lc $lcm)" "" "" ""
}
last_row "" "target <= 0.3"
last_row "one core, " "" --cpus 1

# 9: every view of the books.
for n in 300 3000 10000; do
  rm -rf "$work/all"
  read -r aw _ ac _ am < <(measure 1 "$build/tools/quillet-render" "$work/b$n/book.book" --all -o "$work/all")
  row "render --all, $n source pages: peak MB" "$am" "" "" "target <= 100 MB"
  row "  the same, wall / CPU (s)" "$(pair $aw $ac 2)" "" "" ""
done
rm -rf "$work/all"

# 10: the validator against one decompression of every stream of the book.
read -r check_q _ < <(measure 5 "$build/tools/quillet-check" "$work/b3000/book.book")
decomp=$(python3 - "$work/b3000/book.book" <<'PY'
import bz2, struct, sys, time
d = open(sys.argv[1], "rb").read()
t = time.perf_counter()
p = 1603
chunks = []
for _ in range(2):
    n, = struct.unpack_from("<I", d, p); chunks.append(bz2.decompress(d[p + 4:p + 4 + n])); p += 4 + n
img = chunks[0]; q = 4
for _ in range(struct.unpack_from("<I", img, 0)[0]):
    k, = struct.unpack_from("<I", img, q + 5); bz2.decompress(img[q + 17:q + 17 + k]); q += 17 + k
count, = struct.unpack_from("<I", d, p)
offs = struct.unpack_from("<%dI" % count, d, p + 4)
for o in offs:
    L, = struct.unpack_from("<I", d, o + 1); n, = struct.unpack_from("<I", d, o + 5)
    bz2.decompress(d[o + 9:o + 9 + n])
o = offs[-1]; L, = struct.unpack_from("<I", d, o + 1); s = o + 5 + L
n, = struct.unpack_from("<I", d, s); bz2.decompress(d[s + 4:s + 4 + n])
print("%.3f" % (time.perf_counter() - t))
PY
)
row "quillet-check 3,000 pages / decompression, wall" "$check_q" "$decomp" "$(ratio "$check_q" "$decomp")" "target <= 1.2"

printf '%-50s %17s %17s %13s  %s\n' "work" "measured" "reference" "ratio" ""
printf '%s\n' "${rows[@]}"
