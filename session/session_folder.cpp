/*
 * Names, sizes, prunes and reads back the folders of recorded sessions. Pruning and recovery both
 * walk the names in sorted order, which is the order the sessions began, and both pass over a
 * session whose script another process holds locked. For a replay, sessionFolderOf settles the
 * folder, readSessionScript loads its whole lines, readSessionHeader turns a header line into form
 * settings and sessionPath resolves the pictures. No state is kept here between calls: it is all
 * in the folders.
 */
#include "session/session_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <vector>

namespace pm {

QString sessionsFolder(const QString& xdgStateHome, const QString& home) {
    if (!xdgStateHome.isEmpty() && QDir::isAbsolutePath(xdgStateHome))
        return QDir(xdgStateHome).filePath(QStringLiteral("pelumover/sessions"));
    if (!home.isEmpty()) return QDir(home).filePath(QStringLiteral(".local/state/pelumover/sessions"));
    return {};
}

QString sessionId(const QDateTime& start, qint64 pid) {
    // The process number keeps apart two windows started within the same second.
    return start.toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'-' + QString::number(pid);
}

namespace {

qint64 folderBytes(const QString& dir) {
    qint64 sum = 0;
    const QFileInfoList all = QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // A link to a folder is not entered, so links that form a circle cannot make the recursion
    // endless.
    for (const QFileInfo& f : all) sum += f.isDir() && !f.isSymLink() ? folderBytes(f.filePath()) : f.size();
    return sum;
}

QStringList sessionNames(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

}  // namespace

bool sessionInUse(const QString& sessionDir) {
    const QByteArray name = QFile::encodeName(QDir(sessionDir).filePath(QLatin1String(kSessionScript)));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // SessionWriter holds an exclusive lock on the script, so a shared one is refused while it
    // lives. Asking for a shared lock keeps two probes from refusing each other, and LOCK_NB
    // returns at once instead of waiting for the window to end. A lock gained here goes with the
    // close.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

QStringList pruneSessions(const QString& folder, const SessionBudget& budget, const QDateTime& now) {
    struct Entry {
        QString name;
        QDateTime written;
        qint64 bytes;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    for (const QString& n : sessionNames(folder)) {
        const QString dir = QDir(folder).filePath(n);
        const QFileInfo script(QDir(dir).filePath(QLatin1String(kSessionScript)));
        // A folder without a script is dated by its own last change, so it still ages out.
        const QDateTime written = script.exists() ? script.lastModified() : QFileInfo(dir).lastModified();
        entries.push_back({n, written, folderBytes(dir)});
        total += entries.back().bytes;
    }
    QStringList removed;
    auto remove = [&](Entry& e) {
        const QString dir = QDir(folder).filePath(e.name);
        // A size of -1 marks an entry as removed, so the second pass cannot subtract it from the
        // total again.
        if (e.bytes < 0 || sessionInUse(dir)) return;
        QDir(dir).removeRecursively();
        total -= e.bytes;
        e.bytes = -1;
        removed << e.name;
    };
    const QDateTime cutoff = now.addDays(-budget.days);
    for (Entry& e : entries)
        if (e.written < cutoff) remove(e);
    // Entries are still in name order, so the oldest go first and the test is made afresh for
    // each. With a budget of 100 and sizes 60, 50 and 40, the first removal brings 150 down to 90
    // and the other two stay.
    for (Entry& e : entries)
        if (total > budget.bytes) remove(e);
    return removed;
}

QString sessionToRecover(const QString& folder) {
    QStringList names = sessionNames(folder);
    std::reverse(names.begin(), names.end());
    for (const QString& name : names) {
        QString dir = QDir(folder).filePath(name);
        if (sessionInUse(dir)) continue;
        // Only the newest session not in use decides: if it was closed, an older one that was not
        // is left alone.
        if (QFileInfo::exists(QDir(dir).filePath(QLatin1String(kSessionClosed)))) return {};
        QFile f(QDir(dir).filePath(QLatin1String(kSessionScript)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Something beyond the header comment lines.
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (!line.isEmpty() && !line.startsWith('#')) return dir;
        }
        return {};
    }
    return {};
}

namespace {

bool readNumber(std::string_view s, double& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be used up, so "12px" is refused although it begins with a number.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Options are applied as they are read, so after a false return config may already hold those that
// stood earlier on the line.
bool readSessionHeader(std::string_view line, FormConfig& config) {
    if (!line.starts_with("#!")) return true;
    std::vector<std::string_view> w;
    for (size_t p = 2; p < line.size();) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
        size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r') ++e;
        if (e > p) w.push_back(line.substr(p, e - p));
        p = e;
    }
    for (size_t i = 0; i < w.size(); ++i) {
        double a = 0, b = 0;
        // Every option takes exactly two numbers: "--tpp 15" has two words, and i + 2 is already
        // past the end.
        if (i + 2 >= w.size() || !readNumber(w[i + 1], a) || !readNumber(w[i + 2], b)) return false;
        if (w[i] == "--screen" || w[i] == "--client") {
            if (a < 1 || b < 1 || a > 16384 || b > 16384 || a != static_cast<int>(a) || b != static_cast<int>(b))
                return false;
            (w[i] == "--screen" ? config.screenWidth : config.clientWidth) = static_cast<int>(a);
            (w[i] == "--screen" ? config.screenHeight : config.clientHeight) = static_cast<int>(b);
        } else if (w[i] == "--tpp") {
            // Put as a negation so that a NaN, which compares false with everything, is refused
            // too.
            if (!(a > 0) || !(b > 0)) return false;
            config.twipsPerPixelX = a;
            config.twipsPerPixelY = b;
        } else {
            return false;
        }
        // Steps over the two values; the loop's own increment then reaches the next option.
        i += 2;
    }
    return true;
}

std::string sessionHeader(const FormConfig& c) {
    auto num = [](double v) {
        char buf[40];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, so readSessionHeader recovers the scale exactly.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    // A negative client size stands for the screen's: screen 1024 by 768 with client -1 by -1 is
    // written as "--client 1024 768".
    const int cw = c.clientWidth < 0 ? c.screenWidth : c.clientWidth;
    const int ch = c.clientHeight < 0 ? c.screenHeight : c.clientHeight;
    return "#! --screen " + std::to_string(c.screenWidth) + " " + std::to_string(c.screenHeight) + " --client " +
           std::to_string(cw) + " " + std::to_string(ch) + " --tpp " + num(c.twipsPerPixelX) + " " +
           num(c.twipsPerPixelY) + "\n";
}

QString sessionFolderOf(const QString& given) {
    const QFileInfo f(given);
    if (f.isDir() && QFileInfo::exists(QDir(given).filePath(QLatin1String(kSessionScript))))
        return f.absoluteFilePath();
    // Any file will do here, whatever its name; the folder around it is the answer.
    if (f.isFile()) return f.absolutePath();
    return {};
}

std::optional<std::string> readSessionScript(const QString& dir) {
    QFile f(QDir(dir).filePath(QLatin1String(kSessionScript)));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    std::string all = f.readAll().toStdString();
    const size_t last = all.rfind('\n');
    // "a\nb" becomes "a\n", and a script with no line end becomes empty, which differs from the
    // nullopt of one that cannot be opened.
    all.resize(last == std::string::npos ? 0 : last + 1);
    return all;
}

QString sessionPath(const QString& dir, const std::string& path) {
    QString s = QString::fromStdString(path);
    if (dir.isEmpty() || !s.startsWith(QLatin1String("pictures/"))) return s;
    return QDir(dir).filePath(s);
}

struct ReplayFolder::Dir {
    QTemporaryDir dir;
};

ReplayFolder::ReplayFolder(const QString& sessionDir) : dir_(std::make_unique<Dir>()) {
    if (dir_->dir.isValid())
        QFile::copy(QDir(sessionDir).filePath(QLatin1String(kSessionSettings)),
                    dir_->dir.filePath(QLatin1String(kSessionSettings)));
}

// Defined here, where Dir is complete, as unique_ptr needs that to delete it; QTemporaryDir then
// removes the scratch folder.
ReplayFolder::~ReplayFolder() = default;

QString ReplayFolder::path() const { return dir_->dir.isValid() ? dir_->dir.path() : QString(); }

}  // namespace pm
