#!/usr/bin/env bash
# What a mouse move costs in the real window: starts the real program under
# Xvfb with openbox, drags a stroke of N moves through real X input
# (xdotool), and reports the program's CPU time per move (all its threads),
# how busy it was while the moves came in, the mean share of the screen one
# move dirtied, the move's limit and whether it is met. Busy well below 100 %
# means the program handled each move as it came, with no need to merge moves.
#
#   bench/window_moves.sh [-b BINARY] [-f FLOOR] [-r WxH] [-n MOVES] [-i SECONDS] [-m MODE] [-R | -U] [BRUSH:WIDTH[:ZOOM] ...]
#
# Defaults: build/pelumover, 1920x1080, 2000 moves 0.002 s apart, colour
# mode 1 (one colour throughout), every brush that the script runner beside
# BINARY lists at width 100 and at width 10. Under -m 4 the colour
# changes on every move and the sliders follow it. For a 1000 Hz stream of
# the narrow brushes:
#   bench/window_moves.sh -i 0.001 $(build/pelumover-script --items fude | sed 's/^f\([0-9]*\).*/\1:10/')
# A case with ZOOM (200, 400, ... percent) first zooms the view to it with
# Ctrl and the wheel at the stroke's start; `bench/window_moves.sh 0:10
# 0:10:400` compares brush 0 at 100 % and 400 % in one run.
# The yardstick, measured with the same moves before and after the brushes:
# FLOOR (default build/bench/pelumover_qt_floor) repainting its whole window
# on every move. Beside it, the bare window: FLOOR taking the same moves
# and painting nothing, Qt's own cost per move; each row's "over_bare" is
# what the program adds to it. The table comes at the end; progress goes
# to stderr.
# A move's limit is what it may add to the bare window (over_bare): 0.1 ms at
# width 10 and below, 0.25 ms above; where a move dirties more than a quarter
# of the screen, its whole CPU time within 1.5 x the yardstick. A program that does not report its share
# (an older build) gets "-" there and "?" where only the share could decide.
# -R runs each case with the session recording switched off and on, in
# turns (off, on, on, off), and reports the recording's cost beside the
# unrecorded window ("rec/off" rows and the on/off ratios at the end).
# -U weighs undo recording the same way: the moves come as strokes of 100
# with a hand's pause after each, and each case runs with undo steps
# switched off (PELUMOVER_NO_UNDO=1, which makes the form keep no step:
# the journal copies no tile and nothing can be undone) and on, in turns.
# A stroke counts from its first move until the program has been idle
# for 0.2 s after its release, so the tile copier's work for the next
# stroke is in; the rest of the 0.4 s pause is not counted, and "with
# pauses" gives the ratio with the whole run counted, pauses included.
# Needs Xvfb, openbox and xdotool (scripts/bootstrap.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/pelumover
floor=$here/build/bench/pelumover_qt_floor
res=1920x1080
moves=2000
interval=0.002
mode=1
recording=
undo=
while getopts b:f:r:n:i:m:RU opt; do
  case $opt in
    b) bin=$OPTARG ;;
    f) floor=$OPTARG ;;
    r) res=$OPTARG ;;
    n) moves=$OPTARG ;;
    i) interval=$OPTARG ;;
    m) mode=$OPTARG ;;
    R) recording=1 ;;
    U) undo=1 ;;
    *) sed -n '2,41p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -z "$recording" ] || [ -z "$undo" ] || { echo "window_moves: -R and -U are measured apart" >&2; exit 2; }
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  runner=$(dirname "$bin")/pelumover-script
  [ -x "$runner" ] || { echo "window_moves: no script runner at $runner to list the brushes" >&2; exit 1; }
  brushes=$("$runner" --items fude | cut -f1)
  for b in $brushes; do cases+=("${b#f}:100"); done
  for b in $brushes; do cases+=("${b#f}:10"); done
fi
for t in Xvfb openbox xdotool; do
  command -v $t >/dev/null || { echo "window_moves: $t is missing (run scripts/bootstrap.sh)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "window_moves: no program at $bin (build it first)" >&2; exit 1; }
[ -x "$floor" ] || { echo "window_moves: no yardstick at $floor (build it first)" >&2; exit 1; }

not_started() { echo "window_moves: $*" >&2; exit 1; }
. "$(dirname "$0")/../scripts/x-session.sh"
x_session "${res%x*}" "${res#*x}" not_started

W=${res%x*}
H=${res#*x}
# A zigzag through the middle of the screen, a few pixels per move.
awk -v n="$moves" -v dt="$interval" -v w="$W" -v h="$H" 'BEGIN {
  x0 = int(w * 0.2); x1 = int(w * 0.8); y = int(h * 0.3); x = x0; dx = 4;
  printf "mousemove %d %d\nmousedown 1\n", x, y;
  for (i = 0; i < n; i++) {
    x += dx; if (x > x1 || x < x0) { dx = -dx; y += 6; if (y > h * 0.8) y = int(h * 0.3) }
    printf "mousemove %d %d\nsleep %s\n", x, y, dt;
  }
  print "mouseup 1";
}' >"$work/moves.xdo"
# Under -U the same moves as strokes of 100, one file each.
stroke_moves=100
if [ -n "$undo" ]; then
  awk -v per=$stroke_moves -v dir="$work" '
    /^mousedown|^mouseup/ { next }
    /^mousemove/ { if (n % per == 0) { if (f) { print "mouseup 1" >f; close(f) } f = sprintf("%s/stroke.%05d.xdo", dir, n / per); print >f; print "mousedown 1" >f; n++; next } n++ }
    { print >f }
    END { print "mouseup 1" >f }' "$work/moves.xdo"
fi

cpu_ns() {  # CPU time of every thread of process $1, in nanoseconds
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" && sum=$((sum + ns))
  done
  echo $sum
}

# drive FOLDER COMMAND...: starts COMMAND in FOLDER, sends the moves, closes
# the window; sets cpu and wall (ns) and share (empty when not reported).
drive() {
  local dir=$1
  shift
  : >"$work/app.log"  # this run's report only
  x_start not_started "$dir" env PELUMOVER_DIRTY_SHARE=1 "$@"
  local pid=$app before after last now t0 t1 z
  # The zoom: one wheel notch with Ctrl doubles it.
  if [ "${zoom:-100}" -gt 100 ]; then
    xdotool $(head -1 "$work/moves.xdo") sleep 0.2 keydown ctrl sleep 0.1
    for ((z = 100; z < zoom; z *= 2)); do xdotool click 4 sleep 0.1; done
    xdotool keyup ctrl sleep 0.5
  fi
  cpu=0
  wall=0
  local start s
  start=$(cpu_ns $pid)
  for s in "${strokes[@]}"; do
    before=$(cpu_ns $pid)
    t0=$(date +%s%N)
    xdotool "$s"
    t1=$(date +%s%N)
    # Wait until the queue is drained: no CPU used over 0.2 s.
    last=$(cpu_ns $pid)
    while sleep 0.2; now=$(cpu_ns $pid); [ $((now - last)) -gt 2000000 ]; do last=$now; done
    after=$last
    cpu=$((cpu + after - before))
    wall=$((wall + t1 - t0))
    # The rest of a hand's pause between strokes, not counted.
    [ ${#strokes[@]} -eq 1 ] || sleep 0.2
  done
  whole=$((after - start))
  # Closed through the window manager, so the program reports on its way out;
  # the question about the changed picture is answered No.
  xdotool key alt+F4
  for _ in $(seq 50); do
    kill -0 $pid 2>/dev/null || break
    if [ -n "$(x_box)" ]; then xdotool key n; sleep 0.3; fi
    sleep 0.1
  done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  share=$(sed -n 's/^dirty share per move: \([0-9.]*\) over .*/\1/p' "$work/app.log" | tail -1)
}

# The yardstick before and after the brushes: their mean is the one used,
# so a machine that grows busier or quieter during the run moves it less.
strokes=("$work/moves.xdo")
yardstick() {
  mkdir -p "$work/floor"
  drive "$work/floor" "$floor" "$@"
  awk -v cpu=$cpu -v n="$moves" 'BEGIN { printf "%.3f", cpu / n / 1e6 }'
}
# Beside it, what Qt alone costs a window that takes the same moves and
# paints nothing: the part of each brush's figure no brush can save.
bare0=$(yardstick)
yard0=$(yardstick full)
rows=()
ratios=()
for c in "${cases[@]}"; do
  IFS=: read -r brush width zoom <<<"$c"
  zoom=${zoom:-100}
  echo "window_moves: brush $brush at width $width, $zoom %" >&2
  dir=$work/app
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$bin" "$dir/pelumover"
  printf '0,0,0,%s,%s,%s,,,16777215\r\n' "$width" "$mode" "$brush" >"$dir/pic-ini.dat"
  if [ -z "$recording$undo" ]; then
    drive "$dir" ./pelumover
    [ "$zoom" = 100 ] || brush="$brush@$zoom%"
    rows+=("$brush $width $cpu $wall ${share:--}")
    zoom=100
    continue
  fi
  # Recording off (its own configuration says so) and on, in turns; or
  # undo steps off and on, over strokes with pauses.
  mkdir -p "$dir/off/pelumover" "$dir/on"
  printf '[sessions]\nrecord=false\n' >"$dir/off/pelumover/pelumover.conf"
  declare -A sum_cpu=([off]=0 [on]=0) sum_wall=([off]=0 [on]=0) sum_whole=([off]=0 [on]=0)
  for v in off on on off; do
    if [ -n "$recording" ]; then
      drive "$dir" env XDG_CONFIG_HOME="$dir/$v" ./pelumover
    else
      strokes=("$work"/stroke.*.xdo)
      drive "$dir" env PELUMOVER_NO_UNDO=$([ $v = off ] && echo 1 || echo 0) ./pelumover
      strokes=("$work/moves.xdo")
    fi
    sum_cpu[$v]=$((sum_cpu[$v] + cpu))
    sum_wall[$v]=$((sum_wall[$v] + wall))
    sum_whole[$v]=$((sum_whole[$v] + whole))
  done
  [ "$zoom" = 100 ] || brush="$brush@$zoom%"
  zoom=100
  for v in off on; do rows+=("$brush/$v $width $((sum_cpu[$v] / 2)) $((sum_wall[$v] / 2)) ${share:--}"); done
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
  if [ -n "$recording" ]; then
    ratios+=("recording: brush $brush at width $width: recorded/unrecorded CPU per move $(ratio "${sum_cpu[on]}" "${sum_cpu[off]}")")
  else
    ratios+=("undo: brush $brush at width $width: recorded/unrecorded CPU per move $(ratio "${sum_cpu[on]}" "${sum_cpu[off]}"), with pauses $(ratio "${sum_whole[on]}" "${sum_whole[off]}")")
  fi
done
yard1=$(yardstick full)
bare1=$(yardstick)
yard=$(awk -v a="$yard0" -v b="$yard1" 'BEGIN { printf "%.3f", (a + b) / 2 }')
bare=$(awk -v a="$bare0" -v b="$bare1" 'BEGIN { printf "%.3f", (a + b) / 2 }')
echo "bare window: $bare ms CPU per move taking the same moves and painting nothing ($bare0 before, $bare1 after)"
echo "yardstick: $yard ms CPU per move for a full-screen repaint on every move ($(basename "$floor") full; $yard0 before, $yard1 after)"

printf '%-6s %-6s %-7s %-9s %-12s %-10s %-8s %-7s %-9s %s\n' brush width moves every cpu_ms/move over_bare busy share limit_ms result
for row in "${rows[@]}"; do
  set -- $row
  awk -v b="$1" -v w="$2" -v n="$moves" -v i="$interval" -v cpu="$3" -v wall="$4" -v share="$5" -v yard="$yard" -v bare="$bare" 'BEGIN {
    ms = cpu / n / 1e6
    over = ms - bare
    added = w <= 10 ? 0.1 : 0.25
    if (share == "-") {
      s = "-"; limit = "-"; result = over <= added ? "pass" : ms > 1.5 * yard ? "FAIL" : "?"
    } else if (share > 0.25) {
      s = sprintf("%.3f", share); limit = sprintf("%.3f", 1.5 * yard); result = ms <= 1.5 * yard ? "pass" : "FAIL"
    } else {
      s = sprintf("%.3f", share); limit = sprintf("+%.3f", added); result = over <= added ? "pass" : "FAIL"
    }
    printf "%-6s %-6s %-7d %-9s %-12.3f %-10.3f %5.1f %%  %-7s %-9s %s\n", b, w, n, i, ms, over, 100 * cpu / wall, s, limit, result
  }'
done
for r in "${ratios[@]}"; do echo "$r"; done
