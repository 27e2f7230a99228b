#!/usr/bin/env bash
# How fast a recorded session replays: writes a session as the window
# records one (a 10-minute session of continuous painting with narrow
# brushes: 60,000 moves of brush 0 at the widths 1 to 10, a move every 10 ms,
# the clock read at each press and release) and times
# `pelumover-script --replay` over it, three times. Prints the replay's
# wall time, the painted time and their ratio.
#   bench/replay_speed.sh [RUNNER] [MOVES]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runner=${1:-$here/build/pelumover-script}
moves=${2:-60000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP_REPLAY:-}" ] && trap 'cp "$work/out.png" "$KEEP_REPLAY"; rm -rf "$work"' EXIT
session=$work/20270103-000000-1
mkdir -p "$session/pictures"
printf '0,0,0,1,1,0,,,16777215\r\n' >"$session/pic-ini.dat"
awk -v n="$moves" 'BEGIN {
  print "# Pelumover session: replay with pelumover-script --replay FOLDER"
  print "#! --screen 1920 1080 --client 1920 1055 --tpp 15 15"
  srand(7); t = 36000.25; per = 200; w = 0
  for (done = 0; done < n; ) {
    split("1 2 3 4 5 6 8 10", widths, " ")
    printf "menu fu%d\n", widths[w % 8 + 1]; w++
    x = 100 + int(rand() * 1700); y = 100 + int(rand() * 850)
    printf "time %.3f\ndown %d %d\n", t, x, y
    for (i = 0; i < per && done < n; i++) {
      x += int(rand() * 9) - 4; y += int(rand() * 9) - 4
      if (x < 0) x = 0; if (y < 0) y = 0; if (x > 1919) x = 1919; if (y > 1054) y = 1054
      printf "move %d %d\n", x, y; done++; t += 0.01
    }
    printf "time %.3f\nup %d %d\n", t, x, y
  }
  printf "%.3f\n", n * 0.01 > "/dev/stderr"
}' >"$session/session.pms" 2>"$work/painted"
painted=$(cat "$work/painted")
best=
for round in 1 2 3; do
  t0=$(date +%s%N)
  QT_QPA_PLATFORM=offscreen "$runner" --replay "$session" --save "$work/out.png" >/dev/null
  t1=$(date +%s%N)
  s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  echo "round $round: $s s"
  best=$(awk -v a="$s" -v b="${best:-$s}" 'BEGIN { print (a < b ? a : b) }')
done
awk -v m="$moves" -v p="$painted" -v s="$best" \
  'BEGIN { printf "replay of %d moves: %.3f s (best of 3) for %.0f s painted: %.0f x faster\n", m, s, p, p / s }'
