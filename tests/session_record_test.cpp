// Recording a session and replaying it: the runner's replay and the
// window's own replay (bringing a session back) leave the picture the
// recorded form had.
#include "base/quiet_services.h"
#include "form/form1.h"
#include "session/recorder.h"
#include "session/session_folder.h"
#include "session/session_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <deque>
#include <optional>
#include <string>

namespace {

struct QueuedDialog : pm::FileDialog {
    std::deque<QString> answers;
    QString run(const pm::FileDialogRequest&, const QString&) override {
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

struct QueuedBox : pm::MessageBox {
    std::deque<pm::Answer> answers;
    int told = 0;
    bool askYesNo(const QString& t, int s) override { return askYesNoCancel(t, s) == pm::Answer::Yes; }
    pm::Answer askYesNoCancel(const QString&, int) override {
        if (answers.empty()) return pm::Answer::No;
        const pm::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void tell(const QString&, int) override { ++told; }
};

// A form as the window makes it: its services wrapped by a recorder.
struct RecordedForm {
    explicit RecordedForm(const QString& sessions, int w = 240, int h = 180) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.clientWidth = w - 20;
        cfg.clientHeight = h - 30;
        cfg.twipsPerPixelX = 12.5;
        cfg.twipsPerPixelY = 15;
        cfg.folder = settings.path();
        form = std::make_unique<pm::Form1>(cfg, recorder.clock(), recorder.dialog(), recorder.box());
        form->setClipboard(recorder.clipboard());
        form->startup();
        recorder.setNotice([this](const QString&) { ++notices; });
        began = recorder.begin(sessions, *form, form->settingsReadPath());
    }
    QTemporaryDir settings;
    pm::SetClock clock;
    QueuedDialog dialog;
    QueuedBox box;
    pm::HeldClipboard clipboard;
    pm::Recorder recorder{clock, dialog, box, clipboard};
    std::unique_ptr<pm::Form1> form;
    int notices = 0;
    bool began = false;
};

QImage runnerReplay(const QString& session, const QString& out) {
    QProcess p;
    p.start(QStringLiteral(PELUMOVER_SCRIPT), {QStringLiteral("--replay"), session, QStringLiteral("--save"), out});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

QImage shown(const pm::Form1& f) { return f.surf.image().convertToFormat(QImage::Format_RGB32); }

class RecordedSession : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString sessions() const { return home.filePath(QStringLiteral("sessions")); }
};

// Everything that reaches the form, in one session: the replay by the runner
// and the window's own replay both leave its picture, its settings and its history.
TEST_F(RecordedSession, ReplaysEveryKindOfInputToTheSamePicture) {
    RecordedForm rec(sessions());
    ASSERT_TRUE(rec.began);
    pm::Form1& f = *rec.form;
    const QString picture = home.filePath(QStringLiteral("opened.png"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png"), picture));

    f.userMovedSlider(1, 200);
    f.userMovedSlider(3, 90);
    f.clickMenu("fu10");
    f.clickMenu("f2");  // reads the clock on every move
    f.mouseDown(1, 0, 10.25f, 20.5f);
    for (int i = 0; i < 40; ++i) {
        rec.clock.now += 0.013 * i + 1e-7;
        f.mouseMove(1, 0, 10.25f + static_cast<float>(i) * 3.1f, 20.5f + static_cast<float>(i % 7) * 2.3f);
    }
    f.mouseUp(1, 0, 140.3f, 30.f);
    // The brush pen's tail after the release lasts a tenth of a second by the clock.
    f.clickMenu("f1");
    f.mouseDown(1, 0, 30, 100);
    for (int i = 0; i < 12; ++i) f.mouseMove(1, 0, 30.f + static_cast<float>(i) * 9.f, 100.f - static_cast<float>(i));
    f.mouseUp(1, 0, 138, 89);
    for (int i = 0; i < 8; ++i) {
        rec.clock.now += 0.02;
        f.mouseMove(1, 0, 140.f + static_cast<float>(i) * 4.f, 90.f + static_cast<float>(i) * 3.f);
    }
    f.openFile(picture);  // as a file named on the command line or dropped
    f.clickMenu("f0");
    f.mouseDown(1, 0, 5, 5);
    f.mouseMove(1, 0, 200, 150);
    f.mouseUp(1, 0, 200, 150);
    // The window is made smaller: the filter takes the new extent.
    f.surf.scaleWidth = 120;
    f.surf.scaleHeight = 90;
    f.clickMenu("g3");
    f.undo();
    f.redo();
    f.clickMenu("undo");
    // A picture pasted from the desktop's clipboard.
    QFile png(QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    rec.clipboard.data = png.readAll();
    f.clickMenu("paste");
    // A save is not repeated by the replay, and its question is not asked there.
    rec.dialog.answers.push_back(home.filePath(QStringLiteral("saved.bmp")));
    f.clickMenu("bmpsave");
    rec.dialog.answers.push_back(home.filePath(QStringLiteral("saved.bmp")));
    rec.box.answers.push_back(pm::Answer::Yes);
    f.clickMenu("bmpsave");
    f.clickMenu("moji");
    f.setText1(QStringLiteral("文字 text"));
    f.clickCommand1();
    f.mouseDown(1, 0, 30, 40);
    f.mouseUp(1, 0, 30, 40);
    rec.box.answers.push_back(pm::Answer::Cancel);
    EXPECT_FALSE(f.mayClose());
    // A picture larger than the screen, shrunk to fit when the user says Yes.
    QImage large(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x) large.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const QString largeFile = home.filePath(QStringLiteral("large.png"));
    ASSERT_TRUE(large.save(largeFile));
    rec.dialog.answers.push_back(largeFile);
    rec.box.answers.push_back(pm::Answer::Yes);
    f.clickMenu("bmpopen");
    f.clickMenu("f9");
    f.mouseDown(1, 0, 100, 100);
    f.mouseUp(1, 0, 100, 100);
    const QString dir = rec.recorder.sessionDir();
    rec.recorder.finish(false);
    // The opened file changes after the session: the replay has its own copy.
    QFile::remove(picture);

    const QImage want = shown(f);
    EXPECT_EQ(runnerReplay(dir, home.filePath(QStringLiteral("replayed.png"))), want);
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("closed"))));

    // Brought back in a new window's form, which records it again.
    QTemporaryDir again;
    RecordedForm back(again.path());
    ASSERT_TRUE(back.recorder.replay(*back.form, dir));
    EXPECT_EQ(shown(*back.form), want);
    EXPECT_EQ(back.form->history().undoSteps(), f.history().undoSteps());
    EXPECT_EQ(back.form->ctl.slider(1), 200);
    EXPECT_EQ(back.form->surf.scaleWidth, 120);
    back.form->undo();
    f.undo();
    EXPECT_EQ(shown(*back.form), shown(f));
    const QString second = back.recorder.sessionDir();
    back.recorder.finish(true);
    EXPECT_EQ(runnerReplay(second, home.filePath(QStringLiteral("replayed2.png"))), shown(f));
    EXPECT_TRUE(QFileInfo::exists(QDir(second).filePath(QStringLiteral("closed"))));
}

// The writer takes lines while it writes earlier ones: none is lost or
// reordered, and the window's own replay of them brings the picture back.
TEST_F(RecordedSession, WriterKeepsEveryLineWhileItWrites) {
    RecordedForm rec(sessions());
    pm::Form1& f = *rec.form;
    f.clickMenu("fu3");
    constexpr int kMoves = 20000;
    f.mouseDown(1, 0, 5, 5);
    for (int i = 0; i < kMoves; ++i) {
        f.mouseMove(1, 0, static_cast<float>(5 + i % 230), static_cast<float>(5 + (i / 230) % 170));
        if (i % 1000 == 999) f.clickMenu(i % 2000 == 999 ? "fu2" : "fu3");  // asks for a write now
    }
    f.mouseUp(1, 0, 5, 5);
    const QString dir = rec.recorder.sessionDir();
    rec.recorder.finish(false);
    const std::optional<std::string> script = pm::readSessionScript(dir);
    ASSERT_TRUE(script);
    size_t moves = 0, at = 0;
    for (size_t p = 0; (p = script->find("\nmove ", p)) != std::string::npos; ++p, ++moves) at = p;
    EXPECT_EQ(moves, static_cast<size_t>(kMoves));
    EXPECT_EQ(script->substr(at + 1, script->find('\n', at + 1) - at - 1), "move 224 91");

    QTemporaryDir again;
    RecordedForm back(again.path());
    ASSERT_TRUE(back.recorder.replay(*back.form, dir));
    EXPECT_EQ(shown(*back.form), shown(f));
}

// A program killed in the middle of a write leaves a last line cut short:
// the replay stops before it.
TEST_F(RecordedSession, LineCutShortIsLeftOut) {
    RecordedForm rec(sessions());
    rec.form->clickMenu("fu10");
    rec.form->mouseDown(1, 0, 10, 10);
    rec.form->mouseMove(1, 0, 100, 100);
    rec.form->mouseUp(1, 0, 100, 100);
    const QImage want = shown(*rec.form);
    const QString dir = rec.recorder.sessionDir();
    rec.recorder.finish(false);
    QFile script(QDir(dir).filePath(QStringLiteral("session.pms")));
    ASSERT_TRUE(script.open(QIODevice::Append));
    script.write("move 3");
    script.close();
    EXPECT_EQ(runnerReplay(dir, home.filePath(QStringLiteral("r.png"))), want);
}

// A disk that is full fails the write; the writer says so and takes no more.
TEST_F(RecordedSession, FullDiskFailsTheWriter) {
    pm::SessionWriter writer(QStringLiteral("/dev/full"));
    ASSERT_FALSE(writer.failed());
    writer.append("move 1 1\n");
    writer.flushNow();
    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.failure().isEmpty());
    writer.append("move 2 2\n");
    writer.flushNow();
}

// Under a file-size limit the window's process keeps painting after the
// script stops growing, and says so once.
TEST_F(RecordedSession, FileSizeLimitKeepsPainting) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordedForm rec(sessions());
        if (!rec.began) _exit(10);
        rlimit lim{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        rec.form->clickMenu("fu10");
        bool painted = false;
        for (int s = 0; s < 300; ++s) {
            const QImage before = rec.form->surf.image().copy();
            const float y = static_cast<float>(s % 150);
            rec.form->mouseDown(1, 0, 5, y);
            for (int x = 10; x <= 200; x += 10) rec.form->mouseMove(1, 0, static_cast<float>(x), y);
            rec.form->mouseUp(1, 0, 200, y);
            // Strokes after the recording stopped still paint.
            if (rec.notices > 0 && rec.form->surf.image() != before) painted = true;
            rec.form->clickMenu("fu10");  // asks for a write each time
            usleep(1000);
        }
        rec.recorder.finish(true);
        // Painted to the end, told once, and not marked as closed.
        const bool closed = QFileInfo::exists(QDir(rec.recorder.sessionDir()).filePath(QStringLiteral("closed")));
        _exit(painted && rec.notices == 1 && !closed ? 0 : 20 + rec.notices);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The budget: sessions past their days go first, then the oldest while
// the folder is over its size; one in use stays.
TEST_F(RecordedSession, BudgetRemovesOldestFirst) {
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        int daysAgo;
        int kb;
    };
    const Case cases[] = {
        {"20260101-000000-1", 40, 1},  {"20261220-000000-2", 14, 300}, {"20261225-000000-3", 9, 300},
        {"20261230-000000-4", 4, 300}, {"20270102-000000-5", 1, 300},
    };
    QDir().mkpath(sessions());
    for (const Case& c : cases) {
        const QString d = QDir(sessions()).filePath(QString::fromLatin1(c.name));
        QDir().mkpath(d);
        QFile f(QDir(d).filePath(QStringLiteral("session.pms")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(c.kb * 1024, 'x'));
        f.close();
        const qint64 t = now.addDays(-c.daysAgo).toSecsSinceEpoch();
        utimbuf times{static_cast<time_t>(t), static_cast<time_t>(t)};
        utime(QFile::encodeName(f.fileName()).constData(), &times);
    }
    // Session 3 is held by a running window.
    pm::SessionWriter held(QDir(sessions()).filePath(QStringLiteral("20261225-000000-3/session.pms")));
    pm::SessionBudget budget;
    budget.days = 30;
    budget.bytes = 700 * 1024;
    EXPECT_EQ(pm::pruneSessions(sessions(), budget, now),
              (QStringList{QStringLiteral("20260101-000000-1"), QStringLiteral("20261220-000000-2"),
                           QStringLiteral("20261230-000000-4")}));
    budget.days = 3;
    budget.bytes = qint64(1) << 30;
    EXPECT_EQ(pm::pruneSessions(sessions(), budget, now), QStringList());
}

// Which session is offered back: the newest one not in use, only when it
// did not end by closing and holds some input.
TEST_F(RecordedSession, OffersTheNewestUnclosedSession) {
    struct Case {
        const char* what;
        bool closed, input, held;
        bool offered;
    };
    const Case cases[] = {
        {"killed", false, true, false, true},
        {"closed", true, true, false, false},
        {"nothing done", false, false, false, false},
        {"in use by another window", false, true, true, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QString older = QDir(root.path()).filePath(QStringLiteral("20270101-000000-1"));
        const QString newer = QDir(root.path()).filePath(QStringLiteral("20270102-000000-2"));
        for (const QString& d : {older, newer}) {
            QDir().mkpath(d);
            QFile f(QDir(d).filePath(QStringLiteral("session.pms")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("# header\n#! --screen 10 10 --client 10 10 --tpp 15 15\n");
            if (d == older || c.input) f.write("move 1 1\n");
        }
        if (c.closed) QFile(QDir(newer).filePath(QStringLiteral("closed"))).open(QIODevice::WriteOnly);
        std::unique_ptr<pm::SessionWriter> holder;
        if (c.held) holder = std::make_unique<pm::SessionWriter>(QDir(newer).filePath(QStringLiteral("session.pms")));
        const QString got = pm::sessionToRecover(root.path());
        // A newer session in use leaves the one before it as the last.
        const QString want = c.offered ? newer : c.held ? older : QString();
        EXPECT_EQ(got, want) << c.what;
    }
}

}  // namespace
