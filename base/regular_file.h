#pragma once
// A file opened for reading only when it is a regular file. A FIFO, a
// device, a socket or a directory never blocks the open and never reads:
// it is a file that cannot be opened. The check and every read go through
// one descriptor, so the file cannot be swapped between them.
#include <QFile>

namespace pm {

// A QFile by name (the image reader takes the name's suffix as a hint of the
// format), read through its own descriptor.
class RegularFile : public QFile {
public:
    explicit RegularFile(const QString& path) : QFile(path) {}
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    RegularFile(RegularFile&&) = delete;
    RegularFile& operator=(RegularFile&&) = delete;
    ~RegularFile() override;

    // Only ReadOnly: false for any other mode, a missing or unreadable file,
    // and anything that is not a regular file.
    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64 offset) override;
    // QIODevice's own versions on purpose: QFile's go to a file engine this
    // class never opens.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    qint64 pos() const override { return QIODevice::pos(); }
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    bool atEnd() const override { return QIODevice::atEnd(); }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): QIODevice's reads through readData
    qint64 readLineData(char* data, qint64 maxSize) override { return QIODevice::readLineData(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_ = -1;
};

}  // namespace pm
