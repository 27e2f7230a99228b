#pragma once
// The one way the program replaces a file: the new contents go to a
// temporary file beside the target, every write is checked, the temporary
// file is flushed to the disk, and only then is it renamed onto the target.
// Any failure removes the temporary file and leaves the old file untouched.
//
// A target that is a symbolic link is written through: the link stays and the
// file it points to is replaced in its own folder. A target that exists but is
// not a regular file (a device, FIFO, socket or directory), or a link that
// points to nothing, is refused. Temporary files are named
// `.NAME.pelumover-XXXXXX`; stale ones of that pattern for the same target,
// left by a process killed while it wrote, are removed by the next write.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace pm {

class AtomicFile {
public:
    explicit AtomicFile(QString path);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the target and creates the temporary file; false with error().
    bool open();
    // A sequential write-only device over the temporary file, for encoders.
    // Valid from a successful open() until commit() or the destructor. A
    // write that fails stops the device: every later write fails too.
    QIODevice* device();
    // Tells the file system how many bytes are coming, so that it can give
    // the file its room at once; the size still follows what is written.
    void reserve(qint64 bytes);
    // Appends bytes to the temporary file; false once anything failed.
    bool write(const char* data, qint64 size);
    // Flushes, syncs and closes the temporary file and renames it onto the
    // target. False with error() when anything failed on the way, then the
    // temporary file is gone and the target is as it was.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    // The reason of the first failure, as the system words it; empty while
    // nothing failed.
    const QString& error() const { return error_; }
    // The file named and the reason: "PATH: reason".
    QString describedError() const;

private:
    class Device;
    bool fail(const QString& reason);
    bool failErrno(int err);
    bool writeOut(const char* data, qint64 size);
    bool flushBuffer();
    void removeTemp();

    QString path_;       // as given
    QByteArray target_;  // the file replaced: path_, or where its link points
    QByteArray temp_;
    int fd_ = -1;
    bool committed_ = false;
    QString error_;
    QByteArray buffer_;
    qint64 written_ = 0;  // bytes in the file
    std::unique_ptr<Device> device_;
};

// Replaces the file at path with bytes. Empty on success, else
// "PATH: reason".
QString replaceFile(const QString& path, const QByteArray& bytes);

}  // namespace pm
