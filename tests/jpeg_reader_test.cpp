// The JPEG decode straight into the surface's layout: for every kind of JPEG
// file, opening it gives exactly what the image reader gives, and the direct
// decode takes the plain colour ones and leaves the rest to the reader.
#include "files/jpeg_reader.h"
#include "files/picture_files.h"

#include "base/quiet_services.h"
#include "form/form1.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>
extern "C" {
#include <jpeglib.h>
}

namespace {

struct JpegCase {
    const char* name;
    int width, height;
    J_COLOR_SPACE input;   // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    J_COLOR_SPACE stored;  // the colour space the file declares
    int lumaH, lumaV;      // sampling factors of the first component
    bool progressive;
    int restartRows;  // below 0, minus the restart interval in MCUs
    int densityUnit, densityX, densityY;
    int marker;  // an extra marker written after the header, 0 for none
    const char* markerData;
    int cut;      // bytes cut off the end; below 0, minus the bytes kept
    int flipAt;   // offset from the end of a byte inverted, 0 for none
    bool direct;  // whether the direct decode takes it
};

// Gradients with fine detail in every channel, so that subsampling and the
// colour conversion show in the pixels.
std::vector<JSAMPLE> pattern(int w, int h, int components) {
    // Samples are interleaved with no padding between rows, so row y starts at y * w * components;
    // writeJpeg relies on that when it hands out row pointers.
    std::vector<JSAMPLE> px(static_cast<std::size_t>(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                px[(static_cast<std::size_t>(y) * w + x) * components + c] =
                    static_cast<JSAMPLE>((x * (3 + c) + y * (5 - c) + ((x * y) >> (c + 1))) & 255);
    return px;
}

QByteArray writeJpeg(const JpegCase& c) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(c.width);
    info.image_height = static_cast<JDIMENSION>(c.height);
    info.input_components = c.input == JCS_RGB ? 3 : c.input == JCS_CMYK ? 4 : 1;
    info.in_color_space = c.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, c.stored);
    jpeg_set_quality(&info, 80, TRUE);
    info.comp_info[0].h_samp_factor = c.lumaH;
    info.comp_info[0].v_samp_factor = c.lumaV;
    if (c.progressive) jpeg_simple_progression(&info);
    if (c.restartRows >= 0) info.restart_in_rows = c.restartRows;
    else info.restart_interval = static_cast<unsigned>(-c.restartRows);
    info.density_unit = static_cast<UINT8>(c.densityUnit);
    info.X_density = static_cast<UINT16>(c.densityX);
    info.Y_density = static_cast<UINT16>(c.densityY);
    jpeg_start_compress(&info, TRUE);
    if (c.marker)
        jpeg_write_marker(&info, c.marker, reinterpret_cast<const JOCTET*>(c.markerData),
                          static_cast<unsigned>(std::char_traits<char>::length(c.markerData)));
    const std::vector<JSAMPLE> px = pattern(c.width, c.height, info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(px.data()) +
                       static_cast<std::size_t>(info.next_scanline) * c.width * info.input_components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    if (c.flipAt) bytes[bytes.size() - c.flipAt] = static_cast<char>(~bytes[bytes.size() - c.flipAt]);
    return bytes.left(c.cut < 0 ? -c.cut : bytes.size() - c.cut);
}

// An ICC block too short to be a profile still names one.
constexpr char kIcc[] = "ICC_PROFILE";
constexpr char kExif[] = "Exif";

const JpegCase kCases[] = {
    // name             w    h   input          stored         H  V  prog  rst  unit  dx   dy  marker          data cut
    // flip direct
    {"h2v2", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"h1v1", 97, 61, JCS_RGB, JCS_YCbCr, 1, 1, false, 0, 1, 96, 96, 0, "", 0, 0, true},
    {"h2v1", 97, 61, JCS_RGB, JCS_YCbCr, 2, 1, false, 0, 0, 1, 1, 0, "", 0, 0, true},
    {"h1v2", 97, 61, JCS_RGB, JCS_YCbCr, 1, 2, false, 0, 2, 38, 40, 0, "", 0, 0, true},
    {"progressive", 130, 67, JCS_RGB, JCS_YCbCr, 2, 2, true, 0, 1, 300, 150, 0, "", 0, 0, true},
    {"restarts", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 1, 1, 72, 72, 0, "", 0, 0, true},
    {"stored_rgb", 50, 33, JCS_RGB, JCS_RGB, 1, 1, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"one_pixel", 1, 1, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"cut_short", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", 900, 0, true},
    {"progressive_cut", 130, 67, JCS_RGB, JCS_YCbCr, 2, 2, true, 0, 1, 72, 72, 0, "", 700, 0, true},
    {"bad_byte", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", 0, 400, true},
    {"comment", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, JPEG_COM, "Description: a comment", 0, 0, false},
    {"exif", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, JPEG_APP0 + 1, kExif, 0, 0, false},
    {"icc", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, JPEG_APP0 + 2, kIcc, 0, 0, false},
    {"gray", 97, 61, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, false, 0, 1, 72, 72, 0, "", 0, 0, false},
    {"cmyk", 97, 61, JCS_CMYK, JCS_CMYK, 1, 1, false, 0, 1, 72, 72, 0, "", 0, 0, false},
    {"ycck", 97, 61, JCS_CMYK, JCS_YCCK, 2, 2, false, 0, 1, 72, 72, 0, "", 0, 0, false},
    {"header_only", 97, 61, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", -150, 0, false},
    // Wide enough for the codec to crop the columns a smaller surface leaves out.
    {"wide_h2v2", 1001, 301, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"wide_h2v1", 1001, 301, JCS_RGB, JCS_YCbCr, 2, 1, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"wide_h1v1", 1001, 301, JCS_RGB, JCS_YCbCr, 1, 1, false, 0, 1, 72, 72, 0, "", 0, 0, true},
    {"wide_progressive_cut", 1001, 301, JCS_RGB, JCS_YCbCr, 2, 2, true, 0, 1, 72, 72, 0, "", 9000, 0, true},
    {"wide_exif", 1001, 301, JCS_RGB, JCS_YCbCr, 2, 2, false, 0, 1, 72, 72, JPEG_APP0 + 1, kExif, 0, 0, false},
    {"wide_gray", 1001, 301, JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, false, 0, 1, 72, 72, 0, "", 0, 0, false},
};

class JpegFile : public ::testing::TestWithParam<JpegCase> {
protected:
    void SetUp() override {
        path = dir.filePath(QString::fromLatin1(GetParam().name) + ".jpg");
        // The file is closed when SetUp returns, so its bytes are on disk before a test body opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(writeJpeg(GetParam()));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_P(JpegFile, OpensToExactlyWhatTheImageReaderGives) {
    QImageReader reader(path);
    const QImage want = reader.read();
    const std::optional<QImage> got = pm::loadPicture(path);
    // A file that the image reader refuses must give no picture here either; the rest of the test
    // then has nothing to compare.
    ASSERT_EQ(got.has_value(), !want.isNull()) << reader.errorString().toStdString();
    if (want.isNull()) return;
    // Image equality covers format and pixels but not density or text, hence the checks below. The
    // conversion is needed because a grey file, for one, is not read as RGB32.
    EXPECT_EQ(*got, want.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(got->dotsPerMeterX(), want.dotsPerMeterX());
    EXPECT_EQ(got->dotsPerMeterY(), want.dotsPerMeterY());
    EXPECT_EQ(got->colorSpace(), want.colorSpace());
    EXPECT_EQ(got->textKeys(), want.textKeys());
}

TEST_P(JpegFile, TheDirectDecodeTakesOnlyPlainColourJpegs) {
    QSize size = QImageReader(path).size();
    if (!size.isValid()) size = QSize(GetParam().width, GetParam().height);
    QImage target(size, QImage::Format_RGB32);
    target.fill(0x12345678u);
    ASSERT_EQ(pm::decodePlainJpeg(path, target), GetParam().direct);
    if (GetParam().direct) {
        EXPECT_EQ(target, QImageReader(path).read());
    }
}

// Answers every question with one answer.
struct FixedBox : pm::MessageBox {
    bool answer = false;
    int asked = 0;
    bool askYesNo(const QString&, int) override {
        ++asked;
        return answer;
    }
};

std::unique_ptr<pm::Form1> formOf(QSize screen, const QTemporaryDir& dir, pm::SetClock& clock,
                                  pm::CancelledFileDialog& dialog, FixedBox& box) {
    pm::FormConfig cfg;
    cfg.screenWidth = screen.width();
    cfg.screenHeight = screen.height();
    cfg.folder = dir.path();
    auto form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
    form->startup();
    return form;
}

// Opened at its size on a smaller surface, the codec stops at what the
// surface shows: that part is exactly the whole decode's, pixel for pixel.
TEST_P(JpegFile, AtItsSizeOnASmallerSurfaceShowsTheWholeDecodesCorner) {
    const std::optional<QImage> whole = pm::loadPicture(path);
    if (!whole) return;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    for (const QSize screen : {QSize(40, 30), QSize(333, 100), QSize(1000, 300), QSize(96, 61)}) {
        if (!pm::fittedSize(whole->size(), screen).isValid() || whole->size().boundedTo(screen) == whole->size())
            continue;
        FixedBox box;
        const std::unique_ptr<pm::Form1> form = formOf(screen, dir, clock, dialog, box);
        form->openFile(path);
        EXPECT_EQ(box.asked, 1);
        ASSERT_TRUE(form->surf.hasPicture());
        const QRect shown(QPoint(0, 0), whole->size().boundedTo(screen));
        EXPECT_EQ(form->surf.picture()->copy(shown), whole->copy(shown)) << screen.width() << "x" << screen.height();
        EXPECT_EQ(form->surf.image().copy(shown), whole->copy(shown));
        // Only what the surface shows is kept.
        EXPECT_EQ(form->surf.picture()->size(), shown.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegFile, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A target of another size or layout than the file's is never written.
TEST(JpegReader, LeavesATargetOfAnotherShapeAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(writeJpeg(kCases[0]));
    f.close();
    // The file is 97 x 61, so the targets are one column short, one row short, and the right size
    // in another pixel format.
    for (QImage target : {QImage(96, 61, QImage::Format_RGB32), QImage(97, 60, QImage::Format_RGB32),
                          QImage(97, 61, QImage::Format_ARGB32)}) {
        target.fill(0x12345678u);
        const QImage before = target;
        EXPECT_FALSE(pm::decodePlainJpeg(path, target));
        EXPECT_EQ(target, before.copy());
    }
    QImage none;
    EXPECT_FALSE(pm::decodePlainJpeg(dir.filePath("missing.jpg"), none));
}

// Shrunk, a picture decoded at a smaller scale and then averaged comes out
// the size a whole decode shrunk gives, and with its colours: over a smooth
// photo-like picture, plain (the codec's own scaling) and with a comment
// (the image reader's), at scales that take each of the codec's steps.
TEST(JpegShrink, IsCloseToTheWholeDecodeShrunk) {
    QImage smooth(1001, 601, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y,
                            qRgb(x * 255 / 1000, y * 255 / 600,
                                 static_cast<int>(127 + 100 * std::sin(x * 0.03) * std::cos(y * 0.02))));
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    for (const bool comment : {false, true}) {
        const QString path = dir.filePath(comment ? "comment.jpg" : "plain.jpg");
        QImageWriter w(path, "jpeg");
        w.setQuality(95);
        if (comment) w.setText("Description", "a comment");
        ASSERT_TRUE(w.write(smooth));
        const std::optional<QImage> whole = pm::loadPicture(path);
        ASSERT_TRUE(whole);
        for (const QSize screen : {QSize(900, 900), QSize(400, 240), QSize(250, 800), QSize(100, 60), QSize(7, 7)}) {
            FixedBox box;
            box.answer = true;
            const std::unique_ptr<pm::Form1> form = formOf(screen, dir, clock, dialog, box);
            form->openFile(path);
            EXPECT_EQ(box.asked, 1);
            ASSERT_TRUE(form->surf.hasPicture());
            const QImage want = pm::shrunkToFit(*whole, screen);
            const QImage& got = *form->surf.picture();
            ASSERT_EQ(got.size(), want.size());
            double sum = 0;
            int worst = 0;
            for (int y = 0; y < got.height(); ++y)
                for (int x = 0; x < got.width(); ++x)
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const int d =
                            std::abs(int((got.pixel(x, y) >> shift) & 255) - int((want.pixel(x, y) >> shift) & 255));
                        sum += d;
                        worst = std::max(worst, d);
                    }
            // Steep slopes differ by the fraction of a pixel the last decoded
            // column and row stand for.
            EXPECT_LE(sum / (3.0 * got.width() * got.height()), 1.5)
                << comment << " " << screen.width() << "x" << screen.height();
            EXPECT_LE(worst, 16) << comment << " " << screen.width() << "x" << screen.height();
        }
    }
}

// Restart markers let a large picture decode in stripes on threads, shrunk
// to fit or at its size; the stripes must give the very pixels of the same
// picture stored without markers, decoded at once: for each sampling,
// markers every MCU row, every few rows, and at intervals that end mid-row,
// at the scales 1/2, 1/4 and 1/8 and at size, cropped or not. Beside the
// exact check, the shrink stays close to the whole decode shrunk.
struct StripedCase {
    const char* name;
    int lumaH, lumaV;
    int restartRows;  // below 0, minus the interval in MCUs
};

constexpr StripedCase kStriped[] = {
    {"h2v2_rows", 2, 2, 1}, {"h1v1_rows", 1, 1, 1},     {"h2v1_rows", 2, 1, 3},
    {"h1v2_rows", 1, 2, 1}, {"h2v2_mid_row", 2, 2, -7}, {"h2v2_long", 2, 2, -150},
};

double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift <= 16; shift += 8) {
                const double d = int((a.pixel(x, y) >> shift) & 255) - int((b.pixel(x, y) >> shift) & 255);
                sum += d * d;
            }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

void opensLikeWithoutRestartMarkers(bool shrink) {
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    for (const StripedCase& c : kStriped) {
        JpegCase file{c.name, 1201, 901, JCS_RGB, JCS_YCbCr, c.lumaH, c.lumaV, false, c.restartRows,
                      1,      72,   72,  0,       "",        0,       0,       true};
        const QString striped = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        const QString plain = dir.filePath(QString::fromLatin1(c.name) + "_plain.jpg");
        for (const auto& [path, rows] : {std::pair{striped, c.restartRows}, std::pair{plain, 0}}) {
            file.restartRows = rows;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(writeJpeg(file));
        }
        const std::optional<QImage> whole = pm::loadPicture(plain);
        ASSERT_TRUE(whole);
        for (const QSize screen :
             {QSize(500, 400), QSize(300, 200), QSize(140, 100), QSize(1000, 880), QSize(1190, 870)}) {
            const auto opened = [&](const QString& path) {
                FixedBox box;
                box.answer = shrink;
                const std::unique_ptr<pm::Form1> form = formOf(screen, dir, clock, dialog, box);
                form->openFile(path);
                return form->surf.hasPicture() ? *form->surf.picture() : QImage();
            };
            const QImage got = opened(striped);
            ASSERT_EQ(got.size(), shrink ? pm::fittedSize(whole->size(), screen) : whole->size().boundedTo(screen))
                << c.name;
            EXPECT_EQ(got, opened(plain)) << c.name << " on " << screen.width() << "x" << screen.height();
            // The picture's detail is as fine as a pixel: what the scaled
            // decode and the average keep of it is still the picture.
            if (shrink) {
                EXPECT_GE(psnr(got, pm::shrunkToFit(*whole, screen)), 22.0) << c.name << " " << screen.width();
            }
        }
    }
}

TEST(JpegStripes, ShrunkLikeTheSameFileWithoutRestartMarkers) { opensLikeWithoutRestartMarkers(true); }
TEST(JpegStripes, AtSizeLikeTheSameFileWithoutRestartMarkers) { opensLikeWithoutRestartMarkers(false); }

// Files that lie about their restart markers or their size, or are cut
// short, open as they would without the stripes, shrunk or at size: a
// picture no larger than the surface or none, never a crash or a read past
// the data.
TEST(JpegStripes, HostileFilesAreSafe) {
    JpegCase file{"hostile", 1201, 901, JCS_RGB, JCS_YCbCr, 2, 2, false, 1, 1, 72, 72, 0, "", 0, 0, true};
    const QByteArray good = writeJpeg(file);
    const auto find = [&good](const char* bytes) { return good.indexOf(QByteArray(bytes, 2)); };
    const auto changed = [&good](qsizetype at, char to) {
        QByteArray b = good;
        if (at >= 0 && at < b.size()) b[at] = to;
        return b;
    };
    const qsizetype rst = find("\xff\xd0"), dri = find("\xff\xdd"), sof = find("\xff\xc0");
    ASSERT_GT(rst, 0);
    ASSERT_GT(dri, 0);
    ASSERT_GT(sof, 0);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no_end", good.left(good.size() - 2)},
        {"half", good.left(good.size() / 2)},
        {"cut_in_a_marker", good.left(find("\xff\xd3") + 1)},
        {"header_only", good.left(sof + 40)},
        {"marker_out_of_turn", changed(rst + 1, char(0xd3))},
        {"marker_dropped", good.left(rst) + good.mid(rst + 2)},
        {"interval_longer", changed(dri + 5, char(200))},
        {"interval_zero", good.left(dri + 4) + QByteArray(2, 0) + good.mid(dri + 6)},
        {"taller", changed(sof + 5, char(0x10))},
        {"shorter", changed(sof + 5, 0x01)},
        {"absurd_height", changed(sof + 5, char(0xff))},
        {"absurd_size", good.left(sof + 5) + QByteArray(4, char(0xff)) + good.mid(sof + 9)},
        {"flipped_entropy", changed(good.size() / 2, char(~good[good.size() / 2]))},
    };
    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".jpg");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Shrunk to a half, and at size on a surface large enough for stripes.
        for (const auto& [shrink, screen] : {std::pair{true, QSize(500, 400)}, std::pair{false, QSize(1100, 880)}}) {
            FixedBox box;
            box.answer = shrink;
            const std::unique_ptr<pm::Form1> form = formOf(screen, dir, clock, dialog, box);
            form->openFile(path);
            if (form->surf.hasPicture()) {
                const QSize size = form->surf.picture()->size();
                EXPECT_TRUE(size.width() <= screen.width() && size.height() <= screen.height()) << c.name;
            }
        }
    }
}

}  // namespace
