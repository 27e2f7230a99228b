#!/usr/bin/env bash
# Sessions in the real window under Xvfb with openbox and real X input
# (xdotool): a window killed with SIGKILL at a random moment leaves a session
# that the runner replays to the picture the window showed; the next start
# asks to bring it back, and Yes shows it with its undo history, itself
# recorded again; No leaves the sessions in the folder and starts afresh.
# Exits 77 (skipped) only when no X server can be started.
#   tests/session_record_e2e.sh PROGRAM RUNNER [SEED]
set -euo pipefail
prog=${1:?usage: session_record_e2e.sh PROGRAM RUNNER [SEED]}
runner=${2:?usage: session_record_e2e.sh PROGRAM RUNNER [SEED]}
seed=${3:-$$}
RANDOM=$seed
echo "seed $seed"
W=1024
H=700

skip() { echo "SKIPPED: $*"; exit 77; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
. "$(dirname "$0")/../scripts/x-session.sh"
x_require skip fail openbox xdotool xwininfo xprop import compare
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
x_session "$W" "$H" skip
# One folder of sessions for every start here.
state=$work/sessions-home
sessions="$state/pelumover/sessions"
mkdir -p "$work/app"
cp "$prog" "$work/app/pelumover"
# Grey 100,100,100, width 10, colour mode 1, brush 0, a white background.
printf '100,100,100,10,1,0,,,16777215\r\n' >"$work/app/pic-ini.dat"

shot() { import -window root "$1"; }
controls="rectangle 0,0 80,56"
# The question before the window shows, answered by key once it is up.
answer() {
  local key=$1 box
  for _ in $(seq 100); do
    box=
    for w in $(xdotool search --onlyvisible --classname pelumover 2>/dev/null || true); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Pelumover1.3 ] || box=$w
    done
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || return 0
  sleep 0.5
  shot "$work/question.png"
  [ -z "${E2E_SHOTS:-}" ] || cp "$work/question.png" "$E2E_SHOTS/question-$key.png"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key "$key"
}
start() {  # start [KEY]: the program, the question answered with KEY when given
  local answering=
  if [ -n "${1:-}" ]; then
    answer "$1" &
    answering=$!
  fi
  x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$state" ./pelumover
  [ -z "$answering" ] || wait "$answering" || true
  shot "$work/shot.png"
  # Found once, in the saved grey; a session brought back may show another colour.
  [ -n "${sy:-}" ] || sy=$($convert "$work/shot.png" -crop "1x200+$((cx + 68))+$cy" +repage -depth 8 txt:- |
    awk -F'[,:]' '/#646464/ && !n++ { print $2 - 1 }')
  [ -n "${sy:-}" ] || fail "no swatch in the saved grey"
  vx=$cx
  vy=$((cy + sy))
  vw=$cw
  vh=$((ch - sy))
}
stroke() {  # a stroke of random moves
  local x=$((300 + RANDOM % 400)) y=$((300 + RANDOM % 150)) n=$((5 + RANDOM % 20)) dx=$((RANDOM % 21 - 10)) dy=$((RANDOM % 21 - 10))
  xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.03 mousedown 1 sleep 0.03
  for _ in $(seq "$n"); do
    x=$((x + dx)); y=$((y + dy))
    xdotool mousemove $((vx + x)) $((vy + y)) sleep 0.01
  done
  xdotool mouseup 1 sleep 0.05
}
surface() {  # surface SCREENSHOT OUT: the client area without the controls
  $convert "$1" -crop "${vw}x${vh}+$vx+$vy" +repage -fill black -draw "$controls" "$2"
}
same() {  # same A B WHAT
  local got
  got=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$got" = 0 ] || { cp "$1" /tmp/session_record_a.png; cp "$2" /tmp/session_record_b.png; fail "$3: $got pixels differ"; }
}
replay() {  # replay SESSION OUT [SCRIPT]: the runner's picture, cut to the client area
  QT_QPA_PLATFORM=offscreen "$runner" --replay "$1" --save "$work/replayed.png" ${3:+"$3"} >"$work/runner.log" 2>&1 ||
    fail "runner: $(tail -3 "$work/runner.log")"
  $convert "$work/replayed.png" -crop "${vw}x${vh}+0+0" +repage -fill black -draw "$controls" "$2"
}
newest() { ls -d "$sessions"/*/ | sort | tail -1; }

# 1. Strokes, undo, a slider, a pause past the flush, then moves of the mouse over the
# surface (recorded, drawing nothing) cut by SIGKILL at a random moment.
start
for _ in $(seq $((2 + RANDOM % 3))); do stroke; done
xdotool key ctrl+z sleep 0.1
# The red slider paged up twice by clicks in its trough: the next stroke's colour.
xdotool mousemove $((vx + 58)) $((vy + 8)) click 1 sleep 0.1 click 1 sleep 0.1
stroke
sleep 0.8
shot "$work/before-kill.png"
surface "$work/before-kill.png" "$work/window.png"
( for i in $(seq 400); do xdotool mousemove $((vx + 200 + i % 300)) $((vy + 300 + i % 50)); done ) &
mover=$!
sleep "0.$((RANDOM % 6))$((RANDOM % 10))"
kill -KILL "$app"
wait "$app" 2>/dev/null || true
kill "$mover" 2>/dev/null || true
wait "$mover" 2>/dev/null || true
first=$(newest)
[ ! -e "$first/closed" ] || fail "a killed session is marked closed"
grep -q "^move " "$first/session.pms" && grep -q "^slider 1 " "$first/session.pms" && grep -q "^undo$" "$first/session.pms" ||
  fail "the moves, the slider or the undo key are not recorded"
[ -f "$first/pic-ini.dat" ] || fail "the settings read at start are not in the session"
replay "$first" "$work/replayed-first.png"
same "$work/window.png" "$work/replayed-first.png" "the killed window's picture and its replay"

# 2. Yes brings it back in the window; its undo history is there.
start y
[ -f "$work/question.png" ] || fail "no question about the killed session"
shot "$work/recovered.png"
[ -z "${E2E_SHOTS:-}" ] || cp "$work/recovered.png" "$E2E_SHOTS/recovered.png"
surface "$work/recovered.png" "$work/recovered-surface.png"
same "$work/window.png" "$work/recovered-surface.png" "the picture brought back"
xdotool mousemove $((vx + 500)) $((vy + 300)) click 1 sleep 0.3 key ctrl+z sleep 0.3 key ctrl+z sleep 0.8
shot "$work/undone.png"
surface "$work/undone.png" "$work/undone-surface.png"
printf 'down 500 300\nup 500 300\nundo\nundo\n' >"$work/more.pms"
replay "$first" "$work/replayed-undone.png" "$work/more.pms"
same "$work/undone-surface.png" "$work/replayed-undone.png" "undo after bringing it back"
sleep 0.5
kill -KILL "$app"
wait "$app" 2>/dev/null || true
second=$(newest)
[ "$second" != "$first" ] || fail "no new session after bringing one back"
replay "$second" "$work/replayed-second.png"
same "$work/undone-surface.png" "$work/replayed-second.png" "the session that brought one back, replayed"

# 3. No starts afresh and leaves both sessions; a close marks the new one closed.
rm -f "$work/question.png"
start n
[ -f "$work/question.png" ] || fail "no question about the second killed session"
surface "$work/shot.png" "$work/fresh.png"
$convert -size "${vw}x${vh}" xc:white -fill black -draw "$controls" "$work/blank.png"
same "$work/blank.png" "$work/fresh.png" "a fresh start after No"
x_close fail
third=$(newest)
[ -e "$third/closed" ] || fail "a session closed normally is not marked closed"
[ -d "$first" ] && [ -d "$second" ] && [ ! -e "$second/closed" ] || fail "No did not leave the sessions in the folder"
# Closed last: the next start asks nothing.
rm -f "$work/question.png"
answer n &
answering=$!
x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$state" ./pelumover
kill "$answering" 2>/dev/null || true
wait "$answering" 2>/dev/null || true
[ ! -f "$work/question.png" ] || fail "asked after a session that ended by closing"
x_close fail

# 4. Switched off in the program's own configuration: nothing is recorded.
mkdir -p "$work/config/pelumover"
printf '[sessions]\nrecord=false\n' >>"$work/config/pelumover/pelumover.conf"
before=$(ls "$sessions" | wc -l)
x_start fail "$work/app" env XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$state" ./pelumover
stroke
x_close fail
[ "$(ls "$sessions" | wc -l)" = "$before" ] || fail "a session was recorded with the recording switched off"
echo "session_record_e2e: passed"
