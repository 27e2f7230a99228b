#pragma once
// Encoding a picture straight into a file that is replaced whole.
#include <QImage>
#include <QString>

namespace pm {

// Encodes image in format ("bmp", "jpeg", "png", ...) at quality (-1: the
// encoder's default) into a new file that replaces path only once it is whole
// and on the disk (base/atomic_file.h). Empty on success, else "PATH: reason";
// then the file at path is as it was.
QString writeImageFile(const QImage& image, const QString& path, const char* format, int quality = -1);

}  // namespace pm
