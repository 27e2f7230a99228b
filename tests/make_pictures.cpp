// Writes the small pictures under tests/data/pictures: an 8 x 6 picture,
// white on the left half and red (black for the grey formats) on the right,
// in every format the open command must read. Qt writes the formats it can;
// GIF and TGA, which Qt only reads, are written here byte by byte, and the
// SVG as text. tests/data/pictures/encode.sh makes the HEIF, AVIF and JPEG XL
// ones from picture.png and profile.png with Debian's encoders.
// Build the target pelumover_make_pictures and run it with the folder.
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 8, kH = 6;
// The colour of profile.png, in its ProPhoto space.
constexpr int kWideColour[3] = {160, 90, 40};

QImage pattern(QRgb right) {
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) img.setPixel(x, y, x < kW / 2 ? qRgb(255, 255, 255) : right);
    return img;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void le16(QByteArray& b, int v) {
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}

// Uncompressed 24-bit TGA, rows from the top.
QByteArray tga(const QImage& img) {
    QByteArray b;
    b.append(char(0)).append(char(0)).append(char(2));
    b.append(5, char(0));
    le16(b, 0);
    le16(b, 0);
    le16(b, img.width());
    le16(b, img.height());
    b.append(char(24)).append(char(0x20));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = img.pixel(x, y);
            b.append(static_cast<char>(qBlue(p)))
                .append(static_cast<char>(qGreen(p)))
                .append(static_cast<char>(qRed(p)));
        }
    // The version 2 footer, without which Qt does not take the file.
    b.append(8, char(0));
    b.append("TRUEVISION-XFILE.", 18);
    return b;
}

// Run-length encoded TGA: true colour (type 10, 24 bits, rows from the
// bottom) or grey (type 11, 8 bits, rows from the top). Each row is one run
// of its left half and one of its right half.
QByteArray rleTga(const QImage& img, bool grey) {
    QByteArray b;
    b.append(char(0)).append(char(0)).append(char(grey ? 11 : 10));
    b.append(5, char(0));
    le16(b, 0);
    le16(b, 0);
    le16(b, img.width());
    le16(b, img.height());
    b.append(char(grey ? 8 : 24)).append(char(grey ? 0x20 : 0));
    for (int i = 0; i < img.height(); ++i) {
        const int y = grey ? i : img.height() - 1 - i;
        for (int x0 = 0; x0 < img.width(); x0 += img.width() / 2) {
            const QRgb p = img.pixel(x0, y);
            b.append(static_cast<char>(0x80 | (img.width() / 2 - 1)));
            if (grey) {
                b.append(static_cast<char>(qGray(p)));
            } else {
                b.append(static_cast<char>(qBlue(p)))
                    .append(static_cast<char>(qGreen(p)))
                    .append(static_cast<char>(qRed(p)));
            }
        }
    }
    return b;
}

// The same picture as a colour-mapped run-length TGA (type 9) whose map of
// two 24-bit entries starts at index 5; one packet spans every row.
QByteArray rleMappedTga(const QImage& img) {
    QByteArray b;
    b.append(char(0)).append(char(1)).append(char(9));
    le16(b, 5);
    le16(b, 2);
    b.append(char(24));
    le16(b, 0);
    le16(b, 0);
    le16(b, img.width());
    le16(b, img.height());
    b.append(char(8)).append(char(0x20));
    b.append("\xff\xff\xff\x00\x00\xff", 6);  // white, red
    // Raw packets of a row's pixels: the map indices 5 and 6.
    for (int y = 0; y < img.height(); ++y) {
        b.append(static_cast<char>(img.width() - 1));
        for (int x = 0; x < img.width(); ++x)
            b.append(static_cast<char>(img.pixel(x, y) == qRgb(255, 255, 255) ? 5 : 6));
    }
    return b;
}

// GIF frames over a palette of white, red, blue and black. The pixel codes
// are sent with a clear code before every pair, so the code width stays at
// 3 bits and no table needs building.
QByteArray gif(const std::vector<std::vector<int>>& frames) {
    QByteArray b("GIF89a");
    le16(b, kW);
    le16(b, kH);
    b.append(char(0x81)).append(char(0)).append(char(0));  // global table of 4 colours
    const unsigned char palette[12] = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 0};
    b.append(reinterpret_cast<const char*>(palette), 12);
    if (frames.size() > 1) {
        b.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        le16(b, 0);
        b.append(char(0));
    }
    for (const std::vector<int>& px : frames) {
        b.append("\x21\xf9\x04\x00", 4);
        le16(b, 10);  // 0.1 s
        b.append(char(0)).append(char(0));
        b.append(char(0x2c));
        le16(b, 0);
        le16(b, 0);
        le16(b, kW);
        le16(b, kH);
        b.append(char(0));
        b.append(char(2));  // minimum code size
        std::vector<int> codes;
        for (size_t i = 0; i < px.size(); ++i) {
            if (i % 2 == 0) codes.push_back(4);
            codes.push_back(px[i]);
        }
        codes.push_back(5);
        QByteArray data;
        unsigned acc = 0;
        int bits = 0;
        for (int c : codes) {
            acc |= static_cast<unsigned>(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data.append(static_cast<char>(acc & 0xff));
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits > 0) data.append(static_cast<char>(acc & 0xff));
        for (qsizetype i = 0; i < data.size(); i += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - i);
            b.append(static_cast<char>(n));
            b.append(data.mid(i, n));
        }
        b.append(char(0));
    }
    b.append(char(0x3b));
    return b;
}

std::vector<int> halves(int left, int right) {
    std::vector<int> px;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) px.push_back(x < kW / 2 ? left : right);
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelumover_make_pictures FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QImage colour = pattern(qRgb(255, 0, 0));
    const QImage grey = pattern(qRgb(0, 0, 0));
    struct Out {
        const char* file;
        const char* format;
        QImage image;
        int quality;
    };
    const Out outs[] = {
        {"picture.bmp", "bmp", colour, -1},
        {"picture.jpg", "jpeg", colour, 100},
        {"picture.png", "png", colour, -1},
        {"picture.tif", "tiff", colour, -1},
        {"picture.webp", "webp", colour, 100},  // 100 is lossless
        {"picture.ico", "ico", colour, -1},
        {"picture.ppm", "ppm", colour, -1},
        {"picture.xpm", "xpm", colour, -1},
        {"picture.pgm", "pgm", grey.convertToFormat(QImage::Format_Grayscale8), -1},
        {"picture.pbm", "pbm", grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), -1},
    };
    int failed = 0;
    for (const Out& o : outs) {
        QImageWriter w(dir.filePath(QString::fromLatin1(o.file)), o.format);
        if (o.quality >= 0) w.setQuality(o.quality);
        if (!w.write(o.image)) {
            std::fprintf(stderr, "%s: %s\n", o.file, qPrintable(w.errorString()));
            ++failed;
        }
    }
    failed += !write(dir.filePath("picture.tga"), tga(colour));
    failed += !write(dir.filePath("picture-rle.tga"), rleTga(colour, false));
    failed += !write(dir.filePath("picture-rle-grey.tga"), rleTga(grey, true));
    failed += !write(dir.filePath("picture-rle-mapped.tga"), rleMappedTga(colour));
    failed += !write(dir.filePath("picture.svg"),
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\">"
                     "<rect width=\"4\" height=\"6\" fill=\"#fff\"/><rect x=\"4\" width=\"4\" height=\"6\" "
                     "fill=\"#f00\"/></svg>\n");
    // One colour in the wide ProPhoto space, with its profile: the source of
    // the profile.* samples, which tests/data/pictures/encode.sh makes.
    QImage wide(kW, kH, QImage::Format_RGB32);
    wide.fill(qRgb(kWideColour[0], kWideColour[1], kWideColour[2]));
    wide.setColorSpace(QColorSpace(QColorSpace::ProPhotoRgb));
    failed += !wide.save(dir.filePath("profile.png"), "png");
    failed += !write(dir.filePath("picture.gif"), gif({halves(0, 1)}));
    // An animation whose second frame is blue all over: only the first frame may show.
    failed += !write(dir.filePath("animated.gif"), gif({halves(0, 1), halves(2, 2)}));
    return failed ? 1 : 0;
}
