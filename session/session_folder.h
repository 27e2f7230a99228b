#pragma once
// The folder of recorded sessions: one folder per session, named by its
// start time so that names sort as the sessions began, holding the script
// (session.pms), the settings file read at start-up, a copy of every picture
// the session read (pictures/<sha256>.<ext>) and, once it ended by closing,
// an empty file named closed.
#include "form/form1.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pm {

inline constexpr const char* kSessionScript = "session.pms";
inline constexpr const char* kSessionClosed = "closed";
inline constexpr const char* kSessionSettings = "pic-ini.dat";

// $XDG_STATE_HOME/pelumover/sessions, else ~/.local/state/pelumover/sessions;
// empty when neither is known. A relative XDG_STATE_HOME is ignored.
QString sessionsFolder(const QString& xdgStateHome, const QString& home);

// A session's name: its start time and the process, e.g. 20270103-024512-4711.
QString sessionId(const QDateTime& start, qint64 pid);

// How much of the past the folder keeps.
struct SessionBudget {
    int days = 30;
    qint64 bytes = qint64(1) << 30;
};

// Removes sessions past the budget, oldest first: every one last written
// more than budget.days before now, then, while the folder holds more than
// budget.bytes, the oldest left. A session in use by a window is kept.
// Returns the names removed, in the order removed.
QStringList pruneSessions(const QString& folder, const SessionBudget& budget, const QDateTime& now);

// Whether a running window holds the session open.
bool sessionInUse(const QString& sessionDir);

// The newest session not in use, when it did not end by closing and holds
// something to bring back; empty otherwise.
QString sessionToRecover(const QString& folder);

// The runner options a session's script names in its header lines
// ("#! --screen W H --client W H --tpp X Y"), applied to config; false for a
// header line that cannot be read. Other lines are left alone (true).
bool readSessionHeader(std::string_view line, FormConfig& config);
// The header line for a form's configuration.
std::string sessionHeader(const FormConfig& config);

// A session's folder given as the folder or as its script; empty when it is neither.
QString sessionFolderOf(const QString& given);

// The script of the session in folder dir, up to its last whole line (a line
// cut short by the end of the program that wrote it is left out).
std::optional<std::string> readSessionScript(const QString& dir);

// A path the script names, resolved: the session's own copies
// (pictures/...) against its folder dir, anything else as it is.
QString sessionPath(const QString& dir, const std::string& path);

// A scratch folder holding a copy of a session's settings file, so that a
// replay reads them and writes them back without touching the session.
class ReplayFolder {
public:
    explicit ReplayFolder(const QString& sessionDir);
    ~ReplayFolder();
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;
    // Empty when no scratch folder could be made.
    QString path() const;

private:
    struct Dir;
    std::unique_ptr<Dir> dir_;
};

}  // namespace pm
