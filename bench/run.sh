#!/usr/bin/env bash
# Runs the speed comparisons side by side and prints one table of ratios:
# bench/run.sh [BUILD_DIR]   (default build/; needs mutool, groff, ps2pdf,
# Xvfb and xdotool, which scripts/setup.sh installs). Every reference is
# measured in the same run; on a busy machine look at the ratios only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
rows=()
row() { rows+=("$(printf '%-46s %12s %12s %9s  %s' "$1" "$2" "$3" "$4" "$5")"); }

# Seconds (wall) of the fastest of five runs of a command.
best_of_5() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
best = min((lambda t: (subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL), time.perf_counter() - t)[1])(time.perf_counter())
           for _ in range(5))
print("%.4f" % best)
PY
}
ratio() { python3 -c "print('%.2f' % ($1 / max($2, 1e-9)))"; }
# side_by_side N A... -- B...: the fastest of N runs of each command, the two
# taken in turn (A, B, A, B, ...) so that both see the machine alike; prints
# "A_seconds B_seconds".
side_by_side() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
n, rest = int(sys.argv[1]), sys.argv[2:]
cut = rest.index("--")
cmds = [rest[:cut], rest[cut + 1:]]
best = [float("inf"), float("inf")]
for _ in range(n):
    for k, cmd in enumerate(cmds):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best[k] = min(best[k], time.perf_counter() - t)
print("%.4f %.4f" % (best[0], best[1]))
PY
}

# 1, 2: the reader headless, against memcpy, a region copy and mutool.
"$build/bench/bench_reader" --benchmark_format=json >"$work/reader.json" 2>/dev/null
eval "$(python3 - "$work/reader.json" <<'PY'
import json, sys
b = {x["name"]: x for x in json.load(open(sys.argv[1]))["benchmarks"]}
s, f = b["BM_SpreadDraw"], b["BM_FadeTick"]
print("draw=%.1f turn=%.1f copy=%.1f mutool=%.1f tick=%.2f region=%.2f" % (
    s["draw_ns"] / 1e3, s["turn_ns"] / 1e3, s["memcpy_ns"] / 1e3, s["mutool_ns"] / 1e3,
    f["tick_ns"] / 1e3, f["region_copy_ns"] / 1e3))
PY
)"
row "spread draw (us) / memcpy of the window" "$draw" "$copy" "$(ratio "$draw" "$copy")" "target <= 3"
row "mutool draw -r 96 page (us) / spread draw" "$mutool" "$draw" "$(ratio "$mutool" "$draw")" "target >= 20"
row "page turn, pages read (us) / memcpy" "$turn" "$copy" "$(ratio "$turn" "$copy")" ""
row "fade tick (us) / copy of its region" "$tick" "$region" "$(ratio "$tick" "$region")" "target <= 2"

# 3, 4: the real reader on a private X server: CPU of fade frames and idle.
export DISPLAY=:125
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
cpu_ns() { awk '{s += $1} END {print s}' /proc/"$1"/task/*/schedstat; }
wakeups() { awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}' /proc/"$1"/task/*/status; }
"$build/app/quillet" >/dev/null 2>&1 &
reader=$!
sleep 3
xdotool key Return 2>/dev/null || true  # the first start's greeting
sleep 1
a=$(cpu_ns $reader)
xdotool mousemove 492 589  # over the cover's next-page corner (340 x 450 at 172, 159)
sleep 0.55                 # the fade-in: 10 frames
b=$(cpu_ns $reader)
frame=$(python3 -c "print('%.2f' % (($b - $a) / 10 / 1e6))")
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

# 5: opening one page, whole process.
sample=$build/sample/guide.book
python3 - "$work/page.pdf" <<'PY'
import sys, zlib
# One text page of 340 x 450 pixels at 96 dpi (255 x 337.5 points).
lines = "".join("BT /F1 9 Tf 19 %d Td (The reader never breaks lines; the pages come laid out.) Tj ET\n"
                % (310 - 11 * i) for i in range(26))
objs = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 255 337.5] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length %d >>\nstream\n%sendstream" % (len(lines), lines),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"]
out, offsets = "%PDF-1.4\n", []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += "%d 0 obj\n%s\nendobj\n" % (i + 1, o)
xref = len(out)
out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
out += "".join("%010d 00000 n \n" % o for o in offsets)
out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "w").write(out)
PY
read -r open_q open_m < <(side_by_side 9 "$build/tools/quillet-render" "$sample" --page 5 -o "$work/p5.png" \
  -- mutool draw -q -r 96 -o "$work/m.png" "$work/page.pdf" 1)
row "quillet-render --page 5 (s) / mutool draw" "$open_q" "$open_m" "$(ratio "$open_q" "$open_m")" "target <= 3"

# 6, 7: books of 300 and 3,000 pages.
python3 "$root/bench/make_source.py" 300 "$work/b300"
python3 "$root/bench/make_source.py" 3000 "$work/b3000"
read -r make_q make_g < <(side_by_side 5 "$build/tools/quillet-make" "$work/b300/book.qlt" -o "$work/b300/book.book" \
  -- sh -c "groff -ms -Tps '$work/b300/book.ms' | ps2pdf - '$work/b300/ref.pdf'")
row "quillet-make 300 pages (s) / groff | ps2pdf" "$make_q" "$make_g" "$(ratio "$make_q" "$make_g")" "target <= 1 (and <= 1 s)"
"$build/tools/quillet-make" "$work/b300/book.qlt" -o "$work/b300/again.book"
cmp -s "$work/b300/book.book" "$work/b300/again.book" && same=yes || same=NO
row "the same source gives the same bytes" "$same" "" "" ""
"$build/tools/quillet-make" "$work/b3000/book.qlt" -o "$work/b3000/book.book" 2>/dev/null
last=$(python3 - "$work/b3000/book.book" <<'PY'
import struct, sys, bz2
d = open(sys.argv[1], "rb").read()
p = 1603
for _ in range(2):
    n, = struct.unpack_from("<I", d, p); p += 4 + n
count, = struct.unpack_from("<I", d, p)
print(count - 2)
PY
)
last_q=$(best_of_5 "$build/tools/quillet-render" "$work/b3000/book.book" --page "$last" -o "$work/last.png")
row "3,000 pages: last page drawn from start (s)" "$last_q" "" "" "target <= 0.3"
/usr/bin/time -f '%M %e' -o "$work/time" "$build/tools/quillet-render" "$work/b3000/book.book" --all -o "$work/all" >/dev/null 2>&1 || true
mem=$(tail -n 1 "$work/time")
row "3,000 pages: render --all (peak MB, s)" "$(( ${mem% *} / 1024 ))" "${mem#* }" "" "target <= 100 MB"

# 8: the validator against one decompression of every stream of the book.
check_q=$(best_of_5 "$build/tools/quillet-check" "$work/b3000/book.book")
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
row "quillet-check 3,000 pages (s) / decompression" "$check_q" "$decomp" "$(ratio "$check_q" "$decomp")" "target <= 1.2"

printf '%-46s %12s %12s %9s  %s\n' "work" "measured" "reference" "ratio" ""
printf '%s\n' "${rows[@]}"
