/*
 * Ties the window's events to the drawing surface, the stroke state and the undo history.
 * startup() loads the settings into st and shutdown() writes the same nine fields back. Mouse,
 * file, command and undo handlers each hand a record of their input and a piece of work to
 * entry(), and the work itself goes through guarded(). Work that draws is bracketed by
 * history_.open() and history_.close(), so that it becomes a step of the history. A history state
 * remembered after file work tells pictureChanged() and mayClose() whether there is something left
 * to save.
 */
#include "form/form1.h"

#include "brushes/brush_table.h"
#include "commands/canvas_commands.h"
#include "commands/command_table.h"
#include "files/picture_files.h"
#include "model/settings_file.h"
#include "stroke/stroke_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace pm {

namespace {

// Screen sides are at least 1. A negative client size means the whole screen, while 0 is kept as
// given. The twips tests are written as !(x > 0) so that a NaN also falls back to 15.
FormConfig normalised(FormConfig c) {
    c.screenWidth = std::max(1, c.screenWidth);
    c.screenHeight = std::max(1, c.screenHeight);
    if (c.clientWidth < 0) c.clientWidth = c.screenWidth;
    if (c.clientHeight < 0) c.clientHeight = c.screenHeight;
    if (!(c.twipsPerPixelX > 0)) c.twipsPerPixelX = 15;
    if (!(c.twipsPerPixelY > 0)) c.twipsPerPixelY = 15;
    return c;
}

}  // namespace

// Each initialiser normalises the argument for itself, so none depends on the order in which the
// members are initialised.
Form1::Form1(const FormConfig& config, Clock& clock, FileDialog& dialog, MessageBox& box)
    : surf(normalised(config).screenWidth, normalised(config).screenHeight),
      config_(normalised(config)),
      clock_(clock),
      dialog_(dialog),
      box_(box) {
    surf.scaleWidth = config_.clientWidth;
    surf.scaleHeight = config_.clientHeight;
    // There are 1440 twips to an inch, so 15 twips per pixel gives 96 dpi.
    surf.setDpi(1440.0 / config_.twipsPerPixelY);
}

// A relative xdgConfigHome is passed over like an empty one, and home's .config is used. With
// neither usable the result is a null string, and callers must allow for that.
QString userConfigFolder(const QString& xdgConfigHome, const QString& home) {
    if (!xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome))
        return QDir(xdgConfigHome).filePath(QStringLiteral("pelumover"));
    if (!home.isEmpty()) return QDir(home).filePath(QStringLiteral(".config/pelumover"));
    return {};
}

// Answers false or nothing, never true: the marker, a regular file in the program's folder, rules
// the folder out, and its absence leaves the question open.
std::optional<bool> programFolderTakesSettings(const QString& programFolder, const QString& installMarker) {
    if (programFolder.isEmpty() || installMarker.isEmpty()) return std::nullopt;
    if (QFileInfo(QDir(programFolder).filePath(installMarker)).isFile()) return false;
    return std::nullopt;
}

Settings parseSettingsLine(std::string_view line) { return parseSettingsLine(line, kBrushCount); }
Settings readSettingsFile(const QString& path) { return readSettingsFile(path, kBrushCount); }

// A value in the configuration overrides the look at the disk. Otherwise st.strParent is examined,
// so startup() must have set it first.
bool Form1::programFolderWritable() const {
    if (config_.folderWritable) return *config_.folderWritable;
    const QFileInfo dir(st.strParent);
    return dir.isDir() && dir.isWritable();
}

// Without a user folder the program's path is returned whether or not the file exists. With one,
// an empty result means that neither file exists, and startup() then takes the defaults.
QString Form1::settingsReadPath() const {
    const QString name = QString::fromLatin1(kSettingsFileName);
    QString own = QDir(st.strParent).filePath(name);
    if (config_.configFolder.isEmpty()) return own;
    QString user = QDir(config_.configFolder).filePath(name);
    // Where the settings cannot be written back, what the last run wrote to
    // the user's folder comes first: a file in the program's folder would
    // otherwise bring back the same values at every start.
    if (!programFolderWritable() && QFileInfo::exists(user)) return user;
    if (QFileInfo::exists(own)) return own;
    if (QFileInfo::exists(user)) return user;
    return {};
}

// Picks the folder by the same writability test as settingsReadPath(), so that what is written
// here is found at the next start.
QString Form1::settingsPath() const {
    const QString name = QString::fromLatin1(kSettingsFileName);
    if (config_.configFolder.isEmpty() || programFolderWritable()) return QDir(st.strParent).filePath(name);
    return QDir(config_.configFolder).filePath(name);
}

void Form1::startup() {
    // The window covers the screen exactly, so it sits at (0, 0).
    st.aa = Num::single(config_.screenWidth * config_.twipsPerPixelX);
    st.bb = Num::single(config_.screenHeight * config_.twipsPerPixelY);
    st.wx = Num::single(config_.twipsPerPixelX);
    st.wy = Num::single(config_.twipsPerPixelY);
    st.strParent = config_.folder.isEmpty() ? QDir::currentPath() : config_.folder;

    // A startSettings that is present but empty skips the search and gives the defaults.
    const QString from = config_.startSettings ? *config_.startSettings : settingsReadPath();
    const Settings s = from.isEmpty() ? defaultSettings() : readSettingsFile(from);
    // The field order here must match the list in shutdown(), or values change places between
    // runs.
    st.vals[kRed] = s.field[0];
    st.vals[kGreen] = s.field[1];
    st.vals[kBlue] = s.field[2];
    st.vals[kPenWidth] = s.field[3];
    st.vals[kColourMode] = s.field[4];
    st.dd = s.field[5];
    st.c7 = s.field[6];
    st.c8 = s.field[7];
    st.c9 = s.field[8];

    surf.setDrawWidth(st.vals[kPenWidth].toInt());
    for (int c = 1; c <= 3; ++c) {
        double r = rnd();
        // Each channel starts with a step of 1 or -1; a draw of exactly 0.5 gives 0.
        st.vals[stepCell(c)] = Num::integer(r > 0.5 ? 1 : (r < 0.5 ? -1 : 0));
    }
    surf.setBackColor(st.c9.toInt());
    for (int c = 1; c <= 3; ++c) ctl.setSlider(c, st.vals[channelCell(c)].toInt());

    // Entries 1 to 7 are used; index 0 is not filled here.
    for (int i = 1; i <= 7; ++i)
        st.niji[static_cast<size_t>(i)] = Num::integer(kRainbowColours[static_cast<size_t>(i)]);
    st.ji.clear();
    st.vals[kStrokeWidth] = st.vals[kPenWidth];
    // The brush, width and colour mode read from the settings are checked
    // in the menus from the first frame, not only after a mouse move.
    ctl.refreshMarks();
}

// Returns an empty string on success, otherwise the path and the error, which the user has by then
// been shown.
QString Form1::shutdown() {
    Settings s;
    s.field = {st.vals[kRed], st.vals[kGreen], st.vals[kBlue], st.vals[kPenWidth], st.vals[kColourMode], st.dd,
               st.c7,         st.c8,           st.c9};
    const QString path = settingsPath();
    // The folder is made only under the condition that sends settingsPath() there.
    if (!config_.configFolder.isEmpty() && !programFolderWritable()) QDir().mkpath(config_.configFolder);
    QString err = writeSettingsFile(path, s);
    if (err.isEmpty()) return {};
    err = path + ": " + err;
    box_.tell(QString::fromUtf8(QT_TRANSLATE_NOOP("Box", "設定を保存できませんでした。%1")).arg(err), kOkCritical);
    return err;
}

void Form1::memoryRanOut() {
    ctl.memoryRanOut = true;
    ctl.mousePointer = kPointerDefault;
    // Cancelling the open step may itself run out of memory; the history is then told to forget
    // instead. Other exceptions pass through.
    try {
        history_.cancelOpen(surf, st);
    } catch (const std::bad_alloc&) {
        history_.forget(surf);
    }
}

void Form1::mouseDown(int, int, float x, float y) {
    entry({FormInput::Down, x, y, 0, 0, {}, nullptr}, [&] { mouseDownWork(x, y); });
}

void Form1::mouseDownWork(float x, float y) {
    guarded([&] {
        Canvas cv = canvas();
        // A stroke still drawing its tail ends as a step; waiting text is a step of its own.
        history_.close(surf, st);
        // Text still waiting is printed at the click before the stroke begins, in its own open and
        // close, so undo can take back the stroke and leave the text.
        if (!st.ji.isEmpty()) {
            history_.open(surf, st);
            printPendingText(cv, x, y);
            history_.close(surf, st);
        }
        history_.open(surf, st);
        strokeMouseDown(cv, x, y);
        closeStepIfStrokeEnded();
    });
}

void Form1::mouseMove(int, int, float x, float y) {
    entry({FormInput::Move, x, y, 0, 0, {}, nullptr}, [&] { mouseMoveWork(x, y); });
}

void Form1::mouseMoveWork(float x, float y) {
    guarded([&] {
        Canvas cv = canvas();
        // Moving without drawing opens no step. If a command closed the step in mid-stroke and
        // st.drawing is still set, the next move opens another for the rest.
        if (st.drawing) history_.open(surf, st);
        strokeMouseMove(cv, x, y);
        closeStepIfStrokeEnded();
    });
}

void Form1::mouseUp(int, int, float x, float y) {
    entry({FormInput::Up, x, y, 0, 0, {}, nullptr}, [&] { mouseUpWork(x, y); });
}

void Form1::mouseUpWork(float x, float y) {
    guarded([&] {
        Canvas cv = canvas();
        strokeMouseUp(cv, x, y);
        closeStepIfStrokeEnded();
    });
}

void Form1::openFile(const QString& path) {
    entry({FormInput::Open, 0, 0, 0, 0, {}, &path}, [&] { openFileWork(path); });
}

void Form1::openFileWork(const QString& path) {
    guarded([&] {
        Canvas cv = canvas();
        history_.close(surf, st);
        // The marks are cleared before the file is read and taken after the step is closed, so the
        // remembered state includes that step.
        startFileMarks();
        history_.open(surf, st);
        openPictureFile(cv, path);
        history_.close(surf, st);
        takeFileMarks();
    });
}

// The result stays false unless the history reports that it went back a step.
bool Form1::undo() {
    bool done = false;
    entry({FormInput::Undo, 0, 0, 0, 0, {}, nullptr}, [&] { guarded([&] { done = history_.undo(surf, st); }); });
    return done;
}

bool Form1::redo() {
    bool done = false;
    entry({FormInput::Redo, 0, 0, 0, 0, {}, nullptr}, [&] { guarded([&] { done = history_.redo(surf, st); }); });
    return done;
}

void Form1::clickCommand1() {
    entry({FormInput::Command1, 0, 0, 0, 0, {}, nullptr}, [&] {
        guarded([&] {
            Canvas cv = canvas();
            confirmTextEntry(cv);
        });
    });
}

// Done means only that the item was found: what undo() or redo() returned is dropped. Both pass
// through entry() again, nested in this one.
MenuResult Form1::clickMenu(std::string_view item) {
    const Command* c = findCommand(item);
    if (!c) return MenuResult::Unknown;
    entry({FormInput::Menu, 0, 0, 0, 0, c->name, nullptr}, [&] {
        switch (c->move) {
        case HistoryMove::Undo: undo(); break;
        case HistoryMove::Redo: redo(); break;
        case HistoryMove::None: runCommand(*c); break;
        }
    });
    return MenuResult::Done;
}

void Form1::runCommand(const Command& c) {
    guarded([&] {
        Canvas cv = canvas();
        // A command is a step of its own, even in the middle of a stroke.
        history_.close(surf, st);
        startFileMarks();
        history_.open(surf, st);
        c.run(cv, c.arg);
        history_.close(surf, st);
        takeFileMarks();
    });
}

// Whether the picture was unchanged must be noted before the work, since the work may add a step.
void Form1::startFileMarks() {
    ctl.pictureInFile = ctl.pictureUnread = false;
    unchangedBefore_ = !pictureChanged();
}

// Both flags are cleared whatever the outcome, as each exchange stands first in its condition. A
// failed read moves the saved state only if the picture was unchanged before; with unsaved changes
// it stays put, and closing still asks.
void Form1::takeFileMarks() {
    // A file that could not be read leaves the extent recomputed from the
    // picture there was, which the history may keep as a step of its own.
    const bool unread = std::exchange(ctl.pictureUnread, false) && unchangedBefore_;
    if (std::exchange(ctl.pictureInFile, false) || unread) savedState_ = history_.pictureState();
}

// Raising depth_ marks inputs handled during the question as nested, and only the outermost call
// speaks to tap_.
bool Form1::mayClose() {
    // Only a close that did not happen is an input to tell: the session goes on after it.
    const bool outer = depth_++ == 0;
    if (outer && tap_) tap_->entering(*this);
    const bool may = mayCloseWork();
    --depth_;
    if (outer && tap_ && !may) tap_->took(*this, {FormInput::CloseCancelled, 0, 0, 0, 0, {}, nullptr});
    return may;
}

bool Form1::mayCloseWork() {
    // What a stroke has drawn so far is a step, as for undo.
    guarded([&] { history_.close(surf, st); });
    if (!pictureChanged()) return true;
    switch (box_.askYesNoCancel(
        QString::fromUtf8(QT_TRANSLATE_NOOP("Box", "画像は変更されています。閉じる前に保存しますか。")),
        kYesNoCancelQuestion)) {
    case Answer::Yes:
        // A save cancelled in its dialog or one that failed keeps the window.
        runCommand(*findCommand("bmpsave"));
        return !pictureChanged();
    case Answer::No: return true;
    case Answer::Cancel: break;
    }
    return false;
}

}  // namespace pm
