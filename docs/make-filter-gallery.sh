#!/usr/bin/env bash
# Makes docs/filter-gallery.png: the sample painting of
# docs/filter-gallery-sample.pms after each filter of "画像処理",
# one run of the script runner per filter, in a labelled grid.
# Needs the script runner built (build/pelumover-script), and for the grid
#   sudo apt-get install -y imagemagick fonts-ipafont-gothic
set -euo pipefail
cd "$(dirname "$0")/.."
runner=build/pelumover-script
[ -x "$runner" ] || cmake --build build -j2 --target pelumover-script
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
[ -r "$font" ] || { echo "missing $font: install fonts-ipafont-gothic" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The items of the image menu (g1, g2, ...) and their captions, in menu
# order, from the runner.
mapfile -t items < <("$runner" --items gazou)
[ "${#items[@]}" -gt 0 ] || { echo "$runner lists no filters" >&2; exit 1; }

args=()
for item in "${items[@]}"; do
  g=${item%%$'\t'*} caption=${item#*$'\t'}
  { cat docs/filter-gallery-sample.pms; echo "menu $g"; echo "save $work/$g.png"; } >"$work/$g.pms"
  "$runner" --screen 240 180 "$work/$g.pms"
  args+=(-label "$g $caption" "$work/$g.png")
done
{ cat docs/filter-gallery-sample.pms; echo "save $work/sample.png"; } >"$work/sample.pms"
"$runner" --screen 240 180 "$work/sample.pms"

montage -font "$font" -pointsize 15 -background white \
  -label "元の絵 (sample)" "$work/sample.png" "${args[@]}" \
  -tile 6x -geometry +6+6 docs/filter-gallery.png
echo "wrote docs/filter-gallery.png"
