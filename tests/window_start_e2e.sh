#!/usr/bin/env bash
# The real program under Xvfb with openbox, started as a user or a file
# manager starts it: plainly, with a picture's path, with a file: address.
# Each time the whole frame, title bar included, covers the screen exactly
# and the picture named is on the surface; the brush of the settings file is
# checked in its menu before the mouse has moved over the surface. Exits 77
# (skipped) only when no X server can be started.
#   tests/window_start_e2e.sh PROGRAM
set -euo pipefail
prog=${1:?usage: window_start_e2e.sh PROGRAM}
W=1280
H=800

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
# A red picture larger than the controls in the client area's corner.
$convert -size 300x200 xc:'#ff0000' "BMP3:$work/red.bmp"

pixel() {  # pixel X Y: the screen's colour there as #RRGGBB
  $convert "$work/shot.png" -crop "1x1+$1+$2" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}

# argument | colour well inside the picture's place on the surface
cases=(
  "|#FFFFFF"
  "$work/red.bmp|#FF0000"
  "file://$work/red.bmp|#FF0000"
)
for c in "${cases[@]}"; do
  arg=${c%%|*}
  want=${c##*|}
  # Grey 100,100,100, width 5, mode 1, the mist brush, white background.
  printf '100,100,100,5,1,5,,,16777215\r\n' >"$work/app/pic-ini.dat"
  rm -rf "$work/config"
  if [ -n "$arg" ]; then
    x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover "$arg"
  else
    x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" ./pelumover
  fi
  what="started with '${arg:-nothing}'"
  [ $((cx - el)) -eq 0 ] && [ $((cy - et)) -eq 0 ] ||
    fail "$what: frame not at the screen's corner: client at $cx,$cy, extents $el $er $et $eb"
  [ $((cw + el + er)) -eq $W ] && [ $((ch + et + eb)) -eq $H ] ||
    fail "$what: frame not the screen's size: client ${cw}x$ch, extents $el $er $et $eb"
  import -window root "$work/shot.png"
  got=$(pixel $((cx + 150)) $((cy + 150)))
  [ "$got" = "$want" ] || fail "$what: $got on the surface where $want belongs"
  if [ -z "$arg" ]; then
    # The brush menu, opened with the pointer going straight to the menu
    # bar, never over the surface: left of its first box is the popup's
    # left edge, the first pixel right of the surface's white on row 400.
    xdotool mousemove $((cx + 214)) $((cy + 8)) sleep 0.2 click 1 sleep 0.5
    import -window root "$work/shot.png"
    xdotool key Escape
    edge=$($convert "$work/shot.png" -crop "300x1+$((cx + 150))+400" +repage -depth 8 txt:- |
      awk -F'[,:]' 'NR > 1 && !/#FFFFFF/ && !n++ { print $1 }')
    [ -n "${edge:-}" ] || fail "no brush menu shown"
    # The check mark is the only pure black in the column of boxes, and
    # marks one item only.
    read -r marked top bottom < <($convert "$work/shot.png" -crop "18x$((H - 20))+$((cx + 150 + edge + 6))+0" +repage \
      -depth 8 txt:- | awk -F'[,:]' '/#000000/ { n++; if (!t || $2 < t) t = $2; if ($2 > b) b = $2 } END { print n + 0, t + 0, b + 0 }')
    [ "$marked" -gt 0 ] || fail "the saved brush is not checked before the mouse has moved"
    [ $((bottom - top)) -lt 16 ] || fail "more than one brush checked: marks from $top to $bottom"
  fi
  x_close fail
done
echo "PASSED"
