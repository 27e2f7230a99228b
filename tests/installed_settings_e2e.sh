#!/usr/bin/env bash
# An installed window program under Xvfb with openbox keeps its settings in
# the user's configuration folder, never beside itself, even where it could
# write there (as root): an old pic-ini.dat beside it is read while the
# user's folder holds none and stays as it was; the next start reads the
# user's file. Exits 77 (skipped) only when no X server can be started.
#   tests/installed_settings_e2e.sh PROGRAM        an installed program (PREFIX/bin/pelumover)
#   tests/installed_settings_e2e.sh --install BUILD_DIR
#                                                  installs BUILD_DIR into a scratch prefix first
set -euo pipefail
. "$(dirname "$0")/../scripts/x-session.sh"
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

if [ "${1:-}" = --install ]; then
  build=${2:?usage: installed_settings_e2e.sh --install BUILD_DIR}
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(tail -5 "$work/install.log")"
  for f in bin/pelumover bin/pelumover-script share/pelumover/installed share/doc/pelumover/copyright \
           share/man/man1/pelumover.1.gz share/man/man1/pelumover-script.1.gz; do
    [ -f "$work/prefix/$f" ] || fail "cmake --install left out $f"
  done
  prog=$work/prefix/bin/pelumover
else
  prog=$(realpath "${1:?usage: installed_settings_e2e.sh PROGRAM | --install BUILD_DIR}")
fi
bin=$(dirname "$prog")
[ -w "$bin" ] || fail "$bin cannot be written: the check needs a folder the program could write"

x_require skip fail openbox xdotool xwininfo xprop
x_session 1024 768 skip
config=$work/config/pelumover

run() {  # one start and a close through the window's close button
  x_start fail "$bin" env XDG_CONFIG_HOME="$work/config" HOME="$work/home" "$prog"
  x_close fail
}

# Grey 100,100,100, width 5, mode 1, the mist brush, white background.
old='100,100,100,5,1,5,,,16777215'
printf '%s\r\n' "$old" >"$bin/pic-ini.dat"
cp "$bin/pic-ini.dat" "$work/old"
listing() { ls -A "$bin"; }
before=$(listing)

run
[ -f "$config/pic-ini.dat" ] || fail "no settings in $config after a close; beside the program: $(listing | tr '\n' ' ')"
cmp -s "$work/old" "$config/pic-ini.dat" ||
  fail "the old settings beside the program were not carried over: $(tr -d '\r' <"$config/pic-ini.dat")"
cmp -s "$work/old" "$bin/pic-ini.dat" || fail "the program wrote beside itself: $(tr -d '\r' <"$bin/pic-ini.dat")"
[ "$(listing)" = "$before" ] || fail "new files beside the program: $(listing | tr '\n' ' ')"

# The user's file, not the old one, is read from now on.
mine='10,20,30,7,2,9,,,255'
printf '%s\r\n' "$mine" >"$config/pic-ini.dat"
run
[ "$(tr -d '\r' <"$config/pic-ini.dat")" = "$mine" ] ||
  fail "the second start did not keep the user's settings: $(tr -d '\r' <"$config/pic-ini.dat")"
cmp -s "$work/old" "$bin/pic-ini.dat" || fail "the program wrote beside itself on the second start"
[ "$(listing)" = "$before" ] || fail "new files beside the program: $(listing | tr '\n' ' ')"
rm -f "$bin/pic-ini.dat"
echo "PASSED"
