#!/usr/bin/env bash
# The zoomed view in a real X session (Xvfb with openbox), driven by real X
# input through xdotool: Ctrl with the wheel zooms to 400 % about the
# pointer, a middle-button drag pans, a stroke is dragged, Ctrl+0 returns to
# 100 %. The stroke must lie on the picture exactly where the same stroke
# dragged at 100 % lies, pixel for pixel, and the pan must paint nothing.
# Exits 77 (skipped) only when no X server can be started.
#   tests/zoom_e2e.sh PROGRAM
set -euo pipefail
prog=${1:?usage: zoom_e2e.sh PROGRAM}
W=1280
H=800

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog" cmp
# Saved: grey 100,100,100, width 10, mode 1, brush 0, white background.
printf '100,100,100,10,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start fail "$work/app" ./pelumover

shot() { import -window root "$work/shot.png"; }
# crop NAME X Y: the 48 x 24 pixels of the last screenshot from the client
# area's X,Y, as raw RGB in $work/NAME.
crop() { $convert "$work/shot.png" -crop "48x24+$((vx + $2))+$((vy + $3))" +repage -depth 8 "rgb:$work/$1"; }

# The client area's corner, found from the swatch in the saved grey as in window_e2e.sh.
shot
sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved grey"
vx=$cx
vy=$((cy + sy))
xdotool windowactivate --sync "$wid" 2>/dev/null || true

# Two notches of Ctrl+wheel about the client area's 400,300: that picture
# point stays under the pointer at 400 %.
xdotool mousemove $((vx + 400)) $((vy + 300)) sleep 0.2 keydown ctrl sleep 0.1 click 4 sleep 0.2 click 4 sleep 0.2 keyup ctrl sleep 0.3
# A middle-button drag 40 pixels left pans the view 10 picture pixels right.
xdotool mousemove $((vx + 400)) $((vy + 200)) sleep 0.1 mousedown 2 sleep 0.05
for x in 390 380 370 360; do xdotool mousemove $((vx + x)) $((vy + 200)) sleep 0.03; done
xdotool mouseup 2 sleep 0.2
# Picture point (p, 300) is now at the view's 4 p - 1240: the stroke runs
# from picture 400,300 to 420,304 in steps of a picture pixel.
xdotool mousemove $((vx + 360)) $((vy + 300)) sleep 0.1 mousedown 1 sleep 0.05
for i in $(seq 1 20); do xdotool mousemove $((vx + 360 + 4 * i)) $((vy + 300 + 4 * (i / 5))) sleep 0.02; done
xdotool mouseup 1 sleep 0.2
xdotool mousemove $((vx + 900)) $((vy + 600)) sleep 0.1 key ctrl+0 sleep 0.4
# The same stroke at 100 %, a hundred rows lower.
xdotool mousemove $((vx + 400)) $((vy + 400)) sleep 0.1 mousedown 1 sleep 0.05
for i in $(seq 1 20); do xdotool mousemove $((vx + 400 + i)) $((vy + 400 + i / 5)) sleep 0.02; done
xdotool mouseup 1 sleep 0.2 mousemove $((vx + 900)) $((vy + 600)) sleep 0.4
shot
crop zoomed 390 290
crop plain 390 390
crop blank 380 262
cmp -s "$work/zoomed" "$work/plain" || fail "the stroke dragged at 400 % differs from the one at 100 %"
colours() { od -An -v -tx1 -w3 "$work/$1" | tr -d ' ' | sort -u | tr '\n' ' '; }
[ "$(colours blank)" = "ffffff " ] || fail "the middle-button pan painted on the picture: $(colours blank)"
[[ " $(colours zoomed)" == *" 646464 "* ]] || fail "no stroke where the zoomed stroke went: $(colours zoomed)"
x_close fail
echo "zoom_e2e: passed"
