// "画像コピー" and "画像貼り付け" on a clipboard held in memory, and the
// runner's clipboard lines.
#include "base/quiet_services.h"
#include "files/picture_files.h"
#include "form_fixture.h"
#include "tools/script_runner.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using pm::HeldClipboard;

// Answers the shrink question as told and keeps every text it was shown.
struct RecordingBox : pm::MessageBox {
    bool yes = false;
    std::vector<QString> shown;
    bool askYesNo(const QString& text, int) override {
        shown.push_back(text);
        return yes;
    }
    void tell(const QString& text, int) override { shown.push_back(text); }
};

QByteArray png(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 c = 0xffffffffu;
    for (const char ch : data) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putBigEndian(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}

// A valid small PNG whose header claims width x height.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b = png(img);
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
    putBigEndian(b, 16, width);
    putBigEndian(b, 20, height);
    putBigEndian(b, 29, crc32(b.mid(12, 17)));
    return b;
}

QImage filled(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

const QString kShrink = QString::fromUtf8("画像が画面より大きいため、画面に収まるよう縮小しますか。");
const QString kNotPasted = QString::fromUtf8("クリップボードの画像を貼り付けられませんでした。");

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start(int w = 320, int h = 240) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->setClipboard(clip);
        form->startup();
    }
    void menu(const char* item) { ASSERT_EQ(form->clickMenu(item), pm::MenuResult::Done) << item; }
    void stroke(float x0, float y0, float x1, float y1) {
        form->mouseDown(1, 0, x0, y0);
        form->mouseMove(1, 0, x1, y1);
        form->mouseUp(1, 0, x1, y1);
    }
    QImage picture() const { return form->surf.image().copy(); }

    QTemporaryDir dir;
    pm::SetClock clock;
    pm::CancelledFileDialog dialog;
    RecordingBox box;
    HeldClipboard clip;
    std::unique_ptr<pm::Form1> form;
};

// The copy is the whole persistent image, kept apart from later strokes,
// and pasting it back over a changed picture restores it pixel for pixel.
TEST_F(Clipboard, CopyThenPasteGivesThePicturePixelForPixel) {
    form->st.vals[pm::kRed] = pm::Num::integer(200);
    stroke(10, 10, 300, 200);
    stroke(300, 10, 10, 230);
    const QImage drawn = picture();
    menu("copy");
    ASSERT_EQ(clip.image.size(), QSize(320, 240));
    EXPECT_EQ(clip.image.convertToFormat(QImage::Format_RGB32), drawn);
    stroke(0, 120, 319, 120);
    menu("black");
    EXPECT_EQ(clip.image.convertToFormat(QImage::Format_RGB32), drawn);
    ASSERT_NE(picture(), drawn);
    menu("paste");
    EXPECT_EQ(picture(), drawn);
    EXPECT_TRUE(box.shown.empty());
}

// Nothing on the clipboard: the paste changes nothing, asks and tells
// nothing and takes no undo step, and the picture stays unchanged for the
// close question.
TEST_F(Clipboard, AnEmptyClipboardPastesNothing) {
    const QImage before = picture();
    menu("paste");
    EXPECT_EQ(picture(), before);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(form->canUndo());
    EXPECT_FALSE(form->pictureChanged());
    EXPECT_FALSE(form->ctl.windowToScreenSize);
}

// A paste is one step: undo takes back exactly the paste, redo brings it again.
TEST_F(Clipboard, APasteIsOneUndoStep) {
    stroke(10, 10, 100, 100);
    const QImage drawn = picture();
    const size_t steps = form->history().undoSteps();
    clip.image = filled(50, 40, qRgb(0, 0, 255));
    menu("paste");
    EXPECT_EQ(form->history().undoSteps(), steps + 1);
    const QImage pasted = picture();
    EXPECT_EQ(form->surf.getPixel(20, 20), 0xff0000);  // BGR, as the surface keeps colours
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(picture(), drawn);
    ASSERT_TRUE(form->redo());
    EXPECT_EQ(picture(), pasted);
}

// A paste changes the picture for the close question: it is in no file. A
// copy alone changes nothing.
TEST_F(Clipboard, APasteChangesThePictureACopyDoesNot) {
    menu("copy");
    EXPECT_FALSE(form->pictureChanged());
    EXPECT_FALSE(form->canUndo());
    clip.data = png(filled(30, 30, qRgb(0, 255, 0)));
    menu("paste");
    EXPECT_TRUE(form->pictureChanged());
}

// Picture data and a decoded picture are both taken as an opened file:
// the extent follows the picture, and one larger than the surface asks
// whether to shrink it to fit.
TEST_F(Clipboard, APictureLargerThanTheSurfaceAsksToShrinkIt) {
    const QImage big = filled(640, 120, qRgb(255, 0, 0));
    const struct {
        bool asData, yes;
        QSize extent;  // pixels
        int pixelAt319x60, pixelAt100x100;
    } cases[] = {
        {true, true, {320, 60}, 0xff, 0xffffff},   // shrunk to 320 x 60
        {true, false, {320, 120}, 0xff, 0xff},     // whole, bounded by the screen
        {false, true, {320, 60}, 0xff, 0xffffff},  // the same for a decoded picture
        {false, false, {320, 120}, 0xff, 0xff},
    };
    for (const auto& c : cases) {
        start();
        box.shown.clear();
        box.yes = c.yes;
        clip = {};
        if (c.asData) clip.data = png(big);
        else clip.image = big;
        menu("paste");
        EXPECT_EQ(box.shown, std::vector<QString>{kShrink}) << c.asData << c.yes;
        EXPECT_EQ(form->st.wi.d(), c.extent.width() * 15.0) << c.asData << c.yes;
        EXPECT_EQ(form->st.he.d(), c.extent.height() * 15.0) << c.asData << c.yes;
        EXPECT_EQ(form->surf.getPixel(319, 59), c.pixelAt319x60) << c.asData << c.yes;
        EXPECT_EQ(form->surf.getPixel(100, 100), c.pixelAt100x100) << c.asData << c.yes;
        EXPECT_TRUE(form->ctl.windowToScreenSize);
    }
    // A picture that fits asks nothing.
    start();
    box.shown.clear();
    clip.data = png(filled(320, 240, qRgb(255, 0, 0)));
    menu("paste");
    EXPECT_TRUE(box.shown.empty());
}

// Data that is no picture, or claims a size past the allocation limit, is
// told and changes nothing; nothing is allocated for the claimed size.
TEST_F(Clipboard, UnreadableDataIsToldAndChangesNothing) {
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"text", QByteArray("just some words")},
        {"absurd png", pngClaiming(100000, 100000)},
        {"1 GB of pixels", pngClaiming(16000, 16000)},
        {"cut short", png(filled(64, 64, qRgb(1, 2, 3))).left(40)},
    };
    for (const auto& c : cases) {
        start();
        stroke(10, 10, 100, 100);
        const QImage drawn = picture();
        const size_t steps = form->history().undoSteps();
        box.shown.clear();
        clip = {};
        clip.data = c.data;
        menu("paste");
        EXPECT_EQ(box.shown, std::vector<QString>{kNotPasted}) << c.what;
        EXPECT_EQ(picture(), drawn) << c.what;
        EXPECT_EQ(form->history().undoSteps(), steps) << c.what;
        EXPECT_FALSE(form->ctl.windowToScreenSize) << c.what;
    }
}

// The fixture's claimed sizes are read as claimed, so the refusal above is
// the limit's and not a broken header's.
TEST(ClipboardFixture, ThePngHeaderClaimsItsSize) {
    QBuffer buf;
    buf.setData(pngClaiming(100000, 100000));
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    EXPECT_EQ(reader.size(), QSize(100000, 100000));
}

struct Result {
    int status;
    std::string out, err;
};

Result run(const std::string& script) {
    QTemporaryDir dir;
    pm::FormConfig cfg;
    cfg.screenWidth = 320;
    cfg.screenHeight = 240;
    cfg.folder = dir.path();
    std::istringstream in(script);
    std::ostringstream out, err;
    const int rc = pm::runScript(in, out, err, cfg);
    return {rc, out.str(), err.str()};
}

// The runner's clipboard takes a file's bytes as picture data, and its save
// writes what "画像コピー" or a file put there.
TEST(ScriptClipboard, FilesGoOnItAndItsPictureIsSavedAsPng) {
    QTemporaryDir files;
    const std::string red = files.filePath(QStringLiteral("red.png")).toStdString();
    ASSERT_TRUE(filled(40, 20, qRgb(255, 0, 0)).save(QString::fromStdString(red)));
    const std::string copied = files.filePath(QStringLiteral("copied.png")).toStdString();
    const std::string again = files.filePath(QStringLiteral("again.png")).toStdString();
    const Result r =
        run("clipboard " + red + "\nmenu paste\npixel 39 19\npixel 40 19\nstate wi he\n" + "clipboard save " + again +
            "\ndrag 100 100 200 200 4\nmenu copy\nclipboard save " + copied + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "255\n16777215\nwi=600 he=300\n");
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(again)));
    EXPECT_EQ(img.size(), QSize(40, 20));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    ASSERT_TRUE(img.load(QString::fromStdString(copied)));
    EXPECT_EQ(img.size(), QSize(320, 240));
    EXPECT_EQ(img.pixel(150, 150), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(39, 19), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(300, 10), qRgb(255, 255, 255));
}

TEST(ScriptClipboard, BadClipboardLinesAreErrors) {
    const struct {
        const char* script;
        const char* err;
    } cases[] = {
        {"clipboard save /tmp/pelumover-never-written.png\n", "line 1: the clipboard holds no picture\n"},
        {"clipboard /etc/passwd\nclipboard save /tmp/pelumover-never-written.png\n",
         "line 2: the clipboard holds no picture\n"},
        {"menu copy\nclipboard clear\nclipboard save /tmp/pelumover-never-written.png\n",
         "line 3: the clipboard holds no picture\n"},
        {"clipboard /pelumover-missing-folder/a.png\n", "line 1: cannot read /pelumover-missing-folder/a.png\n"},
        {"clipboard /tmp\n", "line 1: cannot read /tmp\n"},
        {"clipboard\n", "line 1: clipboard needs a path, save PATH or clear\n"},
        {"menu copy\nclipboard save /pelumover-missing-folder/a.png\n",
         "line 2: cannot write /pelumover-missing-folder/a.png: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_EQ(r.err, c.err) << c.script;
        EXPECT_EQ(r.out, "") << c.script;
    }
}

}  // namespace
