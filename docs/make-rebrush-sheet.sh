#!/usr/bin/env bash
# Makes docs/rebrush.png: one session replayed with each of the 46 brushes
# (pelumover-script --brush N), labelled with the brush's caption, beside
# the session as recorded.
#   docs/make-rebrush-sheet.sh [SCRIPT_OR_SESSION]   (default docs/rebrush-session)
# A session folder is replayed through its session.pms from inside the
# folder, so its pictures/ resolve; the runner options come from the
# script's "#! " header lines; its settings file is read from a scratch copy.
# Needs the script runner built, and
#   sudo apt-get install -y imagemagick fonts-ipafont-gothic
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
runner="$here/../build/pelumover-script"
[ -x "$runner" ] || { echo "build $runner first" >&2; exit 1; }
command -v montage >/dev/null || { echo "needs montage (Debian package imagemagick)" >&2; exit 1; }
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
[ -r "$font" ] || { echo "missing $font: install fonts-ipafont-gothic" >&2; exit 1; }

source=${1:-$here/rebrush-session}
if [ -d "$source" ]; then folder=$(cd "$source" && pwd) script=$folder/session.pms
else script=$(cd "$(dirname "$source")" && pwd)/$(basename "$source") folder=$(dirname "$script"); fi
[ -r "$script" ] || { echo "cannot read $script" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The runner options the session was recorded with.
# The runner options the session was recorded with; the runner's --tpp
# takes one number for both directions.
read -r -a header < <(sed -n 's/^#! //p' "$script" | tr '\n' ' '; echo)
options=()
for ((i = 0; i < ${#header[@]}; i++)); do
    options+=("${header[$i]}")
    if [ "${header[$i]}" = --tpp ] && [ $((i + 2)) -lt ${#header[@]} ] && [[ ${header[$((i + 2))]} =~ ^[0-9]+$ ]]; then
        options+=("${header[$((i + 1))]}"); i=$((i + 2))
    fi
done
# Every line but the close at the end, whose question and settings write
# the sheet does not want; then the picture.
cell() {  # OUT [runner options...]
    local out=$1; shift
    if [ -d "$source" ]; then
        # A recorded session replays as it was recorded, its own settings included.
        "$runner" --replay "$folder" "$@" --save "$out" >/dev/null
        return
    fi
    rm -rf "$work/dir" && mkdir "$work/dir"
    [ -f "$folder/pic-ini.dat" ] && cp "$folder/pic-ini.dat" "$work/dir/"
    { grep -v '^close$' "$script"; echo "save $out"; } >"$work/cell.pms"
    (cd "$folder" && "$runner" "${options[@]}" --dir "$work/dir" "$@" "$work/cell.pms" >/dev/null)
}

cell "$work/recorded.png"
args=(-label "記録のまま (as recorded)" "$work/recorded.png")
while IFS=$'\t' read -r name caption; do
    n=${name#f}
    cell "$work/b$n.png" --brush "$n"
    args+=(-label "$n $caption" "$work/b$n.png")
done < <("$runner" --items fude)

montage -font "$font" -pointsize 14 -background white "${args[@]}" \
    -tile 8x -geometry +4+4 -depth 8 "$here/rebrush.png"
echo "wrote $here/rebrush.png"
