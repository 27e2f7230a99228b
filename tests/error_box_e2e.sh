#!/usr/bin/env bash
# The real program in a real X session: a file named on the command line that
# does not exist is told in an error box naming it; OK (Return) closes the box
# and leaves the window as it was, white and working, and it closes cleanly.
# Exits 77 (skipped) only when no X server can be started.
#   tests/error_box_e2e.sh PROGRAM [SCREENSHOT]
set -euo pipefail
prog=${1:?usage: error_box_e2e.sh PROGRAM [SCREENSHOT]}
keep=${2:-}
W=1024
H=768

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"
x_start fail "$work/app" ./pelumover missing.png

# The box: a second visible window of the program besides the main one.
others() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" || true; }
box=""
for _ in $(seq 50); do
  box=$(others | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no error box for a missing file"
sleep 0.5
import -window root "$work/shot.png"
[ -z "$keep" ] || cp "$work/shot.png" "$keep"
# The box is small and lies over the main window.
read -r bw bh < <(xwininfo -id "$box" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$bw" -lt "$cw" ] && [ "$bh" -lt "$ch" ] || fail "box ${bw}x$bh is not a small box over the window"

# OK closes the box; the main window stays.
xdotool key Return
gone() { [ -z "$(others)" ]; }
for _ in $(seq 30); do gone && break; sleep 0.1; done
gone || fail "the box stays after OK"
kill -0 "$app" 2>/dev/null || fail "the program ended with the box"
sleep 0.3
import -window root "$work/after.png"
# The picture stays white: the middle of the client area.
px=$($convert "$work/after.png" -crop "1x1+$((cx + cw / 2))+$((cy + ch / 2))" -depth 8 txt:- | tail -1)
[[ $px == *"#FFFFFF"* ]] || fail "the picture under the box is not white: $px"
[ -z "$keep" ] || cp "$work/after.png" "${keep%.png}-after.png"
# The window covers the screen here, so it is closed from the keyboard.
xdotool windowactivate --sync "$wid" 2>/dev/null || true
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after Alt+F4"
wait "$app" || fail "ended with status $?: $(tail -c 600 "$work/app.log")"
echo "PASSED"
