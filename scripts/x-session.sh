# Sourced by the scripts that run the real window: an X server of their own
# (Xvfb) with openbox, stopped again on exit together with everything the
# script adds to `pids`. After sourcing, `work` is a scratch folder that is
# removed on exit.
#   x_session WIDTH HEIGHT NOT_STARTED
# starts the session and exports DISPLAY; when Xvfb cannot start it runs
# NOT_STARTED with the reason (e.g. a function that skips the test).
#   x_require SKIP FAILED TOOL...
# runs SKIP when there is no X server to start, FAILED when a TOOL is
# missing, and sets `convert` to ImageMagick's own convert, not a stand-in
# earlier in PATH.
#   x_start FAILED DIR COMMAND...
# runs COMMAND (the program) in DIR with its output added to $work/app.log,
# as `app` and in `pids`; waits up to 10 s for its main window to show and
# gives the window manager a second to frame it, then sets `wid`, the client
# area on the screen (`cx` `cy` `cw` `ch`) and the frame's extents around it
# (`el` `er` `et` `eb`). Runs FAILED "no window" when none shows.
#   x_close FAILED
# clicks the close button at the right of the frame's title bar, then x_end.
#   x_end FAILED WHAT
# waits up to 5 s for `app` to end with status 0 after WHAT asked it to,
# answering No (close without saving) when the program asks about a changed
# picture; runs FAILED with the reason if it does not end so.
#   x_dialogs
# prints the visible file dialogs (found by their titles), or nothing.
#   x_accept_name FAILED NAME
# types NAME into the file dialog in front, in place of what it holds (an
# empty NAME keeps what it holds), and presses Return until the dialog goes:
# a first Return may only take the name the completer offers. Runs FAILED
# when the dialog stays.
#   x_box
# prints the first visible window of `app` other than its main window (a
# box or a dialog), or nothing.
#   x_test WIDTH HEIGHT PROGRAM [TOOL...]
# the usual start of a real-input test: `skip` (exit 77) and `fail` (exit 1),
# the tools every such test uses and TOOL..., a WIDTH x HEIGHT session, and
# PROGRAM copied to $work/app/pelumover.
work=$(mktemp -d)
pids=()
x_cleanup() {
  # Only what this shell has not waited for yet: the number of a program
  # already waited for may have been given to another process since.
  local live=" $(jobs -p | tr '\n' ' ') " p
  for p in "${pids[@]}"; do
    [[ $live == *" $p "* ]] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap x_cleanup EXIT

x_require() {
  local skip=$1 failed=$2 t
  shift 2
  command -v Xvfb >/dev/null || "$skip" "no X server here (Xvfb is not installed; scripts/bootstrap.sh installs it)"
  for t in "$@"; do
    command -v "$t" >/dev/null || "$failed" "$t is missing: run scripts/bootstrap.sh"
  done
  convert=/usr/bin/convert
  [ -x $convert ] || convert=$(command -v convert) || "$failed" "convert is missing: run scripts/bootstrap.sh"
}

x_session() {
  local w=$1 h=$2 not_started=$3
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || "$not_started" "Xvfb could not start: $(head -c 300 "$work/xvfb.log")"
  export DISPLAY=:$(tr -d '\n' <"$work/display")
  export QT_QPA_PLATFORM=xcb  # the real X window, whatever the caller set
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 0.5
}

x_start() {
  local failed=$1 dir=$2 info
  shift 2
  # Each start records its session in a folder of its own (under $x_state,
  # default $work/state), so a program stopped by a test is never offered
  # back to the next start.
  x_starts=$((${x_starts:-0} + 1))
  (cd "$dir" && export XDG_STATE_HOME="${x_state:-$work/state}/$x_starts" && exec "$@" >>"$work/app.log" 2>&1) &
  app=$!
  pids+=($app)
  wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pelumover1\.3$' | head -1) || "$failed" "no window"
  sleep 1
  info=$(xwininfo -id "$wid")
  cx=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  cy=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  cw=$(awk '/Width:/ {print $2}' <<<"$info")
  ch=$(awk '/Height:/ {print $2}' <<<"$info")
  read -r el er et eb < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
}

x_dialogs() { xdotool search --onlyvisible --name '^(開く|名前を付けて保存|Open|Save As)$' 2>/dev/null || true; }

x_accept_name() {
  local failed=$1 name=$2
  if [ -n "$name" ]; then
    xdotool key ctrl+a sleep 0.1 type --delay 30 "$name"
    sleep 0.3
  fi
  for _ in 1 2 3; do
    xdotool key Return
    for _ in $(seq 10); do [ -z "$(x_dialogs)" ] && break; sleep 0.1; done
    [ -z "$(x_dialogs)" ] && break
  done
  [ -z "$(x_dialogs)" ] || "$failed" "the file dialog stayed open on $name"
}

# The brush and filter menus show a picture on each item, which makes their
# items taller than the others': the height of an item of menu N of the bar.
x_item_heights=(22 36 22 36 22)
x_item_counts=(0 33 0 46 0)  # the items of the menus that break into columns
# The middle of item INDEX (from 0) of menu N of the bar, open as the popup
# "W H X Y": a menu taller than the screen breaks into columns of equal
# width, read down each column and then the next. Prints "X Y".
x_menu_item() {  # x_menu_item "W H X Y" N INDEX
  local w h x y ih=${x_item_heights[$2]} n=${x_item_counts[$2]} rows cols colw
  read -r w h x y <<<"$1"
  rows=$((h / ih))
  cols=1
  [ "$n" -gt "$rows" ] && cols=$(((n + rows - 1) / rows))
  colw=$((w / cols))
  echo $((x + $3 / rows * colw + (colw < 100 ? colw / 2 : 50))) $((y + ih / 2 + ih * ($3 % rows)))
}

x_box() {
  xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -1 || true
}

x_end() {
  local failed=$1 what=$2 box answered=
  for _ in $(seq 50); do
    kill -0 "$app" 2>/dev/null || break
    box=$(x_box)
    if [ -n "$box" ] && [ "$box" != "$answered" ]; then
      sleep 0.3
      xdotool windowactivate --sync "$box" 2>/dev/null || true
      xdotool key n
      answered=$box
    fi
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null && "$failed" "still running after $what"
  wait "$app" || "$failed" "ended with status $?: $(tail -c 600 "$work/app.log")"
}

x_close() {
  xdotool mousemove $((cx + cw + er - 12)) $((cy - et + et / 2)) sleep 0.2 click 1
  x_end "$1" "the close button"
}

x_test() {
  local w=$1 h=$2 program=$3
  shift 3
  skip() { echo "SKIPPED: $*"; exit 77; }
  fail() { echo "FAILED: $*" >&2; exit 1; }
  x_require skip fail openbox xdotool xwininfo xprop import "$@"
  x_session "$w" "$h" skip
  mkdir "$work/app"
  cp "$program" "$work/app/pelumover"
}
