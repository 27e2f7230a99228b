#include "files/lossless_writers.h"

#include "base/atomic_file.h"

#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace pm {

namespace {

// The picture in a layout both writers take: 32-bit pixels, opaque or with
// straight (not premultiplied) alpha.
QImage writable(const QImage& image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

void putBigEndian(QByteArray& out, std::uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

// A PNG chunk: length, type, data and the CRC over type and data.
void putChunk(QByteArray& out, const char type[4], const char* data, std::uint32_t size) {
    putBigEndian(out, size);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData() + start), 4 + size);
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

// One band of rows, filtered and deflated on its own thread. Every band but
// the last ends on a sync flush, at a byte boundary with no final block, so
// the bands joined are one deflate stream; the checksum of the whole is
// combined from the bands'.
struct Band {
    int first = 0, end = 0;
    bool last = false;
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    uLong rawSize = 0;
    bool ok = false;
};

// Each row is stored with the "up" filter: the byte difference to the row
// above (none above the first), which suits paintings and photographs alike
// and costs little.
void encodeBand(const QImage& img, bool alpha, Band& band) {
    const int w = img.width(), channels = alpha ? 4 : 3;
    const size_t rowBytes = size_t(w) * size_t(channels);
    std::vector<unsigned char> raw(size_t(band.end - band.first) * (rowBytes + 1));
    std::vector<unsigned char> above(rowBytes, 0), cur(rowBytes);
    const auto bytesOf = [&](int y, std::vector<unsigned char>& into) {
        const auto* px = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        unsigned char* o = into.data();
        for (int x = 0; x < w; ++x, o += channels) {
            const QRgb p = px[x];
            o[0] = static_cast<unsigned char>(qRed(p));
            o[1] = static_cast<unsigned char>(qGreen(p));
            o[2] = static_cast<unsigned char>(qBlue(p));
            if (alpha) o[3] = static_cast<unsigned char>(qAlpha(p));
        }
    };
    if (band.first > 0) bytesOf(band.first - 1, above);
    unsigned char* out = raw.data();
    for (int y = band.first; y < band.end; ++y) {
        bytesOf(y, cur);
        *out++ = 2;
        for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<unsigned char>(cur[i] - above[i]);
        out += rowBytes;
        std::swap(cur, above);
    }
    // zlib takes at most 4 GB in one call; a band that large is refused.
    if (raw.size() > std::numeric_limits<uInt>::max()) return;
    band.rawSize = static_cast<uLong>(raw.size());
    band.adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
    z_stream z{};
    if (deflateInit2(&z, kPngLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    band.deflated.resize(deflateBound(&z, band.rawSize) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = band.deflated.data();
    z.avail_out = static_cast<uInt>(band.deflated.size());
    const int r = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = band.last ? r == Z_STREAM_END : r == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    band.deflated.resize(z.total_out);
    deflateEnd(&z);
}

QString written(AtomicFile& out, const QByteArray& bytes) {
    if (!out.write(bytes.constData(), bytes.size()) || !out.commit()) return out.describedError();
    return {};
}

}  // namespace

QString writePngFile(const QImage& image, const QString& path) {
    AtomicFile out(path);
    if (!out.open()) return out.describedError();
    const QImage img = writable(image);
    if (img.isNull()) return path + ": out of memory";
    const bool alpha = img.format() == QImage::Format_ARGB32;
    const int h = img.height();
    // Bands of at least 64 rows, one per core up to eight.
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int count = std::clamp(h / 64, 1, cores);
    std::vector<Band> bands(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Band& b = bands[static_cast<size_t>(i)];
        b.first = int(std::int64_t(h) * i / count);
        b.end = int(std::int64_t(h) * (i + 1) / count);
        b.last = i == count - 1;
    }
    {
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < bands.size(); ++i)
            helpers.emplace_back([&img, alpha, &b = bands[i]] { encodeBand(img, alpha, b); });
        encodeBand(img, alpha, bands[0]);
        for (std::thread& t : helpers) t.join();
    }
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    std::array<char, 13> header{};
    const auto put32 = [&header](size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) header[at + size_t(k)] = char(v >> (24 - 8 * k));
    };
    put32(0, static_cast<std::uint32_t>(img.width()));
    put32(4, static_cast<std::uint32_t>(h));
    header[8] = 8;              // bits per channel
    header[9] = alpha ? 6 : 2;  // RGBA or RGB
    putChunk(file, "IHDR", header.data(), 13);
    // The zlib header (deflate, 32 KB window, fastest), the bands, the checksum.
    uLong adler = 1;
    QByteArray stream("\x78\x01", 2);
    for (const Band& b : bands) {
        if (!b.ok) return path + ": the picture could not be compressed";
        stream.append(reinterpret_cast<const char*>(b.deflated.data()), qsizetype(b.deflated.size()));
        adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(b.rawSize));
    }
    putBigEndian(stream, static_cast<std::uint32_t>(adler));
    putChunk(file, "IDAT", stream.constData(), static_cast<std::uint32_t>(stream.size()));
    putChunk(file, "IEND", nullptr, 0);
    return written(out, file);
}

QString writeWebpFile(const QImage& image, const QString& path) {
    AtomicFile out(path);
    if (!out.open()) return out.describedError();
    const QImage img = writable(image);
    if (img.isNull()) return path + ": out of memory";
    // WebP holds at most 16383 pixels each way.
    if (img.width() > WEBP_MAX_DIMENSION || img.height() > WEBP_MAX_DIMENSION)
        return path + ": the picture is too large for WebP";
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return path + ": the WebP encoder could not start";
    // The fastest lossless preset; exact keeps the colour under transparent pixels.
    WebPConfigLosslessPreset(&config, 0);
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = img.width();
    picture.height = img.height();
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    // libwebp's pixels are 0xAARRGGBB words, as the image's are.
    bool ok = WebPPictureAlloc(&picture) != 0;
    for (int y = 0; ok && y < img.height(); ++y)
        std::memcpy(picture.argb + static_cast<size_t>(y) * static_cast<size_t>(picture.argb_stride),
                    img.constScanLine(y), static_cast<size_t>(img.width()) * 4);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    ok = ok && WebPEncode(&config, &picture) != 0;
    WebPPictureFree(&picture);
    QString result;
    if (!ok) result = path + ": the picture could not be encoded as WebP";
    else result = written(out, QByteArray(reinterpret_cast<const char*>(memory.mem), qsizetype(memory.size)));
    WebPMemoryWriterClear(&memory);
    return result;
}

}  // namespace pm
