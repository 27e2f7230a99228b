#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts marked in the sources
# (lupdate), keeping every translation made; a new text comes in unfinished,
# for Qt Linguist, and a text no longer in the sources goes.
#   scripts/update-translations.sh           update the files
#   scripts/update-translations.sh --check   change nothing; fail when a file
#                                            lacks a text of the sources, keeps
#                                            one they no longer have, or has
#                                            one unfinished
# The script runner and the tests keep the Japanese texts, so only the layers
# the window shows texts of are read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}
sources=()
for d in base surface model engine brushes filters files stroke commands undo form session gui; do sources+=("$root/$d"); done
shopt -s nullglob
files=("$root"/translations/*.ts)
[ ${#files[@]} -gt 0 ] || { echo "update-translations: no translations/*.ts" >&2; exit 1; }

if [ "${1:-}" != --check ]; then
  "$lupdate" -silent -locations none -no-obsolete -extensions cpp,h "${sources[@]}" -ts "${files[@]}"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "${files[@]}"; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  # Without -no-obsolete, a text the sources no longer have stays, marked vanished.
  "$lupdate" -silent -locations none -extensions cpp,h "${sources[@]}" -ts "$copy" >"$work/log" 2>&1 || {
    cat "$work/log" >&2
    exit 1
  }
  for kind in unfinished vanished obsolete; do
    n=$(grep -c "type=\"$kind\"" "$copy" || true)
    if [ "$n" -gt 0 ]; then
      echo "$(basename "$ts"): $n $kind:" >&2
      grep -B3 "type=\"$kind\"" "$copy" | grep '<source>' >&2 || true
      status=1
    fi
  done
done
exit $status
