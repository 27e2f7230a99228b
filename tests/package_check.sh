#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its control
# fields, its files, its desktop entry, its copyright file, changelog and
# manual pages, lintian's verdict (any error fails; warnings are listed)
# and that the program unpacked from it keeps its settings in the user's
# configuration folder (where an X server can be started).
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
for d in libqt6core6 libqt6gui6 libqt6widgets6 qt6-image-formats-plugins fonts-ipafont-gothic libc6 libheif1 libjxl0.7 libqt6svg6 libwebp7 zlib1g; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$d" || fail "Depends lacks $d: $depends"
done
recommends=$(field Recommends)
for r in qt6-translations-l10n qt6-wayland; do
  echo "$recommends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$r" || fail "Recommends lacks $r: $recommends"
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/pelumover ./usr/bin/pelumover-script ./usr/share/applications/pelumover.desktop \
         ./usr/share/icons/hicolor/scalable/apps/pelumover.svg ./usr/share/icons/hicolor/48x48/apps/pelumover.png \
         ./usr/share/icons/hicolor/128x128/apps/pelumover.png ./usr/share/icons/hicolor/256x256/apps/pelumover.png \
         ./usr/share/doc/pelumover/copyright ./usr/share/doc/pelumover/changelog.gz \
         ./usr/share/man/man1/pelumover.1.gz ./usr/share/man/man1/pelumover-script.1.gz \
         ./usr/share/pelumover/installed ./usr/lib/pelumover/modules/pelumover-video.so; do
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
doc="$out/root/usr/share/doc/pelumover"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format: $(head -1 "$doc/copyright")"
top=$(zcat "$doc/changelog.gz" | sed -n '1s/^pelumover (\([^)]*\)).*/\1/p')
[ "$top" = "$(field Version)" ] || fail "the changelog's last entry is for '$top', the package is $(field Version)"
for page in pelumover pelumover-script; do
  zcat "$out/root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH $(tr a-z A-Z <<<"$page") 1 " ||
    fail "$page.1.gz is not the manual page of $page"
done

command -v lintian >/dev/null || fail "lintian is missing: run scripts/bootstrap.sh"
lint=0
lintian "$deb" >"$out/lintian.log" 2>&1 || lint=$?
# 1: lintian itself failed; 2: it found an error (its --fail-on default).
[ $lint -ne 1 ] || fail "lintian did not run: $(tail -3 "$out/lintian.log")"
sed -n 's/^\([EW]\): /lintian \1: /p' "$out/lintian.log"
if grep -q '^E: ' "$out/lintian.log"; then fail "lintian reports errors"; fi

# The program as unpacked from the package: its folder can be written here,
# yet its settings go to the user's folder.
status=0
"$(dirname "$0")/installed_settings_e2e.sh" "$out/root/usr/bin/pelumover" >"$out/settings.log" 2>&1 || status=$?
case $status in
  0) ;;
  77) echo "package_check: the installed program's settings not checked: $(tail -1 "$out/settings.log")" ;;
  *) fail "the unpacked program: $(tail -3 "$out/settings.log")" ;;
esac
echo "package_check: passed ($(basename "$deb"))"
