// Closing the window: what counts as a changed picture, and the question
// asked about one before the window closes.
#include "base/platform.h"
#include "form/form1.h"
#include "tools/script_runner.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBlack = 0;
// 16777215 is 0xffffff. Black and white have equal channels, so these two values compare the same
// whatever order a surface or an image packs red and blue in.
constexpr int kWhite = 16777215;
const char kQuestion[] = "画像は変更されています。閉じる前に保存しますか。";

struct QueueDialog : pm::FileDialog {
    // One entry is used up for each dialog shown, whether it opens or saves, so a case must queue
    // its answer before the menu command that shows the dialog.
    std::deque<QString> answers;
    int runs = 0;
    QString run(const pm::FileDialogRequest&, const QString&) override {
        ++runs;
        // An empty string stands for a cancelled dialog, so a case that queues nothing gets a
        // cancel.
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Yes/No questions are answered Yes (the save's confirmation); the
// three-answer question takes the queued answers, then No.
struct QueueBox : pm::MessageBox {
    std::deque<pm::Answer> answers;
    // Only the three-answer question is recorded here, with its style at the same index in styles.
    // The save's Yes/No confirmation leaves no trace.
    std::vector<QString> asked;
    std::vector<int> styles, told;
    bool askYesNo(const QString&, int) override { return true; }
    pm::Answer askYesNoCancel(const QString& text, int style) override {
        asked.push_back(text);
        styles.push_back(style);
        // No lets the window close without saving, so a test that queues nothing can still expect
        // mayClose() to return true.
        if (answers.empty()) return pm::Answer::No;
        const pm::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void tell(const QString&, int style) override { told.push_back(style); }
};

struct SetClock : pm::Clock {
    double secondsSinceMidnight() override { return 36000; }
};

class Close : public ::testing::Test {
public:
    // gtest runs this once before the test body, and the table loops call it again for each row.
    // The fakes are reset in place and a new form is built on them, but the temporary folder
    // stays, so files written by one row are still there in the next.
    void SetUp() override {
        dialog = {};
        box = {};
        pm::FormConfig cfg;
        cfg.screenWidth = 320;
        cfg.screenHeight = 240;
        cfg.folder = dir.path();
        form = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        form->startup();
    }
    // A failed ASSERT returns only from this helper. The calling step goes on, with the failure
    // recorded under the item's name.
    void menu(const char* item) { ASSERT_EQ(form->clickMenu(item), pm::MenuResult::Done) << item; }
    // The move goes through the midpoint: from (10, 10) to (50, 50) it passes (30, 30), the pixel
    // the later checks read as black.
    void stroke(float x0, float y0, float x1, float y1) {
        form->mouseDown(1, 0, x0, y0);
        form->mouseMove(1, 0, (x0 + x1) / 2, (y0 + y1) / 2);
        form->mouseMove(1, 0, x1, y1);
        form->mouseUp(1, 0, x1, y1);
    }
    // This only joins the names and creates nothing, so a path under "missing/" points into a
    // folder that does not exist and a save there fails.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void save() {
        dialog.answers.push_back(path("saved.bmp"));
        menu("bmpsave");
    }

    QTemporaryDir dir;
    SetClock clock;
    QueueDialog dialog;
    QueueBox box;
    // Declared last so that it is destroyed first, while the clock, the fakes and the folder it
    // was given still exist.
    std::unique_ptr<pm::Form1> form;
};

// Each way of reaching a picture, and whether it differs from the one last
// opened or saved (the empty one at the start).
TEST_F(Close, ThePictureIsChangedUntilItIsOpenedOrSaved) {
    const QString picture = QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.bmp");
    const struct {
        const char* what;
        // The fixture is passed in rather than captured, and its members must be public: a test
        // body belongs to a derived class, which could not reach protected members through a plain
        // Close&.
        std::function<void(Close&)> steps;
        bool changed;
    } cases[] = {
        {"nothing", [](Close&) {}, false},
        {"a stroke", [](Close& t) { t.stroke(10, 10, 50, 50); }, true},
        {"the black background", [](Close& t) { t.menu("black"); }, true},
        {"a filter",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             // The save before this makes the picture unchanged, so only the filter can account
             // for the expected change.
             t.menu("g1");
         },
         true},
        {"clearing",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             t.menu("clsc");
         },
         true},
        {"printed text",
         [](Close& t) {
             // The text is set and confirmed before the press, because the press is what puts it
             // into the picture.
             t.menu("moji");
             t.form->setText1(QStringLiteral("文字"));
             t.form->clickCommand1();
             // A press without moves draws nothing but the text.
             t.form->mouseDown(1, 0, 100, 100);
             t.form->mouseUp(1, 0, 100, 100);
         },
         true},
        {"a stroke saved as BMP",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
         },
         false},
        {"a stroke saved as PNG",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(t.path("saved.png"));
             t.menu("pngsave");
         },
         false},
        {"a stroke saved as WebP",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(t.path("saved.webp"));
             t.menu("webpsave");
         },
         false},
        {"a PNG save that fails",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(t.path("missing/saved.png"));
             t.menu("pngsave");
         },
         true},
        {"a stroke saved as JPEG",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(t.path("saved.jpg"));
             // JPEG is lossy, so the file's pixels may differ from the picture's. The save must
             // count all the same.
             t.menu("jpg80");
         },
         false},
        {"a save cancelled in its dialog",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             // No answer is queued, so the dialog comes back cancelled and the stroke remains
             // unsaved.
             t.menu("bmpsave");
         },
         true},
        {"a save that fails",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(t.path("missing/saved.bmp"));
             t.menu("bmpsave");
         },
         true},
        {"a stroke after the save",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             t.stroke(60, 60, 90, 90);
         },
         true},
        {"that stroke undone",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             t.stroke(60, 60, 90, 90);
             // Undoing returns to the saved picture, so a flag that each edit merely sets would
             // give the wrong answer here.
             t.form->undo();
         },
         false},
        {"undone past the save",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             // The picture is empty again as at the start, but the reference is now the saved
             // stroke, so it counts as changed.
             t.form->undo();
         },
         true},
        {"undone past the save and redone",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             t.form->undo();
             t.form->redo();
         },
         false},
        {"undone to the start, then another stroke",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.form->undo();
             t.stroke(60, 60, 90, 90);
         },
         true},
        {"undone to the start",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.stroke(60, 60, 90, 90);
             t.form->undo();
             // Each stroke is one undo step, so two undos bring back the starting picture.
             t.form->undo();
         },
         false},
        {"a picture opened over a stroke",
         [picture](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.dialog.answers.push_back(picture);
             t.menu("bmpopen");
         },
         false},
        {"a picture named on the command line",
         [picture](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.form->openFile(picture);
         },
         false},
        {"the opened picture undone",
         [picture](Close& t) {
             t.form->openFile(picture);
             // Opening can itself be undone, and what comes back is not the picture last opened.
             t.form->undo();
         },
         true},
        {"an open that fails at the start", [](Close& t) { t.form->openFile(t.path("none.bmp")); }, false},
        {"an open command that fails after a save",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.save();
             t.dialog.answers.push_back(t.path("none.bmp"));
             // A failed open must leave the mark set by the save alone. The case after this one
             // checks the reverse, that it does not hide an unsaved stroke.
             t.menu("bmpopen");
         },
         false},
        {"an open that fails",
         [](Close& t) {
             t.stroke(10, 10, 50, 50);
             t.form->openFile(t.path("none.bmp"));
         },
         true},
        {"a stroke still drawing",
         [](Close& t) {
             t.form->mouseDown(1, 0, 10, 10);
             t.form->mouseMove(1, 0, 30, 30);
             // There is no mouseUp, so the change must be seen before the stroke is finished.
             t.form->mouseMove(1, 0, 50, 50);
         },
         true},
        {"the history lost",
         [](Close& t) {
             t.save();
             // The pixels are still the saved ones, but with the history gone the expected answer
             // is the cautious one: ask rather than close silently.
             t.form->history().forget(t.form->surf);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.steps(*this);
        EXPECT_EQ(form->pictureChanged(), c.changed);
        // True for every row: an unchanged picture closes without a question, and a changed one
        // gets the default No.
        EXPECT_TRUE(form->mayClose());
        EXPECT_EQ(box.asked.size(), c.changed ? 1u : 0u);
        box.asked.clear();
    }
}

// The answers to the question: Yes saves through the save dialog and closes
// only once the file is written; No closes as it is; Cancel stays.
TEST_F(Close, TheAnswerDecidesWhetherTheWindowCloses) {
    const struct {
        const char* what;
        pm::Answer answer;
        // Queued even in the rows where no dialog should appear, so a dialog shown by mistake
        // would find a name and write the file.
        const char* savedAs;  // the save dialog's answer; nullptr: cancelled
        bool closes;
        int dialogs;  // save dialogs shown
        bool written;
    } cases[] = {
        {"cancel", pm::Answer::Cancel, "a.bmp", false, 0, false},
        {"no", pm::Answer::No, "a.bmp", true, 0, false},
        {"yes", pm::Answer::Yes, "a.bmp", true, 1, true},
        {"yes, its dialog cancelled", pm::Answer::Yes, nullptr, false, 1, false},
        {"yes, the save failing", pm::Answer::Yes, "missing/a.bmp", false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        stroke(10, 10, 50, 50);
        box.answers = {c.answer};
        box.told.clear();
        dialog.runs = 0;
        if (c.savedAs) dialog.answers = {path(c.savedAs)};
        EXPECT_EQ(form->mayClose(), c.closes);
        // This must be an ASSERT, since the next lines index the first entry.
        ASSERT_EQ(box.asked.size(), 1u);
        EXPECT_EQ(box.asked[0], QString::fromUtf8(kQuestion));
        EXPECT_EQ(box.styles[0], 35);
        EXPECT_EQ(dialog.runs, c.dialogs);
        // Only the failing save is reported, once, with style 16. With a null savedAs the dialog
        // was cancelled, and with dialogs at 0 no save was tried, so both expect an empty list.
        EXPECT_EQ(box.told, c.savedAs && c.dialogs && !c.written ? std::vector<int>{16} : std::vector<int>{});
        EXPECT_EQ(form->pictureChanged(), !c.written);
        // The check is on a.bmp in every row, including the one that saves to missing/a.bmp.
        // QImage is null when the file is absent.
        const QImage file(path("a.bmp"));
        EXPECT_EQ(!file.isNull(), c.written);
        if (c.written) {
            // pixel() returns the alpha in the top byte, and the mask removes it. (30, 30) lies on
            // the stroke and (200, 200) is untouched background.
            EXPECT_EQ(file.pixel(30, 30) & 0xffffff, static_cast<unsigned>(kBlack));
            EXPECT_EQ(file.pixel(200, 200) & 0xffffff, static_cast<unsigned>(kWhite));
        }
        // The picture stays as it was, and the next close asks again.
        EXPECT_EQ(form->surf.getPixel(30, 30), kBlack);
        if (!c.closes) {
            box.asked.clear();
            // Cancel has to be queued, because an empty queue answers No and the window would
            // close.
            box.answers = {pm::Answer::Cancel};
            EXPECT_FALSE(form->mayClose());
            EXPECT_EQ(box.asked.size(), 1u);
        }
        // The folder outlives SetUp(), so the file left by the "yes" row would otherwise make the
        // following rows find a picture they expect not to be written.
        QFile::remove(path("a.bmp"));
    }
}

// The runner's close: yes saves through the queued dialog line and ends the
// script, the file holding the picture.
TEST(CloseScript, YesSavesThroughTheDialogAndEndsTheScript) {
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("closed.bmp")).toStdString();
    pm::FormConfig cfg;
    cfg.screenWidth = 320;
    cfg.screenHeight = 240;
    cfg.folder = dir.path();
    // The answers come before close, in the order they are used: yes to the question, the file
    // name for the save dialog, yes to the save's confirmation. The pixel line after close should
    // never run.
    std::istringstream in("drag 10 10 50 50 4\nconfirm yes\ndialog " + file + "\nconfirm yes\nclose\npixel 30 30\n");
    std::ostringstream out, err;
    ASSERT_EQ(pm::runScript(in, out, err, cfg), 0) << err.str();
    // The whole output is compared, so a line printed by the pixel command would fail here; that
    // is how the end of the script is checked.
    EXPECT_EQ(out.str(), std::string("message ") + kQuestion +
                             " style=35\n"
                             "dialog save filter=すべてのファイル (*.*)|*.*| index=1 flags=4 name=\n"
                             "message " +
                             file + "の保存を続行しますか。 style=36\n");
    const QImage saved(QString::fromStdString(file));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(320, 240));
    EXPECT_EQ(saved.pixel(30, 30) & 0xffffff, static_cast<unsigned>(kBlack));
    EXPECT_EQ(saved.pixel(200, 200) & 0xffffff, static_cast<unsigned>(kWhite));
    // The folder was new, so this settings file was written during the run: ending by close must
    // still leave it behind.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("pic-ini.dat"))));
}

}  // namespace
