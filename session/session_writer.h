#pragma once
// Appends a session's script to its file from a helper thread, so the
// window's thread never waits for the disk: lines are put in a buffer, which
// the helper writes out at least every fifth of a second and whenever asked.
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace pm {

class SessionWriter {
public:
    // Opens path for appending (creating it) and holds it locked while the
    // writer lives, so another window sees the session as in use.
    explicit SessionWriter(const QString& path);
    ~SessionWriter();  // writes what is left and stops the helper
    SessionWriter(const SessionWriter&) = delete;
    SessionWriter& operator=(const SessionWriter&) = delete;

    // Adds text to the buffer; nothing once the writer has failed.
    void append(std::string_view text) {
        if (failed_.load(std::memory_order_relaxed)) return;
        std::lock_guard lock(mutex_);
        buffer_.append(text);
    }
    // Has the helper write the buffer now, without waiting for it.
    void flushSoon();
    // Writes the buffer and waits until it is written.
    void flushNow();

    // Whether a write failed or the file could not be opened; the reason.
    bool failed() const { return failed_.load(); }
    QString failure() const;

    // The longest a line waits in the buffer before the helper writes it.
    static constexpr int kFlushMs = 200;

private:
    void run();
    bool writeOut(const std::string& text);

    int fd_ = -1;
    std::atomic<bool> failed_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::string buffer_;
    bool flushAsked_ = false, stop_ = false;
    unsigned long long asked_ = 0, done_ = 0;
    QString failure_;
    std::thread thread_;
};

}  // namespace pm
