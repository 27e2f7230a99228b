// The formats opened beside the image reader's: Targa files it refuses,
// HEIF and AVIF, JPEG XL; their colour profiles, their allocation limit, and
// what damaged or lying files do to them.
#include "files/heif_reader.h"
#include "files/jxl_reader.h"
#include "files/picture_files.h"
#include "files/tga_reader.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A file that fails to open is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value. The caller then goes on with an empty array, so tests that need the
// picture must assert on the decoded result themselves.
QByteArray sample(const char* name) {
    QFile f(QStringLiteral(PELUMOVER_PICTURE_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized test, so
// "profile-lossy.jxl" becomes "profile_lossy_jxl". Two names in one suite must still differ after
// this change.
std::string testName(std::string n) {
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// ---- Targa ----

void le16(QByteArray& b, int v) {
    // Low byte first, as Targa stores its numbers: 300 (0x012c) goes out as 2c 01. Bits above the
    // sixteenth are dropped.
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}

// One case drives both meant() and encodeTga(), so the file written and the pixels expected of it
// come from the same numbers.
struct TgaCase {
    const char* name;
    int type;        // 1, 3, 9, 10, 11
    int depth;       // bits a stored pixel takes
    int descriptor;  // alpha bits, right-to-left (0x10), top first (0x20)
    int mapBits;     // a colour map entry's bits; 0 without a map
    int mapFirst;    // the first entry's index
    QSize size;
};

// The colour each pixel is meant to come out as: one the stored depth can
// hold exactly, with alpha where the file has some.
QRgb meant(const TgaCase& c, int x, int y) {
    const bool alpha = (c.descriptor & 0x0f) != 0;
    const bool grey = c.type == 3 || c.type == 11;
    // With a colour map, the precision is that of the map entry; the depth then gives just the
    // width of an index.
    const int bits = c.mapBits ? c.mapBits : c.depth;
    // Long stretches of one colour make runs, some running on across rows.
    const int v = ((x / 5) * 37 + y * 11) & 0xff;
    // Every third pixel along a diagonal is fully transparent. The others get 200 where a whole
    // byte is stored, which shows that the value itself is read, but 255 at 16 bits, where one bit
    // of alpha can say no more than 0 or 255.
    const int a = alpha ? ((x + y) % 3 == 0 ? 0 : (bits == 16 ? 255 : 200)) : 255;
    if (grey) return qRgba(v, v, v, c.depth == 16 ? a : 255);
    if (bits == 15 || bits == 16) {
        // Widens five bits to eight by repeating the top three at the bottom, so 0 gives 0, 16
        // gives 132 and 31 gives 255. storedColour() shifts the same five bits back out, so
        // nothing is lost on the way through the file.
        const auto five = [](int f) { return (f << 3) | (f >> 2); };
        return qRgba(five(v >> 3), five((31 - (v >> 3))), five((v >> 4) & 31), bits == 16 ? a : 255);
    }
    return qRgba(v, 255 - v, (v * 3) & 0xff, bits == 32 ? a : 255);
}

// Serves for direct pixels and for colour map entries alike. Whole-byte colours go out blue,
// green, red, then alpha at 32 bits.
QByteArray storedColour(QRgb p, int bits) {
    QByteArray b;
    if (bits == 15 || bits == 16) {
        // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4. Bit 15 is the alpha bit, and
        // 15-bit colours set it too, because meant() makes them opaque.
        int v = ((qRed(p) >> 3) << 10) | ((qGreen(p) >> 3) << 5) | (qBlue(p) >> 3);
        if (qAlpha(p) == 255) v |= 0x8000;
        le16(b, v);
        return b;
    }
    b.append(static_cast<char>(qBlue(p))).append(static_cast<char>(qGreen(p))).append(static_cast<char>(qRed(p)));
    if (bits == 32) b.append(static_cast<char>(qAlpha(p)));
    return b;
}

// A Targa file of the case's meant pixels, written the way the header says:
// in stored order, through a colour map, run-length encoded in packets that
// ignore row ends.
QByteArray encodeTga(const TgaCase& c) {
    const int w = c.size.width(), h = c.size.height();
    std::vector<QRgb> stored;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            // Without the top-first bit, the first row stored is the bottom one: with a height of
            // 42, row 0 holds y = 41. The pixels are put in stored order here, so the packets
            // below need not know about directions.
            const int y = (c.descriptor & 0x20) ? row : h - 1 - row;
            const int x = (c.descriptor & 0x10) ? w - 1 - col : col;
            stored.push_back(meant(c, x, y));
        }
    std::map<QRgb, int> index;
    std::vector<QRgb> map;
    // The map holds each colour once, in order of first appearance. emplace() reports whether the
    // colour was new, and its index is computed before the push, so with a first index of 3 the
    // first two colours get 3 and 4.
    if (c.mapBits)
        for (QRgb p : stored)
            if (index.emplace(p, int(map.size()) + c.mapFirst).second) map.push_back(p);
    const auto pixelBytes = [&](QRgb p) {
        if (c.mapBits) {
            QByteArray b;
            // An index needs two bytes once it can pass 255, as in the case whose map starts at
            // 250 and has more than six colours.
            if (c.depth == 16) le16(b, index[p]);
            else b.append(static_cast<char>(index[p]));
            return b;
        }
        if (c.type == 3 || c.type == 11) {
            QByteArray b(1, static_cast<char>(qRed(p)));
            if (c.depth == 16) b.append(static_cast<char>(qAlpha(p)));
            return b;
        }
        return storedColour(p, c.depth);
    };

    QByteArray b;
    const QByteArray id("made in a test");
    // The header comes to 18 bytes and the id to 14, so without a map the pixels start at byte 32.
    // The damage test and bigTga() count on that sum; changing the id text means changing them
    // too.
    b.append(static_cast<char>(id.size())).append(char(c.mapBits ? 1 : 0)).append(static_cast<char>(c.type));
    le16(b, c.mapFirst);
    le16(b, static_cast<int>(map.size()));
    b.append(static_cast<char>(c.mapBits));
    le16(b, 0);
    le16(b, 0);
    le16(b, w);
    le16(b, h);
    b.append(static_cast<char>(c.depth)).append(static_cast<char>(c.descriptor));
    b.append(id);
    for (QRgb p : map) b.append(storedColour(p, c.mapBits));
    // Types 1 and 3 are stored plain; 9, 10 and 11 are the same kinds run-length encoded.
    if (c.type < 9) {
        for (QRgb p : stored) b.append(pixelBytes(p));
        return b;
    }
    // Every packet starts with a byte whose top bit marks a run and whose low seven bits hold the
    // count less one, hence the limit of 128 pixels. Colours A B B B come out as 01 A B, then 81
    // B.
    for (size_t i = 0; i < stored.size();) {
        size_t run = 1;
        while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i]) ++run;
        if (run > 1) {
            b.append(static_cast<char>(0x80 | (run - 1))).append(pixelBytes(stored[i]));
            i += run;
            continue;
        }
        // A raw packet ends where a pixel equals the one before it, so it takes in the first pixel
        // of the run that follows. With raw starting at 1, a lone last pixel still gets a packet
        // and the loop moves on.
        size_t raw = 1;
        while (i + raw < stored.size() && raw < 128 && stored[i + raw] != stored[i + raw - 1]) ++raw;
        b.append(static_cast<char>(raw - 1));
        for (size_t k = 0; k < raw; ++k) b.append(pixelBytes(stored[i + k]));
        i += raw;
    }
    return b;
}

// The first entry is also used by index in the open and damage tests, which rely on its size, its
// bottom-up order and its lack of a map. Add new cases after it.
const TgaCase kTgaCases[] = {
    {"rle_24_bottom_up_23x42", 10, 24, 0x00, 0, 0, {23, 42}},
    {"rle_24_top_down", 10, 24, 0x20, 0, 0, {40, 7}},
    {"rle_32_alpha_right_to_left", 10, 32, 0x38, 0, 0, {17, 9}},
    {"rle_32_no_alpha_bits", 10, 32, 0x20, 0, 0, {9, 5}},
    {"rle_16_alpha", 10, 16, 0x21, 0, 0, {30, 4}},
    {"rle_15", 10, 15, 0x00, 0, 0, {30, 4}},
    {"rle_mapped_8_of_24", 9, 8, 0x20, 24, 0, {31, 6}},
    {"rle_mapped_8_of_16_from_3", 9, 8, 0x01, 16, 3, {31, 6}},
    {"rle_mapped_16_of_32", 9, 16, 0x28, 32, 250, {31, 6}},
    {"rle_grey_8_right_to_left", 11, 8, 0x30, 0, 0, {26, 5}},
    {"rle_grey_16_alpha", 11, 16, 0x08, 0, 0, {26, 5}},
    {"plain_mapped", 1, 8, 0x00, 24, 0, {12, 3}},
    {"plain_grey", 3, 8, 0x20, 0, 0, {12, 3}},
};

class TgaKind : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaKind, DecodesEveryPixelWhereTheHeaderPutsIt) {
    const TgaCase c = GetParam();
    const QByteArray bytes = encodeTga(c);
    ASSERT_TRUE(pm::looksLikeTga(bytes));
    const std::optional<QImage> img = pm::readTga(bytes);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->size(), c.size);
    // All mismatches are counted, but just the first three are printed, so a wrong direction does
    // not flood the log. Pixels with alpha 0 are compared with their colour too, so a reader that
    // drops the colour under full transparency fails.
    int wrong = 0;
    for (int y = 0; y < c.size.height(); ++y)
        for (int x = 0; x < c.size.width(); ++x)
            if (img->pixel(x, y) != meant(c, x, y) && wrong++ < 3)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << img->pixel(x, y) << " not " << meant(c, x, y);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Targa, TgaKind, ::testing::ValuesIn(kTgaCases),
                         [](const auto& test) { return testName(test.param.name); });

// The same file through the open path, as "画像開く" reads it.
TEST(TgaOpen, ARunLengthFileOpensThroughTheOpenPath) {
    const TgaCase c = kTgaCases[0];
    // The process id keeps test programs running side by side from writing to the same file.
    const QString path =
        QStringLiteral("%1/pm-rle-%2.tga").arg(QDir::tempPath()).arg(QCoreApplication::applicationPid());
    {
        // The inner block closes the file, and so flushes it, before loadPicture() opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeTga(c));
    }
    const std::optional<QImage> img = pm::loadPicture(path);
    // Removed before the assertion, which would leave the function and the file behind.
    QFile::remove(path);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), c.size);
    // Opposite corners, so a picture turned upside down is noticed: (0, 0) is meant to come from
    // 0, while the pixel at (0, 41) comes from 41 * 11 & 0xff = 195.
    EXPECT_EQ(img->pixel(22, 41), meant(c, 22, 41));
    EXPECT_EQ(img->pixel(0, 0), meant(c, 0, 0));
}

TEST(TgaDamaged, ACutFileKeepsWhatItHasAndTheRestIsBlack) {
    const TgaCase c = kTgaCases[0];
    const QByteArray whole = encodeTga(c);
    const qsizetype pixelsAt = 18 + 14;
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const std::optional<QImage> img = pm::readTga(whole.left(n));
        // Up to here there is the header and the id but not one byte of pixels, and that is
        // refused. From the next byte on, the file must open at full size.
        if (n <= pixelsAt) {
            EXPECT_FALSE(img) << n;
            continue;
        }
        ASSERT_TRUE(img) << n;
        ASSERT_EQ(img->size(), c.size);
        // Rows are stored from the bottom: the top row is the last reached.
        if (n < whole.size() - 200) {
            // A row of 23 pixels makes runs of 5, 5, 5, 5 and 3, at four bytes each, so the top
            // row lies in the last 20 bytes. A cut more than 200 bytes short cannot have reached
            // it. Its meant colour here is not black, so the check can fail.
            EXPECT_EQ(img->pixel(5, 0), qRgb(0, 0, 0)) << n;
        }
        // The first packet takes four bytes and covers the bottom left pixel.
        if (n > pixelsAt + 4) {
            EXPECT_EQ(img->pixel(0, 41), meant(c, 0, 41)) << n;
        }
    }
}

TEST(TgaDamaged, LyingHeadersAreRefusedOrReadSafely) {
    // Writes the 18 bytes by hand, with no id and a map starting at 0, so that fields can
    // contradict each other or the data after them.
    auto header = [](int mapType, int type, int mapLength, int mapBits, int w, int h, int depth, int desc) {
        QByteArray b;
        b.append(char(0)).append(static_cast<char>(mapType)).append(static_cast<char>(type));
        le16(b, 0);
        le16(b, mapLength);
        b.append(static_cast<char>(mapBits));
        le16(b, 0);
        le16(b, 0);
        le16(b, w);
        le16(b, h);
        b.append(static_cast<char>(depth)).append(static_cast<char>(desc));
        return b;
    };
    // The checks after the loop pick the last two entries by position, 7 and 8, so a case put in
    // before them shifts those numbers. Byte strings are given with their length because some hold
    // a zero byte.
    const struct {
        const char* what;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        // 65535 x 65535 x 4 bytes passes the allocation limit.
        {"absurd size", header(0, 10, 0, 0, 65535, 65535, 24, 0) + QByteArray("\xff\x01\x02\x03", 4), false},
        {"zero width", header(0, 10, 0, 0, 0, 5, 24, 0) + QByteArray("\x80\x01\x02\x03", 4), false},
        {"odd depth", header(0, 10, 0, 0, 4, 4, 17, 0) + QByteArray(16, '\x01'), false},
        {"map without entries", header(1, 9, 0, 24, 4, 4, 8, 0) + QByteArray(16, '\x01'), false},
        {"map past the end", header(1, 9, 200, 24, 4, 4, 8, 0) + QByteArray(30, '\x01'), false},
        {"unknown kind", header(0, 32, 0, 0, 4, 4, 24, 0) + QByteArray(48, '\x01'), false},
        {"reserved descriptor bits", header(0, 10, 0, 0, 4, 4, 24, 0xc0) + QByteArray(48, '\x01'), false},
        // Indices past the map are black; a run longer than the picture stops at its end.
        {"index past the map", header(1, 9, 1, 24, 2, 1, 8, 0) + QByteArray("\x10\x20\x30\x01\x00\x07", 6), true},
        {"run past the end", header(0, 10, 0, 0, 2, 2, 24, 0) + QByteArray("\xff\x10\x20\x30", 4), true},
    };
    for (const auto& c : cases) {
        const std::optional<QImage> img = pm::readTga(c.bytes);
        EXPECT_EQ(img.has_value(), c.opens) << c.what;
    }
    const std::optional<QImage> mapped = pm::readTga(cases[7].bytes);
    ASSERT_TRUE(mapped);
    // The single map entry 10 20 30 is blue, green, red. The packet byte 01 then announces two raw
    // indices, 0 and 7, and the second has no entry.
    EXPECT_EQ(mapped->pixel(0, 0), qRgb(0x30, 0x20, 0x10));
    EXPECT_EQ(mapped->pixel(1, 0), qRgb(0, 0, 0));
    const std::optional<QImage> run = pm::readTga(cases[8].bytes);
    ASSERT_TRUE(run);
    // The run claims 128 pixels where the picture has four. Rows are stored from the bottom, so
    // (1, 0) is the last pixel to be filled.
    EXPECT_EQ(run->pixel(1, 0), qRgb(0x30, 0x20, 0x10));
}

// ---- Colour profiles ----

struct ProfileCase {
    const char* file;
    int tolerance;  // per channel: the lossy encoders move the colour a little
};

class ProfileApplied : public ::testing::TestWithParam<ProfileCase> {};

// profile.* hold one colour of a ProPhoto picture with its profile; opened,
// it is the same colour in sRGB, far from the raw numbers.
TEST_P(ProfileApplied, TheColourComesOutInSrgb) {
    const ProfileCase c = GetParam();
    const std::optional<QImage> img =
        pm::loadPicture(QStringLiteral(PELUMOVER_PICTURE_DIR "/") + QLatin1String(c.file));
    ASSERT_TRUE(img) << c.file;
    const QRgb raw = qRgb(160, 90, 40);
    // Qt's own conversion gives the expected colour, so no converted numbers are written down
    // here.
    const QRgb want = QColorSpace(QColorSpace::ProPhotoRgb).transformationToColorSpace(QColorSpace::SRgb).map(raw);
    const QRgb got = img->pixel(3, 2);
    // The largest difference in a single channel, not a sum over the three.
    auto far = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    // Makes sure the test can tell the two apart: a reader that ignored the profile would be more
    // than 30 off, well past the widest tolerance of 6.
    ASSERT_GT(far(raw, want), 30);
    EXPECT_LE(far(got, want), c.tolerance) << std::hex << got << " not " << want;
}

INSTANTIATE_TEST_SUITE_P(Formats, ProfileApplied,
                         ::testing::Values(ProfileCase{"profile.heic", 6}, ProfileCase{"profile.avif", 2},
                                           ProfileCase{"profile.jxl", 2}, ProfileCase{"profile-lossy.jxl", 6}),
                         [](const auto& test) { return testName(test.param.file); });

// ---- The allocation limit ----

struct LimitCase {
    const char* name;
    // A function rather than the bytes themselves, so a sample is read while its test runs and a
    // failure to open it is reported there.
    QByteArray (*bytes)();
    std::optional<QImage> (*read)(const QByteArray&);
    int refusedAtMb;  // the codec's own working memory counts where it is counted
    int opensAtMb;
};

class ReaderLimit : public ::testing::TestWithParam<LimitCase> {};

// Pictures of 1024 x 300 in one colour: 1.2 MB of pixels.
TEST_P(ReaderLimit, APictureOverTheLimitIsRefusedAndOneUnderItOpens) {
    const LimitCase c = GetParam();
    const QByteArray bytes = c.bytes();
    // The limit is shared by the whole process. Both reads are done and the old value is put back
    // before the first check, because a failed ASSERT would return with the changed limit still
    // set for later tests.
    const int before = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(c.refusedAtMb);
    const bool openedOver = c.read(bytes).has_value();
    QImageReader::setAllocationLimit(c.opensAtMb);
    const std::optional<QImage> under = c.read(bytes);
    QImageReader::setAllocationLimit(before);
    EXPECT_FALSE(openedOver);
    ASSERT_TRUE(under);
    EXPECT_EQ(under->size(), QSize(1024, 300));
    const QRgb p = under->pixel(600, 200);
    EXPECT_NEAR(qRed(p), 30, 6);
    EXPECT_NEAR(qGreen(p), 140, 6);
    EXPECT_NEAR(qBlue(p), 200, 6);
}

// A run-length TGA of one colour, row after row.
QByteArray bigTga() {
    // Keeps the header and id of an encoded file and drops its pixels. Then come 1024 * 300 / 128
    // = 2400 full runs of blue 200, green 140, red 30: under 10 KB of file for 1.2 MB of picture.
    QByteArray b = encodeTga({"header", 10, 24, 0x20, 0, 0, {1024, 300}}).left(18 + 14);
    for (int i = 0; i < 1024 * 300 / 128; ++i) b.append("\xff\xc8\x8c\x1e", 4);
    return b;
}

// At four bytes a pixel the picture takes 1,228,800 bytes, which is over 1 MB and under 2, so the
// Targa limits sit right around it. The HEIF and AVIF cases are refused at 2 MB, where the pixels
// alone would fit.
INSTANTIATE_TEST_SUITE_P(Formats, ReaderLimit,
                         ::testing::Values(LimitCase{"heic", [] { return sample("big.heic"); }, pm::readHeif, 2, 4},
                                           LimitCase{"avif", [] { return sample("big.avif"); }, pm::readHeif, 2, 4},
                                           LimitCase{"jxl", [] { return sample("big.jxl"); }, pm::readJxl, 1, 32},
                                           LimitCase{"tga", bigTga, pm::readTga, 1, 2}),
                         [](const auto& test) { return testName(test.param.name); });

// ---- Damaged files ----

struct DamageCase {
    const char* file;
    std::optional<QImage> (*read)(const QByteArray&);
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Every cut of a sample, and a few hundred with bytes changed at random:
// none crashes or hangs, and whatever opens is the sample's size.
TEST_P(DamagedFile, NeverCrashesAndOpensOnlyWholePictures) {
    const DamageCase c = GetParam();
    const QByteArray whole = sample(c.file);
    // The undamaged sample must open first; otherwise a reader that refuses everything would pass
    // the rest.
    ASSERT_TRUE(c.read(whole)) << c.file;
    // Starts with the empty array and stops one byte short of the whole file. A cut may be refused
    // or opened, but not opened at another size.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        const std::optional<QImage> img = c.read(whole.left(n));
        if (img) {
            EXPECT_EQ(img->size(), QSize(8, 6)) << n;
        }
    }
    // The fixed seed gives the same damage on every run, so a failure can be repeated.
    QRandomGenerator g(77);
    for (int i = 0; i < 300; ++i) {
        QByteArray b = whole;
        // Changes one to four bytes, or fewer when a position comes up twice or the new value
        // equals the old. The result is not checked, since a changed header may rightly give
        // another size; what fails here is a crash or a hang.
        for (int k = 0; k < 1 + i % 4; ++k) b[g.bounded(int(b.size()))] = static_cast<char>(g.bounded(256));
        (void)c.read(b);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFile,
                         ::testing::Values(DamageCase{"picture.heic", pm::readHeif},
                                           DamageCase{"picture.avif", pm::readHeif},
                                           DamageCase{"picture.jxl", pm::readJxl},
                                           DamageCase{"profile-lossy.jxl", pm::readJxl},
                                           DamageCase{"picture-rle-mapped.tga", pm::readTga}),
                         [](const auto& test) { return testName(test.param.file); });

}  // namespace
