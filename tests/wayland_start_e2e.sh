#!/usr/bin/env bash
# The real program under weston's headless backend, natively on Wayland with
# Qt's own decorations: started plainly and with a picture's path, the whole
# window, title bar to bottom edge, lies within the screen's free area below
# weston's panel, and the picture named is on the surface. The window's edges
# are found in weston's screenshot against the desktop's colour; its size is
# what the program tells the compositor (set_window_geometry in the client's
# protocol log). Exits 77 (skipped) only when weston cannot start.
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
w_session $W $H headless-backend.so skip

mkdir "$work/app"
cp "$prog" "$work/app/pelumover"
$convert -size 300x200 xc:'#ff0000' "BMP3:$work/red.bmp"

# argument | colour well inside the picture's place on the surface
cases=(
  "|#FFFFFF"
  "$work/red.bmp|#FF0000"
)
for c in "${cases[@]}"; do
  arg=${c%%|*}
  want=${c##*|}
  what="started with '${arg:-nothing}'"
  printf '100,100,100,5,1,5,,,16777215\r\n' >"$work/app/pic-ini.dat"
  fails() { fail "$what: $*"; }
  w_start fails "$work/app" ${arg:+"$arg"}
  w_window fails
  [ "$vw" -eq "$gw" ] && [ "$vh" -eq "$gh" ] ||
    fails "the window is ${gw}x$gh but only ${vw}x$vh of it at $vx,$vy is on the screen below the $panel-row panel"
  # The window has the screen's free area, not a corner of it.
  [ $((vw * 10)) -ge $((W * 9)) ] && [ $((vh * 10)) -ge $(((H - panel) * 9)) ] ||
    fails "the window is only ${vw}x$vh of the ${W}x$((H - panel)) free area"
  # Well inside the client area, clear of the controls in its corner.
  got=$(w_pixel "$work/shot.png" $((vx + 150)) $((vy + 150)))
  [ "$got" = "$want" ] || fails "$got on the surface where $want belongs"
  kill $app
  wait $app 2>/dev/null || true
done
echo "PASSED"
