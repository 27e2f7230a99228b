#!/usr/bin/env bash
# The manual pages say what the programs and the README say: pelumover.1
# lists exactly the options of `pelumover --help`; pelumover-script.1 has
# the runner's usage lines, exactly the options and commands of the README's
# runner section, its menu names and the settings' places. Exits 77 (skipped)
# where man is not installed.
#   tests/man_pages.sh PROGRAM RUNNER SOURCE_DIR
set -euo pipefail
prog=${1:?usage: man_pages.sh PROGRAM RUNNER SOURCE_DIR}
runner=${2:?usage: man_pages.sh PROGRAM RUNNER SOURCE_DIR}
src=${3:?usage: man_pages.sh PROGRAM RUNNER SOURCE_DIR}
command -v man >/dev/null && command -v col >/dev/null || { echo "SKIPPED: no man or col here"; exit 77; }
fails=0
fail() { echo "FAILED: $*" >&2; fails=1; }

render() {  # the page as plain text, one line per line, unhyphenated
  MANWIDTH=200 LC_ALL=C.UTF-8 MAN_KEEP_FORMATTING= man --nh --nj -l "$1" 2>"$work/warn" | col -b
  [ ! -s "$work/warn" ] || fail "$1: $(head -3 "$work/warn")"
}
section() {  # section NAME < page: the lines of that section
  awk -v s="$1" '/^[A-Z][A-Z ]*$/ { on = ($0 == s); next } on'
}
squeezed() { tr -s ' \t' ' ' | sed 's/^ //; s/ $//'; }
same() {  # same WHAT A B: the word lists A and B hold the same words
  local a b
  a=$(tr ' ' '\n' <<<"$2" | sed '/^$/d' | sort -u | tr '\n' ' ')
  b=$(tr ' ' '\n' <<<"$3" | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$a" = "$b" ] || fail "$1 differ: [$a] against [$b]"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# pelumover.1 against --help.
render "$src/data/man/pelumover.1" >"$work/p.txt"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" --help)
same "options of pelumover --help and pelumover.1" \
  "$(grep -E '^ +-' <<<"$help" | grep -oE -- '--?[a-z]+' | tr '\n' ' ')" \
  "$(section OPTIONS <"$work/p.txt" | grep -E '^ {7}-' | grep -oE -- '(^|[ ,])--?[a-z]+' | tr -d ' ,' | tr '\n' ' ')"

# pelumover-script.1 against the README's runner section and the runner.
render "$src/data/man/pelumover-script.1" >"$work/s.txt"
awk '/^## The script runner/ { r = 1 } r && /^```$/ { if (b) exit; b = 1; next } b' "$src/README.md" >"$work/readme"
[ -s "$work/readme" ] || fail "no runner block in the README"
synopsis=$(section SYNOPSIS <"$work/s.txt" | squeezed)
while read -r line; do
  grep -qxF -- "$line" <<<"$synopsis" || fail "the synopsis lacks '$line': $synopsis"
done < <(grep '^pelumover-script' "$work/readme" | squeezed)
usage=$({ "$runner" --bogus 2>&1 >/dev/null || true; } | sed -n 's/^usage: //p')
grep -qxF -- "$usage" <<<"$synopsis" || fail "the synopsis lacks the runner's own usage '$usage'"

same "options of the README and pelumover-script.1" \
  "$(grep -oE '^ +--[a-z]+' "$work/readme" | tr -d ' ' | tr '\n' ' ')" \
  "$(section OPTIONS <"$work/s.txt" | grep -oE '^ {7}--[a-z]+' | tr -d ' ' | tr '\n' ' ')"
# A command line of the README: its forms separated by " | ", each starting
# with the command's name; the text after two spaces tells what it does.
words() { sed -E 's/  .*//; s/ \| /\n/g' | awk '{ print $1 }' | tr '\n' ' '; }
same "commands of the README and pelumover-script.1" \
  "$(grep -E '^[a-z]' "$work/readme" | grep -v '^pelumover-script' | words)" \
  "$(section COMMANDS <"$work/s.txt" | grep -E '^ {7}[a-z]' | sed -E 's/^ {7}//; s/^(button|time T) .*/\1/' | words)"
# Every menu name and menu the README lists.
names=$(tr '\n' ' ' <"$work/readme" | grep -oE '\((i1|mnu)[^)]*\)' | tr -d '(),' | tr -s ' ')
[ -n "$names" ] || fail "no menu names in the README"
page=$(tr '\n' ' ' <"$work/s.txt" | squeezed)
for n in $names; do
  grep -qE -- "(^|[ (])$n[,) ]" <<<"$page" || fail "pelumover-script.1 does not name $n"
done

# Both pages and the README tell the same places for the settings.
for place in '$XDG_CONFIG_HOME/pelumover' 'share/pelumover/installed' '~/.config/pelumover'; do
  grep -qF -- "$place" "$src/README.md" || fail "the README does not name $place"
  grep -qF -- "$place" "$work/p.txt" || fail "pelumover.1 does not name $place"
done
grep -qF -- '--dir' "$work/s.txt" && grep -qF 'DIR/pic-ini.dat' "$work/s.txt" || fail "pelumover-script.1 does not tell where --dir puts the settings"
[ $fails -eq 0 ] && echo PASSED
exit $fails
