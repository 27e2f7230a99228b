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

# The captions of the brush menu, by brush number.
captions=(通常 毛筆 にじみ1 にじみ2 回転 霧状1 霧状2 霧状3 虹 輪1 輪2 輪3 四角 縦縞 横縞 縦線
          横線 右斜線 左斜線 縦波 横波 十字 斜十字 星1 星2 星3 星4 紙吹雪 水彩縦長 水彩横長
          塗りつぶし用 放射 二重放射 多重円 立体格子 渦 回転線 ぼかし筆1 ぼかし筆2 モザイク筆
          クレヨン 混合色１ 混合色２ 混合色３ 同心円 二重同心円)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cells=()
for n in "${!captions[@]}"; do
    sed -e "s|@BRUSH@|$n|g" -e "s|@LABEL@|${captions[$n]}|g" -e "s|@OUT@|$work|g" "$here/gallery.pms" |
        "$runner" --screen 240 180 --dir "$work"
    cells+=("$work/cell$n.png")
done
montage "${cells[@]}" -tile 8x -geometry +1+1 -background '#808080' "$here/gallery.png"
echo "wrote $here/gallery.png"
