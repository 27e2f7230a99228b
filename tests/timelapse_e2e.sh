#!/usr/bin/env bash
# The real program: a stroke, then "タイムラプス保存" from "メニュー" through the
# real save dialog; the video's last frame is the picture the session
# replays to. A second time-lapse cancelled under its progress dialog leaves
# no file.
#   tests/timelapse_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: timelapse_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=1024
H=768
. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
runner=$(dirname "$prog")/pelumover-script
shot() {
  import -window root "$work/$1.png"
  [ -z "$keep" ] || cp "$work/$1.png" "$keep-$1.png"
}
stroke() {  # stroke Y: a stroke across the client area at height Y
  xdotool mousemove $((cx + 300)) $((cy + $1)) sleep 0.1 mousedown 1 sleep 0.05
  for x in $(seq 320 10 700); do xdotool mousemove $((cx + x)) $((cy + $1 + x % 50)) sleep 0.01; done
  xdotool mouseup 1 sleep 0.3 mousemove $((cx + 800)) $((cy + 600)) sleep 0.3
}
# "タイムラプス保存", the last item of "メニュー".
timelapse_item() {
  xdotool mousemove $((cx + 20)) $((cy + 10)) sleep 0.2 click 1 sleep 0.5
  local menu mx my mw mh
  menu=$(x_box)
  [ -n "$menu" ] || fail "the menu does not open"
  read -r mx my mw mh < <(xwininfo -id "$menu" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  shot menu
  xdotool mousemove $((mx + 30)) $((my + mh - 13)) sleep 0.3 click 1
}
wait_dialog() {
  for _ in $(seq 50); do [ -n "$(x_dialogs)" ] && return; sleep 0.1; done
  fail "no save dialog: $1"
}

# The window runs the script runner beside it, which loads the encoders beside itself.
cp "$runner" "$(dirname "$prog")/pelumover-video.so" "$work/app/"
x_start fail "$work/app" ./pelumover
for y in 250 320 390; do stroke "$y"; done
shot painted
timelapse_item
wait_dialog "after タイムラプス保存"
shot dialog
x_accept_name fail "$work/paint"
# The name had no extension: the video is an MP4.
for _ in $(seq 300); do [ -s "$work/paint.mp4" ] && [ -z "$(x_box)" ] && break; sleep 0.1; done
[ -s "$work/paint.mp4" ] || { shot nowritten; fail "no video written: $(ls -a "$work")"; }
shot written
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$work/paint.mp4")
echo "video: $frames (width,height,frames)"
IFS=, read -r vw vh vn <<<"$frames"
[ "$vw" = "$W" ] && [ "$vh" = "$H" ] || fail "video size ${vw}x$vh, not the picture's ${W}x$H"
[ "$vn" -ge 300 ] || fail "only $vn frames"
ffmpeg -v error -sseof -0.1 -i "$work/paint.mp4" -frames:v 1 -update 1 "$work/last.png"
session=$(ls -d "$work"/state/*/pelumover/sessions/* | head -1)
"$work/app/pelumover-script" --replay "$session" --save "$work/replayed.png" >/dev/null
psnr=$(compare -metric PSNR "$work/last.png" "$work/replayed.png" null: 2>&1 || true)
echo "last frame against the replayed picture: $psnr dB"
awk -v p="${psnr%% *}" 'BEGIN { exit !(p == "inf" || p + 0 >= 30) }' || fail "the last frame is not the picture: PSNR $psnr"
# The replayed picture holds the strokes: the surface is not blank.
[ "$($convert "$work/replayed.png" -format '%[fx:standard_deviation > 0.01]' info:)" = 1 ] || fail "the replayed picture is blank"

# Cancelled under the progress dialog: no file, no temporary left.
timelapse_item
wait_dialog "the second time"
x_accept_name fail "$work/cancelled.webm"
cancelled=
for _ in $(seq 100); do
  b=$(x_box)
  if [ -n "$b" ]; then
    shot progress
    xdotool windowactivate --sync "$b" 2>/dev/null || true
    xdotool key Escape
    cancelled=1
    break
  fi
  [ -s "$work/cancelled.webm" ] && break
  sleep 0.1
done
[ -n "$cancelled" ] || fail "no progress dialog to cancel (the video was written at once)"
for _ in $(seq 100); do [ -z "$(x_box)" ] && break; sleep 0.1; done
sleep 1
[ ! -e "$work/cancelled.webm" ] || fail "a cancelled video was written"
left=$(find "$work" -maxdepth 1 -name '.cancelled.webm*' | head -1)
[ -z "$left" ] || fail "a cancelled video left $left"
x_close fail
echo "PASSED"
