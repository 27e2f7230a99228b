/*
 * Clips a requested rectangle to the surface's image and hands that part to writeImageFile as a
 * JPEG. DCSavetoJPEG is a thin front that decodes the file name and turns writeJpegFile's error
 * text, empty on success, into 1 or 0.
 */
#include "files/jpeg_writer.h"

#include "files/image_file.h"

#include <QFile>

#include <algorithm>

namespace pm {

QString writeJpegFile(const Surface& surf, std::int32_t width, std::int32_t height, const QString& path, int quality) {
    const QImage& img = surf.image();
    // Asking for 500 x 500 of a 300 x 200 image writes 300 x 200; a negative size stays negative
    // and is refused below.
    const int w = std::min(width, static_cast<std::int32_t>(img.width()));
    const int h = std::min(height, static_cast<std::int32_t>(img.height()));
    if (w <= 0 || h <= 0) return path + ": nothing to write (the picture is empty)";
    // A view of the top-left rectangle over the surface's own rows: no copy.
    const QImage part(img.constBits(), w, h, img.bytesPerLine(), img.format());
    return writeImageFile(part, path, "jpeg", std::clamp(quality, 0, 100));
}

std::int16_t DCSavetoJPEG(DeviceContext hdc, std::int32_t width, std::int32_t height, const char* fileName,
                          std::uint8_t quality, std::int32_t) {
    if (!hdc || !fileName || !*fileName) return 0;
    return writeJpegFile(*hdc, width, height, QFile::decodeName(fileName), quality).isEmpty() ? 1 : 0;
}

}  // namespace pm
