#!/usr/bin/env bash
# The program's own options, with no display at all: --help and --version
# print and exit 0, an unknown option prints the usage and exits 2, and none
# of them opens a window (with no display, opening one fails).
#   tests/program_options.sh PROGRAM VERSION
set -uo pipefail
prog=${1:?usage: program_options.sh PROGRAM VERSION}
version=${2:?usage: program_options.sh PROGRAM VERSION}
fails=0

# arguments | status | stream | text the stream holds
cases=(
  "--help|0|out|使い方: pelumover"
  "-h|0|out|使い方: pelumover"
  "--version|0|out|pelumover $version"
  "-v|0|out|pelumover $version"
  "--bogus|2|err|使い方: pelumover"
  "-x|2|err|不明なオプションです: -x"
  "picture.bmp --help|0|out|使い方: pelumover"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want stream text <<<"$c"
  # shellcheck disable=SC2086  # the arguments are split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" $args >out 2>err
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAILED: '$args' exits $got, not $want" >&2
    fails=1
  elif ! grep -qF -- "$text" "$stream"; then
    echo "FAILED: '$args' does not print '$text' on std$stream: $(head -c 300 "$stream")" >&2
    fails=1
  fi
done
rm -f out err
[ $fails -eq 0 ] && echo PASSED
exit $fails
