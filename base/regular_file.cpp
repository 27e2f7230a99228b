#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace pm {

RegularFile::~RegularFile() { RegularFile::close(); }

bool RegularFile::open(OpenMode mode) {
    if (isOpen() || (mode & ~QIODevice::Text) != QIODevice::ReadOnly) return false;
    const QByteArray name = QFile::encodeName(fileName());
    // The file layer would cut a name at a NUL and open another file.
    if (name.isEmpty() || name.contains('\0')) return false;
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    // Not QFile's open, which would open the name again through its engine.
    return QIODevice::open(mode);  // NOLINT(bugprone-parent-virtual-call)
}

void RegularFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (isOpen()) QIODevice::close();  // NOLINT(bugprone-parent-virtual-call): no engine to close
}

qint64 RegularFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

bool RegularFile::seek(qint64 offset) {
    if (fd_ < 0 || offset < 0 || ::lseek(fd_, offset, SEEK_SET) != offset) return false;
    return QIODevice::seek(offset);  // NOLINT(bugprone-parent-virtual-call): the descriptor is moved above
}

qint64 RegularFile::readData(char* data, qint64 maxSize) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, data, static_cast<size_t>(maxSize));
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

}  // namespace pm
