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
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Labels and patterns alternate, split by '|', so this is three entries. The index in a request
// counts from 1: asking for 3 picks the jpg entry, which is index 2 in the combo box.
const char kJpegFilter[] = "すべてのファイル (*.*)|*.*|bmpファイル (*.bmp)|*.bmp|jpgファイル (*.jpg)|*.jpg";

// Reads the type entries from the widget-based dialog through the object name Qt gives its combo
// box. If the box isn't found, the list comes back empty, so the caller's comparison fails instead
// of a null pointer being followed.
QStringList comboTexts(QFileDialog& d) {
    QStringList out;
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!combo) return out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

TEST(FileDialogSetUp, ShowsEachEntryAsWrittenAndSelectsTheAskedOne) {
    QFileDialog d;
    // The first field of the request chooses between saving (true) and opening (false), as the
    // accept mode below shows. The empty last argument means there is no remembered name to offer.
    pm::prepareFileDialog(d, {true, QString::fromUtf8(kJpegFilter), 3, 4}, QString());
    EXPECT_EQ(comboTexts(d),
              (QStringList{QString::fromUtf8("すべてのファイル (*.*)"), QString::fromUtf8("bmpファイル (*.bmp)"),
                           QString::fromUtf8("jpgファイル (*.jpg)")}));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
    // The dialog must not ask about overwriting, and a name typed without an extension must come
    // back as typed. A default suffix would make Qt add one.
    EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(d.defaultSuffix().isEmpty());
}

TEST(FileDialogSetUp, AllFilesListsNamesWithoutADot) {
    // "*.*" taken literally would hide every name without an extension.
    QTemporaryDir dir;
    // Two empty files are enough, since just the names matter. Each QFile closes at the end of its
    // turn of the loop.
    for (const char* n : {"noext", "a.jpg"}) {
        QFile f(dir.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFileDialog d;
    // The filter ends in '|' here. The closing separator must not produce a second, empty entry,
    // so the combo box is expected to hold exactly one.
    pm::prepareFileDialog(d, {false, QString::fromUtf8("すべてのファイル (*.*)|*.*|"), 1, 4}, dir.filePath("a.jpg"));
    EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(comboTexts(d), QStringList{QString::fromUtf8("すべてのファイル (*.*)")});
    d.show();
    auto* list = d.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    // Collects the names a user could really pick. A filter may leave a file in the model yet hide
    // or grey out its row, so hidden and disabled rows are skipped. Sorting makes the result
    // independent of the view's own order.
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
    // The wait above ends at two or more names, so this exact comparison is what rejects extra or
    // wrong ones.
    EXPECT_EQ(shown(), (QStringList{"a.jpg", "noext"}));
}

TEST(FileDialogSetUp, OffersTheRememberedPathInItsFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("写真"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder exists but the file in it is never created: a remembered name has to be offered
    // even when nothing is there yet.
    const QString name = folder + QString::fromUtf8("/絵");
    QFileDialog d;
    pm::prepareFileDialog(d, {true, QString::fromUtf8(kJpegFilter), 3, 4}, name);
    // Canonical paths on both sides resolve symbolic links, so a temporary directory reached
    // through a link still compares equal.
    EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(folder).canonicalPath());
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8("絵"));
    // value(0) yields an empty string on an empty list, so a dialog with no selection fails the
    // comparison rather than indexing out of range.
    EXPECT_EQ(d.selectedFiles().value(0), name);
}

// Where the dialog starts: a remembered name brings its folder; without one
// the folder kept from the last run, unless it is gone.
TEST(FileDialogSetUp, StartsInTheNamesFolderElseTheKeptOneElseTheCurrentOne) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QString::fromUtf8("前の絵"));
    const QString named = dir.filePath(QString::fromUtf8("名前の方"));
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QDir().mkpath(named));
    const QString current = QDir::currentPath();
    // An empty name stands for no remembered file and an empty startFolder for nothing kept. The
    // last case gives both, and the name's folder has to win over the kept one.
    struct Case {
        const char* what;
        QString name, startFolder, want;
    } cases[] = {
        {"the kept folder", {}, kept, kept},
        {"a kept folder that is gone", {}, dir.filePath("gone"), current},
        {"a kept file, not a folder", {}, QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png"), current},
        {"nothing kept", {}, {}, current},
        {"a remembered name", named + QString::fromUtf8("/絵.bmp"), kept, named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog per case keeps the folder set by one case from passing as the result of the
        // next.
        QFileDialog d;
        pm::prepareFileDialog(d, {false, QString::fromUtf8(kJpegFilter), 1, 4}, c.name, c.startFolder);
        EXPECT_EQ(QDir(d.directory()).canonicalPath(), QDir(c.want).canonicalPath());
    }
}

TEST(LastFolder, KeptInTheProgramsOwnFileForTheNextRun) {
    QTemporaryDir dir;
    const QString config = pm::programConfigFile(dir.filePath("config/pelumover"));
    EXPECT_EQ(QFileInfo(config).fileName(), QStringLiteral("pelumover.conf"));
    const QString pictures = dir.filePath(QString::fromUtf8("絵/猫"));
    ASSERT_TRUE(QDir().mkpath(pictures));
    // No configuration file exists yet at this point, and that must read as no folder rather than
    // as an error.
    EXPECT_TRUE(pm::LastFolder(config).folder().isEmpty());
    // Each use builds a separate LastFolder, so the value can reach the next one through the file
    // but not through memory. What goes in is a file's path and what comes out is its folder; the
    // bmp itself doesn't exist.
    pm::LastFolder(config).remember(pictures + QString::fromUtf8("/猫.bmp"));
    // Another run reads it back; its config folder was made for it.
    EXPECT_EQ(pm::LastFolder(config).folder().toStdString(), pictures.toStdString());
    // The configuration still names the folder after this, so the empty answer below shows that
    // existence is checked when the folder is read back.
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    EXPECT_TRUE(pm::LastFolder(config).folder().isEmpty());
    // Without a config folder nothing is kept, and nothing is written.
    EXPECT_TRUE(pm::programConfigFile(QString()).isEmpty());
    // Braces are needed: with parentheses around QString() this line would declare a function
    // instead of an object.
    pm::LastFolder none{QString()};
    none.remember(dir.filePath("a.bmp"));
    EXPECT_TRUE(none.folder().isEmpty());
    // A relative path, so this looks in the current directory, where a file would land if the
    // empty configuration path were used as a folder prefix.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pelumover.conf")));
}

// Qt sizes the list's columns for short English texts ("128.88 GB",
// "10/29/81 02:02PM"), which cuts longer sizes, types and dates.
TEST(FileDialogSetUp, ShowsTheColumnsWholeWithinTheScreen) {
    QTemporaryDir dir;
    {
        // The inner block closes the file before the dialog lists the folder, so the full size is
        // on disk: 448000 / 1024 = 437.5.
        QFile f(dir.filePath(QString::fromUtf8("大きな写真のファイル名.bmp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(448000, 'x'));  // 437.50 KiB
    }
    // A fixed rectangle stands in for the display, so the limits checked below don't depend on the
    // machine running the test.
    const QRect screen(0, 0, 1024, 600);
    QFileDialog d;
    pm::prepareFileDialog(d, {false, QString::fromUtf8(kJpegFilter), 1, 4}, {}, dir.path());
    auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // The dialog brings back the columns of its last use (from Qt's own
    // settings file): each starts too narrow here, whatever that was.
    for (int c = 0; c < list->header()->count(); ++c) {
        // A section in a stretching or fit-to-contents mode ignores resizeSection, so the mode is
        // changed before the width.
        list->header()->setSectionResizeMode(c, QHeaderView::Interactive);
        list->header()->resizeSection(c, 30);
    }
    // Has to follow the narrowing above; otherwise wide columns left from an earlier use could
    // satisfy the checks without any fitting.
    pm::fitFileDialog(d, screen);
    d.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 1; }, 5000));
    // Rows are in the model by now; the short wait lets pending layout work finish before sizes
    // are measured.
    QTest::qWait(50);
    EXPECT_LE(d.width(), screen.width());
    EXPECT_LE(d.height(), screen.height());
    const QHeaderView* header = list->header();
    // The delegate measures text with the font in this option, so it is filled from the view
    // itself. Another font would give widths that don't match what is drawn.
    QStyleOptionViewItem item;
    item.initFrom(list->viewport());
    item.font = list->font();
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        SCOPED_TRACE(c);
        total += header->sectionSize(c);
        // The name column may be cut when space is short and has its own minimum below. The others
        // must hold their widest cell whole.
        if (c == 0) continue;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex at = list->model()->index(row, c, list->rootIndex());
            EXPECT_GE(header->sectionSize(c), list->itemDelegate()->sizeHint(item, at).width())
                << "cut: " << at.data().toString().toStdString();
        }
    }
    // The name keeps a useful width, and no column runs past the list.
    EXPECT_GE(header->sectionSize(0), QFontMetrics(list->font()).averageCharWidth() * 20);
    // Compared with the viewport rather than the dialog, because columns wider than the viewport
    // would need sideways scrolling.
    EXPECT_LE(total, list->viewport()->width());
}

TEST(MessageBoxSetUp, YesNoQuestionWithoutCaption) {
    QMessageBox b;
    // A title is set first so that the empty one at the end proves that preparing the box clears
    // it.
    b.setWindowTitle(QStringLiteral("something"));
    pm::prepareMessageBox(b, QString::fromUtf8("/tmp/a.bmpの保存を続行しますか。"), 36);
    EXPECT_EQ(b.text(), QString::fromUtf8("/tmp/a.bmpの保存を続行しますか。"));
    EXPECT_EQ(b.icon(), QMessageBox::Question);
    EXPECT_EQ(b.standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(b.defaultButton(), b.button(QMessageBox::Yes));
    EXPECT_TRUE(b.windowTitle().isEmpty());
}

// The question before closing: each button, Escape and the box's close
// button give their answer.
TEST(MessageBoxSetUp, YesNoCancelQuestionGivesEachAnswer) {
    QWidget* parent = nullptr;
    pm::QtMessageBox box(parent);
    const struct {
        QMessageBox::StandardButton click;  // NoButton: Escape; Close: the box's own close
        pm::Answer answer;
    } cases[] = {{QMessageBox::Yes, pm::Answer::Yes},
                 {QMessageBox::No, pm::Answer::No},
                 {QMessageBox::Cancel, pm::Answer::Cancel},
                 {QMessageBox::NoButton, pm::Answer::Cancel},
                 {QMessageBox::Close, pm::Answer::Cancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.click));
        QStringList seen;
        // askYesNoCancel blocks until the box is answered, so the answer is queued beforehand. The
        // timer fires inside the box's own event loop, when the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!b) return;
            seen << b->text();
            if (b->standardButtons() == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) seen << "3";
            if (b->icon() == QMessageBox::Question) seen << "?";
            if (c.click == QMessageBox::NoButton) QTest::keyClick(b, Qt::Key_Escape);
            else if (c.click == QMessageBox::Close) b->close();
            else b->button(c.click)->click();
        });
        EXPECT_EQ(box.askYesNoCancel(QStringLiteral("閉じますか"), 35), c.answer);
        // The exact list shows that the callback found the box once, with the right text, the
        // three buttons and the question icon.
        EXPECT_EQ(seen, (QStringList{QStringLiteral("閉じますか"), "3", "?"}));
    }
}

// Answers every dialog with one path.
struct OnePath : pm::FileDialog {
    // Empty acts as a cancelled dialog. Tests change it between two opens to go from cancelling to
    // choosing a file.
    QString path;
    QString run(const pm::FileDialogRequest&, const QString&) override { return path; }
};

// A started form in a shown window whose dialog always answers `dialog.path`.
struct ShownForm {
    // Members are destroyed in reverse order, so the window goes before the form it was built on,
    // and the form before the clock, dialog and box passed to it. Keep the services declared
    // first.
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

    // Moves the window away from 400 x 300, so that regaining that size can be told from never
    // having lost it.
    win.resize(200, 150);
    win.action("bmpopen")->trigger();  // cancelled
    EXPECT_EQ(win.size(), QSize(200, 150));

    // No such file exists, so the open fails, but a name was chosen. That alone is enough for the
    // window to take the screen's size again.
    dialog.path = dir.filePath("not a picture");
    win.action("bmpopen")->trigger();
    EXPECT_EQ(win.frameGeometry().size(), QSize(400, 300));  // the frame included
    EXPECT_FALSE(form.ctl.windowToScreenSize);
    // If the request were still pending, the sync below would bring the window back to 400 x 300.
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
    // Window state can change some time after the call, so each change is waited for before the
    // next step relies on it.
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
    // A deep copy, because the form that owns the surface is gone when openThrough returns.
    QImage image;
    double wi, he;
    QString fileName;
    bool undoable;
};

// Runs one open in a fresh form and window, by drop or by menu command, and returns what it left
// behind. Both ways start from the same stroke, so their results can be compared field by field.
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
        // The events just point to the mime data. sendEvent delivers them before it returns, so a
        // local object lives long enough.
        QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // Lets work that the drop left queued run before the form is read.
        QCoreApplication::processEvents();
    } else {
        win.action("bmpopen")->trigger();
    }
    // Taken before the undo on the next line, which changes the surface. The last field is a
    // placeholder until then.
    Opened o{form.surf.image().copy(), form.st.wi.d(), form.st.he.d(), form.ctl.fileName, false};
    // The stroke runs from (150, 150) to (250, 160), so (200, 155) is its midpoint, while (5, 295)
    // is far from it. The two differ if the stroke is there after the undo, which runs first
    // because && evaluates its left side first.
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
        // Holds for the text file too: a failed open still leaves the chosen name in the form.
        EXPECT_EQ(drop.fileName, path);
        EXPECT_EQ(drop.undoable, menu.undoable);
    }
    // The picture replaced the stroke; the failed open left it.
    const Opened pic = openThrough(true, picture, dir.path());
    EXPECT_GT(pic.wi, 0);
    EXPECT_TRUE(pic.undoable);
    const Opened failed = openThrough(true, text, dir.path());
    EXPECT_EQ(failed.wi, 0);
    // This image dates from before the undo, so the midpoint of the stroke still stands out from
    // the untouched corner.
    EXPECT_NE(failed.image.pixel(200, 155), failed.image.pixel(5, 295));
}

// A dropped picture counts as one opened: the dialog of the next run starts in its folder.
TEST(WindowDrop, TheDroppedFilesFolderIsKeptForTheDialog) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("落とした絵"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = folder + QStringLiteral("/picture.png");
    // Copied into a folder other than the one the form is given, so the folder read back at the
    // end can have come from the dropped file alone.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELUMOVER_PICTURE_DIR "/picture.png"), picture));
    const QString config = pm::programConfigFile(dir.filePath("config"));
    {
        // The window and its LastFolder end with this block; the check after it reads the
        // configuration afresh, as a later run would.
        ShownForm shown(dir.path(), 400, 300);
        pm::LastFolder last(config);
        shown.winPtr->setOpenHandler([&last](const QString& file) { last.remember(file); });
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(picture)});
        QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.winPtr.get(), &enter);
        QDropEvent drop(QPointF(200, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shown.winPtr.get(), &drop);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.formPtr->ctl.fileName.toStdString(), picture.toStdString());
    }
    EXPECT_EQ(pm::LastFolder(config).folder().toStdString(), folder.toStdString());
}

TEST(WindowDrop, RefusesWhatIsNotALocalFile) {
    QTemporaryDir dir;
    ShownForm shown(dir.path(), 200, 150);
    pm::Form1& form = *shown.formPtr;
    pm::MainWindow& win = *shown.winPtr;
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/picture.png"))});
    // The text names a local path as well. It must not be used as a fallback when the URL is not a
    // local file.
    data.setText(QStringLiteral("/tmp/picture.png"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&win, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the drag was refused, so the drop handler has to turn the data down by itself.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&win, &drop);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.ctl.fileName.isEmpty());
    // Nothing to undo means the refused drop recorded no step, in addition to leaving the file
    // name empty.
    EXPECT_FALSE(form.undo());
}

}  // namespace
