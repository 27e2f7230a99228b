#!/usr/bin/env bash
# Random real input for the real window: the program runs under Xvfb with
# openbox and gets mouse moves, clicks and drags anywhere on the screen,
# menus opened and items chosen with the mouse and the keys, slider drags,
# typing, undo and redo keys, and the file dialogs opened often (at the start
# and about one action in thirty), every dialog and Yes/No box answered with
# hostile answers. After every action the window must answer a ping within
# HANG_MS; at the end it is closed as the window manager closes it, must end
# cleanly, and must leave a well-formed settings file. A run that reached no
# file dialog or no Yes/No box fails. Everything the program may write stays
# in the run's temporary folder: the program's folder, HOME, the XDG folders
# and TMPDIR are there, every path typed is there, and a dialog that took
# random clicks (which may browse elsewhere) is only ever cancelled.
#   monkey.sh --app PELUMOVER --probe X11_PROBE [--seconds N] [--seed N] [--hang-ms N]
# Exit status: 0 passed, 1 failed, 77 no X server could be started (skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Under the sanitizers: leaks that system libraries keep until exit are not the program's.
export LSAN_OPTIONS=suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}

app= probe= seconds=60 seed=${MONKEY_SEED:-$$} hang_ms=1000
while [ $# -gt 0 ]; do
  case $1 in
    --app) app=$2; shift 2 ;;
    --probe) probe=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --hang-ms) hang_ms=$2; shift 2 ;;
    *) echo "monkey: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$app" ] && [ -x "$probe" ] || { echo "monkey: needs --app and --probe" >&2; exit 2; }
app=$(realpath "$app") probe=$(realpath "$probe")

command -v Xvfb >/dev/null || { echo "monkey: SKIPPED: Xvfb is not installed, so no X server can be started"; exit 77; }
for tool in openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "monkey: FAILED: $tool is missing (scripts/bootstrap.sh installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/pelumover-monkey.XXXXXX)
xvfb_pid= wm_pid= app_pid=
cleanup() {
  for p in $app_pid $wm_pid $xvfb_pid; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ "${keep:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
# Home, the XDG folders and the temporary folder of everything started here
# (the window manager and the program) are the run's own.
mkdir -p "$work/home" "$work/tmp" "$work/xdg/config" "$work/xdg/data" "$work/xdg/cache" "$work/xdg/state" \
         "$work/xdg/runtime"
chmod 700 "$work/xdg/runtime"
export HOME=$work/home TMPDIR=$work/tmp XDG_CONFIG_HOME=$work/xdg/config XDG_DATA_HOME=$work/xdg/data \
       XDG_CACHE_HOME=$work/xdg/cache XDG_STATE_HOME=$work/xdg/state XDG_RUNTIME_DIR=$work/xdg/runtime

# A free display of its own, so that runs side by side do not meet.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if ! [ -s "$work/display" ]; then
  echo "monkey: SKIPPED: Xvfb could not start ($(tail -1 "$work/xvfb.log"))"
  exit 77
fi
export DISPLAY=:$(cat "$work/display")
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager must be managing the screen before the window maps.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# The program's folder is where its settings file goes: a copy of the
# binary in the scratch folder keeps the run's settings there. Pictures to
# open, a file that is not one, and nothing else the dialogs can reach.
cp "$app" "$work/pelumover"
src=$here/../data/pictures
cp "$src"/picture.* "$work/" 2>/dev/null
printf 'not a picture\n' >"$work/junk.png"
mkdir "$work/folder"
printf '300,-5,abc,7,99,60,,,1e99\r\n' >"$work/pic-ini.dat"   # a hostile start
cd "$work" || exit 1
QT_QPA_PLATFORM=xcb ./pelumover >"$work/app.log" 2>&1 &
app_pid=$!

win=
for _ in $(seq 300); do
  win=$(xdotool search --onlyvisible --name '^Pelumover1\.3$' 2>/dev/null | head -1)
  [ -n "$win" ] && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$win" ]; then
  alive=$(kill -0 "$app_pid" 2>/dev/null && echo "still runs" || echo "has ended")
  echo "monkey: FAILED: the window did not appear on $DISPLAY; the program $alive"
  xdotool search --name . 2>/dev/null | while read -r w; do echo "window $w: $(xdotool getwindowname "$w")"; done
  keep=1; cat "$work/app.log" "$work/openbox.log"; exit 1
fi
sleep 0.5
# Where the client area starts: the menu bar, then the sliders, are at its top left.
# An opened picture resizes the window, so this is read again before each action.
where() {
  local info
  info=$(xwininfo -id "$win" 2>/dev/null)
  cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  cw=$(awk '/Width:/ {print $2}' <<<"$info")
  cx=${cx:-0} cy=${cy:-0} cw=${cw:-0}
}
where

RANDOM=$seed
log=$work/actions.log
actions=0 menus=0 opened=0 dialogs=0 boxes=0 messages=0 pings=0
answered=" "  # the dialogs answered once already
fail() {
  echo "monkey: FAILED after $actions actions (seed $seed): $1"
  echo "last actions:"; tail -20 "$log"
  echo "program output:"; tail -40 "$work/app.log"
  keep=1
  exit 1
}
act() { echo "$*" >>"$log"; xdotool "$@" 2>/dev/null; }
# The probe is a helper, not what is tested: its own leaks do not count.
probe_() { ASAN_OPTIONS=detect_leaks=0 "$probe" "$@"; }
rx() { echo $((RANDOM % 1280)); }
ry() { echo $((RANDOM % 800)); }
# Anywhere on the screen, often near the edges and the controls at the top left.
point() {
  case $((RANDOM % 6)) in
    0) echo "$((RANDOM % 2 * 1279)) $(ry)" ;;
    1) echo "$(rx) $((RANDOM % 2 * 799))" ;;
    2) echo "$((cx + RANDOM % 140)) $((cy + RANDOM % 90))" ;;
    *) echo "$(rx) $(ry)" ;;
  esac
}
# A name a dialog is answered with, always inside the run's folder: pictures,
# names to save, a missing file, a missing folder, a folder, a name longer
# than a file name may be, files that are not pictures.
path() {
  local long
  long=$(printf 'n%.0s' $(seq 300))
  local names=(m1.bmp m2.jpg "no extension" picture.png picture.jpg picture.gif junk.png pic-ini.dat missing.bmp \
               "日本語.jpg" "" "nofolder/x.bmp" folder "folder/" "$long.bmp" "folder/$long")
  echo "$work/${names[$((RANDOM % ${#names[@]}))]}"
}

# Opens a file dialog from the first menu: "画像開く", "bmp完全保存",
# "png保存", "webp保存" or one quality of "jpg保存" (its submenu), and waits for the dialog to show. A
# window an opened picture made narrow folds its menu bar away: it is made
# wide enough first.
open_file_dialog() {
  opened=$((opened + 1))
  act key Escape Escape
  if [ "$cw" -lt 400 ]; then
    act windowsize "$win" 800 600
    sleep 0.3
    where
  fi
  act mousemove $((cx + 20)) $((cy + 10)); act click 1
  sleep 0.2
  case $((RANDOM % 5)) in
    0) act key Down Return ;;
    1) act key Down Down Return ;;
    2) act key Down Down Down Return ;;
    3) act key Down Down Down Down Return ;;
    4) act key --delay 20 Down Down Down Down Down; sleep 0.2; act key Right; sleep 0.3
       keys=(); for _ in $(seq $((RANDOM % 6))); do keys+=(Down); done
       act key --delay 20 "${keys[@]}" Return ;;
  esac
  local a
  for _ in $(seq 30); do
    a=$(xdotool getactivewindow 2>/dev/null)
    if [ -n "$a" ] && [ "$a" != "$win" ]; then
      echo "# shown: $(xdotool getwindowname "$a" 2>/dev/null)" >>"$log"
      return
    fi
    sleep 0.1
  done
  echo "# no dialog showed" >>"$log"
}

# Clicks inside window $1 a few times, far enough apart in time that no two
# make a double click: anywhere in a box; in a file dialog ($2 = list) only
# over its list of files, where a single click selects and never opens a
# folder, creates one or accepts (its toolbar and side bar could browse to a
# folder outside the run's).
click_inside() {
  local geo x y w h X Y WIDTH HEIGHT
  geo=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return
  eval "$geo"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  if [ "${2:-}" = list ]; then x=$((X + WIDTH * 40 / 100)) y=$((Y + HEIGHT * 25 / 100)) w=$((WIDTH / 2)) h=$((HEIGHT * 4 / 10)); fi
  for _ in $(seq $((RANDOM % 3 + 1))); do
    act mousemove $((x + RANDOM % w)) $((y + RANDOM % h)); act click 1
    sleep 0.6
  done
}

# Cancels window $1 with Escape, then through the window manager.
cancel_window() {
  local a
  for _ in $(seq 5); do
    act key Escape
    sleep 0.2
    a=$(xdotool getactivewindow 2>/dev/null)
    [ "$a" != "$1" ] && return
  done
  probe_ close "$1"
  sleep 0.3
}

answer_dialog() {
  local w=$1 name WIDTH=0 HEIGHT=0 geo
  name=$(xdotool getwindowname "$w" 2>/dev/null)
  geo=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) && eval "$geo"
  echo "# answering $w '$name' ${WIDTH}x$HEIGHT" >>"$log"
  if [ "$HEIGHT" -lt 250 ] && { [ -z "$name" ] || [ "$name" = pelumover ]; }; then
    # The Yes/No box: its caption is empty, so the window is named after the
    # program. Any answer is safe, as the name it asks about is inside the
    # run's folder.
    boxes=$((boxes + 1))
    case $((RANDOM % 6)) in
      0) act key Escape ;;
      1) act key Tab Return ;;
      2) click_inside "$w"; cancel_window "$w" ;;
      3) probe_ close "$w" ;;
      *) act key Return ;;
    esac
  elif [ "$HEIGHT" -lt 250 ]; then
    # A message of the dialog itself (e.g. about a name it refuses).
    messages=$((messages + 1))
    if [ $((RANDOM % 2)) -eq 0 ]; then act key Return; else cancel_window "$w"; fi
  else
    dialogs=$((dialogs + 1))
    if [[ $answered == *" $w "* ]]; then
      # Answered before and still open (a folder was chosen, or a name was
      # refused): the keyboard focus may be anywhere now, so cancel it.
      cancel_window "$w"
      return
    fi
    answered+="$w "
    case $((RANDOM % 8)) in
      0) act key Escape ;;
      1) probe_ close "$w" ;;
      2) click_inside "$w" list; cancel_window "$w" ;;
      *) act key ctrl+a
         act type --delay 0 "$(path)"
         act key Return ;;
    esac
  fi
}

open_file_dialog
end=$((SECONDS + seconds))
while [ $SECONDS -lt $end ]; do
  actions=$((actions + 1))
  where
  active=$(xdotool getactivewindow 2>/dev/null)
  # The display is this run's own: any other active window is one of the program's dialogs.
  if [ -n "$active" ] && [ "$active" != "$win" ]; then
    answer_dialog "$active"
  else
    case $((RANDOM % 20)) in
      0|1|2) act mousemove $(point) ;;
      3|4|5|6)  # a drag with a few moves, anywhere
        act mousemove $(point); act mousedown 1
        for _ in $(seq $((RANDOM % 8 + 1))); do act mousemove $(point); done
        act mouseup 1 ;;
      7) if [ $((RANDOM % 3)) -eq 0 ]; then act click 1; else open_file_dialog; fi ;;
      8|9|10|11)  # a menu from the bar, then an item by keys or by a click
        menus=$((menus + 1))
        act mousemove $((cx + RANDOM % 300)) $((cy + RANDOM % 14 + 2)); act click 1
        sleep 0.05
        case $((RANDOM % 3)) in
          0) act mousemove $((cx + RANDOM % 420)) $((cy + RANDOM % 420 + 20)); act click 1 ;;
          1) keys=(); for _ in $(seq $((RANDOM % 40))); do keys+=(Down); done
             [ $((RANDOM % 3)) -eq 0 ] && keys+=(Right Down)
             [ $((RANDOM % 4)) -eq 0 ] && keys+=(Left)
             act key --delay 0 "${keys[@]}" Return ;;
          2) act key Escape ;;
        esac ;;
      12|13)  # a slider: the three bars sit at the top left of the client area
        y=$((cy + RANDOM % 46 + 22)); act mousemove $((cx + RANDOM % 50 + 16)) $y; act mousedown 1
        act mousemove $((cx + RANDOM % 90)) $y; act mouseup 1 ;;
      14) act type --delay 0 "$(head -c 12 /dev/urandom | base64 | tr -dc 'a-zA-Z0-9 ' | head -c $((RANDOM % 12 + 1)))" ;;
      15) act key Return ;;
      16) act key ctrl+z ;;
      17) act key $([ $((RANDOM % 2)) -eq 0 ] && echo ctrl+y || echo ctrl+shift+z) ;;
      18) act key $(( RANDOM % 2 )) ;;
      19) act key Escape ;;
    esac
  fi
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (status $?)"; }
  pings=$((pings + 1))
  probe_ ping "$win" "$hang_ms" || {
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid"; fail "the program ended (status $?)"; }
    fail "the window did not answer within $hang_ms ms"
  }
done

# Close any dialog, then close the window as the window manager does.
for _ in $(seq 20); do
  active=$(xdotool getactivewindow 2>/dev/null)
  [ -z "$active" ] || [ "$active" = "$win" ] && break
  xdotool key Escape 2>/dev/null
  sleep 0.1
done
probe_ close "$win"
# A changed picture is asked about first: No closes without saving.
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  active=$(xdotool getactivewindow 2>/dev/null)
  if [ -n "$active" ] && [ "$active" != "$win" ]; then xdotool key n 2>/dev/null; sleep 0.3; fi
  sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then fail "the program did not end when its window was closed"; fi
wait "$app_pid"; status=$?
app_pid=
[ $status -eq 0 ] || fail "the program ended with status $status"

# One line of nine fields ended by CR LF, each a plain number or nothing.
settings=$(od -An -c "$work/pic-ini.dat" | tr -s ' ' | tr -d '\n')
num='-?[0-9]+(\.[0-9]+)?'
if ! LC_ALL=C grep -qE "^($num)?(,($num)?){8}"$'\r'"$" "$work/pic-ini.dat" || [ "$(wc -l <"$work/pic-ini.dat")" -ne 1 ]; then
  fail "the settings file is not well formed: $settings"
fi
IFS=, read -r r g b w m d _ _ c9 <"$work/pic-ini.dat"
c9=${c9%$'\r'}
awk -v r="$r" -v g="$g" -v b="$b" -v w="$w" -v m="$m" -v d="$d" -v c="$c9" 'BEGIN {
  ok = r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255 && w >= 1 && w <= 100 &&
       m >= 1 && m <= 11 && d >= 0 && d <= 45 && c >= 0 && c <= 16777215
  exit !ok }' || fail "the settings file holds a value out of range: $(cat "$work/pic-ini.dat")"

summary="$actions actions in $seconds s (seed $seed): $menus menus, $opened file dialogs opened, $dialogs file dialog answers, $boxes Yes/No box answers, $messages other messages, $pings pings answered within $hang_ms ms"
[ "$dialogs" -gt 0 ] || fail "no file dialog was reached ($summary)"
[ "$boxes" -gt 0 ] || fail "no Yes/No box was reached ($summary)"
echo "monkey: passed: $summary; settings $(tr -d '\r' <"$work/pic-ini.dat")"
