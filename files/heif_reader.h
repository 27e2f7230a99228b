#pragma once
// HEIF pictures (HEIC, with HEVC inside) and AVIF ones (AV1 inside), through
// libheif: the primary image, turned and cropped as the file says, in sRGB.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace pm {

// Whether data starts as a HEIF or AVIF file that libheif can decode.
bool looksLikeHeif(const QByteArray& data);
// The primary image of a HEIF or AVIF file's bytes, as RGB32 or ARGB32, with
// its colour profile applied; nothing when the file cannot be decoded or its
// pixels would pass the allocation limit.
std::optional<QImage> readHeif(const QByteArray& data);

}  // namespace pm
