#!/usr/bin/env bash
# Makes the HEIF, AVIF and JPEG XL samples beside picture.png and profile.png
# (both written by pelumover_make_pictures) with Debian's own encoders:
# heif-enc (libheif-examples), avifenc (libavif-bin), cjxl (libjxl-tools).
# picture.* are lossless or nearly so; profile.* keep profile.png's ProPhoto
# profile, profile-lossy.jxl through the lossy XYB path.
set -euo pipefail
cd "$(dirname "$0")"
heif-enc -L -p chroma=444 --matrix_coefficients=0 picture.png -o picture.heic
avifenc -l picture.png picture.avif
cjxl -d 0 picture.png picture.jxl
heif-enc -q 95 -p chroma=444 profile.png -o profile.heic
avifenc -l profile.png profile.avif
cjxl -d 0 profile.png profile.jxl
cjxl -d 1 profile.png profile-lossy.jxl
# 1024 x 300 of one colour, for the allocation limit.
convert -size 1024x300 'xc:rgb(30,140,200)' -type TrueColor PNG24:big.png
heif-enc -q 50 big.png -o big.heic
avifenc big.png big.avif
cjxl -d 1 big.png big.jxl
rm big.png
