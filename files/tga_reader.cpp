#include "files/tga_reader.h"

#include "files/picture_memory.h"

#include <QRgb>

#include <cstddef>

namespace pm {

namespace {

constexpr int kHeaderBytes = 18;

struct Header {
    int idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits, width, height, depth, descriptor;
};

int u16(const uchar* p) { return p[0] | (p[1] << 8); }

Header parse(const QByteArray& data) {
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    return {p[0], p[1], p[2], u16(p + 3), u16(p + 5), p[7], u16(p + 12), u16(p + 14), p[16], p[17]};
}

bool colourMapped(const Header& h) { return h.imageType == 1 || h.imageType == 9; }
bool grey(const Header& h) { return h.imageType == 3 || h.imageType == 11; }

bool entryBitsValid(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

bool valid(const Header& h) {
    if (h.width <= 0 || h.height <= 0) return false;
    if (h.mapType > 1 || (h.descriptor & 0xC0) != 0) return false;
    if (colourMapped(h))
        return h.mapType == 1 && h.mapLength > 0 && entryBitsValid(h.mapEntryBits) && (h.depth == 8 || h.depth == 16);
    if (h.mapType == 1 && h.mapLength > 0 && !entryBitsValid(h.mapEntryBits)) return false;
    if (grey(h)) return h.depth == 8 || h.depth == 16;
    if (h.imageType == 2 || h.imageType == 10) return entryBitsValid(h.depth);
    return false;
}

// One pixel of bits bits, little-endian, as a colour. The 16-bit pixel's top
// bit and the 32-bit pixel's fourth byte are alpha only when the header says
// the picture has alpha bits.
QRgb colour(const uchar* p, int bits, bool alpha) {
    switch (bits) {
    case 15:
    case 16: {
        const int v = p[0] | (p[1] << 8);
        const auto five = [](int x) { return (x << 3) | (x >> 2); };
        const int a = (bits == 16 && alpha) ? ((v & 0x8000) ? 255 : 0) : 255;
        return qRgba(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31), a);
    }
    case 24: return qRgb(p[2], p[1], p[0]);
    default: return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

// Turns the raw pixel values into colours, through the colour map or as grey.
class Palette {
public:
    Palette(const Header& h, const uchar* map, bool alpha) : h_(h), map_(map), alpha_(alpha) {}

    QRgb operator()(const uchar* p) const {
        if (grey(h_)) return h_.depth == 16 ? qRgba(p[0], p[0], p[0], alpha_ ? p[1] : 255) : qRgb(p[0], p[0], p[0]);
        if (!colourMapped(h_)) return colour(p, h_.depth, alpha_);
        // An index outside the map is black, as a pixel the file never gives.
        const int index = (h_.depth == 16 ? (p[0] | (p[1] << 8)) : p[0]) - h_.mapFirst;
        if (index < 0 || index >= h_.mapLength) return qRgba(0, 0, 0, 255);
        const int entryBytes = (h_.mapEntryBits + 7) / 8;
        return colour(map_ + static_cast<std::ptrdiff_t>(index) * entryBytes, h_.mapEntryBits, alpha_);
    }

private:
    Header h_;
    const uchar* map_;
    bool alpha_;
};

}  // namespace

bool looksLikeTga(const QByteArray& data) { return data.size() >= kHeaderBytes && valid(parse(data)); }

std::optional<QImage> readTga(const QByteArray& data) {
    if (!looksLikeTga(data)) return std::nullopt;
    const Header h = parse(data);
    const auto* const begin = reinterpret_cast<const uchar*>(data.constData());
    const auto* const end = begin + data.size();
    const qsizetype mapBytes = h.mapType == 1 ? qsizetype(h.mapLength) * ((h.mapEntryBits + 7) / 8) : 0;
    const qsizetype pixelsAt = kHeaderBytes + h.idLength + mapBytes;
    // The colour map must be whole, and some pixel data must follow it.
    if (pixelsAt >= data.size()) return std::nullopt;
    QImage img = zeroedImage(QSize(h.width, h.height), QImage::Format_ARGB32, false);
    if (img.isNull()) return std::nullopt;

    const bool alpha = (h.descriptor & 0x0F) != 0;
    const Palette palette(h, begin + kHeaderBytes + h.idLength, alpha);
    const int pixelBytes = (h.depth + 7) / 8;
    const bool packed = h.imageType >= 9;
    const bool topFirst = (h.descriptor & 0x20) != 0, rightFirst = (h.descriptor & 0x10) != 0;
    const qint64 total = qint64(h.width) * h.height;
    const auto put = [&](qint64 n, QRgb c) {
        const int row = static_cast<int>(n / h.width), col = static_cast<int>(n % h.width);
        const int y = topFirst ? row : h.height - 1 - row, x = rightFirst ? h.width - 1 - col : col;
        reinterpret_cast<QRgb*>(img.scanLine(y))[x] = c;
    };
    // Every pixel the file does not reach stays opaque black.
    img.fill(qRgba(0, 0, 0, 255));

    const uchar* p = begin + pixelsAt;
    qint64 n = 0;
    while (n < total) {
        int count = 1;
        bool run = false;
        if (packed) {
            if (p >= end) break;
            run = (*p & 0x80) != 0;
            count = (*p & 0x7F) + 1;
            ++p;
        }
        // A packet may run on into the next row; none runs past the picture.
        if (run) {
            if (end - p < pixelBytes) break;
            const QRgb c = palette(p);
            p += pixelBytes;
            for (int i = 0; i < count && n < total; ++i) put(n++, c);
        } else {
            for (int i = 0; i < count && n < total; ++i) {
                if (end - p < pixelBytes) {
                    n = total;
                    break;
                }
                put(n++, palette(p));
                p += pixelBytes;
            }
        }
    }
    return img;
}

}  // namespace pm
