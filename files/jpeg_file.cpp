#include "files/jpeg_file.h"

#include "base/atomic_file.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <vector>

// The codec's header wants the standard types declared first.
#include <cstdio>
extern "C" {
#include <jpeglib.h>
}

namespace pm {

namespace {

constexpr int kMaxSide = 65500;  // JPEG_MAX_DIMENSION
// The encoded bytes go out in writes of this size, and the rest at the end.
constexpr std::size_t kOutBytes = 256 * 1024;

struct FileDestination : jpeg_destination_mgr {
    AtomicFile* file = nullptr;
    JOCTET* buffer = nullptr;
    bool writeFailed = false;
};

struct Failure : jpeg_error_mgr {
    std::jmp_buf jump;
};

void stopEncode(j_common_ptr info) { std::longjmp(static_cast<Failure*>(info->err)->jump, 1); }
// Whole rows of plain pixels give the encoder nothing to warn about; were
// there anything, the file it writes is still whole.
void quiet(j_common_ptr) {}

void startDestination(j_compress_ptr info) {
    auto* d = static_cast<FileDestination*>(info->dest);
    d->next_output_byte = d->buffer;
    d->free_in_buffer = kOutBytes;
}

boolean emptyDestination(j_compress_ptr info) {
    auto* d = static_cast<FileDestination*>(info->dest);
    if (!d->file->write(reinterpret_cast<const char*>(d->buffer), kOutBytes)) {
        d->writeFailed = true;
        stopEncode(reinterpret_cast<j_common_ptr>(info));
    }
    d->next_output_byte = d->buffer;
    d->free_in_buffer = kOutBytes;
    return TRUE;
}

void endDestination(j_compress_ptr info) {
    auto* d = static_cast<FileDestination*>(info->dest);
    const std::size_t n = kOutBytes - d->free_in_buffer;
    if (!d->file->write(reinterpret_cast<const char*>(d->buffer), static_cast<qint64>(n))) {
        d->writeFailed = true;
        stopEncode(reinterpret_cast<j_common_ptr>(info));
    }
}

// The resolution as the image writer records it: in dots per inch or per
// centimetre, whichever of the two rounds the picture's closer.
void setDensity(jpeg_compress_struct& info, int dpmX, int dpmY) {
    const auto off = [](double v) { return std::abs(v - std::round(v)); };
    const double inchX = dpmX * 2.54 / 100., inchY = dpmY * 2.54 / 100.;
    const double diffInch = off(inchX) + off(inchY);
    const double diffCm = (off(dpmX / 100.) + off(dpmY / 100.)) * 2.54;
    if (diffInch < diffCm) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(std::lround(inchX));
        info.Y_density = static_cast<UINT16>(std::lround(inchY));
    } else {
        info.density_unit = 2;
        info.X_density = static_cast<UINT16>((dpmX + 50) / 100);
        info.Y_density = static_cast<UINT16>((dpmY + 50) / 100);
    }
}

// A failure jumps back into this frame from inside the codec: nothing here
// has a destructor, and nothing set after the jump point is read after it.
bool encode(jpeg_compress_struct& info, Failure& failure, FileDestination& dest, const QImage& image, int quality,
            JSAMPROW* rows) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_compress(&info);
    info.dest = &dest;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    // Blue, green, red and a padding byte: RGB32's layout in memory, which
    // the codec converts as it converts the image writer's red-green-blue
    // rows, without a copy of them.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    setDensity(info, image.dotsPerMeterX(), image.dotsPerMeterY());
    jpeg_set_quality(&info, quality < 0 ? 75 : std::min(quality, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, rows + info.next_scanline, info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

bool ownJpegWriterTakes(const QImage& image) {
#if defined(JCS_EXTENSIONS) && Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return image.format() == QImage::Format_RGB32 && image.width() > 0 && image.height() > 0 &&
           image.width() <= kMaxSide && image.height() <= kMaxSide && image.textKeys().isEmpty() &&
           !image.colorSpace().isValid();
#else
    return false;
#endif
}

QString writeJpegPixels(const QImage& image, const QString& path, int quality) {
    AtomicFile out(path);
    if (!out.open()) return out.describedError();
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(image.height()));
    // The codec reads the rows only; its interface has no const.
    for (int y = 0; y < image.height(); ++y) rows[std::size_t(y)] = const_cast<uchar*>(image.constScanLine(y));
    std::vector<JOCTET> buffer(kOutBytes);
    jpeg_compress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure);
    failure.error_exit = stopEncode;
    failure.output_message = quiet;
    FileDestination dest{};
    dest.init_destination = startDestination;
    dest.empty_output_buffer = emptyDestination;
    dest.term_destination = endDestination;
    dest.file = &out;
    dest.buffer = buffer.data();
    const bool ok = encode(info, failure, dest, image, quality, rows.data());
    QString reason;
    if (!ok && !dest.writeFailed) {
        char message[JMSG_LENGTH_MAX] = {};
        failure.format_message(reinterpret_cast<j_common_ptr>(&info), message);
        reason = path + ": " + QString::fromLocal8Bit(message);
    }
    jpeg_destroy_compress(&info);
    if (!ok) return dest.writeFailed ? out.describedError() : reason;
    if (!out.commit()) return out.describedError();
    return {};
}

}  // namespace pm
