# Sourced by the scripts that run the real window: an X server of their own
# (Xvfb) with openbox, stopped again on exit together with everything the
# script adds to `pids`. After sourcing, `work` is a scratch folder that is
# removed on exit.
#   x_session WIDTH HEIGHT NOT_STARTED
# starts the session and exports DISPLAY; when Xvfb cannot start it runs
# NOT_STARTED with the reason (e.g. a function that skips the test).
work=$(mktemp -d)
pids=()
x_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap x_cleanup EXIT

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
