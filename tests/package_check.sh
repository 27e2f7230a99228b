#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its control
# fields, its files and its desktop entry.
#   tests/package_check.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: package_check.sh BUILD_DIR}
fail() { echo "FAILED: $*" >&2; exit 1; }
command -v dpkg-deb >/dev/null || { echo "SKIPPED: no dpkg-deb here"; exit 77; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$out/cpack.log")"
deb=$(ls "$out"/pelumover_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package written"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pelumover ] || fail "Package: $(field Package)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
[ -n "$(field Version)" ] && [ -n "$(field Maintainer)" ] && [ -n "$(field Description)" ] || fail "control fields missing"
depends=$(field Depends)
for d in libqt6core6 libqt6gui6 libqt6widgets6 qt6-image-formats-plugins fonts-ipafont-gothic libc6; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$d" || fail "Depends lacks $d: $depends"
done
recommends=$(field Recommends)
for r in qt6-translations-l10n qt6-wayland; do
  echo "$recommends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$r" || fail "Recommends lacks $r: $recommends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/pelumover ./usr/bin/pelumover-script ./usr/share/applications/pelumover.desktop \
         ./usr/share/icons/hicolor/scalable/apps/pelumover.svg ./usr/share/icons/hicolor/48x48/apps/pelumover.png \
         ./usr/share/icons/hicolor/128x128/apps/pelumover.png ./usr/share/icons/hicolor/256x256/apps/pelumover.png; do
  echo "$files" | grep -qx "$f" || fail "the package lacks $f"
done
echo "$files" | grep -v '^\./usr/' && fail "files outside /usr"

dpkg-deb -x "$deb" "$out/root"
desktop="$out/root/usr/share/applications/pelumover.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = "pelumover %f" ] || fail "Exec=$(entry Exec)"
[ "$(entry Icon)" = pelumover ] || fail "Icon=$(entry Icon)"
[ "$(entry Type)" = Application ] || fail "Type=$(entry Type)"
[ "$(entry Categories)" = "Graphics;2DGraphics;RasterGraphics;" ] || fail "Categories=$(entry Categories)"
for m in image/bmp image/jpeg image/png image/gif image/tiff image/webp; do
  entry MimeType | tr ';' '\n' | grep -qx "$m" || fail "MimeType lacks $m"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop entry not valid"; fi
for s in 48 128 256; do
  file "$out/root/usr/share/icons/hicolor/${s}x$s/apps/pelumover.png" | grep -q "$s x $s" || fail "the ${s}x$s icon has another size"
done
echo "package_check: passed ($(basename "$deb"))"
