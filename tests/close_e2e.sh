#!/usr/bin/env bash
# The real program in a real X session: closing asks about a changed picture.
# An unchanged picture closes at once; after a stroke the close button brings
# the question, whose Cancel keeps the window, and undo from the menu
# ("メニュー", "元に戻す") takes the stroke back off the screen; after another
# stroke Alt+F4 asks the same, and No ends the program with status 0. Yes
# runs the save dialog, writes the picture and then ends the program.
# Exits 77 (skipped) only when no X server can be started.
#   tests/close_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: close_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=1024
H=768

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"

shot() {  # shot NAME: a screenshot of the whole screen, kept when asked
  import -window root "$work/$1.png"
  [ -z "$keep" ] || cp "$work/$1.png" "$keep-$1.png"
}
pixel() {  # pixel SHOT X Y as "r,g,b"
  $convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/'
}
# The question box: a small window of the program over the main one.
# wait_box WHAT [AFTER]: the box or dialog shown, other than the window AFTER.
wait_box() {
  local b=""
  for _ in $(seq 50); do
    b=$(x_box)
    [ -n "$b" ] && [ "$b" != "${2:-}" ] && break
    b=""
    sleep 0.1
  done
  [ -n "$b" ] || fail "no box or dialog: $1"
  sleep 0.5
  echo "$b"
}
wait_no_box() {
  for _ in $(seq 30); do [ -z "$(x_box)" ] && return; sleep 0.1; done
  fail "the box stays: $1"
}
wait_end() {  # waits for the program to end with status 0
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "still running: $1"
  wait "$app" || fail "ended with status $?: $(tail -c 600 "$work/app.log")"
}
close_button() { xdotool mousemove $((cx + cw + er - 12)) $((cy - et + et / 2)) sleep 0.2 click 1; }
# A stroke across the client area, well below the controls.
stroke() {
  xdotool mousemove $((cx + 300)) $((cy + 300)) sleep 0.1 mousedown 1 sleep 0.05
  for x in $(seq 320 20 600); do xdotool mousemove $((cx + x)) $((cy + 300)) sleep 0.02; done
  xdotool mouseup 1 sleep 0.3 mousemove $((cx + 800)) $((cy + 600)) sleep 0.3
}
# The stroke's row across, as on the screen: how many pixels are not white.
painted() { $convert "$work/$1.png" -crop "300x1+$((cx + 300))+$((cy + 300))" +repage -depth 8 txt:- | tail -n +2 | grep -vc '#FFFFFF' || true; }

# An unchanged picture closes at once, without a question.
x_start fail "$work/app" ./pelumover
close_button
for _ in $(seq 50); do
  kill -0 "$app" 2>/dev/null || break
  [ -z "$(x_box)" ] || fail "a question for an unchanged picture"
  sleep 0.1
done
wait_end "after the close button with an unchanged picture"
[ -f "$work/app/pic-ini.dat" ] || fail "no settings file written on close"

# A stroke, then the close button: the question; Cancel keeps the window.
x_start fail "$work/app" ./pelumover
shot before
stroke
shot stroke
[ "$(painted stroke)" -gt 100 ] || fail "the stroke is not on the screen"
rm -f "$work/app/pic-ini.dat"
close_button
box=$(wait_box "after the close button with a changed picture")
shot question
read -r bw bh < <(xwininfo -id "$box" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$bw" -lt "$cw" ] && [ "$bh" -lt "$ch" ] || fail "box ${bw}x$bh is not a small box over the window"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Escape
wait_no_box "after Cancel"
sleep 0.3
kill -0 "$app" 2>/dev/null || fail "the program ended on Cancel"
[ ! -f "$work/app/pic-ini.dat" ] || fail "Cancel wrote the settings file"
shot cancelled
[ "$(painted cancelled)" -gt 100 ] || fail "the stroke is gone after Cancel"

# Undo from the menu: "メニュー", then "元に戻す", the fifth item from its
# bottom (above やり直し, 画像コピー and 画像貼り付け, 22 pixels each, and
# タイムラプス保存 after a separator, 24 pixels); the screen shows the picture
# from before the stroke again.
xdotool mousemove $((cx + 20)) $((cy + 10)) sleep 0.2 click 1 sleep 0.5
menu=$(x_box)
[ -n "$menu" ] || fail "the menu does not open"
read -r mx my mw mh < <(xwininfo -id "$menu" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
shot menu
xdotool mousemove $((mx + 30)) $((my + mh - 35 - 2 * 22 - 24)) sleep 0.3 click 1 sleep 0.5
xdotool mousemove $((cx + 800)) $((cy + 600)) sleep 0.3
shot undone
[ "$(painted undone)" -eq 0 ] || fail "the stroke is still on the screen after undo from the menu"
$convert "$work/before.png" -crop "400x40+$((cx + 250))+$((cy + 280))" +repage "$work/a.png"
$convert "$work/undone.png" -crop "400x40+$((cx + 250))+$((cy + 280))" +repage "$work/b.png"
diff=$(compare -metric AE "$work/a.png" "$work/b.png" /dev/null 2>&1 || true)
[ "$diff" = 0 ] || fail "after undo the stroke's area differs from before it in $diff pixels"

# Another stroke, then Alt+F4: the same question; No ends the program.
stroke
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key alt+F4
box=$(wait_box "after Alt+F4 with a changed picture")
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key n
wait_end "after No"
[ -f "$work/app/pic-ini.dat" ] || fail "no settings file written on close after No"

# Yes: the save dialog, the name typed, its confirmation; the file holds the stroke.
x_start fail "$work/app" ./pelumover
stroke
shot stroked
close_button
box=$(wait_box "before Yes")
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key y
dialog=$(wait_box "save dialog after Yes" "$box")
shot dialog
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key ctrl+a
xdotool type --delay 5 "$work/saved.bmp"
xdotool key Return
confirm=$(wait_box "confirmation of the save" "$dialog")
shot confirm
xdotool windowactivate --sync "$confirm" 2>/dev/null || true
xdotool key Return
wait_end "after the save"
[ -f "$work/saved.bmp" ] || fail "Yes wrote no file"
# The file holds what the screen showed: the same stroke, at the place the
# surface has on the screen (below the menu bar).
first() { $convert "$1" -crop "1x$2+$3+$4" +repage -depth 8 txt:- | awk -F'[,:]' '!/#FFFFFF/ && NR > 1 && !n++ { print $2 }'; }
s1=$(first "$work/stroked.png" 100 $((cx + 450)) $((cy + 250)))
b1=$(first "$work/saved.bmp" 400 450 0)
[ -n "$s1" ] && [ -n "$b1" ] || fail "no stroke in the saved file (screen row ${s1:-none}, file row ${b1:-none})"
top=$((cy + 250 + s1 - b1))  # the surface's top on the screen
$convert "$work/stroked.png" -crop "400x60+$((cx + 250))+$((top + b1 - 20))" +repage "$work/a.png"
$convert "$work/saved.bmp" -crop "400x60+250+$((b1 - 20))" +repage "$work/b.png"
diff=$(compare -metric AE "$work/a.png" "$work/b.png" /dev/null 2>&1 || true)
[ "$diff" = 0 ] || fail "the saved file differs from the screen in $diff pixels around the stroke"
echo "PASSED"
