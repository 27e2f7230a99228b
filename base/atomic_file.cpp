#include "base/atomic_file.h"

#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pm {

namespace {

constexpr qsizetype kBufferBytes = 64 * 1024;
constexpr char kTempMark[] = ".pelumover-";
constexpr int kTempRandom = 6;  // the XXXXXX mkstemp fills in
constexpr std::size_t kNameMax = 255;

QString systemReason(int err) { return qt_error_string(err); }

// What a special file is, for the refusal.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    if (slash == 0) return "/";
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// ".NAME.pelumover-": what every temporary file of the target starts with.
// A name too long for a temporary name of its own is cut.
QByteArray tempPrefix(const QByteArray& target) {
    QByteArray name = nameOf(target);
    const std::size_t room = kNameMax - 1 - (sizeof(kTempMark) - 1) - kTempRandom;
    if (static_cast<std::size_t>(name.size()) > room) name.truncate(static_cast<qsizetype>(room));
    return "." + name + kTempMark;
}

bool isTempRandom(const char* s) {
    for (int i = 0; i < kTempRandom; ++i) {
        const char c = s[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return s[kTempRandom] == '\0';
}

// Removes the temporary files of this target that no live writer holds: a
// writer keeps its own locked until it is renamed or removed.
void removeStaleTemps(const QByteArray& folder, const QByteArray& prefix) {
    DIR* dir = opendir(folder.constData());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.constData(), static_cast<std::size_t>(prefix.size())) != 0) continue;
        if (!isTempRandom(e->d_name + prefix.size())) continue;
        const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dfd, e->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// Writes all of data, retrying interrupted and partial writes; 0 or the error.
int writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

mode_t currentUmask() {
    const mode_t m = umask(022);
    umask(m);
    return m;
}

}  // namespace

class AtomicFile::Device : public QIODevice {
public:
    explicit Device(AtomicFile& owner) : owner_(owner) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override { return owner_.write(data, size) ? size : -1; }

private:
    AtomicFile& owner_;
};

AtomicFile::AtomicFile(QString path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::fail(const QString& reason) {
    if (error_.isEmpty()) error_ = reason;
    return false;
}

bool AtomicFile::failErrno(int err) { return fail(systemReason(err)); }

QString AtomicFile::describedError() const { return error_.isEmpty() ? QString() : path_ + ": " + error_; }

bool AtomicFile::open() {
    if (fd_ >= 0 || committed_) return fail(QStringLiteral("Already open"));
    if (path_.isEmpty()) return failErrno(ENOENT);
    // The file layer cuts a name at a NUL and would write another file than
    // the one named.
    if (path_.contains(QChar(u'\0'))) return fail(QStringLiteral("The name holds a NUL character"));
    target_ = path_.toLocal8Bit();

    struct stat st {};
    bool exists = lstat(target_.constData(), &st) == 0;
    if (!exists && errno != ENOENT) return failErrno(errno);
    if (exists && S_ISLNK(st.st_mode)) {
        // Through the link: the file it points to is the one replaced.
        char* real = realpath(target_.constData(), nullptr);
        if (!real) {
            if (errno == ENOENT) return fail(QStringLiteral("The link points to no file"));
            return failErrno(errno);
        }
        target_ = QByteArray(real);
        std::free(real);
        exists = stat(target_.constData(), &st) == 0;
        if (!exists) return failErrno(errno);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return failErrno(EISDIR);
        return fail(QStringLiteral("Not a regular file (%1)").arg(QLatin1String(kindOf(st.st_mode))));
    }

    const QByteArray folder = folderOf(target_);
    const QByteArray prefix = tempPrefix(target_);
    removeStaleTemps(folder, prefix);
    QByteArray templ = (folder == "/" ? QByteArray() : folder) + "/" + prefix + QByteArray(kTempRandom, 'X');
    fd_ = mkostemp(templ.data(), O_CLOEXEC);
    if (fd_ < 0) return failErrno(errno);
    temp_ = templ;
    // Held until the file is renamed or removed: a later writer's clean-up
    // leaves a live temporary file alone.
    flock(fd_, LOCK_EX | LOCK_NB);
    // The new file gets the old one's permissions, a fresh one the usual ones.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    if (fchmod(fd_, mode) != 0) {
        const int err = errno;
        removeTemp();
        return failErrno(err);
    }
    buffer_.reserve(kBufferBytes);
    device_ = std::make_unique<Device>(*this);
    device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice* AtomicFile::device() { return device_.get(); }

// NOLINTNEXTLINE(readability-make-member-function-const): it changes the file
void AtomicFile::reserve(qint64 bytes) {
    // Only a hint: where the file system cannot, the writes find their room
    // as they go, and report a full disk themselves.
    if (fd_ >= 0 && bytes > 0) (void)fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, bytes);
}

bool AtomicFile::writeOut(const char* data, qint64 size) {
    const int err = writeAll(fd_, data, size);
    if (err != 0) return failErrno(err);
    // The disk starts on what is written while the rest is still being
    // made, so that the sync at the end has less left to wait for.
    (void)sync_file_range(fd_, written_, size, SYNC_FILE_RANGE_WRITE);
    written_ += size;
    return true;
}

bool AtomicFile::flushBuffer() {
    if (buffer_.isEmpty()) return true;
    const bool ok = writeOut(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool AtomicFile::write(const char* data, qint64 size) {
    if (fd_ < 0) return fail(QStringLiteral("Not open"));
    if (!error_.isEmpty()) return false;
    if (size <= 0) return true;
    if (buffer_.size() + size <= kBufferBytes) {
        buffer_.append(data, static_cast<qsizetype>(size));
        return buffer_.size() < kBufferBytes || flushBuffer();
    }
    if (!flushBuffer()) return false;
    if (size < kBufferBytes) {
        buffer_.append(data, static_cast<qsizetype>(size));
        return true;
    }
    return writeOut(data, size);
}

bool AtomicFile::commit() {
    if (fd_ < 0) return fail(QStringLiteral("Not open"));
    if (device_) device_->close();
    bool ok = error_.isEmpty() && flushBuffer();
    // A file system that cannot sync a file says so with EINVAL; it has
    // nothing more to write.
    if (ok && fsync(fd_) != 0 && errno != EINVAL) ok = failErrno(errno);
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0 && ok) ok = failErrno(errno);
    if (ok && rename(temp_.constData(), target_.constData()) != 0) ok = failErrno(errno);
    if (!ok) {
        unlink(temp_.constData());
        temp_.clear();
        return false;
    }
    temp_.clear();
    committed_ = true;
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(folderOf(target_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void AtomicFile::removeTemp() {
    // Removed while still locked, so no other writer's clean-up races it.
    if (!temp_.isEmpty()) unlink(temp_.constData());
    temp_.clear();
    if (fd_ >= 0) close(std::exchange(fd_, -1));
}

void AtomicFile::cancel() {
    if (device_) device_->close();
    removeTemp();
    buffer_.clear();
}

QString replaceFile(const QString& path, const QByteArray& bytes) {
    AtomicFile f(path);
    if (f.open() && f.write(bytes.constData(), bytes.size()) && f.commit()) return {};
    return f.describedError();
}

}  // namespace pm
