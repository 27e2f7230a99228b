#include "files/picture_memory.h"

#include <QImageReader>
#include <QPixelFormat>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace pm {

namespace {

// One zeroed block of memory kept ready by a helper thread, which takes the
// first touch of every page so that the thread decoding into it does not.
class ReadyBlock {
public:
    // Never destroyed; the helper thread is stopped and joined at exit, so
    // that no thread is left touching memory while the process ends.
    static ReadyBlock& instance() {
        static ReadyBlock* block = new ReadyBlock;
        return *block;
    }

    // The ready block when it has exactly this many bytes, else nullptr. A
    // block of that size still being made is waited for: what is left of its
    // making costs less than fresh memory would. A ready block of another
    // size is let go rather than held for nothing.
    void* take(std::size_t bytes) {
        void* stale = nullptr;
        {
            std::unique_lock lock(m_);
            made_.wait(lock, [&] { return makingBytes_ != bytes; });
            if (ready_ && readyBytes_ == bytes) return std::exchange(ready_, nullptr);
            stale = std::exchange(ready_, nullptr);
        }
        std::free(stale);
        return nullptr;
    }

    // Waits for the block being made or asked for; the bytes of the one ready.
    std::size_t readyBytes() {
        std::unique_lock lock(m_);
        made_.wait(lock, [&] { return makingBytes_ == 0 && (wantedBytes_ == 0 || stopping_); });
        return ready_ ? readyBytes_ : 0;
    }

    // Asks for a block of this many bytes to be made ready, unless one is.
    void prepare(std::size_t bytes) {
        std::lock_guard lock(m_);
        if ((ready_ && readyBytes_ == bytes) || makingBytes_ == bytes) return;
        if (!started_) {
            try {
                worker_ = std::thread([this] { run(); });
                started_ = true;
                std::atexit([] { instance().stop(); });
            } catch (const std::exception&) {
                return;  // no thread to be had: every picture takes fresh memory
            }
        }
        wantedBytes_ = bytes;
        wake_.notify_one();
    }

private:
    ReadyBlock() = default;

    void stop() {
        {
            std::lock_guard lock(m_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    void run() {
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [this] { return wantedBytes_ != 0 || stopping_; });
            if (stopping_) return;
            const std::size_t bytes = std::exchange(wantedBytes_, 0);
            makingBytes_ = bytes;
            lock.unlock();
            void* block = std::calloc(bytes, 1);
            touchEveryPage(block, bytes);
            lock.lock();
            makingBytes_ = 0;
            void* old = std::exchange(ready_, block);
            readyBytes_ = bytes;
            made_.notify_all();
            lock.unlock();
            std::free(old);
            lock.lock();
        }
    }

    // Fresh memory from calloc is zero without having been touched; a write
    // to each page makes the kernel map it now.
    static void touchEveryPage(void* block, std::size_t bytes) {
        if (!block) return;
        constexpr std::size_t kPage = 4096;
        volatile std::uint8_t* p = static_cast<std::uint8_t*>(block);
        for (std::size_t i = 0; i < bytes; i += kPage) p[i] = 0;
    }

    std::mutex m_;
    std::condition_variable wake_;  // something is wanted
    std::condition_variable made_;  // a block is ready
    void* ready_ = nullptr;
    std::size_t readyBytes_ = 0;
    std::size_t wantedBytes_ = 0;  // asked for, not yet being made
    std::size_t makingBytes_ = 0;  // being made now
    bool started_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

void freeBlock(void* block) { std::free(block); }

bool readyMemoryOn() {
    static const bool on = [] {
        const char* v = std::getenv("PELUMOVER_NO_READY_MEMORY");
        return !(v && *v == '1');
    }();
    return on;
}

}  // namespace

QImage zeroedImage(QSize size, QImage::Format format, bool keepReady) {
    const int w = size.width(), h = size.height();
    const int limitMb = QImageReader::allocationLimit();
    if (w <= 0 || h <= 0 || limitMb <= 0 || format == QImage::Format_Invalid) return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth <= 0) return {};
    // The reader's own rule: every pixel counts as at least 32 bits.
    const std::uint64_t limit = std::uint64_t(limitMb) << 20;
    const auto lineBytes = [w](int bits) { return ((std::uint64_t(w) * std::uint64_t(bits) + 31) >> 5) << 2; };
    if (lineBytes(depth < 32 ? 32 : depth) > limit / std::uint64_t(h)) return {};
    const std::uint64_t bpl = lineBytes(depth);
    const std::size_t bytes = static_cast<std::size_t>(bpl * std::uint64_t(h));

    void* block = nullptr;
    if (keepReady && readyMemoryOn()) {
        ReadyBlock& ready = ReadyBlock::instance();
        block = ready.take(bytes);
        // Made while this picture decodes, for the next one.
        ready.prepare(bytes);
    }
    if (!block) block = std::calloc(bytes, 1);
    if (!block) return {};
    QImage img(static_cast<uchar*>(block), w, h, static_cast<qsizetype>(bpl), format, freeBlock, block);
    if (img.isNull()) std::free(block);
    return img;
}

std::size_t readyPictureBytes() { return ReadyBlock::instance().readyBytes(); }

}  // namespace pm
