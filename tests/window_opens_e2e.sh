#!/usr/bin/env bash
# The real program under Xvfb with openbox, started with a picture's path:
# a HEIC picture (tests/data/pictures/big.heic, 1024 x 300 of one colour)
# shows on the surface; a JPEG larger than the screen asks in a box whether
# to shrink it, and Yes (Return) shows it shrunk to fit, No (Escape) at its
# size. Exits 77 (skipped) only when no X server can be started.
#   tests/window_opens_e2e.sh PROGRAM PICTURES [SCREENSHOT_FOLDER]
set -euo pipefail
prog=${1:?usage: window_opens_e2e.sh PROGRAM PICTURES [SCREENSHOT_FOLDER]}
pictures=${2:?usage: window_opens_e2e.sh PROGRAM PICTURES [SCREENSHOT_FOLDER]}
keep=${3:-}
W=1024
H=768

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
# 2048 x 1536, red on the left half and blue on the right: shrunk to fit the
# 1024 x 768 screen, blue starts at x 512; at its size, only red shows.
$convert -size 1024x1536 xc:'#ff0000' -size 1024x1536 xc:'#0000ff' +append -quality 95 "$work/large.jpg"

rgb() {  # rgb X Y: the screen's colour there as "R G B"
  $convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | tail -1 |
    sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/'
}
near() {  # near "R G B" R G B: each channel within 12
  local got=($1) r=$2 g=$3 b=$4
  [ $((got[0] > r ? got[0] - r : r - got[0])) -le 12 ] &&
    [ $((got[1] > g ? got[1] - g : g - got[1])) -le 12 ] &&
    [ $((got[2] > b ? got[2] - b : b - got[2])) -le 12 ]
}
others() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" || true; }
shot() {  # shot NAME: the screen into $work/shot.png, kept as NAME when asked
  sleep 0.5
  import -window root "$work/shot.png"
  [ -z "$keep" ] || cp "$work/shot.png" "$keep/$1.png"
}
close() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  xdotool key alt+F4
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "still running after Alt+F4"
  wait "$app" || fail "ended with status $?: $(tail -c 600 "$work/app.log")"
}

cp "$pictures/big.heic" "$work/app/picture.heic"
x_start fail "$work/app" ./pelumover picture.heic
[ -z "$(others)" ] || fail "a box over a HEIC picture that fits"
shot heic
got=$(rgb $((cx + 600)) $((cy + 200)))
near "$got" 30 140 200 || fail "the HEIC picture shows $got where 30 140 200 belongs"
got=$(rgb $((cx + 600)) $((cy + 400)))
near "$got" 255 255 255 || fail "below the HEIC picture $got, not white"
close

# answer key | colour at x 700 | what it is
for c in "Return|0 0 255|shrunk" "Escape|255 0 0|at its size"; do
  IFS='|' read -r key want what <<<"$c"
  x_start fail "$work/app" ./pelumover "$work/large.jpg"
  box=""
  for _ in $(seq 50); do
    box=$(others | head -1)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no question for a picture larger than the screen"
  [ "$key" = Return ] && shot question
  xdotool key "$key"
  for _ in $(seq 30); do [ -z "$(others)" ] && break; sleep 0.1; done
  [ -z "$(others)" ] || fail "the question stays after $key"
  shot "${what// /-}"
  got=$(rgb $((cx + 700)) $((cy + 300)))
  near "$got" $want || fail "$what: $got at x 700 where $want belongs"
  got=$(rgb $((cx + 200)) $((cy + 300)))
  near "$got" 255 0 0 || fail "$what: $got at x 200, not red"
  close
done
echo "PASSED"
