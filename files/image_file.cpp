#include "files/image_file.h"

#include "base/atomic_file.h"
#include "files/bmp_file.h"
#include "files/jpeg_file.h"

#include <QImageWriter>

namespace pm {

QString writeImageFile(const QImage& image, const QString& path, const char* format, int quality) {
    // BMP and JPEG files of the surface's pixels come from the program's own
    // writers, which write the same bytes faster; anything else goes to the
    // image writer.
    const QByteArray name = QByteArray(format).toLower();
    if (name == "bmp" && ownBmpWriterTakes(image)) return writeBmpFile(image, path);
    if ((name == "jpeg" || name == "jpg") && ownJpegWriterTakes(image)) return writeJpegPixels(image, path, quality);
    AtomicFile out(path);
    if (!out.open()) return out.describedError();
    QImageWriter writer(out.device(), format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) {
        // A failed write of the file says why; else the encoder does.
        if (out.error().isEmpty()) return path + ": " + writer.errorString();
        return out.describedError();
    }
    if (!out.commit()) return out.describedError();
    return {};
}

}  // namespace pm
