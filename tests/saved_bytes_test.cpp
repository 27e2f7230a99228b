// The BMP and JPEG saves write exactly the bytes the image writer gives the
// same picture: across row paddings (widths 1 to 7 and odd sizes), the
// smallest pictures, one a little larger than a screen, resolutions, and
// every JPEG quality the menus and the runner can ask for.
#include "files/image_file.h"
#include "files/jpeg_writer.h"
#include "files/picture_files.h"
#include "surface/surface.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

struct Size {
    int w, h;
};
const Size kSizes[] = {{1, 1}, {3, 2}, {2, 3}, {5, 1}, {1, 5}, {4, 4}, {6, 3}, {7, 9}, {13, 17}, {1921, 1081}};

// Noise with a few flat and graded bands, so that every byte value and the
// encoder's smooth and busy blocks both occur.
QImage picture(Size s, std::uint32_t seed) {
    QImage img(s.w, s.h, QImage::Format_RGB32);
    std::mt19937 rnd(seed);
    for (int y = 0; y < s.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < s.w; ++x) {
            const std::uint32_t noise = rnd();
            const std::uint32_t grade = 0xff000000u | (std::uint32_t(x & 255) << 16) | (std::uint32_t(y & 255) << 8);
            row[x] = (y / 8) % 3 == 0 ? 0xff000000u | noise : (y / 8) % 3 == 1 ? grade : 0xff2040a0u;
        }
    }
    return img;
}

QByteArray byImageWriter(const QImage& img, const char* format, int quality) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    EXPECT_TRUE(writer.write(img)) << writer.errorString().toStdString();
    return buffer.data();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Where two files first differ, for a readable failure.
std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i);
}

class SavedBytes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void expectSame(const QString& file, const QByteArray& reference, const std::string& what) {
        const QByteArray got = contents(file);
        EXPECT_TRUE(got == reference) << what << ": " << firstDifference(got, reference);
    }
};

TEST_F(SavedBytes, BmpIsTheImageWritersFileAtEverySize) {
    std::uint32_t seed = 1;
    for (const Size s : kSizes) {
        const QImage img = picture(s, seed++);
        const QString file = path("out.bmp");
        ASSERT_EQ(pm::savePicture(img, file), QString());
        expectSame(file, byImageWriter(img, "bmp", -1), std::to_string(s.w) + "x" + std::to_string(s.h));
    }
}

TEST_F(SavedBytes, BmpKeepsThePicturesResolution) {
    // 0 stands for the image's own default.
    const int resolutions[][2] = {{0, 0}, {2834, 2834}, {3780, 3780}, {3937, 1000}, {1, 65535}};
    for (const auto& r : resolutions) {
        QImage img = picture({5, 3}, 7);
        if (r[0]) img.setDotsPerMeterX(r[0]);
        if (r[1]) img.setDotsPerMeterY(r[1]);
        const QString file = path("dpm.bmp");
        ASSERT_EQ(pm::writeImageFile(img, file, "BMP"), QString());
        expectSame(file, byImageWriter(img, "bmp", -1), std::to_string(r[0]) + " x " + std::to_string(r[1]));
    }
}

// A surface that took an opened picture's text and colour space keeps them;
// the BMP has room for neither.
TEST_F(SavedBytes, BmpLeavesOutTextAndColourSpaceAsTheImageWriterDoes) {
    QImage img = picture({7, 3}, 5);
    img.setText("Comment", "not in a BMP");
    img.setColorSpace(QColorSpace::DisplayP3);
    ASSERT_EQ(pm::savePicture(img, path("marked.bmp")), QString());
    expectSame(path("marked.bmp"), byImageWriter(img, "bmp", -1), "text and colour space");
}

TEST_F(SavedBytes, JpegIsTheImageWritersFileAtEverySizeAndQuality) {
    const int qualities[] = {-1, 0, 1, 10, 20, 40, 60, 75, 80, 99, 100, 101};
    std::uint32_t seed = 100;
    for (const Size s : kSizes) {
        const QImage img = picture(s, seed++);
        // The large picture at the menus' qualities only: each encode of it takes a while.
        for (const int q : qualities) {
            if (s.w > 100 && q != 10 && q != 80 && q != 100) continue;
            const QString file = path("out.jpg");
            ASSERT_EQ(pm::writeImageFile(img, file, "jpeg", q), QString());
            expectSame(file, byImageWriter(img, "jpeg", q),
                       std::to_string(s.w) + "x" + std::to_string(s.h) + " at " + std::to_string(q));
        }
    }
}

TEST_F(SavedBytes, JpegRecordsTheResolutionAsTheImageWriterDoes) {
    // Per inch where that rounds closer, else per centimetre.
    const int resolutions[][2] = {{0, 0}, {2834, 2834}, {3780, 3780}, {3937, 3937}, {4000, 1000}, {1, 1}, {5000, 5050}};
    for (const auto& r : resolutions) {
        QImage img = picture({9, 9}, 3);
        if (r[0]) img.setDotsPerMeterX(r[0]);
        if (r[1]) img.setDotsPerMeterY(r[1]);
        const QString file = path("dpm.jpg");
        ASSERT_EQ(pm::writeImageFile(img, file, "jpeg", 80), QString());
        expectSame(file, byImageWriter(img, "jpeg", 80), std::to_string(r[0]) + " x " + std::to_string(r[1]));
    }
}

// The JPEG save reads a rectangle at the surface's top-left through its own
// rows, whose stride is the whole surface's.
TEST_F(SavedBytes, JpegOfPartOfTheSurfaceIsThatPartsFile) {
    pm::Surface surf(37, 21);
    const QImage src = picture({37, 21}, 9);
    pm::PixelRows rows = surf.writeRows();
    for (int y = 0; y < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x) rows.row(y)[x] = reinterpret_cast<const QRgb*>(src.constScanLine(y))[x];
    const Size parts[] = {{37, 21}, {20, 21}, {37, 8}, {1, 1}, {3, 2}, {50, 50}};
    for (const Size p : parts) {
        const QString file = path("part.jpg");
        ASSERT_EQ(pm::writeJpegFile(surf, p.w, p.h, file, 80), QString());
        const QImage& img = surf.image();
        const QImage part(img.constBits(), std::min(p.w, img.width()), std::min(p.h, img.height()), img.bytesPerLine(),
                          img.format());
        expectSame(file, byImageWriter(part.copy(), "jpeg", 80), std::to_string(p.w) + "x" + std::to_string(p.h));
    }
}

// Pictures the own writers leave to the image writer come out as before.
TEST_F(SavedBytes, OtherLayoutsAreTheImageWritersFilesToo) {
    QImage alpha = picture({6, 5}, 11).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    alpha.setPixel(2, 2, qRgba(10, 20, 30, 40));
    QImage text = picture({6, 5}, 12);
    text.setText("Comment", "kept");
    for (const auto& [img, name] : {std::pair{alpha, "alpha"}, std::pair{text, "text"}}) {
        ASSERT_EQ(pm::writeImageFile(img, path("o.bmp"), "bmp"), QString());
        expectSame(path("o.bmp"), byImageWriter(img, "bmp", -1), name);
        ASSERT_EQ(pm::writeImageFile(img, path("o.jpg"), "jpeg", 80), QString());
        expectSame(path("o.jpg"), byImageWriter(img, "jpeg", 80), name);
    }
}

}  // namespace
