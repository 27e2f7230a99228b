#pragma once
// The pixels of undo steps packed with zstd, and the worker thread that packs
// them. A step that replaced the whole image keeps a few hundred kilobytes of
// a painted picture instead of its 8 MB, and nobody waits for the packing: it
// runs beside the user's next actions.
#include "surface/surface.h"
#include "undo/write_journal.h"

#include <QColorSpace>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace pm {

// Everything of a QImage but its pixels, so that it can be made again exactly.
struct ImageShape {
    int width = 0, height = 0;
    QImage::Format format = QImage::Format_Invalid;
    int dotsPerMeterX = 0, dotsPerMeterY = 0;
    QPoint offset;
    qreal devicePixelRatio = 1;
    QColorSpace colorSpace;
    QList<std::pair<QString, QString>> text;
};

// Where a journal's pixels go back: the tiles' places and the replaced image's shape.
struct JournalLayout {
    struct Place {
        int x, y, w, h;
    };
    std::vector<Place> tiles;
    std::optional<ImageShape> replaced;
};

// A write journal with its pixels in zstd frames of about a megabyte each
// (bands): first whole tiles, one after the other, then whole rows of the
// replaced image. A band unpacks on its own into a small buffer.
struct PackedJournal {
    static constexpr std::size_t kBandBytes = std::size_t{1} << 20;

    struct Band {
        std::size_t items;  // tiles, or rows of the image
        std::size_t bytes;  // unpacked
        std::size_t frameAt, frameBytes;
    };
    JournalLayout layout;
    std::vector<Band> tileBands, imageBands;
    struct FreeBytes {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<std::byte, FreeBytes> frames;
    std::size_t frameBytes = 0;

    // What it holds in memory.
    std::size_t bytes() const {
        return frameBytes + layout.tiles.capacity() * sizeof(JournalLayout::Place) +
               (tileBands.capacity() + imageBands.capacity()) * sizeof(Band);
    }
};

// Whether a journal can be packed: tiles of w * h words, and a replaced image
// whose rows are plain 32-bit pixels, one after the other.
bool packable(const WriteJournal& j);
// Taken on the thread that owns the journal; packing then reads only pixels.
JournalLayout layoutOf(const WriteJournal& j);

// Packing on the thread that calls it and a few helper threads, kept from
// one journal to the next. The bands of a journal are packed at once, each
// by whichever thread takes it, each still a frame of its own.
class Packer {
public:
    Packer();
    ~Packer();
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;
    // Packs a packable journal, reading only its pixels. Nothing when
    // `abandon` is set before the end (it is looked at before each band) or
    // zstd fails. Every helper is done with the journal when this returns.
    std::optional<PackedJournal> pack(const WriteJournal& j, JournalLayout layout,
                                      const std::atomic<bool>* abandon = nullptr);

private:
    // What one thread packs with.
    struct Lane {
        ZSTD_CCtx_s* cctx = nullptr;      // made at its first band
        std::vector<std::uint32_t> band;  // the tiles of one band, gathered
        Lane() = default;
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;
        ~Lane();
        bool ready();
    };
    class Helpers;

    Lane own_;
    std::unique_ptr<Helpers> helpers_;  // started with the first journal of several bands
    // Room for the frames of a journal at their worst, each band at a place
    // of its own; kept for the next journals, so that its pages are touched
    // once, not for every journal.
    std::unique_ptr<std::byte, PackedJournal::FreeBytes> room_;
    std::size_t roomBytes_ = 0;
};

// Unpacking on the thread that owns the packed journals. The bands of a
// large journal are unpacked by this thread and a few helper threads at once,
// each band into its own place.
class Unpacker {
public:
    Unpacker();
    ~Unpacker();
    Unpacker(const Unpacker&) = delete;
    Unpacker& operator=(const Unpacker&) = delete;

    // The replaced image as it was; nothing when the journal has none or it
    // does not come back whole. Throws std::bad_alloc when there is no
    // memory for it.
    std::optional<QImage> image(const PackedJournal& p);
    // Writes the packed tiles into `rows`, and what each tile held before
    // into `replaced`, in the layout's order. False when a band does not
    // come back whole; the rows then are as they were.
    bool exchangeTiles(const PackedJournal& p, const PixelRows& rows, std::vector<SavedTile>& replaced);
    // The whole journal as it was packed, on this thread alone.
    std::optional<WriteJournal> unpack(const PackedJournal& p);

private:
    // What one thread unpacks with.
    struct Lane {
        ZSTD_DCtx_s* dctx = nullptr;  // made at its first band
        std::vector<std::uint32_t> band;
        Lane() = default;
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;
        ~Lane();
        bool ready();
        // The words of a band of tiles, valid until the lane's next band.
        const std::uint32_t* tileBand(const PackedJournal& p, const PackedJournal::Band& b);
    };
    class Helpers;
    using BandWork = std::function<bool(std::size_t, Lane&)>;
    // Runs work(band, lane) for each band 0..n-1, on this thread and the
    // helpers, in no set order; false when any of them returned false.
    bool eachBand(std::size_t n, const BandWork& work);
    static bool runBand(const BandWork& work, std::size_t b, Lane& lane);

    Lane own_;
    std::unique_ptr<Helpers> helpers_;  // started with the first journal of several bands
};

// One worker thread that packs journals in the order they are handed over.
// A journal stays whole while it is packed; whoever handed it over takes it
// back with the result, or takes it back at once to use it.
class JournalPacker {
    struct Job;

public:
    using Ticket = std::shared_ptr<Job>;

    JournalPacker() = default;
    // Abandons what is still to pack.
    ~JournalPacker();
    JournalPacker(const JournalPacker&) = delete;
    JournalPacker& operator=(const JournalPacker&) = delete;

    // Queues a packable journal; the thread starts with the first one.
    Ticket submit(WriteJournal&& j);
    bool finished(const Ticket& t) const;
    struct Outcome {
        WriteJournal journal;                 // as it was handed over
        std::optional<PackedJournal> packed;  // nothing when packing failed
    };
    // The outcome of a finished job.
    Outcome collect(Ticket& t);
    // The journal back from a job at any stage; one being packed stops
    // within a band.
    WriteJournal reclaim(Ticket& t);
    // Drops a job without waiting and hands back its journal, whose buffers
    // can serve again. A job being packed ends its band on the worker, which
    // then frees the journal; nothing comes back from it.
    WriteJournal abandon(Ticket& t);
    // Returns once every queued job has finished.
    void waitForAll();
    // Returns once this job has finished.
    void wait(const Ticket& t);
    // Whether the job's journal holds a whole image.
    static bool holdsImage(const Ticket& t);

private:
    void run();
    bool dequeue(const Ticket& t);

    mutable std::mutex m_;
    std::condition_variable wake_, finished_;
    std::deque<Ticket> queue_;
    Ticket running_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace pm
