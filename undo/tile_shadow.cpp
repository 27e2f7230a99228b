// The tile shadow: its states, the worker that copies, and the few waits.
#include "undo/tile_shadow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace pm {

namespace {

// Enough spare tiles for a few long strokes; more would only hold memory.
constexpr std::size_t kMaxSpareTiles = 512;

// One turn of a short wait: a pause, then, when the other side is slow
// (descheduled), a yield, then a real sleep.
void relax(int turn) {
    if (turn < 256) {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    } else if (turn < 1024) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace

bool TileShadow::copierOn() {
    static const bool on = [] {
        const char* v = std::getenv("PELUMOVER_NO_TILE_COPIER");
        return !(v && *v == '1');
    }();
    return on;
}

void TileShadow::SpinLock::lock() {
    for (int turn = 0; f_.test_and_set(std::memory_order_acquire); ++turn)
        while (f_.test(std::memory_order_relaxed)) relax(turn++);
}

void TileShadow::copyTile(Buffer& into, const std::uint8_t* bits, std::ptrdiff_t stride, int x, int y, int w, int h) {
    const std::size_t words = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::uint8_t* from = bits + static_cast<std::ptrdiff_t>(x) * 4;
    if (into.size() < words) {
        // A new buffer: grown row by row, so that no word is cleared first.
        into.clear();
        for (int r = 0; r < h; ++r) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y + r) * stride);
            into.insert(into.end(), row, row + w);
        }
        return;
    }
    // A buffer used before keeps its size: the rows go straight in.
    into.resize(words);
    std::uint32_t* to = into.data();
    for (int r = 0; r < h; ++r)
        std::memcpy(to + static_cast<std::size_t>(r) * static_cast<std::size_t>(w),
                    from + static_cast<std::ptrdiff_t>(y + r) * stride, static_cast<std::size_t>(w) * 4);
}

void TileShadow::setGridLocked(int width, int height) {
    width_ = width;
    height_ = height;
    tilesX_ = (width + kTile - 1) / kTile;
    tilesY_ = (height + kTile - 1) / kTile;
    const std::size_t n = static_cast<std::size_t>(tileCount());
    // Copies of the old grid's tiles serve as spares for the new one.
    for (Buffer& b : copy_) putSpareLocked(std::move(b));
    copy_.assign(n, Buffer());
    state_ = std::make_unique<std::atomic<State>[]>(n);
    for (std::size_t i = 0; i < n; ++i) state_[i].store(kLoose, std::memory_order_relaxed);
    loose_ = tileCount();
}

bool TileShadow::loosen(std::size_t i) {
    State s = state_[i].load(std::memory_order_acquire);
    for (int turn = 0;; ++turn) {
        if (s == kLoose) return false;
        if (s == kCopying) {
            relax(turn);
            s = state_[i].load(std::memory_order_acquire);
            continue;
        }
        // Queued or fresh: the worker can only take a queued tile on to
        // copying, which makes this fail and look again.
        if (state_[i].compare_exchange_weak(s, kLoose, std::memory_order_acq_rel, std::memory_order_acquire)) {
            ++loose_;
            return s == kFresh;
        }
    }
}

void TileShadow::letGoAll() {
    if (allLoose()) return;
    const std::size_t n = static_cast<std::size_t>(tileCount());
    for (std::size_t i = 0; i < n; ++i) loosen(i);
}

void TileShadow::letGoSome(int tx0, int ty0, int tx1, int ty1) {
    tx1 = std::min(tx1, tilesX_ - 1);
    ty1 = std::min(ty1, tilesY_ - 1);
    for (int ty = std::max(ty0, 0); ty <= ty1; ++ty)
        for (int tx = std::max(tx0, 0); tx <= tx1; ++tx) loosen(index(tx, ty));
}

void TileShadow::putSpareLocked(Buffer&& b) {
    // Kept at its size, which the next copy of a tile of that size reuses.
    if (b.capacity() < kTileWords || spares_.size() >= kMaxSpareTiles) return;
    spares_.push_back(std::move(b));
}

bool TileShadow::takeSpareLocked(Buffer& into) {
    if (spares_.empty()) return false;
    into = std::move(spares_.back());
    spares_.pop_back();
    return true;
}

bool TileShadow::take(int tx, int ty, Buffer& into) {
    bool fresh = false;
    if (enabled_ && tx >= 0 && ty >= 0 && tx < tilesX_ && ty < tilesY_) {
        const std::size_t i = index(tx, ty);
        fresh = loosen(i);
        // A stale copy is as good a buffer as a spare.
        into = std::exchange(copy_[i], Buffer());
        if (fresh) return true;
    }
    if (into.capacity() < kTileWords) {
        std::lock_guard g(lock_);
        takeSpareLocked(into);
    }
    return false;
}

void TileShadow::refresh(const std::uint8_t* bits, std::ptrdiff_t stride, int width, int height) {
    stepOpen_.store(false, std::memory_order_relaxed);
    if (!enabled_) return;
    if (bits != bits_ || stride != stride_ || width != width_ || height != height_) {
        // Other rows: nothing may be read from the old ones any more, and
        // what was copied from them is stale.
        letGoAll();
        std::lock_guard g(lock_);
        if (width != width_ || height != height_) setGridLocked(width, height);
        bits_ = bits;
        stride_ = stride;
    }
    if (loose_ > 0) {
        const std::size_t n = static_cast<std::size_t>(tileCount());
        for (std::size_t i = 0; i < n; ++i)
            if (state_[i].load(std::memory_order_relaxed) == kLoose)
                state_[i].store(kQueued, std::memory_order_release);
        loose_ = 0;
        if (!worker_.joinable() && !startWorker()) return;
    }
    // Also when nothing new was queued: what a step stopped is still due.
    queuedRound_.fetch_add(1, std::memory_order_seq_cst);
    if (asleep_.load(std::memory_order_seq_cst)) wake();
}

bool TileShadow::startWorker() {
    try {
        worker_ = std::thread([this] { work(); });
        return true;
    } catch (const std::system_error&) {
        // No thread to be had: every tile is copied on the move, as it
        // would be without a shadow.
        enabled_ = false;
        letGoAll();
        return false;
    }
}

void TileShadow::wake() {
    { std::lock_guard g(sleepM_); }
    sleepCv_.notify_one();
}

void TileShadow::work() {
    std::uint32_t seen = 0;
    bool unfinished = false;
    std::unique_lock lk(sleepM_);
    auto due = [&] {
        return stop_.load() || (!held_.load() && !stepOpen_.load(std::memory_order_relaxed) &&
                                (unfinished || queuedRound_.load() != seen));
    };
    while (!stop_.load()) {
        if (due()) {
            seen = queuedRound_.load();
            lk.unlock();
            unfinished = !copyQueued();
            lk.lock();
            continue;
        }
        // Nothing to do until a step closes, the hold ends or the shadow
        // stops: each of those wakes the worker.
        asleep_.store(true, std::memory_order_seq_cst);
        sleepCv_.wait(lk, due);
        asleep_.store(false);
    }
}

bool TileShadow::copyQueued() {
    for (std::size_t i = 0;; ++i) {
        Buffer b;
        int x, y, w, h;
        const std::uint8_t* bits;
        std::ptrdiff_t stride;
        {
            std::lock_guard g(lock_);
            // Looked at with the lock held, so that once hold() has had the
            // lock, no tile is taken on.
            if (held_.load() || stop_.load() || stepOpen_.load(std::memory_order_relaxed)) return false;
            const std::size_t n = static_cast<std::size_t>(tileCount());
            for (;; ++i) {
                if (i >= n) return true;
                State s = kQueued;
                if (state_[i].load(std::memory_order_relaxed) == kQueued &&
                    state_[i].compare_exchange_strong(s, kCopying, std::memory_order_acq_rel))
                    break;
            }
            x = static_cast<int>(i % static_cast<std::size_t>(tilesX_)) * kTile;
            y = static_cast<int>(i / static_cast<std::size_t>(tilesX_)) * kTile;
            w = std::min(kTile, width_ - x);
            h = std::min(kTile, height_ - y);
            bits = bits_;
            stride = stride_;
            b = std::exchange(copy_[i], Buffer());
            if (b.capacity() < kTileWords) takeSpareLocked(b);
        }
        try {
            b.reserve(kTileWords);
        } catch (const std::bad_alloc&) {
            // Left without a copy, the tile is copied on the move when written.
            state_[i].store(kLoose, std::memory_order_release);
            continue;
        }
        copyTile(b, bits, stride, x, y, w, h);
        copy_[i] = std::move(b);
        state_[i].store(kFresh, std::memory_order_release);
    }
}

void TileShadow::settle() {
    if (!worker_.joinable()) return;
    wake();
    const std::size_t n = static_cast<std::size_t>(tileCount());
    for (;;) {
        if (held_.load() || stepOpen_.load()) return;
        bool busy = false;
        for (std::size_t i = 0; i < n && !busy; ++i) {
            const State s = state_[i].load(std::memory_order_acquire);
            busy = s == kQueued || s == kCopying;
        }
        if (!busy) return;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

void TileShadow::hold(bool on) {
    held_.store(on);
    if (!on) {
        wake();
        return;
    }
    // Held: the tile being copied, if any, is finished before this returns.
    { std::lock_guard g(lock_); }
    const std::size_t n = static_cast<std::size_t>(tileCount());
    for (std::size_t i = 0; i < n; ++i)
        for (int turn = 0; state_[i].load(std::memory_order_acquire) == kCopying; ++turn) relax(turn);
}

int TileShadow::freshTiles() const {
    int fresh = 0;
    const std::size_t n = static_cast<std::size_t>(tileCount());
    for (std::size_t i = 0; i < n; ++i) fresh += state_[i].load(std::memory_order_acquire) == kFresh;
    return fresh;
}

void TileShadow::stop() {
    enabled_ = false;
    stop_.store(true);
    if (worker_.joinable()) {
        wake();
        worker_.join();
    }
    letGoAll();
}

}  // namespace pm
