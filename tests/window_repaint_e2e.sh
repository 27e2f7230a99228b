#!/usr/bin/env bash
# The real program under Xvfb with openbox and real X input (xdotool): after
# each stroke the screen shows exactly the surface. Every pixel of the client
# area that no control covers is compared with the picture the script runner
# saves after the same moves. The brushes dirty one small rectangle, many
# scattered ones (some off the screen), rings, spokes across the whole screen,
# a flood fill and lines across the screen far apart; each program run draws
# two strokes and is checked after each. Exits 77 (skipped) only when no X
# server can be started.
#   tests/window_repaint_e2e.sh PROGRAM RUNNER
set -euo pipefail
prog=${1:?usage: window_repaint_e2e.sh PROGRAM RUNNER}
runner=${2:?usage: window_repaint_e2e.sh PROGRAM RUNNER}
W=1280
H=800

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
. "$(dirname "$0")/../scripts/x-session.sh"
x_require skip fail openbox xdotool xwininfo xprop import compare
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
x_session "$W" "$H" skip

shot() { import -window root "$1"; }
# The sliders, their labels and the swatch in the client area's top-left
# corner cover the surface; they are left out of the comparison.
controls="rectangle 0,0 80,56"

start() {  # start BRUSH WIDTH: a fresh program folder and runner folder with these settings
  rm -rf "$work/app" "$work/run"
  mkdir -p "$work/app" "$work/run"
  cp "$prog" "$work/app/pelumover"
  # Grey 100,100,100 in colour mode 1, a white background.
  printf '100,100,100,%s,1,%s,,,16777215\r\n' "$2" "$1" >"$work/app/pic-ini.dat"
  cp "$work/app/pic-ini.dat" "$work/run/pic-ini.dat"
  x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover
  shot "$work/shot.png"
  # The surface starts below the menu bar, where the column 68 pixels in
  # meets the swatch in the saved grey, below its one-pixel border.
  sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
    awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
  [ -n "${sy:-}" ] || fail "no swatch in the saved grey"
  vx=$cx
  vy=$((cy + sy))
  vw=$cw
  vh=$((ch - sy))
  script="$work/run/moves.pms"
  : >"$script"
  shots=()
}
r() { echo "$*" >>"$script"; }  # the same action for the runner
stroke() {  # stroke X0 Y0 DX DY N: down, N moves of (DX, DY), up; then a screenshot
  local x=$1 y=$2
  xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.03; r "move $x $y"
  xdotool mousedown 1 sleep 0.03; r "down $x $y"
  for _ in $(seq "$5"); do
    x=$((x + $3)); y=$((y + $4))
    xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.02; r "move $x $y"
  done
  xdotool mouseup 1 sleep 0.4; r "up $x $y"
  local n=${#shots[@]}
  shot "$work/screen$n.png"
  r "save $work/run/surface$n.png"
  shots+=("$n")
}
stop() {  # the window manager's close button, then the same moves through the runner
  x_close fail
  (cd "$work/run" && QT_QPA_PLATFORM=offscreen "$runner" --screen $W $H --client $vw $vh --tpp 15 --dir "$work/run" "$script") \
    >"$work/runner.log" 2>&1 || fail "runner: $(tail -3 "$work/runner.log")"
  local n got
  $convert -size "${vw}x${vh}" xc:white -fill black -draw "$controls" "$work/blank.png"
  for n in "${shots[@]}"; do
    $convert "$work/screen$n.png" -crop "${vw}x${vh}+$vx+$vy" +repage -fill black -draw "$controls" "$work/a.png"
    $convert "$work/run/surface$n.png" -crop "${vw}x${vh}+0+0" +repage -fill black -draw "$controls" "$work/b.png"
    got=$(compare -metric AE "$work/blank.png" "$work/b.png" null: 2>&1) || true
    [ "$got" != 0 ] || fail "brush $1, stroke $((n + 1)): nothing drawn to compare"
    got=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1) || true
    [ "$got" = 0 ] || { cp "$work/a.png" /tmp/window_repaint_screen.png 2>/dev/null; cp "$work/b.png" /tmp/window_repaint_surface.png 2>/dev/null
                        fail "brush $1, stroke $((n + 1)): $got pixels of the screen differ from the surface"; }
  done
}

start 0 10;  stroke 300 300 20 3 25;  stroke 700 200 -6 14 20;  stop 0
start 5 100; stroke 400 300 12 4 20;  stroke 900 500 -10 -6 15; stop 5
start 9 50;  stroke 200 400 15 -5 20; stroke 800 150 -8 12 18;  stop 9
start 31 10; stroke 500 350 6 4 15;   stroke 300 600 10 -8 12;  stop 31
start 30 20; stroke 150 250 5 3 12;   stroke 600 500 -4 6 10;   stop 30
start 21 10; stroke 250 280 14 6 20;  stroke 650 300 -9 9 16;   stop 21
echo "window_repaint_e2e: passed"
