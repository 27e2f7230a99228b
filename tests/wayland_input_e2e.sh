#!/usr/bin/env bash
# The real program natively on Wayland, driven by real input: weston's X11
# backend runs in a window of an X server of its own (Xvfb, no window
# manager), so xdotool's pointer and keys reach weston and, through it, the
# program. Checked on weston's screenshots: a stroke lies under the pointer
# and the undo key takes it back, a slider's arrow changes the swatch, an
# item of a popup menu acts, a picture dragged from another program and
# dropped on the surface opens, and a picture chosen in the real file dialog
# opens with the whole window still within the screen; closing a changed
# picture asks first. Exits 77 (skipped) only when no X server or no weston
# can be started.
#   tests/wayland_input_e2e.sh PROGRAM DRAG_SOURCE
set -euo pipefail
prog=${1:?usage: wayland_input_e2e.sh PROGRAM DRAG_SOURCE}
drag_source=${2:?usage: wayland_input_e2e.sh PROGRAM DRAG_SOURCE}
W=1280
H=800

. "$(dirname "$0")/../scripts/wayland-session.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v weston >/dev/null || skip "weston is not installed (scripts/bootstrap.sh installs it)"
x_require skip fail xdotool xwininfo weston-screenshooter
# The X screen is larger than weston's window, so the pointer can enter it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$((W + 120))x$((H + 100))x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || skip "Xvfb could not start: $(head -c 300 "$work/xvfb.log")"
export DISPLAY=:$(tr -d '\n' <"$work/display")
w_session $W $H x11-backend.so skip
# weston's output on the X screen: the pointer's X coordinates are its own.
wx=$(xwininfo -name 'Weston Compositor - screen0' | awk '/Absolute upper-left X/ {print $4}')
wy=$(xwininfo -name 'Weston Compositor - screen0' | awk '/Absolute upper-left Y/ {print $4}')
to() { xdotool mousemove $((wx + $1)) $((wy + $2)); }  # to X Y: the pointer to screen point X, Y

mkdir "$work/app"
cp "$prog" "$work/app/pelumover"
$convert -size 300x200 xc:'#ff0000' "BMP3:$work/red.bmp"
$convert -size 300x200 xc:'#0000ff' "BMP3:$work/blue.bmp"
# Grey 100,100,100, width 5, mode 1, the plain brush, white background.
printf '100,100,100,5,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"
w_start fail "$work/app"
w_window fail
[ "$vw" -eq "$gw" ] && [ "$vh" -eq "$gh" ] || fail "the window is ${gw}x$gh but ${vw}x$vh of it is seen"
# The pointer comes in from outside weston's window: weston's X11 backend
# follows it only after it has entered.
xdotool mousemove $((wx + W + 60)) $((wy + H + 50)) sleep 0.2
to $((vx + W / 2)) $((vy + H / 2))
sleep 0.2

# The client area's corner, found from the swatch as under X: the column 68
# pixels in crosses the frame, the menu bar, then the swatch's border and
# its grey.
sy=$($convert "$work/shot.png" -crop "1x200+$((vx + 68))+$vy" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
[ -n "${sy:-}" ] || fail "no swatch in the saved grey"
cy=$((vy + sy))
cx=$(($($convert "$work/shot.png" -crop "200x1+$vx+$((cy + 300))" +repage -depth 8 txt:- |
  awk -F'[,:]' '/#FFFFFF/ && !n++ { print $1 }') + vx))
swatch() { w_pixel "$work/shot.png" $((cx + 68)) $((cy + 30)); }
[ "$(swatch)" = "#646464" ] || fail "the swatch is $(swatch) at $((cx + 68)),$((cy + 30))"

# A stroke of the plain brush, width 5: the line lies under the pointer.
to $((cx + 300)) $((cy + 300))
xdotool sleep 0.1 mousedown 1 sleep 0.05
for x in $(seq 320 20 700); do to $((cx + x)) $((cy + 300)); xdotool sleep 0.02; done
xdotool mouseup 1 sleep 0.2
to $((cx + 800)) $((cy + 500))
w_settle
for p in "400 300" "500 300" "650 300"; do
  set -- $p
  got=$(w_pixel "$work/shot.png" $((cx + $1)) $((cy + $2)))
  [ "$got" = "#646464" ] || fail "stroke pixel at $1,$2 of the client area is $got"
done
[ "$(w_pixel "$work/shot.png" $((cx + 500)) $((cy + 310)))" = "#FFFFFF" ] || fail "paint 10 pixels below the stroke"

# Ctrl+Z takes the stroke back.
xdotool key ctrl+z
w_settle
[ "$(w_pixel "$work/shot.png" $((cx + 500)) $((cy + 300)))" = "#FFFFFF" ] || fail "the undo key left the stroke"

# Two clicks on the red slider's right arrow: red 102.
to $((cx + 60)) $((cy + 8))
xdotool sleep 0.2 click 1 sleep 0.2 click 1 sleep 0.2
to $((cx + 800)) $((cy + 500))
w_settle
[ "$(swatch)" = "#666464" ] || fail "after two clicks on the red arrow the swatch is $(swatch)"

# The first menu's "背景黒" (its fifth item) paints the background black.
to $((cx + 20)) $((cy - 8))
xdotool sleep 0.2 click 1 sleep 0.5
w_settle
menu_left=$($convert "$work/shot.png" -crop "1x1+$((cx + 150))+$((cy + 100))" +repage -depth 8 txt:- |
  grep -o '#[0-9A-F]\{6\}' | head -1)
[ "$menu_left" = "#FFFFFF" ] || fail "the surface is $menu_left right of the open menu"
[ "$(w_pixel "$work/shot.png" $((cx + 50)) $((cy + 100)))" != "#FFFFFF" ] || fail "no menu below its title"
# 背景黒 is the seventh item: 画像開く, bmp完全保存, png保存, webp保存, jpg保存, 背景変更, 背景黒.
for _ in 1 2 3 4 5 6 7; do xdotool key Down sleep 0.05; done
xdotool sleep 0.1 key Return
to $((cx + 800)) $((cy + 500))
w_settle
[ "$(w_pixel "$work/shot.png" $((cx + 500)) $((cy + 400)))" = "#000000" ] || fail "背景黒 left the surface $(w_pixel "$work/shot.png" $((cx + 500)) $((cy + 400)))"

# A picture dragged from another program's window (a green one; the
# compositor places it) and dropped on the surface opens.
env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client XDG_CONFIG_HOME="$work/config" "$drag_source" "$work/blue.bmp" >"$work/drag.log" 2>&1 &
source_pid=$!
pids+=($source_pid)
green=
for _ in $(seq 50); do
  sleep 0.2
  w_shoot "$work/shot.png"
  green=$($convert "$work/shot.png" -fill black +opaque '#00FF00' -bordercolor black -border 1 -trim \
    -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d '+')
  read -r gw_ gh_ gx gy <<<"$green"
  [ "${gw_:-1}" -gt 50 ] && break
done
[ "${gw_:-1}" -gt 50 ] || fail "no drag source shown: $(tail -c 300 "$work/drag.log")"
gx=$((gx - 1 + gw_ / 2))
gy=$((gy - 1 + gh_ / 2))
# The drop lands on the surface away from the source's window.
tx=$((cx + (gx < W / 2 ? 900 : 300)))
ty=$((cy + 500))
to $gx $gy
xdotool sleep 0.2 mousedown 1
# The moves wait until the source has asked weston for the drag: a button
# released before weston has the request leaves the drag waiting forever.
for _ in $(seq 50); do grep -q 'start_drag' "$work/drag.log" && break; sleep 0.1; done
grep -q 'start_drag' "$work/drag.log" || fail "the drag source started no drag"
sleep 0.2
for i in $(seq 1 10); do to $((gx + (tx - gx) * i / 10)) $((gy + (ty - gy) * i / 10)); xdotool sleep 0.05; done
xdotool sleep 0.3 mouseup 1
for _ in $(seq 50); do kill -0 $source_pid 2>/dev/null || break; sleep 0.1; done
# What weston told both ends of the drag, for a failure's message.
drag_events() {
  echo "source: $(grep -o 'wl_data_source@[0-9]*\.[a-z_]*' "$work/drag.log" | sort | uniq -c | tr '\n' ' ')"
  echo "target: $(grep -o 'wl_data_\(device\|offer\)@[0-9]*\.[a-z_]*' "$work/app.log" | sort | uniq -c | tr '\n' ' ')"
}
to $((cx + 800)) $((cy + 500))
w_settle
[ "$(w_pixel "$work/shot.png" $((cx + 150)) $((cy + 150)))" = "#0000FF" ] ||
  fail "the picture dropped is not on the surface: $(w_pixel "$work/shot.png" $((cx + 150)) $((cy + 150))); $(drag_events)"
kill -0 $source_pid 2>/dev/null && fail "the drag did not end at the source; $(drag_events)"

# "画像開く" through the real file dialog, the name typed: the picture is on
# the surface and the whole window still within the screen.
to $((cx + 20)) $((cy - 8))
xdotool sleep 0.2 click 1 sleep 0.3 key Down sleep 0.1 key Return
# The dialog is a window of its own beside the main one.
for _ in $(seq 50); do [ "$(grep -c 'get_toplevel' "$work/app.log")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c 'get_toplevel' "$work/app.log")" -ge 2 ] || fail "no file dialog shown"
sleep 0.5
xdotool type --delay 20 "$work/red.bmp"
xdotool sleep 0.2 key Return
w_settle
[ "$(w_pixel "$work/shot.png" $((cx + 150)) $((cy + 150)))" = "#FF0000" ] || fail "the picture chosen in the dialog is not on the surface"
kill -0 $app 2>/dev/null || fail "ended after the open: $(w_said)"
w_window fail
[ "$vw" -eq "$gw" ] && [ "$vh" -eq "$gh" ] || fail "after the open the window is ${gw}x$gh but ${vw}x$vh of it is seen"
# A stroke changes the picture: the close button of Qt's own decoration asks
# first, in a window of its own; Escape goes back, No then ends the program.
to $((cx + 300)) $((cy + 600))
xdotool sleep 0.1 mousedown 1
for x in $(seq 320 20 600); do to $((cx + x)) $((cy + 600)); xdotool sleep 0.02; done
xdotool mouseup 1
w_settle
tops=$(grep -c 'get_toplevel' "$work/app.log")
ask_close() {
  to $((vx + vw - 12)) $((vy + 12))
  xdotool sleep 0.3 click 1
  for _ in $(seq 50); do [ "$(grep -c 'get_toplevel' "$work/app.log")" -gt "$tops" ] && break; sleep 0.1; done
  [ "$(grep -c 'get_toplevel' "$work/app.log")" -gt "$tops" ] || fail "closing a changed picture asks nothing"
  tops=$(grep -c 'get_toplevel' "$work/app.log")
  sleep 0.5
}
ask_close
xdotool key Escape sleep 0.5
kill -0 $app 2>/dev/null || fail "Cancel in the close question ended the program"
ask_close
xdotool key n
for _ in $(seq 50); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
kill -0 $app 2>/dev/null && fail "still running after No in the close question"
wait $app || fail "ended with status $?: $(w_said)"
echo "PASSED"
