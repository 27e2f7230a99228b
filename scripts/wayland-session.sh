# Sourced by the scripts that run the real window under Wayland: a weston
# compositor of their own, with its own runtime folder and socket, stopped
# again on exit together with everything the script adds to `pids`. Sources
# scripts/x-session.sh for `work`, `pids`, the clean-up and x_require.
#   w_session WIDTH HEIGHT BACKEND NOT_STARTED [SCALE]
# starts weston on BACKEND (headless-backend.so, or x11-backend.so inside
# the X display in DISPLAY) with the desktop in colour $w_bg and the panel
# at the top, WIDTH x HEIGHT of the window's own pixels at SCALE device
# pixels each (default 1); exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY, and
# sets `weston_pid` and `panel`, the panel's height in screenshot rows.
# Runs NOT_STARTED with the reason when weston cannot start; fails when it
# shows no desktop.
#   w_shoot FILE
# writes the whole screen as weston shows it to FILE (PNG).
#   w_pixel FILE X Y
# prints the colour of FILE there as #RRGGBB.
#   w_start FAILED DIR ARG...
# runs the program DIR/pelumover natively on Wayland with ARG... and a fresh
# configuration folder, its output (the client's protocol log among it) in
# $work/app.log, as `app` and in `pids`; waits up to 10 s for its window and
# until two screenshots agree, the last in $work/shot.png. Runs FAILED with
# the reason if it ends or shows nothing.
#   w_window FAILED
# sets the window's size as the program last told it (`gw` `gh`, in the
# window's own pixels) and what of it is seen below the panel (`vw` `vh` at
# `vx` `vy`, in screenshot pixels), found in $work/shot.png against the
# desktop's colour.
. "$(dirname "${BASH_SOURCE[0]}")/x-session.sh"
w_bg='#204080'

w_session() {
  local w=$1 h=$2 backend=$3 not_started=$4 scale=${5:-1} sock
  command -v weston >/dev/null || "$not_started" "weston is not installed (scripts/bootstrap.sh installs it)"
  export XDG_RUNTIME_DIR=$work/runtime-$scale
  export WAYLAND_DISPLAY=pelumover-test-$$-$scale
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff${w_bg#\#}
panel-position=top
locking=false
INI
  # --debug offers the screenshooter to clients.
  weston --backend="$backend" --use-pixman --width="$w" --height="$h" --scale="$scale" \
    --socket="$WAYLAND_DISPLAY" --config="$work/weston.ini" --debug >"$work/weston.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  sock=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
  for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.05; done
  [ -S "$sock" ] && kill -0 $weston_pid 2>/dev/null ||
    "$not_started" "weston could not start: $(tail -c 300 "$work/weston.log")"
  # The panel: the rows at the top of the empty desktop that are not its colour.
  for _ in $(seq 50); do
    w_shoot "$work/desktop.png"
    [ "$(w_pixel "$work/desktop.png" $((w / 2)) $((h - 1)))" = "$w_bg" ] && break
    sleep 0.1
  done
  panel=0
  while [ $panel -lt $((h * scale)) ] && [ "$(w_pixel "$work/desktop.png" $((w / 2)) $panel)" != "$w_bg" ]; do
    panel=$((panel + 1))
  done
  [ $panel -lt $((h * scale / 4)) ] || { echo "FAILED: weston shows no desktop of colour $w_bg below its panel" >&2; exit 1; }
}

w_shoot() {
  mkdir -p "$work/shots"
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work/shots"/*.png "$1"
}

w_pixel() {
  $convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1
}

w_start() {
  local failed=$1 dir=$2
  shift 2
  : >"$work/app.log"
  rm -rf "$work/config"
  # Each start records its session in a folder of its own, so a program
  # stopped by a test is never offered back to the next start.
  w_starts=$((${w_starts:-0} + 1))
  (cd "$dir" && exec env QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client XDG_CONFIG_HOME="$work/config" \
    XDG_STATE_HOME="$work/state/$w_starts" ./pelumover "$@" >"$work/app.log" 2>&1) &
  app=$!
  pids+=($app)
  for _ in $(seq 100); do
    grep -q 'set_window_geometry' "$work/app.log" && break
    kill -0 $app 2>/dev/null || "$failed" "ended at once: $(w_said)"
    sleep 0.1
  done
  grep -q 'set_window_geometry' "$work/app.log" || "$failed" "no window shown in 10 s"
  w_settle
  kill -0 $app 2>/dev/null || "$failed" "ended: $(w_said)"
}

# Waits until two screenshots half a second apart agree (10 s at most).
w_settle() {
  w_shoot "$work/shot.png"
  for _ in $(seq 20); do
    sleep 0.5
    w_shoot "$work/next.png"
    $convert "$work/shot.png" "$work/next.png" -compose difference -composite -format '%[fx:maxima]\n' info: |
      grep -qx 0 && break
    mv "$work/next.png" "$work/shot.png"
  done
}

# What the program printed itself, without the protocol log.
w_said() { grep -v '^\[' "$work/app.log" | tail -c 600; }

w_window() {
  local failed=$1 w h
  read -r w h < <($convert "$work/shot.png" -format '%w %h\n' info:)
  # The main window is the first toplevel; dialogs and popups have their own.
  local main
  main=$(grep -o 'xdg_surface@[0-9]*\.get_toplevel' "$work/app.log" | head -1 | sed 's/\..*//')
  read -r gw gh < <(grep -o "$main\.set_window_geometry([^)]*)" "$work/app.log" | tail -1 | tr -d '(),' |
    awk '{print $3, $4}')
  [ -n "${gh:-}" ] || "$failed" "no window size told"
  # The box round everything below the panel that is not the desktop.
  read -r vw vh vx vy < <($convert "$work/shot.png" -crop "${w}x$((h - panel))+0+$panel" +repage \
    -bordercolor "$w_bg" -border 1 -fuzz 0 -trim -format '%w %h %X %Y\n' info: 2>/dev/null | tr -d '+')
  vx=$((vx - 1))
  vy=$((vy - 1 + panel))
}
