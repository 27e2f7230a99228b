#!/usr/bin/env bash
# The real program in a real X session (Xvfb with openbox) with real X input
# through xdotool: keys at the start move no slider, a click gives a colour
# slider the focus, then the arrows and the page keys move it, the wheel
# moves another, the focused slider shows a frame and the swatch a dark
# border on the white surface; the settings file written on close holds the
# positions.
# Exits 77 (skipped) only when no X server can be started.
#   tests/slider_keys_e2e.sh PROGRAM
set -euo pipefail
prog=${1:?usage: slider_keys_e2e.sh PROGRAM}
W=1280
H=800

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
# Saved: grey 100,100,100, width 5, mode 1, the mist brush, white background.
printf '100,100,100,5,1,5,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start fail "$work/app" ./pelumover

shot() { import -window root "$work/shot.png"; }
pixel() {  # pixel X Y of the last screenshot as "r,g,b"
  $convert "$work/shot.png" -crop "1x1+$1+$2" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}
dark() {  # dark X Y: the pixel is darker than mid grey
  IFS=, read -r r g b < <(pixel "$1" "$2")
  [ $((r + g + b)) -lt 300 ]
}

# The column 68 pixels in crosses the menu bar, then the swatch, whose
# colour starts below its one-pixel border.
shot
sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved grey"
vx=$cx
vy=$((cy + sy))
# The swatch (64,0 to 72,48) has a dark border on every side.
for p in "68 0" "64 24" "72 24" "68 48"; do
  set -- $p
  dark $((vx + $1)) $((vy + $2)) || fail "swatch border at $1,$2 is $(pixel $((vx + $1)) $((vy + $2)))"
done

# Keys before any control is chosen move no slider: the surface has the focus.
for k in Right Right Up; do xdotool key $k sleep 0.1; done

# The sliders lie at 16,0, 16,16 and 16,32, 49 x 17; a thumb of 100 is
# centred 21 pixels in, and a click on it moves nothing.
xdotool mousemove $((vx + 37)) $((vy + 8)) sleep 0.1 click 1 sleep 0.2
for k in Right Right Right Prior Left; do xdotool key $k sleep 0.1; done
xdotool mousemove $((vx + 37)) $((vy + 24)) sleep 0.1 click 1 sleep 0.2
for k in Down Next; do xdotool key $k sleep 0.1; done
# The wheel on the blue slider: two notches up, one down.
xdotool mousemove $((vx + 37)) $((vy + 40)) sleep 0.1 click 4 sleep 0.1 click 4 sleep 0.1 click 5 sleep 0.3
xdotool mousemove $((vx + 800)) $((vy + 500)) sleep 0.3
shot
IFS=, read -r red green blue < <(pixel $((vx + 68)) $((vy + 30)))
[ "$red,$green,$blue" = "107,94,101" ] || fail "swatch shows $red,$green,$blue, want 107,94,101"
# The focused green slider shows a frame at its corners; the blue one does not.
for p in "0 0" "47 8" "24 15"; do  # its left, right and bottom edges
  set -- $p
  [ "$(pixel $((vx + 16 + $1)) $((vy + 16 + $2)))" != "$(pixel $((vx + 16 + $1)) $((vy + 32 + $2)))" ] ||
    fail "no focus frame on the green slider at $1,$2"
done
[ "$(pixel $((vx + 16)) $((vy + 32)))" = "$(pixel $((vx + 16)) $((vy + 0)))" ] ||
  fail "the red and blue sliders' corners differ without the focus"
[ -n "${SHOT_OUT:-}" ] && cp "$work/shot.png" "$SHOT_OUT"

x_close fail
want=$(printf '107,94,101,5,1,5,,,16777215\r')
got=$(cat "$work/app/pic-ini.dat")
[ "$got" = "$want" ] || fail "settings file: $(printf %q "$got"), want $(printf %q "$want")"
echo "slider_keys_e2e: passed"
