#!/usr/bin/env bash
# The real program under weston's headless backend, natively on Wayland with
# Qt's own decorations: started plainly and with a picture's path, the whole
# window, title bar to bottom edge, lies within the screen's free area below
# weston's panel, and the picture named is on the surface; on a plain screen
# and on a scaled one. The window's edges are found in weston's screenshot
# against the desktop's colour; its size is what the program tells the
# compositor (set_window_geometry in the client's protocol log). Exits 77
# (skipped) only when weston cannot start.
#   tests/wayland_start_e2e.sh PROGRAM
set -euo pipefail
prog=${1:?usage: wayland_start_e2e.sh PROGRAM}
W=1280
H=800

. "$(dirname "$0")/../scripts/wayland-session.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v weston >/dev/null || skip "weston is not installed (scripts/bootstrap.sh installs it)"
command -v weston-screenshooter >/dev/null || fail "weston-screenshooter is missing: run scripts/bootstrap.sh"
convert=/usr/bin/convert
[ -x $convert ] || convert=$(command -v convert) || fail "convert is missing: run scripts/bootstrap.sh"
unset DISPLAY  # Wayland only

mkdir "$work/app"
cp "$prog" "$work/app/pelumover"
$convert -size 300x200 xc:'#ff0000' "BMP3:$work/red.bmp"

# On a plain screen and on one of two device pixels to the window's pixel,
# where the picture has one pixel per device pixel. The points are in
# screenshot pixels from the window's corner: 250,180 lies well inside the
# picture (300 x 200) clear of the controls, 330,180 just right of it.
# scale | argument | colour at 250,180 | at 330,180
cases=(
  "1||#FFFFFF|#FFFFFF"
  "1|$work/red.bmp|#FF0000|#FFFFFF"
  "2||#FFFFFF|#FFFFFF"
  "2|$work/red.bmp|#FF0000|#FFFFFF"
)
scale=
for c in "${cases[@]}"; do
  IFS='|' read -r s arg want beyond <<<"$c"
  if [ "$s" != "$scale" ]; then
    [ -n "$scale" ] && { kill $weston_pid; wait $weston_pid 2>/dev/null || true; }
    scale=$s
    w_session $W $H headless-backend.so skip "$scale"
  fi
  what="at scale $scale, started with '${arg:-nothing}'"
  printf '100,100,100,5,1,5,,,16777215\r\n' >"$work/app/pic-ini.dat"
  fails() { fail "$what: $*"; }
  w_start fails "$work/app" ${arg:+"$arg"}
  w_window fails
  [ "$vw" -eq $((gw * scale)) ] && [ "$vh" -eq $((gh * scale)) ] ||
    fails "the window is ${gw}x$gh but only ${vw}x$vh of it at $vx,$vy is on the screen below the $panel-row panel"
  # The window has the screen's free area, not a corner of it.
  [ $((vw * 10)) -ge $((W * scale * 9)) ] && [ $((vh * 10)) -ge $(((H * scale - panel) * 9)) ] ||
    fails "the window is only ${vw}x$vh of the $((W * scale))x$((H * scale - panel)) free area"
  got=$(w_pixel "$work/shot.png" $((vx + 250)) $((vy + 180)))
  [ "$got" = "$want" ] || fails "$got on the surface where $want belongs"
  got=$(w_pixel "$work/shot.png" $((vx + 330)) $((vy + 180)))
  [ "$got" = "$beyond" ] || fails "$got on the surface right of the picture, where $beyond belongs"
  kill $app
  wait $app 2>/dev/null || true
done
echo "PASSED"
