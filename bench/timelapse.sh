#!/usr/bin/env bash
# The time-lapse encoder beside FFmpeg's command line encoding the same
# frames with the same settings. Renders the frames of a fixed script once
# as raw BGRA video, then in alternating rounds encodes them with
# pelumover's encoder and with `ffmpeg -f rawvideo ...`, and prints the
# medians and their ratio per kind.
#   bench/timelapse.sh [BUILD_DIR] [ROUNDS]      (default build, 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-3}
bench=$build/bench/pelumover_timelapse_bench
command -v ffmpeg >/dev/null || { echo "timelapse.sh: needs ffmpeg (scripts/bootstrap.sh installs it)" >&2; exit 2; }
[ -x "$bench" ] || { echo "timelapse.sh: build $bench first" >&2; exit 2; }

W=960 H=540 FPS=30 SECONDS=5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Sixty strokes of twelve brushes at three widths, with a filter now and then.
awk -v w=$W -v h=$H 'BEGIN {
  srand(7)
  for (i = 0; i < 60; i++) {
    printf "menu f%d\nmenu fu%d\nslider 1 %d\nslider 2 %d\n", (i * 7) % 46, (i % 3 == 0 ? 10 : i % 3 == 1 ? 30 : 4), (i * 37) % 256, (i * 91) % 256
    printf "drag %d %d %d %d 60\n", int(rand() * w), int(rand() * h), int(rand() * w), int(rand() * h)
    if (i % 20 == 19) printf "menu g%d\n", 20 + i / 20
  }
}' >"$tmp/fixed.pms"

frames=$("$bench" frames "$tmp/fixed.pms" $W $H $SECONDS $FPS "$tmp/frames.raw")
echo "frames: $frames at ${W}x${H}, $FPS fps"

# The settings the runner's encoders use (video/encoders/video_encoders.cpp).
ffmpeg_args() {
  case $1 in
    mp4) echo "-c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p" ;;
    webm) echo "-c:v libvpx-vp9 -crf 32 -b:v 0 -deadline good -cpu-used 4 -row-mt 1 -pix_fmt yuv420p" ;;
    gif) echo "-c:v gif -pix_fmt rgb8 -sws_dither none" ;;
  esac
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-5s %10s %10s %7s\n' kind pelumover ffmpeg ratio
for kind in mp4 webm gif; do
  ours=() theirs=()
  for ((r = 0; r < rounds; r++)); do
    ours+=("$("$bench" encode "$tmp/frames.raw" $W $H $FPS "$tmp/ours.$kind")")
    start=$(date +%s.%N)
    # shellcheck disable=SC2046
    ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s:v ${W}x${H} -r $FPS -i "$tmp/frames.raw" $(ffmpeg_args $kind) "$tmp/theirs.$kind"
    end=$(date +%s.%N)
    theirs+=("$(echo "$end - $start" | bc -l)")
  done
  a=$(printf '%s\n' "${ours[@]}" | median)
  b=$(printf '%s\n' "${theirs[@]}" | median)
  printf '%-5s %9.2fs %9.2fs %6.2fx\n' $kind "$a" "$b" "$(echo "$a / $b" | bc -l)"
done
