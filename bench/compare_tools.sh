#!/usr/bin/env bash
# Prints two tables, both at 1920 x 1080.
#
# Filters beside the closest operations of libvips and ImageMagick on the same
# pixels, each against a plain copy of the image in the same run, as ratios.
# Each side times only the operation: the filters come from the benchmark, in
# process; libvips reports the time of its own pipeline (--vips-progress,
# "done in"), best of several runs, on its uncompressed format; ImageMagick
# repeats the operation in one process (-bench) on its memory-mapped pixel
# cache (.mpc) and reports the rate.
#
# Files: the open and save commands (BMP and JPEG at quality 80; saves also
# as PNG and lossless WebP) beside the
# same decode and encode done with the image library directly (the plain rows
# of the file benchmark) and beside libvips and ImageMagick opening the very
# files the commands open and saving the same pixels, each as a ratio to the
# plain codec. libvips is timed in process by bench/vips_files.cpp, best of
# several runs with its operation cache off: decoding every pixel into memory
# (sequential access, its fast way for one pass), or writing the file from
# pixels in memory. ImageMagick repeats the whole command in one process
# (-bench): reading the file into its pixel cache, or writing it from .mpc.
#
# Both tools run once on all cores, as they do by default, and once on one
# thread, as the filters and the codec do.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v vips >/dev/null || need+=(libvips-tools)
command -v pkg-config >/dev/null || need+=(pkg-config)
pkg-config --exists vips 2>/dev/null || need+=(libvips-dev)
[ -x /usr/bin/convert-im6.q16 ] || command -v magick >/dev/null || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y "${need[@]}"
fi
IM=/usr/bin/convert-im6.q16
[ -x "$IM" ] || IM="$(command -v magick)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target pelumover_filter_bench pelumover_file_bench >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$IM" -size 1920x1080 xc: +noise Random -depth 8 "$work/in.png"
vips copy "$work/in.png" "$work/in.v"
"$IM" "$work/in.png" "$work/in.mpc"

# libvips: the best of 7 runs of its own timing, in milliseconds. $1 is the
# thread count (0: all cores), then the operation and its arguments.
vips_ms() {
  local n=$1 op=$2 b="" t; shift 2
  local conc=(); [ "$n" -gt 0 ] && conc=(--vips-concurrency="$n")
  for _ in 1 2 3 4 5 6 7; do
    t=$(vips "$op" "$work/in.v" "$work/out.v" "$@" "${conc[@]}" --vips-progress 2>&1 | tr '\r' '\n' |
        sed -n 's/.*done in \([0-9.]*\)s.*/\1/p' | tail -1)
    [ -n "$t" ] || { echo "vips $op gave no timing" >&2; exit 1; }
    b=$(awk -v t="$t" -v b="$b" 'BEGIN { t *= 1000; print (b == "" || t < b + 0) ? t : b }')
  done
  echo "$b"
}
# ImageMagick: 30 repetitions in one process; milliseconds per repetition on
# one thread ($1 = 1) or at the best thread count ($1 = 0).
im_ms() {
  local n=$1; shift
  "$IM" "$work/in.mpc" -bench 30 "$@" null: 2>&1 |
    awk -v one="$n" '/Performance\[/ { split($0, a, /[][]/); th = a[2]; ips = $3; sub(/ips/, "", ips);
                       ms = 1000 / ips; if (one == 1 && th != 1) next; if (best == "" || ms < best) best = ms }
                     END { printf "%.3f", best }'
}

csv="$work/bench.csv"
build/bench/pelumover_filter_bench --benchmark_format=csv --benchmark_repetitions=5 --benchmark_min_time=0.3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_filter='CopyImageIntoBuffer|BM_Filter/(1|5|24|25|29|30|31|33)$' 2>/dev/null >"$csv"
ours() { awk -F, -v n="\"$1_median\"" '$1 == n { print $3 }' "$csv"; }  # median real time, in ms
ours_copy=$(ours BM_CopyImageIntoBuffer)

vips_copy=$(vips_ms 0 copy); vips_copy1=$(vips_ms 1 copy)
im_copy=$(im_ms 0); im_copy1=$(im_ms 1)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
fmt='%-22s %9s %6s | %9s %6s %9s %6s | %9s %6s %9s %6s\n'
printf "$fmt" "ms (x own copy)" pelumover "" libvips "" "vips 1t" "" imagemagick "" "im 1t" ""
printf "$fmt" "plain copy" "$ours_copy" 1 "$vips_copy" 1 "$vips_copy1" 1 "$im_copy" 1 "$im_copy1" 1
row() {  # name, filter number, vips operation and arguments..., --, ImageMagick arguments...
  local name=$1 g=$2; shift 2
  local va=() ia=()
  while [ "$1" != -- ]; do va+=("$1"); shift; done; shift
  ia=("$@")
  local o v v1 i i1
  o=$(ours "BM_Filter/$g")
  v=$(vips_ms 0 "${va[@]}"); v1=$(vips_ms 1 "${va[@]}")
  i=$(im_ms 0 "${ia[@]}"); i1=$(im_ms 1 "${ia[@]}")
  printf "$fmt" "$name (g$g)" "$o" "$(ratio "$o" "$ours_copy")" "$v" "$(ratio "$v" "$vips_copy")" \
    "$v1" "$(ratio "$v1" "$vips_copy1")" "$i" "$(ratio "$i" "$im_copy")" "$i1" "$(ratio "$i1" "$im_copy1")"
}
row greyscale 1 colourspace b-w -- -colorspace Gray
row invert 24 invert -- -negate
row mirror 30 flip horizontal -- -flop
row "turn 90" 31 rot d90 -- -rotate 90
row "turn 180" 33 rot d180 -- -rotate 180
row "enlarge 2x" 5 zoom 2 2 -- -sample 200%
row "reduce half" 29 subsample 2 2 -- -sample 50%
row "brightness curve" 25 gamma --exponent 0.8 -- -gamma 1.25

# ---- Files ----

build/bench/pelumover_file_bench --write-pictures="$work" 2>/dev/null
vips copy "$work/picture.bmp" "$work/pixels.v"
"$IM" "$work/picture.bmp" "$work/pixels.mpc"

fcsv="$work/files.csv"
# Repetitions interleaved, so that each command and its codec row see the same load.
build/bench/pelumover_file_bench --benchmark_format=csv --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  --benchmark_filter='BM_(OpenCommand/|PlainDecode/|PlainDecodeStraight|SaveCommand/|PlainEncodeReplacingWhole/)' 2>/dev/null >"$fcsv"
file_ours() { awk -F, -v n="\"$1_median\"" '$1 == n { printf "%.3f", $3 }' "$fcsv"; }

c++ -O2 -std=c++20 bench/vips_files.cpp -o "$work/vips_files" $(pkg-config --cflags --libs vips)
# libvips: $1 is the thread count (0: all cores), then open FILE or save IN OUT.
vips_file_ms() {
  local n=$1; shift
  if [ "$n" -gt 0 ]; then VIPS_CONCURRENCY=$n "$work/vips_files" "$@" 7; else "$work/vips_files" "$@" 7; fi
}
# ImageMagick: 10 repetitions of the whole command in one process, as im_ms;
# $2 is the file read, then the rest of the command.
im_file_ms() {
  local n=$1 in=$2; shift 2
  "$IM" "$in" -bench 10 "$@" 2>&1 |
    awk -v one="$n" '/Performance\[/ { split($0, a, /[][]/); th = a[2]; ips = $3; sub(/ips/, "", ips);
                       ms = 1000 / ips; if (one == 1 && th != 1) next; if (best == "" || ms < best) best = ms }
                     END { printf "%.3f", best }'
}

echo
ffmt='%-14s %9s %6s | %9s | %9s %6s %9s %6s | %9s %6s %9s %6s\n'
printf "$ffmt" "ms (x codec)" pelumover "" codec libvips "" "vips 1t" "" imagemagick "" "im 1t" ""
file_row() {  # name, command row, codec row, vips arguments..., --, ImageMagick arguments...
  local name=$1 ours_row=$2 codec_row=$3; shift 3
  local va=() ia=()
  while [ "$1" != -- ]; do va+=("$1"); shift; done; shift
  ia=("$@")
  local o c v v1 i i1
  o=$(file_ours "$ours_row"); c=$(file_ours "$codec_row")
  v=$(vips_file_ms 0 "${va[@]}"); v1=$(vips_file_ms 1 "${va[@]}")
  i=$(im_file_ms 0 "${ia[@]}"); i1=$(im_file_ms 1 "${ia[@]}")
  printf "$ffmt" "$name" "$o" "$(ratio "$o" "$c")" "$c" "$v" "$(ratio "$v" "$c")" "$v1" "$(ratio "$v1" "$c")" \
    "$i" "$(ratio "$i" "$c")" "$i1" "$(ratio "$i1" "$c")"
}
file_row "open bmp" BM_OpenCommand/0 BM_PlainDecode/0 open "$work/picture.bmp" -- "$work/picture.bmp" null:
# The JPEG is opened through libjpeg-turbo directly, so its codec column is that call.
file_row "open jpeg 80" BM_OpenCommand/1 BM_PlainDecodeStraight open "$work/picture.jpg" -- "$work/picture.jpg" null:
file_row "save bmp" BM_SaveCommand/0 BM_PlainEncodeReplacingWhole/0 save "$work/pixels.v" "$work/out.bmp" -- \
  "$work/pixels.mpc" -type TrueColor "BMP3:$work/out.bmp"
file_row "save jpeg 80" BM_SaveCommand/1 BM_PlainEncodeReplacingWhole/1 save "$work/pixels.v" "$work/out.jpg[Q=80]" -- \
  "$work/pixels.mpc" -quality 80 "$work/out.jpg"
file_row "save png" BM_SaveCommand/2 BM_PlainEncodeReplacingWhole/2 save "$work/pixels.v" "$work/out.png[compression=1]" -- \
  "$work/pixels.mpc" -quality 10 "$work/out.png"
file_row "save webp" BM_SaveCommand/3 BM_PlainEncodeReplacingWhole/3 save "$work/pixels.v" "$work/out.webp[lossless,effort=0,Q=0]" -- \
  "$work/pixels.mpc" -define webp:lossless=true -define webp:method=0 -quality 1 "$work/out.webp"
echo "codec: the plain decode; for saves the plain encode into a file replaced whole, as the commands write"
echo "saves: the commands and the codec column sync the new file to the disk before it takes the name;"
echo "libvips and ImageMagick write theirs without fsync"
echo "save png: libvips and ImageMagick at zlib level 1 (ImageMagick's -quality 10: level 1, adaptive filters);"
echo "save webp: both lossless at their fastest method and effort (quality 0; ImageMagick takes 0 for its default, so 1), as the command writes"

# Opening the formats the program reads but does not write, made here from
# the same picture: HEIC, AVIF and JPEG XL by libvips, a run-length encoded
# Targa by ImageMagick, and an SVG of gradients and circles at 1920 x 1080.
# The commands are timed one file at a time (BM_OpenFileCommand); there is no
# plain codec column, the tools stand beside the command.
vips copy "$work/picture.bmp" "$work/picture.heic[Q=80]"
vips copy "$work/picture.bmp" "$work/picture.avif[Q=60]"
vips copy "$work/picture.bmp" "$work/picture.jxl[Q=80]"
"$IM" "$work/picture.bmp" -compress RLE "$work/picture.tga"
awk 'BEGIN {
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1920\" height=\"1080\">"
  print "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c02040\"/><stop offset=\"1\" stop-color=\"#2040c0\"/></linearGradient></defs>"
  print "<rect width=\"1920\" height=\"1080\" fill=\"url(#g)\"/>"
  for (i = 0; i < 400; i++)
    printf "<circle cx=\"%d\" cy=\"%d\" r=\"%d\" fill=\"#%02x%02x%02x\" fill-opacity=\"0.6\"/>\n", (i * 97) % 1920, (i * 61) % 1080, 10 + i % 60, (i * 37) % 256, (i * 71) % 256, (i * 13) % 256
  print "</svg>" }' >"$work/picture.svg"
echo
ofmt='%-14s %9s | %9s %9s | %9s %9s\n'
printf "$ofmt" "open, ms" pelumover libvips "vips 1t" imagemagick "im 1t"
for f in heic avif jxl svg tga; do
  o=$(PELUMOVER_OPEN_FILE="$work/picture.$f" build/bench/pelumover_file_bench --benchmark_format=csv \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_filter=BM_OpenFileCommand 2>/dev/null |
      awk -F, '$1 == "\"BM_OpenFileCommand_median\"" { printf "%.3f", $3 }')
  v=$(vips_file_ms 0 open "$work/picture.$f" 2>/dev/null) || v=-
  v1=$(vips_file_ms 1 open "$work/picture.$f" 2>/dev/null) || v1=-
  # A format the installed ImageMagick cannot read has no figure.
  if "$IM" "$work/picture.$f" null: 2>/dev/null; then
    i=$(im_file_ms 0 "$work/picture.$f" null:); i1=$(im_file_ms 1 "$work/picture.$f" null:)
  else
    i=-; i1=-
  fi
  printf "$ofmt" "open $f" "$o" "$v" "$v1" "$i" "$i1"
done
