#!/usr/bin/env bash
# Paints a few strokes in the real window and takes the README picture.
# Needs xdotool, x11-apps (xwd) and imagemagick; run it as
#   xvfb-run -s "-screen 0 1024x768x24" docs/make-screenshot.sh
# The menu positions below fit that screen size.
cd "$(dirname "$0")/../build"
./pelumover 2>/dev/null & P=$!
sleep 1.5
pick() { xdotool mousemove $1 8 click 1; sleep 0.3; xdotool mousemove $(( $1 + 20 )) $(( 11 + 22 * $2 )) click 1; sleep 0.2; }
stroke() { # x0 y0 dx dy n amp
  xdotool mousemove $1 $2 mousedown 1
  for i in $(seq 0 $5); do
    w=$(python3 -c "import math;print(int($6*math.sin($i/5.0)))")
    xdotool mousemove $(( $1 + $3 * i )) $(( $2 + $4 * i + w )); sleep 0.005
  done
  xdotool mouseup 1; sleep 0.1
}
pick 213 1; stroke 120 140 9 0 60 30
pick 213 8; stroke 120 260 8 0 70 40
pick 275 9; pick 152 3; pick 213 6; stroke 250 520 7 -1 50 20
pick 275 3; pick 152 2; pick 213 9; stroke 640 560 5 -2 60 0
pick 152 0; pick 213 20; stroke 120 650 6 0 80 0
pick 152 9; pick 213 0; stroke 800 150 3 4 70 10
xdotool mousemove 900 700; sleep 0.3
xwd -root -silent | convert xwd:- ../docs/screenshot.png
kill $P
