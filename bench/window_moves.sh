#!/usr/bin/env bash
# What a mouse move costs in the real window: starts the real program under
# Xvfb with openbox, drags a stroke of N moves through real X input
# (xdotool), and reports the program's CPU time per move (all its threads)
# and how busy it was while the moves came in. Busy well below 100 % means
# the program handled each move as it came, with no need to merge moves.
#
#   bench/window_moves.sh [-b BINARY] [-r WxH] [-n MOVES] [-i SECONDS] [-m MODE] [BRUSH:WIDTH ...]
#
# Defaults: build/pelumover, 1920x1080, 2000 moves 0.002 s apart, colour
# mode 1 (one colour throughout), every brush at width 100 and brush 0 at
# width 10. Under -m 4 the colour changes on every move and the sliders
# follow it. For a 1000 Hz stream of the
# narrow brushes:  bench/window_moves.sh -i 0.001 $(seq -f '%g:10' 0 45)
# Needs Xvfb, openbox and xdotool (scripts/bootstrap.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/pelumover
res=1920x1080
moves=2000
interval=0.002
mode=1
while getopts b:r:n:i:m: opt; do
  case $opt in
    b) bin=$OPTARG ;;
    r) res=$OPTARG ;;
    n) moves=$OPTARG ;;
    i) interval=$OPTARG ;;
    m) mode=$OPTARG ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for b in $(seq 0 45); do cases+=("$b:100"); done
  cases+=("0:10")
fi
for t in Xvfb openbox xdotool; do
  command -v $t >/dev/null || { echo "window_moves: $t is missing (run scripts/bootstrap.sh)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "window_moves: no program at $bin (build it first)" >&2; exit 1; }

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

cpu_ns() {  # CPU time of every thread of process $1, in nanoseconds
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" && sum=$((sum + ns))
  done
  echo $sum
}

printf '%-6s %-6s %-7s %-9s %-12s %-10s\n' brush width moves every cpu_ms/move busy
for c in "${cases[@]}"; do
  brush=${c%:*}
  width=${c#*:}
  app=$work/app
  rm -rf "$app"
  mkdir -p "$app"
  cp "$bin" "$app/pelumover"
  printf '0,0,0,%s,%s,%s,,,16777215\r\n' "$width" "$mode" "$brush" >"$app/pic-ini.dat"
  (cd "$app" && exec ./pelumover >"$work/app.log" 2>&1) &
  pid=$!
  xdotool search --sync --onlyvisible --name '^Pelumover1\.3$' >/dev/null
  sleep 0.7  # let the window settle
  before=$(cpu_ns $pid)
  t0=$(date +%s%N)
  xdotool "$work/moves.xdo"
  t1=$(date +%s%N)
  # Wait until the queue is drained: no CPU used over 0.2 s.
  last=$(cpu_ns $pid)
  while sleep 0.2; now=$(cpu_ns $pid); [ $((now - last)) -gt 2000000 ]; do last=$now; done
  after=$last
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  awk -v b="$brush" -v w="$width" -v n="$moves" -v i="$interval" -v cpu=$((after - before)) -v wall=$((t1 - t0)) \
    'BEGIN { printf "%-6s %-6s %-7d %-9s %-12.3f %5.1f %%\n", b, w, n, i, cpu / n / 1e6, 100 * cpu / wall }'
done
