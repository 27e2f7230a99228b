#!/usr/bin/env bash
# The real program in a real X session (Xvfb with openbox) and the desktop's
# clipboard through xclip: a stroke, then Ctrl+C puts the whole picture on
# the clipboard as image/png, the screen's size, the same pixels the window
# shows. A PNG that xclip puts there pastes with Ctrl+V as an opened picture
# would show, over the stroke, and so does a BMP offered as image/bmp; text
# alone on the clipboard pastes nothing.
# Exits 77 (skipped) only when no X server can be started.
#   tests/clipboard_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: clipboard_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=800
H=600

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog" identify compare xclip
# Saved: blue 0,0,255, width 10, mode 1, brush 0, a white background.
printf '0,0,255,10,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
x_start fail "$work/app" ./pelumover

shot() {  # shot NAME: a screenshot, kept under the prefix when one is given
  import -window root "$work/$1.png"
  [ -z "$keep" ] || cp "$work/$1.png" "$keep$1.png"
}
pixel() {  # pixel FILE X Y as "r,g,b"
  $convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}
expect_pixel() {  # expect_pixel FILE X Y "r,g,b" WHAT
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: ($2, $3) of $(basename "$1") is $got, not $4"
}
# xclip -i serves the selection until it is replaced; -quiet keeps it in
# the foreground, so that it is one of ours to end.
serve() {  # serve TYPE FILE
  xclip -selection clipboard -quiet -t "$1" -i "$2" >/dev/null 2>&1 &
  pids+=($!)
  server=$!
  sleep 0.5
}
unserve() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }

# The surface starts below the menu bar, where the column 68 pixels in meets
# the swatch, below its one-pixel border.
shot start
sy=$($convert "$work/start.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#0000FF/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved blue"
vx=$cx
vy=$((cy + sy))
shown_h=$((cy + ch - vy))  # rows of the surface the window shows

xdotool mousemove $((vx + 200)) $((vy + 300)) sleep 0.1 mousedown 1 sleep 0.05
for x in $(seq 220 20 400); do xdotool mousemove $((vx + x)) $((vy + 300)) sleep 0.02; done
xdotool mouseup 1 sleep 0.3
xdotool windowactivate --sync "$wid" key ctrl+c sleep 0.5
shot copied-window
timeout 5 xclip -selection clipboard -t TARGETS -o >"$work/targets" || fail "no clipboard owner after Ctrl+C"
grep -qx 'image/png' "$work/targets" || fail "Ctrl+C offers no image/png: $(tr '\n' ' ' <"$work/targets")"
timeout 5 xclip -selection clipboard -t image/png -o >"$work/copied.png" || fail "the copied picture could not be read"
[ -z "$keep" ] || cp "$work/copied.png" "${keep}copied.png"
[ "$(identify -format '%m %wx%h' "$work/copied.png")" = "PNG ${W}x$H" ] ||
  fail "the copy is $(identify -format '%m %wx%h' "$work/copied.png"), not the ${W}x$H picture"
expect_pixel "$work/copied.png" 300 300 "0,0,255" "the stroke in the copy"
expect_pixel "$work/copied.png" 300 200 "255,255,255" "the background in the copy"
# Below the sliders, the copy and the window show the same pixels.
$convert "$work/copied-window.png" -crop "${cw}x$((shown_h - 100))+$vx+$((vy + 100))" +repage "$work/shown.png"
$convert "$work/copied.png" -crop "${cw}x$((shown_h - 100))+0+100" +repage "$work/copy-part.png"
diff=$(compare -metric AE "$work/shown.png" "$work/copy-part.png" null: 2>&1) || true
[ "$diff" = 0 ] || fail "the copy and the window differ in $diff pixels"

# A picture of 200 x 100, red with a lime square, from another program.
$convert -size 200x100 xc:red -fill lime -draw 'rectangle 50,25 99,74' "$work/f.png"
serve image/png "$work/f.png"
xdotool windowactivate --sync "$wid" key ctrl+v sleep 1
unserve
shot pasted
expect_pixel "$work/pasted.png" $((vx + 150)) $((vy + 80)) "255,0,0" "the pasted red"
expect_pixel "$work/pasted.png" $((vx + 75)) $((vy + 50)) "0,255,0" "the pasted square"
expect_pixel "$work/pasted.png" $((vx + 250)) $((vy + 50)) "255,255,255" "beside the pasted picture"
expect_pixel "$work/pasted.png" $((vx + 300)) $((vy + 300)) "255,255,255" "the stroke under the pasted picture"

# A picture offered only as image/bmp, as some screenshot tools do, is
# decoded by Qt: 100 x 50 blue.
$convert -size 100x50 xc:blue "BMP3:$work/g.bmp"
serve image/bmp "$work/g.bmp"
xdotool windowactivate --sync "$wid" key ctrl+v sleep 1
unserve
shot pasted-bmp
expect_pixel "$work/pasted-bmp.png" $((vx + 90)) $((vy + 45)) "0,0,255" "the pasted BMP"
expect_pixel "$work/pasted-bmp.png" $((vx + 150)) $((vy + 80)) "255,255,255" "beside the pasted BMP"
cp "$work/pasted-bmp.png" "$work/pasted.png"

# Text alone pastes nothing.
printf 'words' >"$work/words.txt"
serve UTF8_STRING "$work/words.txt"
xdotool windowactivate --sync "$wid" key ctrl+v sleep 1
unserve
shot text-pasted
diff=$(compare -metric AE "$work/pasted.png" "$work/text-pasted.png" null: 2>&1) || true
[ "$diff" = 0 ] || fail "pasting text changed $diff pixels"
[ -z "$(x_box)" ] || fail "pasting text showed a box"

x_close fail
echo PASSED
