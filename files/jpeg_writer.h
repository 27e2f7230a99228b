#pragma once
// The JPEG writer the save commands call: it reads a rectangle from the
// top-left of the surface (the commands give the whole image) and writes it
// at a given quality.
#include "surface/surface.h"

#include <QString>

#include <cstdint>

namespace pm {

// What the writer reads the pixels through.
using DeviceContext = const Surface*;

// Writes the width x height rectangle at the top-left of hdc (clipped to the
// image) as a JPEG file at fileName, a zero-terminated name in the local 8-bit
// file-name encoding. Quality 0..100 (more is taken as 100); `reserved` is
// ignored. The file is replaced only by a complete JPEG: on any failure
// whatever was there stays. Returns 1 when the file was written, else 0.
std::int16_t DCSavetoJPEG(DeviceContext hdc, std::int32_t width, std::int32_t height, const char* fileName,
                          std::uint8_t quality, std::int32_t reserved);

// The same write with the reason when it fails: empty on success, else
// "PATH: reason". Quality is taken within 0..100.
QString writeJpegFile(const Surface& surf, std::int32_t width, std::int32_t height, const QString& path, int quality);

}  // namespace pm
