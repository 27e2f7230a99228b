/*
 * Carries script text from a shared buffer to the file on one helper thread. Callers add to the
 * buffer under the mutex; run swaps it out and writes with the mutex released, so adding a line
 * does not wait for the disk. After a failed write the helper ends and failed_ stays set.
 */
#include "session/session_writer.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace pm {

SessionWriter::SessionWriter(const QString& path) {
    // A file-size limit makes a write fail instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray name = QFile::encodeName(path);
    fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        failed_ = true;
        return;
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // Started last, once fd_ is open, since run uses it straight away.
    thread_ = std::thread([this] { run(); });
}

SessionWriter::~SessionWriter() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            // run still swaps out and writes the buffer once after seeing this, so the file must
            // stay open until the join.
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
}

void SessionWriter::flushSoon() {
    if (failed_) return;
    {
        std::lock_guard lock(mutex_);
        flushAsked_ = true;
    }
    wake_.notify_one();
}

void SessionWriter::flushNow() {
    if (failed_ || !thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    const unsigned long long ticket = ++asked_;
    flushAsked_ = true;
    wake_.notify_one();
    // Each caller waits for its own number: with asked_ at 4 it takes 5 and wakes once done_
    // reaches 5, or on a failure.
    written_.wait(lock, [&] { return done_ >= ticket || failed_; });
}

QString SessionWriter::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

bool SessionWriter::writeOut(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // run has let go of the mutex before calling, so taking it here cannot deadlock.
            std::lock_guard lock(mutex_);
            failure_ = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            failed_ = true;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void SessionWriter::run() {
    std::string out;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(kFlushMs), [&] { return flushAsked_ || stop_; });
        flushAsked_ = false;
        out.swap(buffer_);
        // Read under the same lock as the swap, so done_ never covers text added during the write.
        const unsigned long long ticket = asked_;
        const bool stopping = stop_;
        lock.unlock();
        if (!out.empty()) writeOut(out);
        out.clear();
        lock.lock();
        done_ = ticket;
        written_.notify_all();
        if (stopping || failed_) return;
    }
}

}  // namespace pm
