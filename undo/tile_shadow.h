#pragma once
// A copy of every tile of the image that a worker thread keeps up to date
// between journal steps. The first write a step makes to a tile then takes
// the tile's copy instead of copying the tile on the mouse move; when the
// step closes, the tiles it wrote are queued for the worker to copy again.
//
// Each tile is in one state:
//   loose    no copy, or one that may be stale; only the main thread touches it
//   queued   waiting for the worker
//   copying  the worker is reading the tile from the image
//   fresh    the copy holds what the image holds
// The worker reads only the tiles it moved from queued to copying, and only
// from the rows it was last given. The main thread makes a tile loose before
// it writes it (waiting while it is being copied), and every tile loose
// before the image changes buffer.
//
// The main thread never sleeps on a lock or a condition here. It wakes the
// worker only when a step closes (once a stroke, not once a move); the
// worker sleeps whenever it has nothing to copy, so that a hand painting
// with pauses costs no polling in between.
//
// With PELUMOVER_NO_TILE_COPIER=1 in the environment (read once, for
// tests) there is no worker: no tile ever has a copy, and every first write
// of a step copies its tile on the move.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pm {

class TileShadow {
public:
    static constexpr int kTile = 64;
    static constexpr std::size_t kTileWords = std::size_t{kTile} * kTile;
    using Buffer = std::vector<std::uint32_t>;

    // A shadow with no tiles; its worker starts when tiles are first queued.
    // With the copier switched off it keeps no copies and never starts a
    // worker: it only hands out buffers to be filled by the caller.
    TileShadow() : enabled_(copierOn()) {}
    TileShadow(const TileShadow&) = delete;
    TileShadow& operator=(const TileShadow&) = delete;
    ~TileShadow() { stop(); }

    // True when no tile has a copy or is waiting for one: nothing to let go.
    bool allLoose() const { return loose_ == tileCount(); }
    // Before the image changes buffer or size, or is written all over: waits
    // for the tile being copied, and every tile is loose.
    void letGoAll();
    // Before a write outside a journal step to the tiles tx0..tx1, ty0..ty1.
    void letGo(int tx0, int ty0, int tx1, int ty1) {
        if (!allLoose()) letGoSome(tx0, ty0, tx1, ty1);
    }
    // The first write of a step to tile (tx, ty): true with the tile's copy
    // moved into `into` when it was fresh (waiting while it is being copied);
    // else false, with `into` a buffer of at least a tile to fill, or empty.
    // Either way the tile is loose afterwards.
    bool take(int tx, int ty, Buffer& into);
    // While a step is open the worker copies nothing: it would only compete
    // with the step's drawing for the memory both use.
    void stepOpened() { stepOpen_.store(true, std::memory_order_relaxed); }
    // When a step closes: every loose tile of the image of this size is
    // queued to be copied from these rows, which must stay valid, and each
    // tile unwritten until it is let go or taken.
    void refresh(const std::uint8_t* bits, std::ptrdiff_t stride, int width, int height);

    // Copies the tile at (x, y), w by h pixels, of these rows into `into`,
    // row after row; `into` has room for a whole tile already. What it held
    // is written over, never cleared first.
    static void copyTile(Buffer& into, const std::uint8_t* bits, std::ptrdiff_t stride, int x, int y, int w, int h);

    // Buffers of dropped journals, kept for later copies: the member `px`
    // of each element of `items`.
    template <class Items>
    void putSpares(Items& items) {
        std::lock_guard g(lock_);
        for (auto& item : items) putSpareLocked(std::move(item.px));
    }

    // For tests: waits until the worker has copied all it was given (at
    // once while a step is open); while held, it takes no more tiles, so
    // queued tiles stay queued.
    void settle();
    void hold(bool on);
    int freshTiles() const;

    // Ends the worker; every tile is loose after, and nothing is copied again.
    void stop();

    // False when PELUMOVER_NO_TILE_COPIER=1 switches the worker off.
    static bool copierOn();

private:
    enum State : std::uint8_t { kLoose, kQueued, kCopying, kFresh };

    // A lock held for a few loads and stores at a time, never across a copy.
    class SpinLock {
    public:
        void lock();
        void unlock() { f_.clear(std::memory_order_release); }

    private:
        std::atomic_flag f_;
    };

    int tileCount() const { return tilesX_ * tilesY_; }
    std::size_t index(int tx, int ty) const {
        return static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_) + static_cast<std::size_t>(tx);
    }
    void letGoSome(int tx0, int ty0, int tx1, int ty1);
    // Makes tile i loose, waiting while it is being copied; true when it was fresh.
    bool loosen(std::size_t i);
    // With the lock held and every tile loose: the grid of an image of this size.
    void setGridLocked(int width, int height);
    void putSpareLocked(Buffer&& b);
    bool takeSpareLocked(Buffer& into);
    // False, with the shadow turned off, when no thread can be started.
    bool startWorker();
    void wake();
    void work();
    // Copies queued tiles in order until none is left (true), or a step is
    // open, or the worker is held or stopped (false).
    bool copyQueued();

    bool enabled_ = true;
    // The grid is set when tiles are first queued; a grid of another size
    // than the image's has only loose tiles. Written by the main thread with
    // the lock held; read by the worker with the lock held, or while it
    // copies a tile.
    int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
    const std::uint8_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    std::unique_ptr<std::atomic<State>[]> state_;
    // A tile's copy belongs to the worker while the tile is copying, else to
    // the main thread.
    std::vector<Buffer> copy_;
    // How many tiles are loose: only the main thread queues a tile or makes
    // it loose (but for a copy that found no memory, which only makes this
    // too small until the next refresh), so it knows this without asking.
    int loose_ = 0;

    SpinLock lock_;  // the grid, the rows, the spares
    std::vector<Buffer> spares_;

    std::atomic<std::uint32_t> queuedRound_{0};  // counts refreshes: a new one may bring work
    std::atomic<bool> held_{false}, stop_{false}, asleep_{false}, stepOpen_{false};
    std::mutex sleepM_;
    std::condition_variable sleepCv_;
    std::thread worker_;
};

}  // namespace pm
