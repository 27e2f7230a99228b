/*
 * Writes a form's inputs down as lines of a script and plays such a script back into a form. It
 * wraps the clock, file dialog, message box and clipboard: while recording, a wrapper asks the
 * real service and notes the answer; while replaying, it answers from the script. The notes wait
 * in strings of their own until took() writes them ahead of the input's line, because a replay
 * must have the answers queued before the input asks for them. begin() opens the session and
 * finish() ends it. A failure in between stops the recording but not the form.
 */
#include "session/recorder.h"

#include "session/session_folder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "base/atomic_file.h"

#include <charconv>
#include <cstdlib>

namespace pm {

namespace {

// Without a format or precision, to_chars writes the shortest text that reads back as the same
// double, so a replay gets the recorded value exactly. That text has at most 24 characters, so the
// buffer suffices.
void appendNumber(std::string& s, double v) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

std::string answerWord(Answer a) { return a == Answer::Yes ? "yes" : a == Answer::No ? "no" : "cancel"; }

}  // namespace

// Gives every reading within one input the same time. The first reading fetches it and sets
// clockRead_, which entering() and took() clear again.
class Recorder::RecClock : public Clock {
public:
    explicit RecClock(Recorder& r) : r_(r) {}
    // One reading per input: the runner sets the clock between inputs, so
    // every reading an input takes is the first one.
    double secondsSinceMidnight() override {
        if (!r_.clockRead_) {
            r_.eventTime_ = r_.replaying_ ? r_.scriptTime_ : r_.realClock_.secondsSinceMidnight();
            r_.clockRead_ = true;
        }
        // A time line is noted only when the time differs from the last one noted, since a replay
        // keeps its time until the next such line.
        if (r_.eventTime_ != r_.lastTime_) {
            r_.lastTime_ = r_.eventTime_;
            r_.timeLine_ = "time ";
            appendNumber(r_.timeLine_, r_.eventTime_);
            r_.timeLine_ += '\n';
        }
        return r_.eventTime_;
    }

private:
    Recorder& r_;
};

// Answers from the queue of the script's dialog lines, or from the real dialog, and notes which
// picture was chosen.
class Recorder::RecDialog : public FileDialog {
public:
    explicit RecDialog(Recorder& r) : r_(r) {}
    QString run(const FileDialogRequest& request, const QString& name) override {
        QString answer;
        if (r_.replaying_) {
            // With no answer left in the queue, the empty name stands, which counts as cancelled.
            if (!r_.scriptDialogs_.empty()) {
                answer = r_.scriptDialogs_.front();
                r_.scriptDialogs_.pop_front();
            }
        } else {
            answer = r_.realDialog_.run(request, name);
        }
        // A save is not replayed: a replay must not write the user's files.
        if (request.save) r_.saveAsked_ = true;
        else r_.dialogLines_ += "dialog " + (answer.isEmpty() ? std::string("cancel") : r_.keepPicture(answer)) + "\n";
        return answer;
    }

private:
    Recorder& r_;
};

// Takes its answers from the script's confirm lines, in their order, or from the user. A replay
// shows no box at all, so tell() does nothing then.
class Recorder::RecBox : public MessageBox {
public:
    explicit RecBox(Recorder& r) : r_(r) {}
    bool askYesNo(const QString& text, int style) override {
        bool yes = false;
        // A yes or no question has no third answer, so a scripted cancel counts as no.
        if (r_.replaying_) yes = next() == Answer::Yes;
        else yes = r_.realBox_.askYesNo(text, style);
        r_.boxLines_ += yes ? "confirm yes\n" : "confirm no\n";
        return yes;
    }
    Answer askYesNoCancel(const QString& text, int style) override {
        const Answer a = r_.replaying_ ? next() : r_.realBox_.askYesNoCancel(text, style);
        r_.boxLines_ += "confirm " + answerWord(a) + "\n";
        return a;
    }
    void tell(const QString& text, int style) override {
        if (!r_.replaying_) r_.realBox_.tell(text, style);
    }

private:
    Answer next() {
        // A script with no answer left gives No instead of turning to the user.
        if (r_.scriptBoxes_.empty()) return Answer::No;
        const Answer a = r_.scriptBoxes_.front();
        r_.scriptBoxes_.pop_front();
        return a;
    }
    Recorder& r_;
};

// Notes what was read from the clipboard by keeping its bytes as a file of the session. clipLine_
// is assigned, not appended to, so the last reading of an input is the one written.
class Recorder::RecClipboard : public Clipboard {
public:
    explicit RecClipboard(Recorder& r) : r_(r) {}
    QByteArray pictureData() override {
        QByteArray data = r_.replaying_ ? r_.scriptClip_ : r_.realClipboard_.pictureData();
        r_.clipLine_ = data.isEmpty() ? "clipboard clear\n" : "clipboard " + r_.keepBytes(data, ext(data)) + "\n";
        return data;
    }
    bool picture(QImage& into) override {
        // A replay has no picture to offer here; it hands out the script's clipboard through
        // pictureData() alone.
        if (r_.replaying_ || !r_.realClipboard_.picture(into)) return false;
        // The script's clipboard holds files' bytes: the picture goes in as PNG.
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        into.save(&buf, "PNG");
        r_.clipLine_ = "clipboard " + r_.keepBytes(png, QStringLiteral("png")) + "\n";
        return true;
    }
    void setPicture(const QImage& picture) override {
        // A replay leaves the user's clipboard as it is.
        if (!r_.replaying_) r_.realClipboard_.setPicture(picture);
    }

private:
    // The file extension follows from the bytes themselves, as the image format Qt recognises in
    // them, or "dat" when it recognises none.
    static QString ext(const QByteArray& data) {
        QBuffer buf;
        buf.setData(data);
        buf.open(QIODevice::ReadOnly);
        const QByteArray f = QImageReader::imageFormat(&buf);
        return f.isEmpty() ? QStringLiteral("dat") : QString::fromLatin1(f);
    }
    Recorder& r_;
};

// The four wrappers, each holding a reference to the recorder that owns them.
struct Recorder::Services {
    explicit Services(Recorder& r) : clock(r), dialog(r), box(r), clipboard(r) {}
    RecClock clock;
    RecDialog dialog;
    RecBox box;
    RecClipboard clipboard;
};

// Passing *this before the other members are set is possible because the wrappers' constructors
// only store the reference.
Recorder::Recorder(Clock& clock, FileDialog& dialog, MessageBox& box, Clipboard& clipboard)
    : services_(std::make_unique<Services>(*this)),
      realClock_(clock),
      realDialog_(dialog),
      realBox_(box),
      realClipboard_(clipboard) {}

// Defined here, where Services is a complete type, as the unique_ptr needs in order to delete it.
Recorder::~Recorder() = default;

Clock& Recorder::clock() { return services_->clock; }
FileDialog& Recorder::dialog() { return services_->dialog; }
MessageBox& Recorder::box() { return services_->box; }
Clipboard& Recorder::clipboard() { return services_->clipboard; }

// The macro only marks the text for translation in the context "Box"; what is returned is the
// untranslated text.
QString Recorder::noticeText() {
    return QString::fromUtf8(
        QT_TRANSLATE_NOOP("Box", "作業の記録を保存できないため、記録を止めました。描画はこのまま続けられます。"));
}

// Stops the recording, and shows the notice at the first failure only. told_ is set before the
// notice is shown, so a failure during it does not bring up a second one.
void Recorder::fail(const QString& why) {
    (void)why;
    stopped_ = true;
    if (told_) return;
    told_ = true;
    if (notice_) notice_(noticeText());
}

// Creates the session's folder with its pictures folder, then the script. On failure it returns
// false and leaves the form without the tap.
bool Recorder::begin(const QString& sessionsFolder, Form1& form, const QString& settingsRead) {
    const QString id = sessionId(QDateTime::currentDateTimeUtc(), QCoreApplication::applicationPid());
    dir_ = QDir(sessionsFolder).filePath(id);
    if (!QDir().mkpath(QDir(dir_).filePath(QStringLiteral("pictures")))) {
        fail(dir_);
        return false;
    }
    // An empty settingsRead means that there is no file to copy.
    if (!settingsRead.isEmpty()) QFile::copy(settingsRead, QDir(dir_).filePath(QLatin1String(kSessionSettings)));
    writer_ = std::make_unique<SessionWriter>(QDir(dir_).filePath(QLatin1String(kSessionScript)));
    if (writer_->failed()) {
        fail(writer_->failure());
        return false;
    }
    writer_->append("# Pelumover session: replay with pelumover-script --replay FOLDER\n" +
                    sessionHeader(form.config()));
    writer_->flushSoon();
    // A negative client size stands for the screen's. This is the size entering() compares with,
    // so a client line is written only once the form's size departs from it.
    shownWidth_ = form.config().clientWidth < 0 ? form.config().screenWidth : form.config().clientWidth;
    shownHeight_ = form.config().clientHeight < 0 ? form.config().screenHeight : form.config().clientHeight;
    // Set last, so the header is in the script before any input can be.
    form.setInputTap(this);
    return true;
}

bool Recorder::flush() {
    if (!recording()) return false;
    writer_->flushNow();
    if (writer_->failed()) fail(writer_->failure());
    // Asked again because fail() may have stopped the recording just above.
    return recording();
}

// Does nothing without a writer, so a second call is harmless.
void Recorder::finish(bool closed) {
    if (!writer_) return;
    writer_->flushNow();
    if (writer_->failed()) fail(writer_->failure());
    // The empty marker file is made after the last flush, and only if the session was closed and
    // no failure had stopped the recording.
    if (closed && !stopped_) {
        QFile mark(QDir(dir_).filePath(QLatin1String(kSessionClosed)));
        mark.open(QIODevice::WriteOnly);
    }
    writer_.reset();
}

// Stores bytes under the SHA-256 of their content, so the same picture used twice is kept once.
// The name returned is relative to the session's folder, and its "pictures/" prefix is how
// replayLine() knows it. It is returned even when nothing is written.
std::string Recorder::keepBytes(const QByteArray& bytes, const QString& ext) {
    const QString name = QStringLiteral("pictures/") +
                         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                         u'.' + ext.toLower();
    if (writer_ && !stopped_) {
        const QString path = QDir(dir_).filePath(name);
        if (!QFileInfo::exists(path)) {
            AtomicFile f(path);
            if (!f.open() || !f.write(bytes.constData(), bytes.size()) || !f.commit()) fail(f.describedError());
        }
    }
    return name.toStdString();
}

// Copies a chosen file into the session and returns the copy's name, so that a replay does not
// depend on the original. If the file cannot be read in full, its own path is returned and the
// replay reads from there.
std::string Recorder::keepPicture(const QString& path) {
    QFile f(path);
    const QFileInfo info(path);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) return path.toStdString();
    const QByteArray bytes = f.readAll();
    if (bytes.size() != f.size()) return path.toStdString();
    const QString ext = info.suffix().isEmpty() ? QStringLiteral("img") : info.suffix();
    return keepBytes(bytes, ext);
}

// Prepares for an input: the next clock reading is a fresh one, and a changed drawing size goes
// into the script at once, ahead of the input it applies to.
void Recorder::entering(const Form1& form) {
    clockRead_ = false;
    if (form.surf.scaleWidth != shownWidth_ || form.surf.scaleHeight != shownHeight_) {
        shownWidth_ = form.surf.scaleWidth;
        shownHeight_ = form.surf.scaleHeight;
        line_ = "client " + std::to_string(shownWidth_) + " " + std::to_string(shownHeight_) + "\n";
        if (recording()) writer_->append(line_);
    }
}

void Recorder::took(const Form1& form, const FormInput& in) {
    // A size the input itself brought about is taken as known, so entering() writes no client line
    // for it.
    shownWidth_ = form.surf.scaleWidth;
    shownHeight_ = form.surf.scaleHeight;
    clockRead_ = false;
    if (!recording()) {
        // Notes are dropped while nothing is recorded, or they would pile up.
        timeLine_.clear(), clipLine_.clear(), dialogLines_.clear(), boxLines_.clear();
        saveAsked_ = false;
        return;
    }
    if (writer_->failed()) {
        fail(writer_->failure());
        return;
    }
    // replayLine() acts on lines in order, so the time, clipboard and answers have to stand before
    // the input that uses them.
    line_.clear();
    line_ += timeLine_;
    line_ += clipLine_;
    if (saveAsked_) {
        // The save is cancelled in the replay; its questions are not asked there.
        line_ += dialogLines_;
        line_ += "dialog cancel\n";
    } else {
        line_ += dialogLines_;
        line_ += boxLines_;
    }
    timeLine_.clear(), clipLine_.clear(), dialogLines_.clear(), boxLines_.clear();
    saveAsked_ = false;
    bool flush = false;
    switch (in.kind) {
    case FormInput::Down:
    case FormInput::Move:
    case FormInput::Up:
        line_ += in.kind == FormInput::Down ? "down " : in.kind == FormInput::Move ? "move " : "up ";
        // A float widens to double without loss, so the cast back in replayLine() gives the same
        // coordinate.
        appendNumber(line_, static_cast<double>(in.x));
        line_ += ' ';
        appendNumber(line_, static_cast<double>(in.y));
        line_ += '\n';
        break;
    case FormInput::Slider:
        line_ += "slider " + std::to_string(in.channel) + " " + std::to_string(in.pos) + "\n";
        break;
    case FormInput::Text: line_ += "type " + in.text->toStdString() + "\n"; break;
    case FormInput::Command1: line_ += "button\n"; break;
    case FormInput::Menu:
        line_ += "menu ";
        line_ += in.item;
        line_ += '\n';
        flush = true;
        break;
    case FormInput::Open:
        // Written as a dialog answer and the menu command that takes it, so a replay needs no
        // command of its own for opening.
        line_ += "dialog " + keepPicture(*in.text) + "\nmenu bmpopen\n";
        flush = true;
        break;
    case FormInput::Undo: line_ += "undo\n"; break;
    case FormInput::Redo: line_ += "redo\n"; break;
    case FormInput::CloseCancelled:
        // Only that the close did not happen: what it asked is not replayed.
        line_ = "confirm cancel\nclose\n";
        flush = true;
        break;
    }
    writer_->append(line_);
    if (flush) writer_->flushSoon();
}

// Carries out one line. Some lines act on the form; time, dialog, confirm and clipboard only store
// what the wrappers hand out later. An unknown command, or a line whose numbers do not parse, is
// skipped.
void Recorder::replayLine(Form1& form, const std::string& line, const QString& from) {
    const size_t sp = line.find(' ');
    const std::string_view cmd = std::string_view(line).substr(0, sp);
    // Everything after the first space, so typed text keeps the spaces inside it.
    const std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    // Reads n numbers separated by spaces and returns false at the first that is missing or
    // malformed; text after the last one is ignored.
    auto nums = [&](double* out, int n) {
        const char* p = rest.data();
        const char* end = rest.data() + rest.size();
        for (int i = 0; i < n; ++i) {
            while (p < end && *p == ' ') ++p;
            const auto r = std::from_chars(p, end, out[i]);
            if (r.ec != std::errc()) return false;
            p = r.ptr;
        }
        return true;
    };
    // Names under "pictures/" belong to the session's folder; other paths are used as they stand.
    auto resolved = [&](const std::string& p) {
        const QString s = QString::fromStdString(p);
        return s.startsWith(QLatin1String("pictures/")) ? QDir(from).filePath(s) : s;
    };
    double v[2] = {0, 0};
    if (cmd == "down" || cmd == "move" || cmd == "up") {
        if (!nums(v, 2)) return;
        const float x = static_cast<float>(v[0]), y = static_cast<float>(v[1]);
        if (cmd == "down") form.mouseDown(1, 0, x, y);
        else if (cmd == "move") form.mouseMove(1, 0, x, y);
        else form.mouseUp(1, 0, x, y);
    } else if (cmd == "time") {
        if (nums(v, 1)) scriptTime_ = v[0];
    } else if (cmd == "menu") {
        form.clickMenu(rest);
    } else if (cmd == "slider") {
        if (nums(v, 2)) form.userMovedSlider(static_cast<int>(v[0]), static_cast<int>(v[1]));
    } else if (cmd == "type") {
        form.setText1(QString::fromStdString(rest));
    } else if (cmd == "button") {
        form.clickCommand1();
    } else if (cmd == "dialog") {
        scriptDialogs_.push_back(rest == "cancel" ? QString() : resolved(rest));
    } else if (cmd == "confirm") {
        scriptBoxes_.push_back(rest == "yes" ? Answer::Yes : rest == "no" ? Answer::No : Answer::Cancel);
    } else if (cmd == "undo") {
        form.undo();
    } else if (cmd == "redo") {
        form.redo();
    } else if (cmd == "clipboard") {
        // Emptied first, so a file that cannot be opened leaves an empty clipboard, not the
        // previous picture.
        scriptClip_.clear();
        if (rest != "clear") {
            QFile f(resolved(rest));
            if (f.open(QIODevice::ReadOnly)) scriptClip_ = f.readAll();
        }
    } else if (cmd == "client") {
        if (nums(v, 2)) {
            form.surf.scaleWidth = static_cast<int>(v[0]);
            form.surf.scaleHeight = static_cast<int>(v[1]);
        }
    } else if (cmd == "close") {
        form.mayClose();
    }
}

bool Recorder::replay(Form1& form, const QString& sessionDir, const std::function<void(qint64, qint64)>& progress) {
    QFile f(QDir(sessionDir).filePath(QLatin1String(kSessionScript)));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray all = f.readAll();
    // A line cut short by the end of the program that wrote it is left out.
    all.truncate(all.lastIndexOf('\n') + 1);
    replaying_ = true;
    // The clock shows ten in the morning until the script's first time line.
    scriptTime_ = 36000;
    const qint64 total = all.size();
    qint64 at = 0;
    int sinceTold = 0;
    std::string line;
    while (at < total) {
        const qint64 end = all.indexOf('\n', at);
        line.assign(all.constData() + at, static_cast<size_t>(end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        replayLine(form, line, sessionDir);
        // Often enough for a bar to move, whether the lines are cheap moves or whole-image filters.
        if (progress && ++sinceTold == 256) {
            sinceTold = 0;
            progress(at, total);
        }
    }
    replaying_ = false;
    // Answers that no input asked for are dropped, so that a later replay does not begin with
    // them.
    scriptDialogs_.clear();
    scriptBoxes_.clear();
    scriptClip_.clear();
    if (progress) progress(total, total);
    // A writer is there if a recording was begun before the replay.
    if (writer_) writer_->flushSoon();
    return true;
}

}  // namespace pm
