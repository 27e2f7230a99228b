// The real file dialog and Yes/No box as they are set up for the file
// commands, and the window taking the screen's size again on an open.
#include "base/quiet_services.h"
#include "gui/main_window.h"
#include "gui/qt_services.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char kJpegFilter[] = "すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg";

QStringList comboTexts(QFileDialog& d) {
    QStringList out;
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!combo) return out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

TEST(FileDialogSetUp, ShowsEachEntryAsWrittenAndSelectsTheAskedOne) {
    QFileDialog d;
    pm::prepareFileDialog(d, {true, QString::fromUtf8(kJpegFilter), 3, 4}, QString());
    EXPECT_EQ(comboTexts(d),
              (QStringList{QString::fromUtf8("すべてのファイル (*.*)"), QString::fromUtf8("bmpファイル (*.bmp)"),
                           QString::fromUtf8("jpgファイル (*.jpg)")}));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(d.defaultSuffix().isEmpty());
}

TEST(FileDialogSetUp, AllFilesListsNamesWithoutADot) {
    // "*.*" taken literally would hide every name without an extension.
    QTemporaryDir dir;
    for (const char* n : {"noext", "a.jpg"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFileDialog d;
    pm::prepareFileDialog(d, {false, QString::fromUtf8("すべてのファイル (*.*)|*.*|"), 1, 4}, dir.filePath("a.jpg"));
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(comboTexts(d), QStringList{QString::fromUtf8("すべてのファイル (*.*)")});
    d.show();
    auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto shown = [list] {
        QStringList names;
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r) {
            const QModelIndex i = list->model()->index(r, 0, root);
            if (!list->isRowHidden(r) && (list->model()->flags(i) & Qt::ItemIsEnabled)) names << i.data().toString();
        }
        names.sort();
        return names;
    };
    // The folder is read on a worker thread: the names arrive after show().
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown().size() >= 2; }, 5000)) << "fewer than two names listed in 5 s";
    EXPECT_EQ(shown(), (QStringList{"a.jpg", "noext"}));
}

TEST(FileDialogSetUp, OffersTheRememberedPathInItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("写真"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = folder + QString::fromUtf8("/絵");
    QFileDialog d;
    pm::prepareFileDialog(d, {true, QString::fromUtf8(kJpegFilter), 3, 4}, name);
    EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(folder).canonicalPath());
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8("絵"));
    EXPECT_EQ(d.selectedFiles().value(0), name);
}

TEST(MessageBoxSetUp, YesNoQuestionWithoutCaption) {
    QMessageBox b;
    b.setWindowTitle(QStringLiteral("something"));
    pm::prepareMessageBox(b, QString::fromUtf8("/tmp/a.bmpの保存を続行しますか。"), 36);
    EXPECT_EQ(b.text(), QString::fromUtf8("/tmp/a.bmpの保存を続行しますか。"));
    EXPECT_EQ(b.icon(), QMessageBox::Question);
    EXPECT_EQ(b.standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(b.defaultButton(), b.button(QMessageBox::Yes));
    EXPECT_TRUE(b.windowTitle().isEmpty());
}

// Answers every dialog with one path.
struct OnePath : pm::FileDialog {
    QString path;
    QString run(const pm::FileDialogRequest&, const QString&) override { return path; }
};

// A started form in a shown window whose dialog always answers `dialog.path`.
struct ShownForm {
    pm::SetClock clock;
    OnePath dialog;
    pm::NoMessageBox box;
    std::unique_ptr<pm::Form1> formPtr;
    std::unique_ptr<pm::MainWindow> winPtr;
    ShownForm(const QString& folder, int w, int h, const QString& answer = {}) {
        pm::FormConfig cfg;
        cfg.screenWidth = w;
        cfg.screenHeight = h;
        cfg.folder = folder;
        dialog.path = answer;
        formPtr = std::make_unique<pm::Form1>(cfg, clock, dialog, box);
        formPtr->startup();
        winPtr = std::make_unique<pm::MainWindow>(*formPtr, 15.0);
        winPtr->setCloseHandler([] {});
        winPtr->resize(w, h);
        winPtr->show();
    }
};

TEST(WindowOnOpen, TakesTheScreenSizeAgainButNotOnCancel) {
    QTemporaryDir dir;
    ShownForm shown(dir.path(), 400, 300);
    pm::Form1& form = *shown.formPtr;
    pm::MainWindow& win = *shown.winPtr;
    OnePath& dialog = shown.dialog;

    win.resize(200, 150);
    win.action("bmpopen")->trigger();  // cancelled
    EXPECT_EQ(win.size(), QSize(200, 150));

    dialog.path = dir.filePath("not a picture");
    win.action("bmpopen")->trigger();
    EXPECT_EQ(win.frameGeometry().size(), QSize(400, 300));  // the frame included
    EXPECT_FALSE(form.ctl.windowToScreenSize);
    win.resize(250, 150);
    win.sync();  // a request is applied once
    EXPECT_EQ(win.size(), QSize(250, 150));
}

TEST(WindowOnOpen, MaximisedAgainWhereTheWindowIsMaximisedToFitTheScreen) {
    QTemporaryDir dir;
    ShownForm shown(dir.path(), 400, 300);
    pm::Form1& form = *shown.formPtr;
    pm::MainWindow& win = *shown.winPtr;
    win.maximiseOnScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.isMaximized(); }, 2000));

    // The user brings the window back to a size of its own.
    win.showNormal();
    win.resize(200, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.isMaximized() && win.size() == QSize(200, 150); }, 2000));
    win.action("bmpopen")->trigger();  // cancelled
    EXPECT_FALSE(win.isMaximized());
    EXPECT_EQ(win.size(), QSize(200, 150));

    shown.dialog.path = dir.filePath("not a picture");
    win.action("bmpopen")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win.isMaximized(); }, 2000));
    // Only the client area follows the window: the image keeps the screen's size.
    EXPECT_EQ(form.surf.image().size(), QSize(400, 300));
}

// A picture dropped on the window opens as the open command does with that
// name chosen; anything else dropped that is a file fails as that command
// fails on it.
struct Opened {
    QImage image;
    double wi, he;
    QString fileName;
    bool undoable;
};

Opened openThrough(bool byDrop, const QString& path, const QString& folder) {
    ShownForm shown(folder, 400, 300, path);
    pm::Form1& form = *shown.formPtr;
    pm::MainWindow& win = *shown.winPtr;
    // A stroke first, so a failed open visibly keeps it.
    form.mouseDown(1, 0, 150, 150);
    form.mouseMove(1, 0, 150, 150);
    form.mouseMove(1, 0, 250, 160);
    form.mouseUp(1, 0, 250, 160);
    if (byDrop) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QCoreApplication::processEvents();
    } else {
        win.action("bmpopen")->trigger();
    }
    Opened o{form.surf.image().copy(), form.st.wi.d(), form.st.he.d(), form.ctl.fileName, false};
    o.undoable = form.undo() && form.surf.getPixel(200, 155) != form.surf.getPixel(5, 295);
    return o;
}

TEST(WindowDrop, OpensAsTheOpenCommandWithThatNameChosen) {
    QTemporaryDir dir;
    const QString picture = QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png");
    const QString text = dir.filePath(QString::fromUtf8("メモ.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture\n");
    }
    for (const QString& path : {picture, text}) {
        SCOPED_TRACE(path.toStdString());
        const Opened menu = openThrough(false, path, dir.path());
        const Opened drop = openThrough(true, path, dir.path());
        EXPECT_TRUE(drop.image == menu.image);
        EXPECT_EQ(drop.wi, menu.wi);
        EXPECT_EQ(drop.he, menu.he);
        EXPECT_EQ(drop.fileName, path);
        EXPECT_EQ(drop.undoable, menu.undoable);
    }
    // The picture replaced the stroke; the failed open left it.
    const Opened pic = openThrough(true, picture, dir.path());
    EXPECT_GT(pic.wi, 0);
    EXPECT_TRUE(pic.undoable);
    const Opened failed = openThrough(true, text, dir.path());
    EXPECT_EQ(failed.wi, 0);
    EXPECT_NE(failed.image.pixel(200, 155), failed.image.pixel(5, 295));
}

TEST(WindowDrop, RefusesWhatIsNotALocalFile) {
    QTemporaryDir dir;
    ShownForm shown(dir.path(), 200, 150);
    pm::Form1& form = *shown.formPtr;
    pm::MainWindow& win = *shown.winPtr;
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/picture.png"))});
    data.setText(QStringLiteral("/tmp/picture.png"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&win, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&win, &drop);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.ctl.fileName.isEmpty());
    EXPECT_FALSE(form.undo());
}

}  // namespace
