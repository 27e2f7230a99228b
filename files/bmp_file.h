#pragma once
// The BMP save's own writer: the 24-bit file the image writer makes of a
// 32-bit opaque picture (rows bottom-up, blue-green-red, each padded to four
// bytes, the same header), byte for byte, written in a few large writes.
#include <QImage>
#include <QString>

namespace pm {

// True for the pictures writeBmpFile takes: 32-bit opaque ones whose file
// fits the format's 32-bit sizes.
bool ownBmpWriterTakes(const QImage& image);

// Writes image as a BMP file that replaces path only once it is whole and on
// the disk (base/atomic_file.h). Empty on success, else "PATH: reason"; then
// the file at path is as it was.
QString writeBmpFile(const QImage& image, const QString& path);

}  // namespace pm
