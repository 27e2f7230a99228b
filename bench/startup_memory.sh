#!/usr/bin/env bash
# Start-up and memory of the real program under Xvfb with openbox: the time
# from starting the program to its window being shown (mapped, found by
# title), over RUNS runs, and its resident memory when shown and after every
# filter of the image menu has been run once through the keyboard (Alt,
# Right to the second menu, Down to the item, Return). Beside it, in turns
# with the program, FLOOR (default build/bench/pelumover_qt_menu_floor): a
# bare Qt window of the same title and size with the same menu bar, timed to
# its window being shown the same way.
#
#   bench/startup_memory.sh [-b BINARY] [-f FLOOR] [-r WxH] [-n RUNS]
#
# Prints "startup_ms", "startup_bare_ms", "startup_ratio" (the medians'),
# "rss_shown_mb" and "rss_after_filters_mb" lines with the figures (start-up
# as median, min and max). Needs Xvfb, openbox and xdotool
# (scripts/bootstrap.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/build/pelumover
floor=$here/build/bench/pelumover_qt_menu_floor
res=1920x1080
runs=7
while getopts b:f:r:n: opt; do
  case $opt in
    b) bin=$OPTARG ;;
    f) floor=$OPTARG ;;
    r) res=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
for t in Xvfb openbox xdotool; do
  command -v $t >/dev/null || { echo "startup_memory: $t is missing (run scripts/bootstrap.sh)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "startup_memory: no program at $bin (build it first)" >&2; exit 1; }
[ -x "$floor" ] || { echo "startup_memory: no bare window at $floor (build it first)" >&2; exit 1; }
# How many items the image menu has, from the script runner beside the program.
runner=$(dirname "$bin")/pelumover-script
[ -x "$runner" ] || { echo "startup_memory: no script runner at $runner to count the filters" >&2; exit 1; }
filters=$("$runner" --items gazou | wc -l)

not_started() { echo "startup_memory: $*" >&2; exit 1; }
. "$(dirname "$0")/../scripts/x-session.sh"
x_session "${res%x*}" "${res#*x}" not_started

app=$work/app
mkdir -p "$app"
cp "$bin" "$app/pelumover"
rss_mb() { awk -v k="$2" '$1 == k":" { printf "%.1f", $2 / 1024 }' /proc/"$1"/status; }
cp "$floor" "$app/floor"
start() {  # starts the program (or ./floor) and waits for its window; the milliseconds it took go to $took
  rm -f "$app/pic-ini.dat"
  local t0 t1 prog=${1:-./pelumover}
  t0=$(date +%s%N)
  # A state folder of its own for each start: a run that is killed leaves an
  # unclosed session, and the next start would ask to recover it.
  starts=$((${starts:-0} + 1))
  (cd "$app" && export XDG_STATE_HOME="$work/state/$starts" && exec "$prog" >"$work/app.log" 2>&1) &
  pid=$!
  until xdotool search --onlyvisible --name '^Pelumover1\.3$' >/dev/null 2>&1; do sleep 0.002; done
  t1=$(date +%s%N)
  took=$(((t1 - t0) / 1000000))
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

times=() bare=()
for _ in $(seq "$runs"); do
  start
  times+=("$took")
  stop
  start ./floor
  bare+=("$took")
  stop
done
summary() { sort -n | awk -v name="$1" '{ a[NR] = $1 } END { printf "%s median %d min %d max %d (%d runs)\n", name, a[int((NR + 1) / 2)], a[1], a[NR], NR }'; }
printf '%s\n' "${times[@]}" | summary startup_ms
printf '%s\n' "${bare[@]}" | summary startup_bare_ms
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
awk -v p="$(printf '%s\n' "${times[@]}" | median)" -v b="$(printf '%s\n' "${bare[@]}" | median)" \
  'BEGIN { printf "startup_ratio %.2f (the program over the bare window with the same menu bar)\n", p / b }'

start
sleep 0.7
echo "rss_shown_mb $(rss_mb $pid VmRSS)"
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Pelumover1\.3$' | head -1)" >/dev/null 2>&1 || true
for k in $(seq "$filters"); do
  xdotool key alt
  sleep 0.05
  xdotool key Right
  sleep 0.05
  # shellcheck disable=SC2046
  xdotool key --delay 5 $(for _ in $(seq "$k"); do printf 'Down '; done)
  sleep 0.05
  xdotool key Return
  sleep 0.3
done
echo "rss_after_filters_mb $(rss_mb $pid VmRSS) peak $(rss_mb $pid VmHWM)"
stop
