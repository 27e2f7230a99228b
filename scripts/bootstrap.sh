#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the program.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qt6-image-formats-plugins libzstd-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-ipafont-gothic qt6-translations-l10n qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick libx11-dev xclip
  weston qt6-wayland
  dpkg-dev file lintian clang-tidy clang-format
  libheif-dev libheif1 libjxl-dev libjxl0.7 zlib1g-dev libwebp-dev qt6-svg-dev libqt6svg6
  libheif-examples libavif-bin libjxl-tools
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "bootstrap: all packages present"; exit 0; }

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
