#!/usr/bin/env bash
# The real program in a real X session (Xvfb with openbox), driven by real X
# input: a stroke far from the corner, the window shrunk well below the
# screen (xdotool windowsize), then "jpg保存" 100 from the menu and the real
# file dialog with a name typed without an extension. The JPEG is written
# under the name with ".jpg" and holds the whole picture, the screen's size
# with the stroke the shrunk window no longer shows. "bmp完全保存" then offers
# that name with ".bmp" and Enter writes the BMP beside it; a JPEG save onto
# the existing file asks whether to replace it, and No brings the dialog back.
# "png保存" writes a PNG beside them with the very pixels of the BMP.
# Exits 77 (skipped) only when no X server can be started.
#   tests/save_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: save_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=1024
H=768

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog" identify compare
# Saved: blue 0,0,255, width 10, mode 1, brush 0, a white background.
printf '0,0,255,10,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
mkdir "$work/pics"
x_start fail "$work/app" ./pelumover

shot() {  # shot NAME: a screenshot, kept under the prefix when one is given
  import -window root "$work/$1.png"
  [ -z "$keep" ] || cp "$work/$1.png" "$keep$1.png"
}
pixel() {  # pixel FILE X Y as "r,g,b"
  $convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}
near() {  # near "r,g,b" R G B: each channel within 24
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ $((r > $2 ? r - $2 : $2 - r)) -le 24 ] && [ $((g > $3 ? g - $3 : $3 - g)) -le 24 ] &&
    [ $((b > $4 ? b - $4 : $4 - b)) -le 24 ]
}
others() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" || true; }
await_other() {  # await_other WHAT: a dialog or a box over the main window
  local o=
  for _ in $(seq 60); do o=$(others | head -1); [ -n "$o" ] && break; sleep 0.1; done
  [ -n "$o" ] || fail "no $1"
  sleep 0.4
}
await_none() {  # await_none WHAT
  for _ in $(seq 60); do [ -z "$(others)" ] && break; sleep 0.1; done
  [ -z "$(others)" ] || fail "$1 stays open"
  sleep 0.3
}
# "メニュー" from the keyboard once opened by a click: 画像開く, bmp完全保存,
# png保存, webp保存, jpg保存 with 10, 20, 40, 60, 80, 100.
open_menu() { xdotool mousemove $((vx + 20)) $((vy - 8)) sleep 0.2 click 1 sleep 0.3 key Down sleep 0.1 key Down sleep 0.1; }
save_bmp() { open_menu; xdotool key Return; }
save_png() { open_menu; xdotool key Down sleep 0.1 key Return; }
save_jpeg100() {
  open_menu
  xdotool key Down sleep 0.1 key Down sleep 0.1 key Down sleep 0.1 key Right sleep 0.3
  for _ in 1 2 3 4 5; do xdotool key Down sleep 0.05; done
  xdotool key Return
}

# The surface starts below the menu bar, where the column 68 pixels in meets
# the swatch, below its one-pixel border.
shot start
sy=$($convert "$work/start.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#0000FF/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved blue"
vx=$cx
vy=$((cy + sy))

# A stroke at 700..900 across, 600 down: outside the window once it is shrunk.
xdotool mousemove $((vx + 700)) $((vy + 600)) sleep 0.1 mousedown 1 sleep 0.05
for x in $(seq 720 20 900); do xdotool mousemove $((vx + x)) $((vy + 600)) sleep 0.02; done
xdotool mouseup 1 sleep 0.3

xdotool windowsize "$wid" 600 400 sleep 1
read -r cw ch < <(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$cw" -le 620 ] && [ "$ch" -le 420 ] || fail "the window is ${cw}x$ch after shrinking it to 600x400"

save_jpeg100
await_other "file dialog for jpg保存"
shot dialog-jpeg
x_accept_name fail "$work/pics/shrunk"
await_other "question before the JPEG save"
shot question-new
xdotool key Return
await_none "the question"

[ -e "$work/pics/shrunk" ] && fail "the JPEG was written under the name typed, without an extension"
[ -s "$work/pics/shrunk.jpg" ] || fail "no shrunk.jpg: $(ls "$work/pics")"
[ "$(head -c 3 "$work/pics/shrunk.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "shrunk.jpg is not a JPEG"
size=$(identify -format '%wx%h' "$work/pics/shrunk.jpg")
[ "$size" = "${W}x$H" ] || fail "shrunk.jpg is $size, not the screen's ${W}x$H"
got=$(pixel "$work/pics/shrunk.jpg" 800 600)
near "$got" 0 0 255 || fail "shrunk.jpg at the stroke (800,600) is $got, not blue"
got=$(pixel "$work/pics/shrunk.jpg" 800 640)
near "$got" 255 255 255 || fail "shrunk.jpg below the stroke is $got, not white"

# bmp完全保存 offers the name with ".bmp": Enter takes it as it stands.
save_bmp
await_other "file dialog for bmp完全保存"
shot dialog-bmp
xdotool key Return
await_other "question before the BMP save"
xdotool key Return
await_none "the question"
[ "$(head -c 2 "$work/pics/shrunk.bmp")" = BM ] || fail "no BMP at shrunk.bmp: $(ls "$work/pics")"
# The same picture: at quality 100 the JPEG stays within 30 dB of the BMP.
psnr=$(compare -metric PSNR "$work/pics/shrunk.bmp" "$work/pics/shrunk.jpg" null: 2>&1 | cut -d' ' -f1) || true
[ "$psnr" = inf ] || awk -v p="$psnr" 'BEGIN { exit !(p + 0 > 30) }' || fail "the JPEG is $psnr dB from the BMP"

# png保存 offers the name with ".png"; the PNG holds every pixel of the BMP.
save_png
await_other "file dialog for png保存"
shot dialog-png
xdotool key Return
await_other "question before the PNG save"
xdotool key Return
await_none "the question"
[ "$(identify -format '%m %wx%h' "$work/pics/shrunk.png")" = "PNG ${W}x$H" ] ||
  fail "shrunk.png is $(identify -format '%m %wx%h' "$work/pics/shrunk.png" 2>&1), not a ${W}x$H PNG"
differ=$(compare -metric AE "$work/pics/shrunk.bmp" "$work/pics/shrunk.png" null: 2>&1) || true
[ "$differ" = 0 ] || fail "shrunk.png differs from shrunk.bmp in $differ pixels"

# The JPEG save again onto shrunk.jpg, which exists: the question says it is
# replaced; No brings the dialog back with the name, Escape there cancels.
cp "$work/pics/shrunk.jpg" "$work/before.jpg"
save_jpeg100
await_other "file dialog for the second jpg保存"
xdotool key Return
await_other "question before replacing shrunk.jpg"
shot question-replace
xdotool key Escape sleep 0.5
await_other "file dialog after No"
shot dialog-again
xdotool key Escape
await_none "the dialog after No"
cmp -s "$work/before.jpg" "$work/pics/shrunk.jpg" || fail "No replaced shrunk.jpg"
[ "$(ls "$work/pics" | tr '\n' ' ')" = "shrunk.bmp shrunk.jpg shrunk.png " ] || fail "the folder holds $(ls "$work/pics")"

read -r cx cy < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
x_close fail
echo "save_e2e: passed"
