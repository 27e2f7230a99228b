#pragma once
// JPEG XL pictures through libjxl: the first frame, turned as the file says,
// in sRGB.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace pm {

// Whether data starts with a JPEG XL signature, bare or in its container.
bool looksLikeJxl(const QByteArray& data);
// The first frame of a JPEG XL file's bytes, as ARGB32, with its colour
// profile applied; nothing when the file cannot be decoded or the codec
// would need more memory than the allocation limit allows.
std::optional<QImage> readJxl(const QByteArray& data);

}  // namespace pm
