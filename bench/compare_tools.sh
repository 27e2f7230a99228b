#!/usr/bin/env bash
# Times the filters beside the closest operations of libvips and ImageMagick
# on the same 1920 x 1080 pixels, each against a plain copy of the image in
# the same run, and prints the ratios. The tools run as programs on files in
# their own uncompressed formats (.v and .mpc), best of several runs, so
# their figures include start-up and file work; the filters' figures come
# from the benchmark, in process.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/convert-im6.q16 ] || command -v magick >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y "${need[@]}"
fi
IM=/usr/bin/convert-im6.q16
[ -x "$IM" ] || IM="$(command -v magick)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target pelumover_filter_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$IM" -size 1920x1080 xc: +noise Random -depth 8 "$work/in.png"
vips copy "$work/in.png" "$work/in.v"
"$IM" "$work/in.png" "$work/in.mpc"

# Best wall time in milliseconds of a command, over 7 runs.
best() {
  local b=999999999 s e t
  for _ in 1 2 3 4 5 6 7; do
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    t=$(( (e - s) / 1000 )); [ $t -lt $b ] && b=$t
  done
  echo "scale=3; $b / 1000" | bc
}

csv="$work/bench.csv"
build/bench/pelumover_filter_bench --benchmark_format=csv --benchmark_min_time=0.3 \
  --benchmark_filter='CopyImageIntoBuffer|BM_Filter/(1|5|24|25|29|30|31|33)$' 2>/dev/null >"$csv"
ours() { awk -F, -v n="\"$1\"" '$1 == n { print $4 }' "$csv"; }  # cpu_time, in ms
ours_copy=$(ours BM_CopyImageIntoBuffer)

vips_copy=$(best vips copy "$work/in.v" "$work/out.v")
im_copy=$(best "$IM" "$work/in.mpc" "$work/out.mpc")

printf '%-22s %10s %8s %10s %8s %10s %8s\n' operation pelumover x-copy libvips x-copy imagemagick x-copy
printf '%-22s %10.3f %8s %10.3f %8s %10.3f %8s\n' "plain copy (ms)" "$ours_copy" 1 "$vips_copy" 1 "$im_copy" 1
row() {  # name, filter number, vips arguments..., --, ImageMagick arguments...
  local name=$1 g=$2; shift 2
  local va=() ia=()
  while [ "$1" != -- ]; do va+=("$1"); shift; done; shift
  ia=("$@")
  local o v i
  o=$(ours "BM_Filter/$g")
  v=$(best vips "${va[0]}" "$work/in.v" "$work/out.v" "${va[@]:1}")
  i=$(best "$IM" "$work/in.mpc" "${ia[@]}" "$work/out.mpc")
  printf '%-22s %10.3f %8.2f %10.3f %8.2f %10.3f %8.2f\n' "$name (g$g)" "$o" "$(echo "$o / $ours_copy" | bc -l)" \
    "$v" "$(echo "$v / $vips_copy" | bc -l)" "$i" "$(echo "$i / $im_copy" | bc -l)"
}
row greyscale 1 colourspace b-w -- -colorspace Gray
row invert 24 invert -- -negate
row mirror 30 flip horizontal -- -flop
row "turn 90" 31 rot d90 -- -rotate 90
row "turn 180" 33 rot d180 -- -rotate 180
row "enlarge 2x" 5 zoom 2 2 -- -sample 200%
row "reduce half" 29 subsample 2 2 -- -sample 50%
row "brightness curve" 25 gamma --exponent 0.8 -- -gamma 1.25
