#!/usr/bin/env bash
# What a filter recorded for undo costs through the script runner, back to
# back, beside the filter alone and one copy of the image: the runner paints
# a picture, then runs the same filter N times in a row (each one a step of
# the undo history); the time of a script that only paints is taken off and
# the rest divided by N. The filter alone and the copy come from
# pelumover_filter_bench in the same run, in turns with the runner.
#
#   bench/filter_steps.sh [-b BUILD] [-o RUNNER] [-n N] [-r ROUNDS] [FILTER ...]
#
# -o RUNNER: another build of the script runner, timed the same way in the
# same rounds (an "other_ms" column), to compare two builds side by side.
# Defaults: build/, 40 filters a script, 3 rounds (the median is shown), the
# filters of dot width 1 that keep the extent. Prints one row per filter:
# the runner's ms per filter, the filter alone, the copy, the limit
# (3 x alone + copy) and the runner's figure over the limit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
n=40
rounds=3
other=
while getopts b:o:n:r: opt; do
  case $opt in
    b) build=$OPTARG ;;
    o) other=$OPTARG ;;
    n) n=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
filters=("$@")
[ ${#filters[@]} -gt 0 ] || filters=(1 2 3 4 9 10 11 12 13 14 15 16 17 18 19 20 24 25 26 27 28 30 31 32 33)
runner=$build/pelumover-script
bench=$build/bench/pelumover_filter_bench
for f in "$runner" "$bench"; do
  [ -x "$f" ] || { echo "filter_steps: no $f (build it first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The picture: wide strokes of a few brushes and colours over the screen.
{
  for s in "0 40 200 40 40" "9 100 40 90 210" "3 20 30 170 70" "28 60 250 200 20" "33 30 120 60 160"; do
    # shellcheck disable=SC2086 # the words of one stroke
    set -- $s
    printf 'menu fu%s\nmenu f%s\nslider 1 %s\nslider 2 %s\nslider 3 %s\n' "$2" "$1" "$3" "$4" "$5"
    for k in 0 1 2; do
      printf 'drag %d %d %d %d 60\n' $((100 + 300 * k)) $((100 + 250 * k)) $((1800 - 200 * k)) $((980 - 300 * k))
    done
  done
} >"$work/paint.pms"

run_ns() {  # the nanoseconds runner $1 takes for script $2
  local t0 t1 r=$1
  shift
  t0=$(date +%s%N)
  "$r" --screen 1920 1080 --dir "$work" "$1" >/dev/null
  t1=$(date +%s%N)
  echo $((t1 - t0))
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-7s %-12s %-11s %-9s %-10s %-11s %s\n' filter runner_ms alone_ms copy_ms limit_ms over_limit other_ms
for g in "${filters[@]}"; do
  { cat "$work/paint.pms"; for _ in $(seq "$n"); do echo "menu g$g"; done; } >"$work/steps.pms"
  per=() alone=() copy=() others=()
  per_filter() {  # runner $1: ms per filter of this round
    local base with
    base=$(run_ns "$1" "$work/paint.pms")
    with=$(run_ns "$1" "$work/steps.pms")
    awk -v a="$with" -v b="$base" -v n="$n" 'BEGIN { printf "%.4f", (a - b) / n / 1e6 }'
  }
  for _ in $(seq "$rounds"); do
    per+=("$(per_filter "$runner")")
    [ -z "$other" ] || others+=("$(per_filter "$other")")
    out=$("$bench" --benchmark_filter="BM_CopyImageIntoBuffer|BM_Filter/$g\$" --benchmark_format=csv 2>/dev/null)
    alone+=("$(echo "$out" | awk -F, -v g="\"BM_Filter/$g\"" '$1 == g { print $3 }')")
    copy+=("$(echo "$out" | awk -F, '$1 == "\"BM_CopyImageIntoBuffer\"" { print $3 }')")
  done
  r=$(printf '%s\n' "${per[@]}" | median)
  a=$(printf '%s\n' "${alone[@]}" | median)
  c=$(printf '%s\n' "${copy[@]}" | median)
  o=-
  [ -z "$other" ] || o=$(printf '%s\n' "${others[@]}" | median)
  awk -v g="g$g" -v r="$r" -v a="$a" -v c="$c" -v o="$o" 'BEGIN {
    lim = 3 * a + c
    printf "%-7s %-12.3f %-11.3f %-9.3f %-10.3f %-11.2f %s\n", g, r, a, c, lim, r / lim, o
  }'
done
