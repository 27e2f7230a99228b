#pragma once
// Records everything that reaches the form as a script of the runner's
// language, so that a session can be replayed pixel for pixel: the form's
// inputs through its tap, and the answers of the platform services through
// stand-ins that pass each call on to the real service and note what it
// answered. A write that fails stops the recording, never the painting.
#include "base/platform.h"
#include "form/form1.h"
#include "session/session_writer.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace pm {

class Recorder : public InputTap {
public:
    Recorder(Clock& clock, FileDialog& dialog, MessageBox& box, Clipboard& clipboard);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The services the form is to be given.
    Clock& clock();
    FileDialog& dialog();
    MessageBox& box();
    Clipboard& clipboard();

    // Told once, when the recording stops because a write failed.
    void setNotice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }

    // Starts a new session in sessionsFolder for a form that has started up,
    // having read the settings file settingsRead (empty: none), and taps the
    // form. False (and the notice) when the session cannot be made.
    bool begin(const QString& sessionsFolder, Form1& form, const QString& settingsRead);
    // Writes what is left; a session that ends by closing is marked closed.
    void finish(bool closed);
    QString sessionDir() const { return dir_; }
    bool recording() const { return writer_ && !stopped_; }
    // Writes what is buffered and waits for it, so the session's script on
    // disk holds every input so far; false when nothing is being recorded.
    bool flush();

    // Runs the script of a recorded session into the form, as the window
    // would have: every input through the form's entry points, every answer
    // from the script. The new session records it all again, so it can be
    // brought back in turn. progress(done, total) is told as it goes, in bytes.
    bool replay(Form1& form, const QString& sessionDir, const std::function<void(qint64, qint64)>& progress = {});

    void entering(const Form1& form) override;
    void took(const Form1& form, const FormInput& input) override;

    // The text of the notice.
    static QString noticeText();

private:
    class RecClock;
    class RecDialog;
    class RecBox;
    class RecClipboard;
    friend class RecClock;
    friend class RecDialog;
    friend class RecBox;
    friend class RecClipboard;

    // Copies a file the session reads into the folder by its content; the
    // path to write in the script (the original one when it cannot be read).
    std::string keepPicture(const QString& path);
    std::string keepBytes(const QByteArray& bytes, const QString& ext);
    void fail(const QString& why);
    void replayLine(Form1& form, const std::string& line, const QString& from);

    struct Services;
    std::unique_ptr<Services> services_;
    Clock& realClock_;
    FileDialog& realDialog_;
    MessageBox& realBox_;
    Clipboard& realClipboard_;

    std::unique_ptr<SessionWriter> writer_;
    QString dir_;
    bool stopped_ = false, told_ = false;
    std::function<void(const QString&)> notice_;

    // What the services answered during the input now running; written
    // before its own line, as the runner takes answers queued ahead.
    bool clockRead_ = false;
    double eventTime_ = 0, lastTime_ = 36000;
    std::string timeLine_, clipLine_, dialogLines_, boxLines_;
    bool saveAsked_ = false;
    int shownWidth_ = -1, shownHeight_ = -1;  // the client size the script has
    std::string line_;

    // While a script is replayed, the answers come from it.
    bool replaying_ = false;
    double scriptTime_ = 36000;
    std::deque<QString> scriptDialogs_;
    std::deque<Answer> scriptBoxes_;
    QByteArray scriptClip_;
};

}  // namespace pm
