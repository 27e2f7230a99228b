#include "files/picture_memory.h"

#include <QImageReader>
#include <QPixelFormat>

#include <cstdint>
#include <cstdlib>

namespace pm {

namespace {

void freeBlock(void* block) { std::free(block); }

}  // namespace

QImage zeroedImage(QSize size, QImage::Format format) {
    const int w = size.width(), h = size.height();
    const int limitMb = QImageReader::allocationLimit();
    if (w <= 0 || h <= 0 || limitMb <= 0 || format == QImage::Format_Invalid) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth <= 0) return {};
    // The reader's own rule: every pixel counts as at least 32 bits.
    const std::uint64_t limit = std::uint64_t(limitMb) << 20;
    const auto lineBytes = [w](int bits) { return ((std::uint64_t(w) * std::uint64_t(bits) + 31) >> 5) << 2; };
    if (lineBytes(depth < 32 ? 32 : depth) > limit / std::uint64_t(h)) return {};
    const std::uint64_t bpl = lineBytes(depth);
    const std::size_t bytes = static_cast<std::size_t>(bpl * std::uint64_t(h));

    // Fresh memory from calloc is zero without a pass over it.
    void* block = std::calloc(bytes, 1);
    if (!block) return {};
    QImage img(static_cast<uchar*>(block), w, h, static_cast<qsizetype>(bpl), format, freeBlock, block);
    if (img.isNull()) std::free(block);
    return img;
}

}  // namespace pm
