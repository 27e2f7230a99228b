/*
 * Encodes the surface's top-left rectangle into a temporary file, which takes the target's name
 * only on commit.
 */
#include "files/jpeg_writer.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace pm {

std::int16_t DCSavetoJPEG(DeviceContext hdc, std::int32_t width, std::int32_t height, const char* fileName,
                          std::uint8_t quality, std::int32_t) {
    if (!hdc || !fileName || !*fileName) return 0;
    const QImage& img = hdc->image();
    // Asking for 500 columns of a 400-wide image gives 400; a wider view would read past the
    // pixels.
    const int w = std::min(width, static_cast<std::int32_t>(img.width()));
    const int h = std::min(height, static_cast<std::int32_t>(img.height()));
    if (w <= 0 || h <= 0) return 0;
    // A view of the top-left rectangle over the surface's own rows: no copy.
    const QImage part(img.constBits(), w, h, img.bytesPerLine(), img.format());

    QSaveFile out(QFile::decodeName(fileName));
    // With the fallback on, a folder refusing new files would have the target overwritten in
    // place, so a failed encode could destroy it.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return 0;
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(std::min<int>(quality, 100));
    if (!writer.write(part)) {
        out.cancelWriting();
        return 0;
    }
    // The final flush and rename happen here and can still fail.
    return out.commit() ? 1 : 0;
}

}  // namespace pm
