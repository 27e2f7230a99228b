#pragma once
// The JPEG save's own encoder: libjpeg-turbo at the settings the image
// writer uses (its quality tables, JFIF header and resolution, baseline
// Huffman tables, no optimisation), fed straight from the picture's 32-bit
// rows, so that a file is byte for byte what the image writer makes of the
// same picture.
#include <QImage>
#include <QString>

namespace pm {

// True for the pictures writeJpegPixels takes: 32-bit opaque ones without
// text or a colour space (which the image writer would put in the file),
// within the format's 65500 pixels each way.
bool ownJpegWriterTakes(const QImage& image);

// Encodes image at quality (-1: 75; above 100: 100) into a file that
// replaces path only once it is whole and on the disk (base/atomic_file.h).
// Empty on success, else "PATH: reason"; then the file at path is as it was.
QString writeJpegPixels(const QImage& image, const QString& path, int quality);

}  // namespace pm
