#!/usr/bin/env bash
# The real program in a real X session, run by a user who cannot write the
# folder it saves into (as root: the program runs as "nobody", since root
# writes anywhere). "bmp完全保存" into that folder, after Yes, shows an error
# box naming the file and the system's reason; nothing is written, the picture
# and the name stay, and the user tries again into a folder of their own,
# which works. At close the settings file cannot be written either (its
# configuration folder is read-only): one box says so, and OK ends the
# program cleanly.
# Exits 77 (skipped) only when no X server can be started.
#   tests/save_error_e2e.sh PROGRAM [SCREENSHOT_PREFIX]
set -euo pipefail
prog=${1:?usage: save_error_e2e.sh PROGRAM [SCREENSHOT_PREFIX]}
keep=${2:-}
W=1024
H=768

. "$(dirname "$0")/../scripts/x-session.sh"
x_test "$W" "$H" "$prog"

# A tree the other user can read: $work is private to this user.
base=$(mktemp -d /tmp/pelumover-save-error.XXXXXX)
trap 'x_cleanup; rm -rf "$base"' EXIT
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv is missing (util-linux)"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
mkdir "$base/app" "$base/readonly" "$base/mine" "$base/home" "$base/config"
cp "$work/app/pelumover" "$base/app/"
# Saved: blue, width 10, mode 1, brush 0, a white background.
printf '0,0,255,10,1,0,,,16777215\r\n' >"$base/app/pic-ini.dat"
chmod 755 "$base" "$base/app"
chmod 555 "$base/readonly" "$base/config"
chmod 777 "$base/mine" "$base/home"
export HOME=$base/home XDG_CONFIG_HOME=$base/config
x_state=$base/home/state  # the sessions, where that user can write
# The program's own folder is not this user's to write either, so the
# settings go to the read-only configuration folder.
x_start fail "$base/app" "${as_user[@]}" ./pelumover

shot() {  # shot NAME: a screenshot, kept under the prefix when one is given
  import -window root "$work/$1.png"
  [ -z "$keep" ] || cp "$work/$1.png" "$keep$1.png"
}
others() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" || true; }
await_other() {  # await_other WHAT
  local o=
  for _ in $(seq 60); do o=$(others | head -1); [ -n "$o" ] && break; sleep 0.1; done
  [ -n "$o" ] || fail "no $1"
  other=$o
  sleep 0.4
}
await_none() {  # await_none WHAT
  for _ in $(seq 60); do [ -z "$(others)" ] && break; sleep 0.1; done
  [ -z "$(others)" ] || fail "$1 stays open"
  sleep 0.3
}
# "メニュー", then its second item, "bmp完全保存".
save_bmp() {
  xdotool mousemove $((cx + 20)) $((cy + 8)) sleep 0.2 click 1 sleep 0.3 key Down sleep 0.1 key Down sleep 0.1 key Return
}

# A stroke, so that there is something to lose.
xdotool mousemove $((cx + 300)) $((cy + 300)) sleep 0.1 mousedown 1 sleep 0.05
for x in $(seq 320 20 600); do xdotool mousemove $((cx + x)) $((cy + 300)) sleep 0.02; done
xdotool mouseup 1 sleep 0.3

# Into the read-only folder: the question, Yes, then the error box.
save_bmp
await_other "file dialog for bmp完全保存"
x_accept_name fail "$base/readonly/a.bmp"
await_other "question before the save"
xdotool key Return
# The question goes and the error box comes in its place.
sleep 1
await_other "error box after the failed save"
shot error-box
read -r bw bh < <(xwininfo -id "$other" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$bw" -lt "$cw" ] && [ "$bh" -lt "$ch" ] || fail "box ${bw}x$bh is not a small box over the window"
[ -e "$base/readonly/a.bmp" ] && fail "a file was written into the read-only folder"
xdotool key Return
await_none "the error box"
kill -0 "$app" 2>/dev/null || fail "the program ended with the error box"

# Again: the dialog keeps the name, and a folder of one's own takes the save.
save_bmp
await_other "file dialog for the second save"
x_accept_name fail "$base/mine/a.bmp"
await_other "question before the second save"
xdotool key Return
await_none "the question of the second save"
[ "$(head -c 2 "$base/mine/a.bmp" 2>/dev/null)" = BM ] || fail "the second save wrote no BMP: $(ls "$base/mine")"

# Close: the picture is saved, so no question; the settings cannot be
# written: one box, and OK ends the program with status 0.
xdotool mousemove $((cx + cw + er - 12)) $((cy - et + et / 2)) sleep 0.2 click 1
await_other "box for the settings file at close"
shot settings-box
xdotool windowactivate --sync "$other" 2>/dev/null || true
xdotool key Return
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "still running after OK on the settings box"
wait "$app" || fail "ended with status $?: $(tail -c 600 "$work/app.log")"
[ -e "$base/config/pelumover/pic-ini.dat" ] && fail "settings written into the read-only folder"
echo "PASSED"
