// Opening pictures and saving BMP and JPEG files: the dialog and the
// confirmation, the picture and the image extent, and what a bad file or an
// unwritable place leaves behind.
#include "files/picture_files.h"
#include "base/quiet_services.h"
#include "files/jpeg_writer.h"
#include "form/form1.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packed colours keep red in the low byte, so 255 is full red and 16777215, with all three bytes
// full, is white. The marks use kRed * 256 = 65280, which fills the next byte instead and so
// differs from both.
constexpr int kWhite = 16777215;
constexpr int kRed = 255;

// The answer that takes the name the dialog offers, as Enter does.
const QString kEnter = QStringLiteral("<Enter>");

// Answers with the paths it is given, then cancels; keeps every request.
struct QueueDialog : pm::FileDialog {
    std::deque<QString> answers;
    std::vector<pm::FileDialogRequest> requests;
    std::vector<QString> offered;
    QString run(const pm::FileDialogRequest& r, const QString& name) override {
        requests.push_back(r);
        offered.push_back(name);
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a == kEnter ? name : a;
    }
};

struct QueueBox : pm::MessageBox {
    std::deque<bool> answers;
    std::vector<QString> texts;
    std::vector<int> styles;
    bool askYesNo(const QString& text, int style) override {
        texts.push_back(text);
        styles.push_back(style);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<QString> told;
    void tell(const QString& text, int) override { told.push_back(text); }
};

QString confirmText(const QString& path) { return path + QString::fromUtf8("の保存を続行しますか。"); }
QString replaceText(const QString& path) { return path + QString::fromUtf8("は既に存在します。置き換えますか。"); }

// Permission bits do not stop root, so the tests that take rights away skip themselves under it.
bool isRoot() { return geteuid() == 0; }

class Files : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start(int w = 320, int h = 240, int clientW = -1, int clientH = -1) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.clientWidth = clientW;
        cfg.clientHeight = clientH;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
    }
    void menu(const std::string& item) { ASSERT_EQ(form->clickMenu(item), pm::MenuResult::Done) << item; }
    void open(const QString& path) {
        dialog.answers.push_back(path);
        menu("bmpopen");
    }
    void save(const std::string& item, const QString& path) {
        dialog.answers.push_back(path);
        box.answers.push_back(true);
        menu(item);
    }
    // A mark far from the top-left, where the test pictures never reach.
    void mark() {
        form->surf.setDrawWidth(5);
        form->surf.pset(300, 220, kRed * 256);
    }
    int pixel(int x, int y) const { return form->surf.getPixel(x, y); }
    double wi() const { return form->st.wi.d(); }
    double he() const { return form->st.he.d(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString picture(int w, int h, QColor c = QColor(255, 0, 0), const QString& name = "pic.png") const {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        EXPECT_TRUE(img.save(path(name), "PNG"));
        return path(name);
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir;
    pm::SetClock clock;
    QueueDialog dialog;
    QueueBox box;
    // Declared last so that it is destroyed first, while the dialogs, clock and folder it was
    // given still exist.
    std::unique_ptr<pm::Form1> form;
};

// ---- Opening ----

TEST_F(Files, OpenAsksWithItsFilterAndCancelChangesNothing) {
    mark();
    form->st.wi = pm::Num::integer(1234);
    form->st.he = pm::Num::integer(567);
    menu("bmpopen");
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_FALSE(dialog.requests[0].save);
    EXPECT_EQ(dialog.requests[0].filter,
              QString::fromUtf8(
                  "すべてのファイル (*.*)|*.*|tgaファイル (*.tga)|*.tga|heicファイル (*.heic;*.heif)|*.heic;*.heif|"
                  "avifファイル (*.avif)|*.avif|jxlファイル (*.jxl)|*.jxl|svgファイル (*.svg)|*.svg|"));
    EXPECT_EQ(dialog.requests[0].filterIndex, 1);
    EXPECT_EQ(dialog.requests[0].flags, 4);
    EXPECT_EQ(dialog.offered[0], QString());
    EXPECT_EQ(pixel(300, 220), kRed * 256);
    EXPECT_EQ(wi(), 1234);
    EXPECT_EQ(he(), 567);
    EXPECT_FALSE(form->ctl.windowToScreenSize);
    EXPECT_TRUE(form->ctl.fileName.isEmpty());
}

TEST_F(Files, OpenedPictureReplacesTheMarksOverTheBackColour) {
    mark();
    open(picture(200, 100));
    EXPECT_TRUE(form->surf.hasPicture());
    EXPECT_EQ(pixel(0, 0), kRed);
    // The picture covers x 0 to 199 and y 0 to 99, so (199, 99) is its last pixel and (200, 99)
    // the first one beyond it.
    EXPECT_EQ(pixel(199, 99), kRed);
    EXPECT_EQ(pixel(200, 99), kWhite);
    EXPECT_EQ(pixel(300, 220), kWhite);  // the mark is gone
    EXPECT_TRUE(form->ctl.windowToScreenSize);
    EXPECT_EQ(form->ctl.fileName, path("pic.png"));
    form->surf.setBackColor(0);  // the picture stays over a new background
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(300, 220), 0);
}

TEST_F(Files, TransparentPartsOfAnOpenedPictureShowTheBackColour) {
    // The picture keeps its alpha and lies over the background colour: a
    // transparent pixel shows that colour, a half-transparent one a blend of
    // the two, and so again over each new background colour. A picture the
    // surface's size is no exception.
    const int back1 = pm::packColor(30, 160, 90), back2 = pm::packColor(200, 20, 240);
    const auto channel = [](int packed, int c) { return (packed >> (8 * c)) & 255; };
    for (const QSize size : {QSize(4, 2), QSize(320, 240)}) {
        start();
        QImage img(size, QImage::Format_ARGB32);
        img.fill(qRgba(255, 255, 255, 0));
        img.setPixel(0, 0, qRgba(255, 0, 0, 255));
        img.setPixel(2, 0, qRgba(0, 0, 255, 128));
        img.setPixel(3, 1, qRgba(0, 0, 0, 0));
        ASSERT_TRUE(img.save(path("alpha.png"), "PNG"));
        form->surf.setBackColor(back1);
        open(path("alpha.png"));
        ASSERT_TRUE(form->surf.hasPicture());
        EXPECT_TRUE(form->surf.picture()->hasAlphaChannel());
        for (const int back : {back1, back2}) {
            if (back != back1) form->surf.setBackColor(back);
            const std::string what =
                std::to_string(size.width()) + " x " + std::to_string(size.height()) + " over " + std::to_string(back);
            EXPECT_EQ(pixel(0, 0), kRed) << what;
            EXPECT_EQ(pixel(1, 0), back) << what;
            EXPECT_EQ(pixel(3, 1), back) << what;
            EXPECT_EQ(pixel(319, 239), back) << what;
            const int blue = pm::packColor(0, 0, 255);
            for (int c = 0; c < 3; ++c) {
                const double want = (channel(blue, c) * 128 + channel(back, c) * 127) / 255.0;
                EXPECT_NEAR(channel(pixel(2, 0), c), want, 1) << what << ", channel " << c;
            }
        }
    }
}

// Picture size in pixels, then the extent expected in twips.
struct ExtentCase {
    int w, h;
    double wi, he;
};

class OpenExtent : public Files, public ::testing::WithParamInterface<ExtentCase> {};

// The screen is 320 x 240 pixels at 15 twips per pixel: 4800 x 3600 twips.
TEST_P(OpenExtent, IsThePictureInTwipsBoundedByTheScreen) {
    const ExtentCase c = GetParam();
    // 200 x 100 gives 200 * 15 = 3000 by 100 * 15 = 1500. 321 x 241 would give 4815 by 3615 and is
    // held to 4800 by 3600. Each direction is bounded on its own, as the 1000 x 30 case shows.
    open(picture(c.w, c.h));
    EXPECT_EQ(wi(), c.wi);
    EXPECT_EQ(he(), c.he);
    // A geometry filter changes the extent; the same file gives it back.
    form->st.wi = pm::Num::dbl(777.5);
    form->st.he = pm::Num::dbl(12);
    open(path("pic.png"));
    EXPECT_EQ(wi(), c.wi);
    EXPECT_EQ(he(), c.he);
}

INSTANTIATE_TEST_SUITE_P(Pictures, OpenExtent,
                         ::testing::Values(ExtentCase{200, 100, 3000, 1500},  // within the screen
                                           ExtentCase{320, 100, 4800, 1500},  // as wide as the screen
                                           ExtentCase{321, 241, 4800, 3600},  // one pixel larger each way
                                           ExtentCase{1000, 30, 4800, 450},   // wider only
                                           ExtentCase{1, 2000, 15, 3600}));   // taller only

TEST_F(Files, ExtentUsesTheScreensTwipsPerPixel) {
    // start has no parameter for the twips, so the form is built by hand here.
    pm::FormConfig cfg;
    cfg.screenWidth = 320;
    cfg.screenHeight = 240;
    cfg.twipsPerPixelX = 12;
    cfg.twipsPerPixelY = 10;
    cfg.folder = dir.path();
    form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
    form->startup();
    open(picture(200, 100));
    // 200 * 12 = 2400 and 100 * 10 = 1000, both below the screen's 3840 by 2400, so no bound
    // applies.
    EXPECT_EQ(wi(), 2400);
    EXPECT_EQ(he(), 1000);
}

// Bad files, each made in the test folder; an empty name means the folder itself.
struct BadFile {
    const char* name;
    // Null means that no file is written. The entries mix named functions with lambdas that
    // capture nothing, since both convert to this pointer type.
    QByteArray (*bytes)();
};

// A 24-bit BMP header claiming w x h pixels, then a few bytes.
QByteArray bmpHeader(quint32 w, quint32 h) {
    QByteArray b("BM");
    auto le32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto le16 = [&b](quint16 v) {
        b.append(static_cast<char>(v & 0xff));
        b.append(static_cast<char>(v >> 8));
    };
    // The 54 bytes before the pixels are a 14-byte file header and a 40-byte info header. The
    // total written here counts the 64 bytes that really follow, not the pixels that the size
    // claims.
    le32(54 + 64);
    le32(0);
    le32(54);
    le32(40);
    le32(w);
    le32(h);
    le16(1);
    le16(24);
    le32(0);
    le32(0);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    // At 3 bytes a pixel, 16000 x 16000 would need 768 million bytes, so the claimed size and the
    // data are far apart.
    b.append(64, '\x7f');
    return b;
}

QByteArray truncatedPng() {
    QImage img(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) img.setPixel(x, y, qRgb(x * 4, y * 4, 7));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The first half still holds the signature and the header with the size, so the file looks
    // like a proper PNG until its pixel data runs out.
    return b.left(b.size() / 2);
}

QByteArray truncatedBmp() {
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    // 40 bytes end inside the 54-byte header, before any pixel.
    return b.left(40);
}

QByteArray randomBytes() {
    QByteArray b(4096, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator g(12345);
    for (char& c : b) c = static_cast<char>(g.bounded(256));
    return b;
}

QByteArray pictureBytes(const char* name) {
    QFile f(QStringLiteral(PELUMOVER_PICTURE_DIR "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A HEIF sample whose every size box claims 12000 x 12000: 576 MB of pixels.
QByteArray lyingHeif(const char* name) {
    QByteArray b = pictureBytes(name);
    for (qsizetype at = b.indexOf("ispe"); at >= 0; at = b.indexOf("ispe", at + 1))
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 4; ++i) b[at + 8 + side * 4 + i] = static_cast<char>((12000u >> (8 * (3 - i))) & 0xff);
    return b;
}

// A JPEG XL codestream that declares 100000 x 100000 pixels and stops.
QByteArray lyingJxl() {
    QByteArray b("\xff\x0a", 2);
    quint64 acc = 0;
    int bits = 0;
    auto put = [&](quint64 v, int n) {
        acc |= v << bits;
        bits += n;
    };
    put(0, 1);                  // not a small size
    put(2, 2), put(99999, 18);  // height
    put(0, 3);                  // no ratio: the width follows
    put(2, 2), put(99999, 18);  // width
    put(1, 1);                  // every other field as it defaults
    for (; bits > 0; bits -= 8, acc >>= 8) b.append(static_cast<char>(acc & 0xff));
    return b;
}

const BadFile kBadFiles[] = {
    {"text.bmp", [] { return QByteArray("this is not a picture\n"); }},
    {"empty.png", [] { return QByteArray(); }},
    {"random.jpg", randomBytes},
    {"truncated.png", truncatedPng},
    {"truncated.bmp", truncatedBmp},
    {"absurd.bmp", [] { return bmpHeader(100000, 100000); }},
    // 1 GB of pixels: more than a picture may take, though it could be allocated.
    {"huge.bmp", [] { return bmpHeader(16000, 16000); }},
    {"absurd.ppm", [] { return QByteArray("P6\n100000 100000\n255\n") + QByteArray(64, '\x10'); }},
    {"truncated.heic", [] { return pictureBytes("picture.heic").left(600); }},
    {"truncated.avif", [] { return pictureBytes("picture.avif").left(200); }},
    {"truncated.jxl", [] { return pictureBytes("profile-lossy.jxl").left(100); }},
    {"absurd.heic", [] { return lyingHeif("picture.heic"); }},
    {"absurd.avif", [] { return lyingHeif("picture.avif"); }},
    {"absurd.jxl", lyingJxl},
    {"absurd.tga", [] { return QByteArray("\0\0\x0a\0\0\0\0\0\0\0\0\0\xff\xff\xff\xff\x18\0\xff\x01\x02\x03", 22); }},
    {"absurd.svg",
     [] {
         return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"90000\" height=\"90000\"><rect/></svg>");
     }},
    {"missing.png", nullptr},
    {"", nullptr},
};

class OpenBadFile : public Files, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OpenBadFile, KeepsPictureAndMarksAndResetsTheExtent) {
    const BadFile c = GetParam();
    const QString bad = path(QString::fromLatin1(c.name));
    if (c.bytes) {
        // Closed at the end of this block, so the bytes are on disk before the form opens the
        // file.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes());
    }
    // Without any picture the extent becomes 0 x 0 and the marks stay.
    mark();
    // Values other than 0, so that the reset after the failed open can be seen.
    form->st.wi = pm::Num::integer(900);
    form->st.he = pm::Num::integer(800);
    open(bad);
    EXPECT_FALSE(form->surf.hasPicture());
    EXPECT_EQ(pixel(300, 220), kRed * 256);
    EXPECT_EQ(wi(), 0);
    EXPECT_EQ(he(), 0);
    EXPECT_TRUE(form->ctl.windowToScreenSize);  // the window step comes before the load
    EXPECT_EQ(form->ctl.fileName, bad);

    // With a picture, it and the marks drawn over it stay, and the extent
    // that a filter changed is the picture's again.
    open(picture(200, 100));
    // Opening a picture wipes the marks, so this one is drawn after it.
    mark();
    // Stands in for a filter's change; the failed open must bring back 200 * 15 = 3000.
    form->st.wi = pm::Num::integer(4800);
    open(bad);
    ASSERT_TRUE(form->surf.hasPicture());
    EXPECT_EQ(form->surf.picture()->size(), QSize(200, 100));
    EXPECT_EQ(pixel(0, 0), kRed);
    EXPECT_EQ(pixel(300, 220), kRed * 256);
    EXPECT_EQ(wi(), 3000);
    EXPECT_EQ(he(), 1500);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenBadFile, ::testing::ValuesIn(kBadFiles), [](const auto& test) {
    std::string n = test.param.name[0] ? test.param.name : "folder";
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(Files, AFileThatCannotBeReadIsNotAPicture) {
    if (isRoot()) GTEST_SKIP() << "permissions do not bind root";
    const QString p = picture(20, 10);
    // The owner keeps only the right to write, so the file is a valid picture that cannot be
    // opened for reading.
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::WriteOwner));
    open(p);
    EXPECT_FALSE(form->surf.hasPicture());
    EXPECT_EQ(wi(), 0);
}

// ---- Pictures larger than the surface ----

const char kShrinkQuestion[] = "画像が画面より大きいため、画面に収まるよう縮小しますか。";

struct FitCase {
    QSize picture;
    QSize fitted;  // on the 320 x 240 surface
};

class OpenLarger : public Files, public ::testing::WithParamInterface<FitCase> {};

TEST_P(OpenLarger, YesShrinksItToFitWithItsProportions) {
    const FitCase c = GetParam();
    box.answers.push_back(true);
    open(picture(c.picture.width(), c.picture.height()));
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], QString::fromUtf8(kShrinkQuestion));
    EXPECT_EQ(box.styles[0], 36);
    ASSERT_TRUE(form->surf.hasPicture());
    EXPECT_EQ(form->surf.picture()->size(), c.fitted);
    EXPECT_EQ(wi(), c.fitted.width() * 15);
    EXPECT_EQ(he(), c.fitted.height() * 15);
    EXPECT_EQ(pixel(c.fitted.width() - 1, c.fitted.height() - 1), kRed);
}

TEST_P(OpenLarger, NoOpensItAtItsSize) {
    const FitCase c = GetParam();
    box.answers.push_back(false);
    open(picture(c.picture.width(), c.picture.height()));
    EXPECT_EQ(box.texts.size(), 1u);
    ASSERT_TRUE(form->surf.hasPicture());
    EXPECT_EQ(form->surf.picture()->size(), c.picture);
    EXPECT_EQ(wi(), std::min(c.picture.width(), 320) * 15);
    EXPECT_EQ(he(), std::min(c.picture.height(), 240) * 15);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OpenLarger,
                         ::testing::Values(FitCase{{640, 480}, {320, 240}}, FitCase{{4000, 100}, {320, 8}},
                                           FitCase{{100, 1000}, {24, 240}}, FitCase{{321, 240}, {320, 239}},
                                           FitCase{{320, 241}, {318, 240}}, FitCase{{5000, 3}, {320, 1}}),
                         [](const auto& test) {
                             return std::to_string(test.param.picture.width()) + "x" +
                                    std::to_string(test.param.picture.height());
                         });

TEST_F(Files, APictureThatFitsAsksNothing) {
    for (const QSize size : {QSize(320, 240), QSize(320, 10), QSize(5, 240)}) {
        open(picture(size.width(), size.height()));
        EXPECT_EQ(form->surf.picture()->size(), size);
    }
    EXPECT_TRUE(box.texts.empty());
}

// Shrunk a lot, a pattern finer than a target pixel becomes its mean colour
// everywhere, as an average over the area each target pixel covers gives it;
// a filter that samples a few source pixels leaves stripes.
TEST_F(Files, ShrinkingAveragesTheAreaEachPixelCovers) {
    QImage fine(320 * 7, 240 * 7, QImage::Format_RGB32);
    for (int y = 0; y < fine.height(); ++y)
        for (int x = 0; x < fine.width(); ++x) fine.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(fine.save(path("fine.png")));
    box.answers.push_back(true);
    open(path("fine.png"));
    ASSERT_EQ(form->surf.picture()->size(), QSize(320, 240));
    int worst = 0;
    for (int y = 0; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) worst = std::max(worst, std::abs((pixel(x, y) & 255) - 128));
    EXPECT_LE(worst, 12);
}

struct FormatCase {
    const char* file;
    int right;      // packed colour of the right half; the left half is white
    // Only the JPEG needs one. Its compression is lossy, and the edge between the halves lies
    // inside an 8 x 8 block, where it disturbs the colours on both sides.
    int tolerance;  // per channel
};

class OpenFormat : public Files, public ::testing::WithParamInterface<FormatCase> {};

// The fixtures are 8 x 6 pixels written by tests/make_pictures.cpp.
TEST_P(OpenFormat, ShowsThePictureAtItsOwnSize) {
    const FormatCase c = GetParam();
    // A background that no fixture contains, so pixels outside the picture cannot be mistaken for
    // part of it.
    form->surf.setBackColor(pm::packColor(0, 128, 0));
    open(QStringLiteral(PELUMOVER_PICTURE_DIR "/") + QString::fromLatin1(c.file));
    ASSERT_TRUE(form->surf.hasPicture()) << c.file;
    // 8 * 15 = 120 and 6 * 15 = 90 twips.
    EXPECT_EQ(wi(), 120);
    EXPECT_EQ(he(), 90);
    // Compares the three packed bytes one at a time at shifts 0, 8 and 16. A red of 224 against
    // 255 differs by 31, which passes with a tolerance of 50 and fails with 0.
    auto near = [&](int got, int want) {
        for (int sh = 0; sh <= 16; sh += 8)
            if (std::abs(((got >> sh) & 255) - ((want >> sh) & 255)) > c.tolerance) return false;
        return true;
    };
    EXPECT_PRED2(near, pixel(0, 0), kWhite);
    // Columns 3 and 4 are the two sides of the edge, so a shift by a single pixel would be
    // noticed.
    EXPECT_PRED2(near, pixel(3, 5), kWhite);
    EXPECT_PRED2(near, pixel(4, 0), c.right);
    EXPECT_PRED2(near, pixel(7, 5), c.right);
    // Column 8 and row 6 are the first ones outside an 8 x 6 picture.
    EXPECT_EQ(pixel(8, 0), pm::packColor(0, 128, 0));
    EXPECT_EQ(pixel(0, 6), pm::packColor(0, 128, 0));
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenFormat,
                         ::testing::Values(FormatCase{"picture.bmp", kRed, 0}, FormatCase{"picture.jpg", kRed, 50},
                                           FormatCase{"picture.png", kRed, 0}, FormatCase{"picture.gif", kRed, 0},
                                           FormatCase{"animated.gif", kRed, 0}, FormatCase{"picture.tif", kRed, 0},
                                           FormatCase{"picture.webp", kRed, 0}, FormatCase{"picture.tga", kRed, 0},
                                           FormatCase{"picture.ico", kRed, 0}, FormatCase{"picture.ppm", kRed, 0},
                                           FormatCase{"picture.pgm", 0, 0}, FormatCase{"picture.pbm", 0, 0},
                                           FormatCase{"picture.xpm", kRed, 0}, FormatCase{"picture-rle.tga", kRed, 0},
                                           FormatCase{"picture-rle-mapped.tga", kRed, 0},
                                           FormatCase{"picture-rle-grey.tga", 0, 0},
                                           FormatCase{"picture.heic", kRed, 4}, FormatCase{"picture.avif", kRed, 0},
                                           FormatCase{"picture.jxl", kRed, 0}, FormatCase{"picture.svg", kRed, 0}),
                         [](const auto& test) {
                             std::string n = test.param.file;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A BMP of one colour, cut short after `rows` rows of pixels. A top-down one
// declares a negative height and stores its top row first.
QByteArray cutBmp(QSize size, QColor colour, int rows, bool topDown) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    if (topDown) {
        // The height is the little-endian 32-bit number at byte 22. Minus 40 is stored as D8 FF FF
        // FF. Since all pixels have one colour, changing the row order needs no change to the
        // pixel data.
        const quint32 h = static_cast<quint32>(-size.height());
        for (int i = 0; i < 4; ++i) b[22 + i] = static_cast<char>((h >> (8 * i)) & 0xff);
    }
    // BMP rows are padded to a multiple of 4 bytes: 64 pixels take 192 bytes and need no padding,
    // while 31 pixels take 93 and are stored as 96.
    const int rowBytes = (size.width() * 3 + 3) & ~3;
    // For 64 x 40 with 10 rows this keeps 54 + 10 * 192 = 1974 bytes, so the cut falls exactly
    // between two rows.
    return b.left(54 + rows * rowBytes);
}

struct CutCase {
    const char* name;
    QSize size;  // 320 x 240 is the screen's: the size kept ready for the next open
    bool topDown;
};

class OpenCutBmp : public Files, public ::testing::WithParamInterface<CutCase> {};

// The rows a cut BMP never reaches are black, whatever the memory the picture
// is decoded into held before: here the pixels of white pictures just dropped.
TEST_P(OpenCutBmp, RowsTheFileNeverReachesAreBlack) {
    const CutCase c = GetParam();
    // A quarter of the rows is kept: 10 of 40, or 60 of 240.
    const int w = c.size.width(), h = c.size.height(), rows = h / 4;
    const QString white = path("white.bmp"), cut = path("cut.bmp");
    {
        QImage img(c.size, QImage::Format_RGB32);
        img.fill(Qt::white);
        ASSERT_TRUE(img.save(white, "BMP"));
        // The inner block closes this file, so the cut BMP is fully written before it is opened.
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cutBmp(c.size, Qt::blue, rows, c.topDown));
    }
    form->surf.setBackColor(pm::packColor(0, 128, 0));
    open(white);
    // Each result is a temporary, so its white pixels are given up at the end of each turn.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(pm::loadPicture(white));
    open(cut);
    ASSERT_TRUE(form->surf.hasPicture());
    // An ordinary BMP stores its bottom row first, so with 10 of 40 rows the file holds image rows
    // 30 to 39. A top-down one holds rows 0 to 9.
    const int firstRead = c.topDown ? 0 : h - rows;  // rows of the image the file holds
    const int blue = pm::packColor(0, 0, 255);
    for (int y = 0; y < h; ++y) {
        const bool read = y >= firstRead && y < firstRead + rows;
        // The expected 0 is black and differs from the green background, so an unread row must
        // still count as part of the picture and not let the background through.
        for (int x : {0, w / 2, w - 1}) ASSERT_EQ(pixel(x, y), read ? blue : 0) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCutBmp,
                         ::testing::Values(CutCase{"small", QSize(64, 40), false},
                                           CutCase{"small_top_down", QSize(64, 40), true},
                                           CutCase{"screen", QSize(320, 240), false},
                                           CutCase{"screen_top_down", QSize(320, 240), true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Pictures opened in turn: most of the surface's size, each decoded into
// memory made ready while the one before decoded, and a small one between,
// after which the memory made ready is of another size. Each must be exactly
// its file.
TEST_F(Files, PicturesOpenedInTurnAreEachTheirFile) {
    const QString files[] = {path("a.bmp"), path("b.jpg"), path("c.bmp"), path("small.bmp")};
    for (int i = 0; i < 4; ++i) {
        QImage img(i < 3 ? QSize(320, 240) : QSize(31, 17), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * (i + 1)) & 255, (y * 3 + i * 50) & 255, (x ^ y) & 255));
        ASSERT_TRUE(img.save(files[i], i == 1 ? "JPEG" : "BMP"));
    }
    for (int turn = 0; turn < 8; ++turn) {
        const QString& f = files[turn % 4];
        open(f);
        ASSERT_TRUE(form->surf.hasPicture()) << turn;
        EXPECT_EQ(*form->surf.picture(), QImageReader(f).read().convertToFormat(QImage::Format_RGB32)) << turn;
    }
}

// ---- Saving ----

// Draws something in several colours all over the surface.
void paint(pm::Surface& s) {
    for (int i = 0; i < 40; ++i) {
        s.setDrawWidth(1 + i % 7);
        s.line(static_cast<float>(i * 8), 0, static_cast<float>(319 - i * 5), 239,
               pm::packColor(i * 6, 255 - i * 6, (i * 37) % 256));
    }
}

TEST_F(Files, BmpSaveWritesTheWholeImageAndOpensToTheSamePixels) {
    // The client area is smaller than the image, so a BMP of the client area alone would fail the
    // comparison.
    start(320, 240, 200, 150);
    paint(form->surf);
    // A deep copy, independent of whatever is drawn on the surface later.
    const QImage before = form->surf.image().copy();
    save("bmpsave", path("whole.bmp"));
    QImageReader r(path("whole.bmp"));
    EXPECT_EQ(r.format(), "bmp");
    const QImage got = r.read().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(got, before);

    // Turning the background black shows that the opened picture itself covers the whole surface:
    // any gap would differ from the earlier image.
    form->surf.setBackColor(0);
    open(path("whole.bmp"));
    EXPECT_EQ(form->surf.image(), before);
}

// Every client area, smaller, empty or larger than the screen: the JPEG is
// the whole persistent image, the picture the BMP save writes.
TEST_F(Files, JpegHoldsTheWholeImageWhateverTheClientShows) {
    const QSize clients[] = {{200, 150}, {0, 150}, {320, 1}, {500, 400}};
    for (const QSize& client : clients) {
        start(320, 240, client.width(), client.height());
        // Flat boxes over the whole image, which JPEG keeps close at its best quality.
        for (int i = 0; i < 12; ++i) {
            form->surf.foreColor = pm::packColor(i * 20, 240 - i * 20, (i * 71) % 256);
            form->surf.box(static_cast<float>((i % 4) * 80), static_cast<float>((i / 4) * 80),
                           static_cast<float>((i % 4) * 80 + 79), static_cast<float>((i / 4) * 80 + 79));
        }
        save("bmpsave", path("whole.bmp"));
        save("jpg100", path("whole.jpg"));
        const QImage bmp = QImageReader(path("whole.bmp")).read().convertToFormat(QImage::Format_RGB32);
        QImageReader r(path("whole.jpg"));
        EXPECT_EQ(r.format(), "jpeg");
        const QImage got = r.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), QSize(320, 240)) << client.width() << "x" << client.height();
        ASSERT_EQ(bmp.size(), got.size());
        double squares = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const QRgb a = got.pixel(x, y), b = bmp.pixel(x, y);
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) squares += d * d;
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squares / (320 * 240 * 3), 1e-9));
        EXPECT_GT(psnr, 32.0) << client.width() << "x" << client.height();
    }
}

// The quantisation tables of a JPEG file (its DQT segments), by table number.
std::map<int, std::vector<int>> quantTables(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray b = f.readAll();
    const auto at = [&](qsizetype i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; };
    std::map<int, std::vector<int>> tables;
    // Segments from the start of image up to the start of scan.
    for (qsizetype i = 2; i + 4 <= b.size() && at(i) == 0xff && at(i + 1) != 0xda;) {
        const qsizetype length = at(i + 2) << 8 | at(i + 3), end = i + 2 + length;
        if (at(i + 1) == 0xdb) {
            for (qsizetype p = i + 4; p < end;) {
                const int precision = at(p) >> 4, id = at(p) & 15;
                std::vector<int>& t = tables[id];
                t.clear();
                for (int k = 0; k < 64; ++k)
                    t.push_back(precision ? at(p + 1 + 2 * k) << 8 | at(p + 2 + 2 * k) : at(p + 1 + k));
                p += 1 + 64 * (precision + 1);
            }
        }
        i = end;
    }
    return tables;
}

TEST_F(Files, EachJpegItemWritesItsQualityAndMoreIsTakenAsTheBest) {
    // The standard tables scaled by the quality: the first luminance entry
    // is 16 scaled, and at quality 100 every entry of every table is 1.
    paint(form->surf);
    const struct {
        const char* item;  // a menu item, or the writer called with `quality`
        int quality;
        int firstLuminance;
    } cases[] = {{"jpg10", 10, 80},  {"jpg20", 20, 40}, {"jpg40", 40, 20}, {"jpg60", 60, 13}, {"jpg80", 80, 6},
                 {"jpg100", 100, 1}, {nullptr, 90, 3},  {nullptr, 99, 1},  {nullptr, 101, 1}, {nullptr, 255, 1}};
    for (const auto& c : cases) {
        const std::string what = c.item ? c.item : "quality " + std::to_string(c.quality);
        const QString p = path(QString::fromStdString(what + ".jpg"));
        if (c.item) {
            save(c.item, p);
        } else {
            const QByteArray name = QFile::encodeName(p);
            ASSERT_EQ(
                pm::DCSavetoJPEG(&form->surf, 320, 240, name.constData(), static_cast<std::uint8_t>(c.quality), 0), 1)
                << what;
        }
        const std::map<int, std::vector<int>> tables = quantTables(p);
        ASSERT_EQ(tables.size(), 2u) << what;
        EXPECT_EQ(tables.at(0).at(0), c.firstLuminance) << what;
        if (c.quality < 100) continue;
        for (const auto& [id, t] : tables) EXPECT_EQ(t, std::vector<int>(64, 1)) << what << ", table " << id;
    }
}

TEST_F(Files, TheSixJpegItemsDifferOnlyInQuality) {
    paint(form->surf);
    const char* items[] = {"jpg10", "jpg20", "jpg40", "jpg60", "jpg80", "jpg100"};
    qint64 previous = 0;
    for (const char* item : items) {
        const QString p = path(QString::fromLatin1(item) + ".jpg");
        save(item, p);
        QImageReader r(p);
        EXPECT_EQ(r.format(), "jpeg") << item;
        EXPECT_EQ(r.size(), QSize(320, 240)) << item;
        const qint64 size = QFileInfo(p).size();
        EXPECT_GT(size, previous) << item;
        previous = size;
    }
    for (size_t i = 0; i < dialog.requests.size(); ++i) {
        EXPECT_TRUE(dialog.requests[i].save);
        EXPECT_EQ(dialog.requests[i].filter,
                  QString::fromUtf8("すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg"));
        EXPECT_EQ(dialog.requests[i].filterIndex, 3);
        EXPECT_EQ(dialog.requests[i].flags, 4);
    }
}

// ---- Save names ----

// Typed name -> the name each save writes under.
TEST(SavedName, EachFormatAddsOrSwapsToItsOwnExtension) {
    const struct {
        const char* typed;
        const char* bmp;
        const char* jpeg;
        const char* png;
        const char* webp;
    } cases[] = {
        {"a", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.bmp", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.BMP", "a.BMP", "a.jpg", "a.png", "a.webp"},
        {"a.dib", "a.dib", "a.jpg", "a.png", "a.webp"},
        {"a.jpg", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.JPEG", "a.bmp", "a.JPEG", "a.png", "a.webp"},
        {"a.Jpe", "a.bmp", "a.Jpe", "a.png", "a.webp"},
        {"a.png", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.PNG", "a.bmp", "a.jpg", "a.PNG", "a.webp"},
        {"a.GIF", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.tif", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.tiff", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.webp", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.WebP", "a.bmp", "a.jpg", "a.png", "a.WebP"},
        {"a.", "a.bmp", "a.jpg", "a.png", "a.webp"},
        {"a.jpg.bmp", "a.jpg.bmp", "a.jpg.jpg", "a.jpg.png", "a.jpg.webp"},
        {"notes.txt", "notes.txt", "notes.txt", "notes.txt", "notes.txt"},
        {"a.bmp.txt", "a.bmp.txt", "a.bmp.txt", "a.bmp.txt", "a.bmp.txt"},
        {"/tmp/絵.v2/名前", "/tmp/絵.v2/名前.bmp", "/tmp/絵.v2/名前.jpg", "/tmp/絵.v2/名前.png",
         "/tmp/絵.v2/名前.webp"},
        {"dir/.hidden", "dir/.hidden.bmp", "dir/.hidden.jpg", "dir/.hidden.png", "dir/.hidden.webp"},
        {"dir/.jpg", "dir/.jpg", "dir/.jpg", "dir/.jpg", "dir/.jpg"},
        {".PNG", ".PNG", ".PNG", ".PNG", ".PNG"},
        {"dir/", "dir/", "dir/", "dir/", "dir/"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(pm::savedName(typed, pm::SaveFormat::Bmp), QString::fromUtf8(c.bmp)) << c.typed;
        EXPECT_EQ(pm::savedName(typed, pm::SaveFormat::Jpeg), QString::fromUtf8(c.jpeg)) << c.typed;
        EXPECT_EQ(pm::savedName(typed, pm::SaveFormat::Png), QString::fromUtf8(c.png)) << c.typed;
        EXPECT_EQ(pm::savedName(typed, pm::SaveFormat::Webp), QString::fromUtf8(c.webp)) << c.typed;
    }
}

TEST(SavedName, AFolderIsKeptAsNamed) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("絵の箱.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(pm::savedName(folder, pm::SaveFormat::Bmp), folder);
    EXPECT_EQ(pm::savedName(folder, pm::SaveFormat::Jpeg), folder);
}

TEST(SavedName, OnlyAnExtensionIsAPictureExtensionAlone) {
    const struct {
        const char* name;
        bool only;
    } cases[] = {{".jpg", true},   {"dir/.JPEG", true}, {"/x/.bmp", true}, {".webp", true}, {".hidden", false},
                 {"a.jpg", false}, {"dir/", false},     {".", false},      {"", false},     {".jpg/a", false}};
    for (const auto& c : cases) EXPECT_EQ(pm::isOnlyAnExtension(QString::fromUtf8(c.name)), c.only) << c.name;
}

// Each save item, the extension it writes, the image reader's name of its
// format, and the item of another format with that one's extension.
struct SaveKind {
    const char* item;
    const char* extension;
    const char* format;
    const char* other;
    const char* otherExtension;
};
const SaveKind kSaveKinds[] = {{"bmpsave", "bmp", "bmp", "jpg80", "jpg"},
                               {"jpg10", "jpg", "jpeg", "bmpsave", "bmp"},
                               {"jpg80", "jpg", "jpeg", "bmpsave", "bmp"},
                               {"pngsave", "png", "png", "webpsave", "webp"},
                               {"webpsave", "webp", "webp", "pngsave", "png"}};

void PrintTo(const SaveKind& k, std::ostream* os) { *os << k.item; }

class SaveCommand : public Files, public ::testing::WithParamInterface<SaveKind> {
protected:
    static const char* item() { return GetParam().item; }
    // The extension the command's format writes.
    static QString written() { return QString::fromLatin1(GetParam().extension); }
};

TEST_P(SaveCommand, NoAsksAgainWithThePathAndCancelWritesNothing) {
    const QString a = path("a.bmp"), b = path("b");
    const QString aWritten = path("a." + written()), bWritten = path("b." + written());
    dialog.answers = {a, b};
    box.answers = {false, false};
    menu(item());
    ASSERT_EQ(dialog.offered.size(), 3u);
    EXPECT_EQ(dialog.offered[0], QString());
    EXPECT_EQ(dialog.offered[1], aWritten);
    EXPECT_EQ(dialog.offered[2], bWritten);
    EXPECT_EQ(box.texts, (std::vector<QString>{confirmText(aWritten), confirmText(bWritten)}));
    EXPECT_EQ(box.styles, (std::vector<int>{36, 36}));
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(form->ctl.fileName, bWritten);
    // The next open offers the name last chosen.
    menu("bmpopen");
    EXPECT_EQ(dialog.offered.back(), bWritten);
}

TEST_P(SaveCommand, WritesUnderTheNameWithItsExtensionAndAsksBeforeReplacing) {
    paint(form->surf);
    const QString typed = path(QString::fromUtf8("絵の フォルダ/名前"));
    const QString exact = typed + "." + written(), old = path("old." + written());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(exact).path()));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous contents");
    }
    save(item(), typed);
    save(item(), old);
    // A folder is no file to replace: it is asked about as a new name, and the save fails.
    save(item(), path(QString::fromUtf8("絵の フォルダ")));
    EXPECT_EQ(box.texts, (std::vector<QString>{confirmText(exact), replaceText(old),
                                               confirmText(path(QString::fromUtf8("絵の フォルダ")))}));
    EXPECT_EQ(box.styles, (std::vector<int>{36, 36, 36}));
    EXPECT_EQ(QDir(QFileInfo(exact).path()).entryList(QDir::Files), QStringList{QFileInfo(exact).fileName()});
    EXPECT_EQ(entries(), (QStringList{"old." + written(), QString::fromUtf8("絵の フォルダ")}));
    EXPECT_FALSE(QImageReader(exact).read().isNull());
    EXPECT_FALSE(QImageReader(old).read().isNull());
    // The saved picture opens again under its non-ASCII name.
    open(exact);
    EXPECT_TRUE(form->surf.hasPicture());
    EXPECT_EQ(wi(), 4800);
}

// The last name saved under is offered by the other save with that save's
// extension: Enter on it writes a file of its own beside the first.
TEST_P(SaveCommand, TheOtherSaveOffersTheLastNameWithItsOwnExtension) {
    paint(form->surf);
    const SaveKind& k = GetParam();
    const QString otherName = QStringLiteral("a.") + k.otherExtension, ownName = "a." + written();
    const QString first = path(otherName), second = path(ownName);
    save(k.other, first);
    EXPECT_EQ(form->ctl.fileName, first);
    save(item(), kEnter);
    EXPECT_EQ(dialog.offered.back(), second);
    EXPECT_EQ(box.texts.back(), confirmText(second));
    EXPECT_EQ(form->ctl.fileName, second);
    EXPECT_NE(QImageReader(first).format(), k.format);
    EXPECT_EQ(QImageReader(second).format(), k.format);
    QStringList both{otherName, ownName};
    both.sort();
    EXPECT_EQ(entries(), both);
}

// A name that is nothing but an extension names no file: the dialog shows
// again with it, nothing is asked and nothing written.
TEST_P(SaveCommand, ANameThatIsOnlyAnExtensionAsksAgain) {
    for (const char* typed : {".jpg", ".BMP", ".png"}) {
        dialog.answers = {path(typed)};
        dialog.offered.clear();
        box.texts.clear();
        menu(item());
        ASSERT_EQ(dialog.offered.size(), 2u) << typed;
        EXPECT_EQ(dialog.offered[1], path(typed)) << typed;
        EXPECT_TRUE(box.texts.empty()) << typed;
        EXPECT_TRUE(entries().isEmpty()) << typed;
    }
}

TEST_P(SaveCommand, AnUnwritablePlaceWritesNothingAndLosesNothing) {
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep");
    plain.close();
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_TRUE(QDir().mkpath(path("folder/inside")));
    const QString targets[] = {path("no such folder/x.bmp"), path("plain/x.bmp"), path("folder")};
    for (const QString& t : targets) save(item(), t);
    {
        // A name cut at a NUL would otherwise name this file.
        QString cut = path("cut.jpg");
        save(item(), cut + QChar(u'\0') + QStringLiteral("tail"));
        EXPECT_FALSE(QFileInfo::exists(cut));
    }
    EXPECT_EQ(entries(), (QStringList{"folder", "plain"}));
    EXPECT_EQ(QDir(path("folder")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"inside"});
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "keep");
}

TEST_P(SaveCommand, AReadOnlyFolderKeepsItsFile) {
    if (isRoot()) GTEST_SKIP() << "permissions do not bind root";
    const QString folder = path("ro"), file = path("ro/picture." + written());
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous");
    }
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    save(item(), file);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "previous");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

// A save that cannot write says so in a box naming the file, and leaves
// the picture unsaved for the close question.
TEST_P(SaveCommand, AFailedSaveIsToldNamingTheFile) {
    menu("black");
    const QString target = path("no such folder/x." + written());
    save(item(), target);
    ASSERT_EQ(box.told.size(), 1u);
    EXPECT_TRUE(box.told[0].startsWith(QString::fromUtf8("保存できませんでした。") + target + ": "))
        << box.told[0].toStdString();
    EXPECT_FALSE(form->ctl.saveError.isEmpty());
    EXPECT_TRUE(form->pictureChanged());
    save(item(), path("x." + written()));
    EXPECT_EQ(box.told.size(), 1u);
    EXPECT_TRUE(form->ctl.saveError.isEmpty());
    EXPECT_FALSE(form->pictureChanged());
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveCommand, ::testing::ValuesIn(kSaveKinds),
                         [](const auto& test) { return std::string(test.param.item); });

// Each save dialog offers its own files first and selects them.
TEST_F(Files, EachLosslessSaveOffersItsOwnFilesFirst) {
    const struct {
        const char* item;
        const char* filter;
    } cases[] = {{"bmpsave", "すべてのファイル (*.*)|*.*|"},
                 {"pngsave", "pngファイル (*.png)|*.png|すべてのファイル (*.*)|*.*|"},
                 {"webpsave", "webpファイル (*.webp)|*.webp|すべてのファイル (*.*)|*.*|"}};
    for (const auto& c : cases) {
        dialog.requests.clear();
        menu(c.item);
        ASSERT_EQ(dialog.requests.size(), 1u) << c.item;
        EXPECT_TRUE(dialog.requests[0].save) << c.item;
        EXPECT_EQ(dialog.requests[0].filter, QString::fromUtf8(c.filter)) << c.item;
        EXPECT_EQ(dialog.requests[0].filterIndex, 1) << c.item;
        EXPECT_EQ(dialog.requests[0].flags, 4) << c.item;
    }
}

// The lossless saves: the file is of its format, and opened again with the
// program's own open it gives every pixel of the whole image back, whatever
// part of it the window shows; so does a picture of every 24-bit colour
// step and sizes that fill no whole band of rows.
TEST_F(Files, LosslessSavesOpenToTheSamePixels) {
    const struct {
        const char* item;
        const char* name;
        const char* format;
    } cases[] = {{"bmpsave", "whole.bmp", "bmp"}, {"pngsave", "whole.png", "png"}, {"webpsave", "whole.webp", "webp"}};
    const QSize sizes[] = {{320, 240}, {257, 129}, {1, 1}, {64, 3}};
    for (const QSize size : sizes)
        for (const auto& c : cases) {
            const std::string what =
                std::string(c.item) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            start(size.width(), size.height(), 200, 150);
            paint(form->surf);
            {
                // Every value in every channel, unrelated between channels.
                pm::PixelRows rows = form->surf.writeRows();
                for (int y = 0; y < rows.height(); y += 2)
                    for (int x = 0; x < rows.width(); ++x) {
                        const unsigned v = static_cast<unsigned>(x * 7 + y * 131);
                        rows.row(y)[x] = 0xff000000u | (v & 255) << 16 | ((v * 3 + 85) & 255) << 8 | ((v ^ 0x5a) & 255);
                    }
            }
            const QImage before = form->surf.image().copy();
            save(c.item, path(c.name));
            QImageReader r(path(c.name));
            EXPECT_EQ(r.format(), c.format) << what;
            form->surf.setBackColor(0);
            form->surf.cls();
            open(path(c.name));
            ASSERT_TRUE(form->surf.hasPicture()) << what;
            EXPECT_EQ(form->surf.image(), before) << what;
            EXPECT_TRUE(box.told.empty()) << what;
        }
}

}  // namespace
