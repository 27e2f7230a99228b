#!/usr/bin/env bash
# Runs one fixed set of scripts through two builds of the script runner and
# compares every picture they save, byte for byte: every brush at widths 1, 10
# and 100 in two colour modes, every filter over a painting (on the whole
# image and on a shrunk extent), and undo and redo through a stroke and a
# filter. An optimisation must leave all of them unchanged.
#
#   bench/same-images.sh OLD_RUNNER NEW_RUNNER
#
# The brushes and filters are those of NEW_RUNNER's menus (--items).
# Prints the pictures that differ and exits 1 if any does.
set -euo pipefail
old=$(realpath "$1") new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screen=(--screen 900 700)
# The brushes (f0, f1, ...) and filters (g1, g2, ...) of the new runner's menus.
brushes=$("$new" --items fude | cut -f1)
filters=$("$new" --items gazou | cut -f1)
[ -n "$brushes" ] && [ -n "$filters" ] || { echo "$new lists no brushes or no filters" >&2; exit 1; }

stroke() {  # a zig-zag with the clock moving, as a hand draws
  local cs=0 x y
  echo "time 36000"; echo "down 60 80"
  for i in $(seq 1 40); do
    cs=$((cs + 3)); x=$((60 + i * 17)); y=$((80 + (i % 5) * 37 + i * 9))
    printf 'time %d.%02d\nmove %d %d\n' $(((3600000 + cs) / 100)) $(((3600000 + cs) % 100)) "$x" "$y"
  done
  echo "up $x $y"
  for i in 1 2 3; do
    cs=$((cs + 20))
    printf 'time %d.%02d\nmove %d %d\n' $(((3600000 + cs) / 100)) $(((3600000 + cs) % 100)) "$((x + i))" "$y"
  done
}

painting() {
  printf 'slider 1 235\nslider 2 220\nslider 3 180\nmenu chback\nmenu fu20\nmenu f0\n'
  printf 'slider 1 210\nslider 2 40\nslider 3 40\ndrag 20 40 820 170 60\n'
  printf 'menu i4\nmenu fu10\nmenu f9\n'; stroke
  printf 'menu i1\nslider 1 30\nslider 2 170\nslider 3 70\nmenu fu15\nmenu f3\ndrag 30 600 800 420 50\n'
  printf 'menu f28\ndown 450 350\nup 450 350\n'
}

cases=()
for mode in i4 i8; do
  for f in $brushes; do
    b=${f#f}
    for w in 1 10 100; do
      n=brush-$mode-$b-$w
      { printf 'menu %s\nslider 1 200\nslider 2 60\nslider 3 30\nmenu fu%s\nmenu f%s\n' "$mode" "$w" "$b"
        stroke; echo "save $work/OUT/$n.bmp"; } >"$work/$n.pms"
      cases+=("$n")
    done
  done
done
for item in $filters; do
  g=${item#g}
  n=filter-$g
  { painting; echo "menu g$g"; echo "save $work/OUT/$n.bmp"
    echo "menu g$g"; echo "save $work/OUT/$n-twice.bmp"; } >"$work/$n.pms"
  cases+=("$n")
  n=filter-extent-$g
  { painting; echo "menu g29"; echo "menu g29"; echo "menu g$g"; echo "save $work/OUT/$n.bmp"; } >"$work/$n.pms"
  cases+=("$n")
done
n=undo
{ painting; echo "menu g31"; echo "menu f10"; echo "menu fu100"; stroke; echo "save $work/OUT/undo-0.bmp"
  echo undo; echo "save $work/OUT/undo-1.bmp"; echo undo; echo "save $work/OUT/undo-2.bmp"
  echo redo; echo "save $work/OUT/undo-3.bmp"; echo redo; echo "save $work/OUT/undo-4.bmp"
  echo undo; echo undo; echo undo; echo "save $work/OUT/undo-5.bmp"; } >"$work/$n.pms"
cases+=("$n")

for side in old new; do
  runner=${!side}
  mkdir -p "$work/$side"
  for n in "${cases[@]}"; do
    sed "s#$work/OUT#$work/$side#" "$work/$n.pms" | (cd "$work" && "$runner" "${screen[@]}" --dir "$work/$side" >/dev/null)
  done
done
bad=0 count=0
for f in "$work/old"/*.bmp; do
  count=$((count + 1))
  if ! cmp -s "$f" "$work/new/$(basename "$f")"; then echo "differs: $(basename "$f")"; bad=1; fi
done
[ "$(ls "$work/new"/*.bmp | wc -l)" = "$count" ] || { echo "the two runs saved different sets of pictures"; bad=1; }
echo "$count pictures compared"
exit $bad
