#!/usr/bin/env bash
# Makes the README's picture of a zoomed view in an X session of its own
# (Xvfb with openbox, 1280 x 800), driven by xdotool like a user:
#   docs/screenshot-zoom.png   strokes at three widths (chosen with ] and [)
#                              seen at 400 %, panned with the middle button
# Needs the packages of scripts/bootstrap.sh and a build in build/:
#   docs/make-zoom-screenshot.sh [PROGRAM]
set -euo pipefail
docs=$(cd "$(dirname "$0")" && pwd)
prog=$(realpath "${1:-$docs/../build/pelumover}")
[ -x "$prog" ] || { echo "no program at $prog: build it first" >&2; exit 1; }
W=1280
H=800

not_started() { echo "$*" >&2; exit 1; }
. "$docs/../scripts/x-session.sh"
x_session "$W" "$H" not_started

mkdir "$work/app"
cp "$prog" "$work/app/pelumover"
# A blue to start with, colour mode 4 (the colour changes as the pointer
# moves), brush 0, width 4, a white background.
printf '40,80,200,4,4,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start not_started "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover
vx=$cx
vy=$((cy + 19))  # below the menu bar
xdotool windowactivate --sync "$wid" 2>/dev/null || true

wave() {  # wave X0 Y0 DX DY N AMPLITUDE
  local x=$1 y=$2
  xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.03 mousedown 1
  for i in $(seq "$5"); do
    local w=$(awk -v i="$i" -v a="$6" 'BEGIN { printf "%d", a * sin(i / 3.0) }')
    xdotool mousemove $((vx + x + $3 * i)) $((vy + y + $4 * i + w)) sleep 0.01
  done
  xdotool mouseup 1 sleep 0.1
}

wave 560 330 3 0 60 12                        # width 4
xdotool key bracketright sleep 0.1 key bracketright sleep 0.2
wave 560 370 3 0 60 10                        # width 6
xdotool key bracketleft sleep 0.1 key bracketleft sleep 0.1 key bracketleft sleep 0.2
wave 560 400 3 0 60 8                         # width 3
# Four times about a point between the strokes, then a pan with the middle button.
xdotool mousemove $((vx + 640)) $((vy + 370)) sleep 0.2 keydown ctrl sleep 0.1 click 4 sleep 0.2 click 4 sleep 0.2 keyup ctrl sleep 0.3
xdotool mousemove $((vx + 640)) $((vy + 370)) sleep 0.1 mousedown 2 sleep 0.05
for x in 620 600 580 560; do xdotool mousemove $((vx + x)) $((vy + 370 - (640 - x) / 4)) sleep 0.03; done
xdotool mouseup 2 sleep 0.2 mousemove $((vx + 1250)) $((vy + 20)) sleep 0.5
import -window root "$docs/screenshot-zoom.png"
echo "wrote docs/screenshot-zoom.png"
