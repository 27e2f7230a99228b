#pragma once
// Encoding a picture as PNG or as lossless WebP into a file that is replaced
// whole (base/atomic_file.h). Both keep every pixel: a file read back gives
// the same colours, and the same alpha where the picture has one.
#include <QImage>
#include <QString>

namespace pm {

// The zlib level the PNG writer compresses at: fast, since a save of the
// whole surface should take about as long as its BMP.
inline constexpr int kPngLevel = 1;

// Empty on success, else "PATH: reason"; then the file at path is as it was.
QString writePngFile(const QImage& image, const QString& path);
QString writeWebpFile(const QImage& image, const QString& path);

}  // namespace pm
