#!/usr/bin/env bash
# Paints every brush with the same stroke in a cell of its own and puts the
# cells together in docs/gallery.png, eight to a row. Each cell is one run of
# the script runner over docs/gallery.pms on a fresh 240 x 180 screen, so no
# brush inherits anything from the one before. Needs a built
# build/pelumover-script and ImageMagick's montage.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/../build/pelumover-script"
[ -x "$runner" ] || { echo "build $runner first" >&2; exit 1; }
command -v montage >/dev/null || { echo "needs montage (Debian package imagemagick)" >&2; exit 1; }

# The items of the brush menu (f0, f1, ...) and their captions, from the runner.
names=() captions=()
while IFS=$'\t' read -r name caption; do
    names+=("${name#f}") captions+=("$caption")
done < <("$runner" --items fude)
[ "${#names[@]}" -gt 0 ] || { echo "$runner lists no brushes" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cells=()
for i in "${!names[@]}"; do
    n=${names[$i]}
    sed -e "s|@BRUSH@|$n|g" -e "s|@LABEL@|${captions[$i]}|g" -e "s|@OUT@|$work|g" "$here/gallery.pms" |
        "$runner" --screen 240 180 --dir "$work"
    cells+=("$work/cell$n.png")
done
montage "${cells[@]}" -tile 8x -geometry +1+1 -background '#808080' "$here/gallery.png"
echo "wrote $here/gallery.png"
