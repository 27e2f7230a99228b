#!/usr/bin/env bash
# The real program in a real X session (Xvfb with openbox), driven by real
# X input through xdotool, checked on screenshots and the settings file:
# drag a slider's thumb, page a slider beside its thumb, choose a brush and a
# width from the menus, drag a stroke, close through the window manager's
# close button. Exits 77 (skipped) only when no X server can be started.
#   tests/window_e2e.sh PROGRAM
set -euo pipefail
prog=${1:?usage: window_e2e.sh PROGRAM}
W=1280
H=800

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
# Saved: grey 100,100,100, width 5, mode 1, the mist brush, white background.
printf '100,100,100,5,1,5,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start fail "$work/app" ./pelumover

# The whole frame on the screen: the client area inside the frame's extents.
[ $((cx - el)) -eq 0 ] && [ $((cy - et)) -eq 0 ] || fail "frame not at the screen's corner: client at $cx,$cy, extents $el $er $et $eb"
[ $((cw + el + er)) -eq $W ] && [ $((ch + et + eb)) -eq $H ] || fail "frame not the screen's size: client ${cw}x$ch, extents $el $er $et $eb"

shot() { import -window root "$work/shot.png"; }
pixel() {  # pixel X Y of the last screenshot as "r,g,b"
  $convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}

# The swatch shows the saved grey; the controls lie at fixed places from it.
shot
# The column 68 pixels in crosses the menu bar, then the swatch (its colour
# starts below its one-pixel border).
sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved grey"
sx=64
vx=$((cx + sx - 64))  # the client area's corner
vy=$((cy + sy))

# Drag the red thumb 10 pixels right (slider at 16,0; thumb of 100 centred 21 pixels in).
xdotool mousemove $((vx + 37)) $((vy + 8)) sleep 0.1 mousedown 1 sleep 0.1 \
  mousemove $((vx + 42)) $((vy + 8)) sleep 0.1 mousemove $((vx + 47)) $((vy + 8)) sleep 0.1 mouseup 1 sleep 0.1
# Click the green slider's track right of its thumb: one page of 5.
xdotool mousemove $((vx + 52)) $((vy + 24)) sleep 0.1 click 1 sleep 0.3
shot
IFS=, read -r red green blue < <(pixel $((vx + 68)) $((vy + 30)))
[ "$red" -ge 170 ] && [ "$red" -le 210 ] || fail "red after the drag is $red"
[ "$green" -eq 105 ] && [ "$blue" -eq 100 ] || fail "swatch shows $red,$green,$blue"

# Brush "通常" and width 10 from the menus: open the first menu, walk right
# (a menu opened from the keyboard starts on its first item). The items'
# pictures make the filter menu two columns on this screen and the brush
# menu three: Right goes through a menu's columns, then on to the next menu.
right() { for _ in $(seq "$1"); do xdotool key Right sleep 0.1; done; }
xdotool mousemove $((vx + 20)) $((vy - 8)) sleep 0.2 click 1 sleep 0.3
right 4
xdotool key Return sleep 0.3
xdotool mousemove $((vx + 20)) $((vy - 8)) sleep 0.2 click 1 sleep 0.3
right 7
for _ in 1 2 3 4 5 6 7; do xdotool key Down sleep 0.05; done
xdotool key Return sleep 0.3

# A stroke across the middle: brush 0 at width 10 draws 8 pixels wide.
xdotool mousemove $((vx + 300)) $((vy + 300)) sleep 0.1 mousedown 1 sleep 0.05
for x in $(seq 320 20 700); do xdotool mousemove $((vx + x)) $((vy + 300)) sleep 0.02; done
xdotool mouseup 1 sleep 0.3 mousemove $((vx + 800)) $((vy + 500)) sleep 0.3
shot
for p in "500 300" "500 303" "650 297"; do
  set -- $p
  got=$(pixel $((vx + $1)) $((vy + $2)))
  [ "$got" = "$red,105,100" ] || fail "stroke pixel at $1,$2 is $got, want $red,105,100"
done
[ "$(pixel $((vx + 500)) $((vy + 310)))" = "255,255,255" ] || fail "the stroke is wider than 8 pixels"
[ "$(pixel $((vx + 500)) $((vy + 500)))" = "255,255,255" ] || fail "paint where no stroke went"

# Close with the window manager's close button.
x_close fail
want=$(printf '%s,105,100,10,1,0,,,16777215\r' "$red")
got=$(cat "$work/app/pic-ini.dat")
[ "$got" = "$want" ] || fail "settings file: $(printf %q "$got"), want $(printf %q "$want")"
echo "window_e2e: passed (red $red)"
