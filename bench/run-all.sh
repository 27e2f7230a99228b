#!/usr/bin/env bash
# Runs every benchmark suite and the two scripts of the real window, then
# prints one table: each target, the figure measured, pass or fail.
#
#   bench/run-all.sh [-b BUILD_DIR] [-r REPETITIONS] [-q]
#
# -q: quick look (one repetition, the real window only for brush 0 at width
# 10 and a few wide brushes). Without it: medians of 5 repetitions and every
# brush at width 100 in the real window. Figures are medians; the machine's
# load shows in them, so compare figures taken in the same run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
reps=5
quick=0
while getopts b:r:q opt; do
  case $opt in
    b) build=$OPTARG ;;
    r) reps=$OPTARG ;;
    q) quick=1; reps=1 ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen

suite() {  # target [filter]: a suite's medians as JSON
  local name=$1
  echo "running $name" >&2
  "$build/bench/$name" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
    --benchmark_format=json ${2:+--benchmark_filter="$2"} >"$out/$name.json" 2>"$out/$name.log"
}
suite pelumover_bench
suite pelumover_filter_bench
suite pelumover_file_bench
suite pelumover_window_bench

echo "running bench/window_moves.sh" >&2
if [ $quick = 1 ]; then
  cases=(0:10 5:100 10:100 30:100 45:100)
else
  cases=(0:10)
  # Every brush of the brush menu (f0, f1, ...), as the runner lists them.
  brushes=$("$build/pelumover-script" --items fude | cut -f1)
  for b in $brushes; do cases+=("${b#f}:100"); done
fi
"$here/bench/window_moves.sh" -b "$build/pelumover" -f "$build/bench/pelumover_qt_floor" "${cases[@]}" >"$out/window.txt" 2>"$out/window.log" || true
"$here/bench/window_moves.sh" -b "$build/pelumover" -f "$build/bench/pelumover_qt_floor" -m 4 0:10 >"$out/window_mode4.txt" 2>>"$out/window.log" || true
"$here/bench/window_moves.sh" -b "$build/pelumover" -f "$build/bench/pelumover_qt_floor" -R 0:10 0:1 >"$out/window_recording.txt" 2>>"$out/window.log" || true
# Undo recording over paced strokes, with the form's steps off and on in turns.
undo_cases=(0:10 0:100 10:100 22:100)
[ $quick = 1 ] && undo_cases=(0:10)
"$here/bench/window_moves.sh" -b "$build/pelumover" -f "$build/bench/pelumover_qt_floor" -U "${undo_cases[@]}" >"$out/window_undo.txt" 2>>"$out/window.log" || true
echo "running bench/replay_speed.sh" >&2
"$here/bench/replay_speed.sh" "$build/pelumover-script" >"$out/replay.txt" 2>"$out/replay.log" || true
echo "running bench/startup_memory.sh" >&2
"$here/bench/startup_memory.sh" -b "$build/pelumover" -n $([ $quick = 1 ] && echo 3 || echo 7) >"$out/startup.txt" 2>"$out/startup.log" || true

python3 - "$out" <<'PY'
import json, os, re, sys
out = sys.argv[1]

def medians(name):
    p = os.path.join(out, name + ".json")
    try:
        data = json.load(open(p))
    except Exception:
        return {}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    m = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        key = b.get("run_name", b["name"])
        m[key] = dict(b, us=b["real_time"] * scale[b.get("time_unit", "ns")],
                      cpu_us=b["cpu_time"] * scale[b.get("time_unit", "ns")])
    return m

brush = medians("pelumover_bench")
filt = medians("pelumover_filter_bench")
files = medians("pelumover_file_bench")
win = medians("pelumover_window_bench")
rows = []

def row(target, figure, ok, how):
    rows.append((target, figure, "pass" if ok else ("FAIL" if ok is not None else "n/a"), how))

# Every brush, every width: per move.
moves = {}
for k, v in brush.items():
    m = re.match(r"BM_BrushMove(?:23to36|From37|SolidFill)?/(\d+)/(\d+)(?:/(\d))?$", k)
    if m:
        b, w = int(m.group(1)), int(m.group(2))
        solid = k.startswith("BM_BrushMoveSolidFill") or m.group(3) == "0"
        moves[(b, w, solid)] = v["us"]
if moves:
    worst = max(moves.items(), key=lambda kv: kv[1])
    over = sorted(f"{b}/{w}{' solid' if s else ''}" for (b, w, s), t in moves.items() if t > 1000)
    row("every brush, widths 1/10/100: move <= 1 ms", f"worst {worst[1]:.0f} us (brush {worst[0][0]} width {worst[0][1]})"
        + (f"; over: {' '.join(over)}" if over else ""), not over, "pelumover_bench --benchmark_filter=BrushMove")
    # Brushes whose marks reach far from the mouse (screen-wide lines, fans,
    # the lattice, the fill, rings scaled by 3 and 9, the concentric sets).
    far = {10, 11, 13, 14, 15, 16, 17, 18, 21, 22, 30, 31, 32, 34, 35, 36, 44, 45}
    local = {k: t for k, t in moves.items() if k[0] not in far and k[1] <= 10}
    lw = max(local.items(), key=lambda kv: kv[1])
    lover = sorted(f"{b}/{w}{' solid' if s else ''}" for (b, w, s), t in local.items() if t > 50)
    row("local brushes at width <= 10: move <= 50 us", f"worst {lw[1]:.1f} us (brush {lw[0][0]} width {lw[0][1]})"
        + (f"; over: {' '.join(lover)}" if lover else ""), not lover, "pelumover_bench --benchmark_filter=BrushMove")
steps = [v["us"] * 1000 for k, v in brush.items() if k.startswith("BM_ColourStep/")]
if steps:
    row("colour step of every mode (no target)", f"{min(steps):.0f}..{max(steps):.0f} ns", None, "pelumover_bench --benchmark_filter=ColourStep")
st = brush.get("BM_StartupToReadyForm")
if st:
    row("start-up to a ready form, no window (no target)", f"{st['us'] / 1000:.1f} ms", None, "pelumover_bench --benchmark_filter=Startup")

# Undo recording: strokes back to back, and paced (a pause between strokes,
# as a hand draws them).
for paced, how in (("false", "back to back"), ("true", "paced")):
    for args in ("0/100", "10/100", "22/100"):
        suffix = "/iterations:64" if paced == "true" else ""
        r = brush.get(f"BM_StrokeMoves<true, {paced}>/{args}{suffix}")
        e = brush.get(f"BM_StrokeMoves<false, {paced}>/{args}{suffix}")
        if r and e:
            extra = 100 * (r["us"] / e["us"] - 1)
            row(f"undo recording of a stroke, {how}, brush {args.replace('/', ' width ')}: <= +10 %",
                f"{r['us']:.0f} vs {e['us']:.0f} us per stroke ({extra:+.0f} %)", extra <= 10,
                "pelumover_bench --benchmark_filter=StrokeMoves")
for arg, how in (("0", "back to back"), ("3", "after a pause, cold caches")):
    fr, fe = brush.get(f"BM_FilterStep<true>/{arg}"), brush.get(f"BM_FilterStep<false>/{arg}")
    if fr and fe:
        row(f"undo recording of a full-screen filter, {how} (no target)", f"{fr['us'] / 1000:.2f} vs {fe['us'] / 1000:.2f} ms",
            None, "pelumover_bench --benchmark_filter=FilterStep")

# Filters (their own suite).
copy = filt.get("BM_CopyImageIntoBuffer")
if copy:
    # The target is for the filters that paint one pixel per point; the
    # coarse ones paint wider dots on a grid.
    coarse = {2, 3, 4, 7, 8, 21, 22, 23}
    fl = {int(k.split("/")[1]): v["us"] for k, v in filt.items()
          if re.match(r"BM_Filter/\d+$", k) and int(k.split("/")[1]) not in coarse}
    if fl:
        over = sorted(((t / copy["us"], g) for g, t in fl.items() if t > 3 * copy["us"]), reverse=True)
        worst3 = " ".join(f"g{g} {r:.1f}x" for r, g in over[:3])
        row("each dot-width-1 filter <= 3 x the image copy", f"copy {copy['us'] / 1000:.2f} ms; {len(over)} of {len(fl)} over"
            + (f", worst {worst3}" if over else ""), not over, "pelumover_filter_bench")
    a = filt.get("BM_AllFilters")
    if a:
        row("all 33 filters in sequence < 1 s", f"{a['us'] / 1000:.0f} ms", a["us"] < 1e6, "pelumover_filter_bench --benchmark_filter=AllFilters")

# Files: the command beside the plain codec.
for kind, label in ((0, "BMP"), (1, "JPEG 80")):
    o, d = files.get(f"BM_OpenCommand/{kind}"), files.get(f"BM_PlainDecode/{kind}")
    # The JPEG open calls libjpeg-turbo itself: its yardstick is that call,
    # timed in turns with the open once the helper threads are at rest.
    beside = files.get("BM_OpenBesideDecode")
    if kind and beside and "open_ms" in beside:
        o, d = {"us": beside["open_ms"] * 1e3}, {"us": beside["codec_ms"] * 1e3}
    if o and d:
        row(f"open {label} <= 1.2 x plain decode", f"{o['us'] / 1000:.2f} vs {d['us'] / 1000:.2f} ms ({o['us'] / d['us']:.2f}x)",
            o["us"] <= 1.2 * d["us"], "pelumover_file_bench --benchmark_filter='Open|Decode'")
    s, e = files.get(f"BM_SaveCommand/{kind}"), files.get(f"BM_PlainEncodeReplacingWhole/{kind}")
    if s and e:
        row(f"save {label} <= 1.2 x plain encode into a file replaced whole",
            f"{s['us'] / 1000:.2f} vs {e['us'] / 1000:.2f} ms ({s['us'] / e['us']:.2f}x)", s["us"] <= 1.2 * e["us"],
            "pelumover_file_bench --benchmark_filter='Save|Encode'")

# The window under the offscreen platform.
big, small = win.get("BM_WindowStroke/1920/1080/0/10/1"), win.get("BM_WindowStroke/640/480/0/10/1")
if big and small:
    ratio = big["us"] / small["us"]
    row("window stroke, brush 0 width 10: 1920x1080 within 20 % of 640x480",
        f"{big['us'] / 64:.1f} vs {small['us'] / 64:.1f} us per move ({100 * (ratio - 1):+.0f} %)", abs(ratio - 1) <= 0.2,
        "pelumover_window_bench --benchmark_filter=WindowStroke")
full = win.get("BM_WindowFullRepaint/1920/1080")
if full:
    row("full repaint of a 1920x1080 window, offscreen (yardstick)", f"{full['cpu_us']:.0f} us CPU", None,
        "pelumover_window_bench --benchmark_filter=FullRepaint")

# The real window: each row of bench/window_moves.sh carries its own limit
# (0.25 ms, or 1.5 x the full-screen repaint measured first in the same run
# where a move dirties more than a quarter of the screen) and its verdict.
def window_rows(path):
    res, yard, bare = {}, None, None
    try:
        for line in open(path):
            f = line.split()
            m = re.match(r"yardstick: ([\d.]+) ms", line)
            b = re.match(r"bare window: ([\d.]+) ms", line)
            if m:
                yard = float(m.group(1))
            elif b:
                bare = float(b.group(1))
            elif len(f) >= 10 and f[0].isdigit():
                res[(int(f[0]), int(f[1]))] = {"ms": float(f[4]), "over": float(f[5]), "share": f[-3],
                                               "limit": f[-2], "result": f[-1]}
    except OSError:
        pass
    return res, yard, bare
real, yard, bare = window_rows(os.path.join(out, "window.txt"))
if real:
    over = [f"{b}:{w} {r['over']:.3f}/{r['limit']}" for (b, w), r in sorted(real.items()) if r["result"] != "pass"]
    wide = sorted(f"{b}:{w}" for (b, w), r in real.items() if r["share"] != "-" and float(r["share"]) > 0.25)
    row(f"real window, every brush adds <= 0.1 ms CPU a move at width 10 and <= 0.25 ms at 100 to a bare Qt window "
        f"({bare if bare is not None else '?'} ms), or <= 1.5 x a full repaint ({yard if yard is not None else '?'} ms) "
        f"where a move dirties > 1/4 of the screen",
        f"{len(real) - len(over)} of {len(real)} within"
        + (f"; wide: {' '.join(wide)}" if wide else "")
        + (f"; over (added ms/limit): {' '.join(over)}" if over else ""), not over, "bench/window_moves.sh")
    if (0, 10) in real:
        r = real[(0, 10)]
        row("real window, brush 0 width 10: adds <= 0.1 ms CPU per move to a bare Qt window",
            f"adds {r['over']:.3f} ms ({r['ms']:.3f} ms"
            + (f" against the bare window's {bare:.3f} ms)" if bare is not None else ")"),
            r["over"] <= 0.1, "bench/window_moves.sh 0:10")
m4, _, _ = window_rows(os.path.join(out, "window_mode4.txt"))
if (0, 10) in m4:
    row("real window, brush 0 width 10, colour changing every move (no target)", f"{m4[(0, 10)]['ms']:.3f} ms", None,
        "bench/window_moves.sh -m 4 0:10")
try:
    s = open(os.path.join(out, "window_undo.txt")).read()
    for b, w, ratio, whole in re.findall(
            r"undo: brush (\d+) at width (\d+): recorded/unrecorded CPU per move ([\d.]+), with pauses ([\d.]+)", s):
        row(f"undo recording adds <= 10 % to the window's CPU per move, paced strokes, brush {b} width {w}",
            f"{ratio} x with the steps off ({whole} x with the pauses counted)", float(ratio) <= 1.10,
            f"bench/window_moves.sh -U {b}:{w}")
except OSError:
    pass
try:
    s = open(os.path.join(out, "window_recording.txt")).read()
    for b, w, ratio in re.findall(r"recording: brush (\d+) at width (\d+): recorded/unrecorded CPU per move ([\d.]+)", s):
        row(f"recording adds <= 5 % to the window's CPU per move, brush {b} width {w}", f"{ratio} x unrecorded",
            float(ratio) <= 1.05, f"bench/window_moves.sh -R {b}:{w}")
    s = open(os.path.join(out, "replay.txt")).read()
    m = re.search(r"replay of (\d+) moves: ([\d.]+) s .* for (\d+) s painted: (\d+) x faster", s)
    if m:
        row("replay of a 10-minute session (60,000 moves) < 2 s and >= 20 x faster than painted",
            f"{m.group(2)} s, {m.group(4)} x", float(m.group(2)) < 2 and int(m.group(4)) >= 20, "bench/replay_speed.sh")
except OSError:
    pass
try:
    s = open(os.path.join(out, "startup.txt")).read()
    m = re.search(r"startup_ms median (\d+)", s)
    b = re.search(r"startup_bare_ms median (\d+)", s)
    r = re.search(r"startup_ratio ([\d.]+)", s)
    if m and b and r:
        row("start-up to a shown window within 1.5 x a bare Qt window with the same menu bar",
            f"{m.group(1)} ms against {b.group(1)} ms (medians): {r.group(1)} x", float(r.group(1)) <= 1.5,
            "bench/startup_memory.sh")
    m = re.search(r"rss_after_filters_mb ([\d.]+) peak ([\d.]+)", s)
    if m:
        row("resident memory after every filter once <= 150 MB", f"{m.group(1)} MB (peak {m.group(2)})", float(m.group(2)) <= 150,
            "bench/startup_memory.sh")
    m = re.search(r"rss_shown_mb ([\d.]+)", s)
    if m:
        row("resident memory when shown (no target)", f"{m.group(1)} MB", None, "bench/startup_memory.sh")
except OSError:
    pass

w0 = max(len(r[0]) for r in rows)
w1 = max(len(r[1]) for r in rows)
print(f"{'target':<{w0}}  {'measured':<{w1}}  result  command (bench/ or build/bench/)")
for t, f, ok, how in rows:
    print(f"{t:<{w0}}  {f:<{w1}}  {ok:<6}  {how}")
PY

# The time-lapse encoder beside FFmpeg's command line: its own table.
if command -v ffmpeg >/dev/null; then
  echo
  echo "time-lapse encode within 1.3 x ffmpeg on the same frames (bench/timelapse.sh):"
  "$here/bench/timelapse.sh" "$build" $([ $quick = 1 ] && echo 1 || echo 3) 2>/dev/null || true
fi
