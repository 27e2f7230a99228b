#include "undo/journal_packer.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>

namespace pm {

namespace {

// The fastest level packs a painted full-screen picture to 2-3 %; higher
// levels gain almost nothing on such pictures, and lower ones no longer
// pack noise at all.
constexpr int kLevel = 1;

// The most room for frames a packer keeps between journals: that of a
// full-screen image at 2560 x 1600 and a few tiles.
constexpr std::size_t kKeptRoomBytes = std::size_t{20} << 20;

std::size_t tileBytes(const SavedTile& t) { return t.px.size() * sizeof(std::uint32_t); }

// A band that runs out of memory is a band that failed; a round of bands
// must end on every thread either way.
template <class Lane>
bool runCaught(const std::function<bool(std::size_t, Lane&)>& work, std::size_t b, Lane& lane) {
    try {
        return work(b, lane);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Threads that wait for the bands of one journal at a time, each with a
// lane of its own. Every helper looks at every round before the round is
// over, so the work it points to outlives all uses.
template <class Lane>
class BandThreads {
public:
    using Work = std::function<bool(std::size_t, Lane&)>;

    explicit BandThreads(unsigned count) {
        try {
            for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            // Fewer helpers, or none: the calling thread does the rest.
        }
    }
    ~BandThreads() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    BandThreads(const BandThreads&) = delete;
    BandThreads& operator=(const BandThreads&) = delete;

    // Runs work(band, lane) for each band 0..n-1, on the calling thread with
    // `own` and on the helpers, in no set order; false when any returned false.
    bool run(std::size_t n, const Work& work, Lane& own) {
        {
            std::lock_guard lock(m_);
            work_ = &work;
            bands_ = n;
            next_.store(0, std::memory_order_relaxed);
            failed_.store(false, std::memory_order_relaxed);
            busy_ = threads_.size();
            ++round_;
        }
        wake_.notify_all();
        take(n, work, own);
        std::unique_lock lock(m_);
        roundOver_.wait(lock, [&] { return busy_ == 0; });
        work_ = nullptr;
        return !failed_.load(std::memory_order_relaxed);
    }

private:
    void take(std::size_t n, const Work& work, Lane& lane) {
        for (std::size_t b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < n;)
            if (!runCaught(work, b, lane)) failed_.store(true, std::memory_order_relaxed);
    }
    void run() {
        Lane lane;
        std::uint64_t seen = 0;
        std::unique_lock lock(m_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            const Work& work = *work_;
            const std::size_t n = bands_;
            lock.unlock();
            take(n, work, lane);
            lock.lock();
            if (--busy_ == 0) roundOver_.notify_all();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_, roundOver_;
    const Work* work_ = nullptr;
    std::size_t bands_ = 0;
    std::size_t busy_ = 0;
    std::uint64_t round_ = 0;
    bool stop_ = false;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> failed_{false};
};

}  // namespace

bool packable(const WriteJournal& j) {
    for (const SavedTile& t : j.tiles)
        if (t.w <= 0 || t.h <= 0 || t.px.size() != static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h))
            return false;
    if (j.replaced) {
        const QImage& i = *j.replaced;
        if (i.isNull() || i.depth() != 32 || i.colorCount() != 0 ||
            i.bytesPerLine() != static_cast<qsizetype>(i.width()) * 4)
            return false;
    }
    return true;
}

JournalLayout layoutOf(const WriteJournal& j) {
    JournalLayout l;
    l.tiles.reserve(j.tiles.size());
    for (const SavedTile& t : j.tiles) l.tiles.push_back({t.x, t.y, t.w, t.h});
    if (j.replaced) {
        const QImage& i = *j.replaced;
        ImageShape shape{i.width(),
                         i.height(),
                         i.format(),
                         i.dotsPerMeterX(),
                         i.dotsPerMeterY(),
                         i.offset(),
                         i.devicePixelRatio(),
                         i.colorSpace(),
                         {}};
        for (const QString& key : i.textKeys()) shape.text.append({key, i.text(key)});
        l.replaced = std::move(shape);
    }
    return l;
}

Packer::Lane::~Lane() { ZSTD_freeCCtx(cctx); }

bool Packer::Lane::ready() {
    if (!cctx) {
        cctx = ZSTD_createCCtx();
        if (cctx && ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kLevel))) {
            ZSTD_freeCCtx(cctx);
            cctx = nullptr;
        }
    }
    return cctx != nullptr;
}

class Packer::Helpers : public BandThreads<Packer::Lane> {
public:
    using BandThreads::BandThreads;
};

Packer::Packer() = default;

Packer::~Packer() = default;

std::optional<PackedJournal> Packer::pack(const WriteJournal& j, JournalLayout layout,
                                          const std::atomic<bool>* abandon) {
    if (!own_.ready()) return std::nullopt;
    constexpr std::size_t kBand = PackedJournal::kBandBytes;
    PackedJournal p;
    // Bands of whole tiles and whole rows, each about a megabyte, each with
    // its first item and a place for its frame as large as its worst case.
    struct Source {
        std::size_t first;
        std::size_t slot;
    };
    std::vector<Source> sources;
    std::size_t bound = 0;
    const auto addBand = [&](std::vector<PackedJournal::Band>& bands, std::size_t first, std::size_t items,
                             std::size_t bytes) {
        bands.push_back({items, bytes, 0, 0});
        sources.push_back({first, bound});
        bound += ZSTD_compressBound(bytes);
    };
    std::size_t first = 0, items = 0, bytes = 0;
    for (const SavedTile& t : j.tiles) {
        if (items > 0 && bytes + tileBytes(t) > kBand) {
            addBand(p.tileBands, first, items, bytes);
            first += items;
            items = bytes = 0;
        }
        ++items;
        bytes += tileBytes(t);
    }
    if (items > 0) addBand(p.tileBands, first, items, bytes);
    std::size_t rowBytes = 0;
    if (j.replaced) {
        rowBytes = static_cast<std::size_t>(j.replaced->bytesPerLine());
        const auto height = static_cast<std::size_t>(j.replaced->height());
        const std::size_t rowsPerBand = std::max<std::size_t>(1, kBand / rowBytes);
        for (std::size_t y = 0; y < height; y += rowsPerBand) {
            const std::size_t rows = std::min(rowsPerBand, height - y);
            addBand(p.imageBands, y, rows, rows * rowBytes);
        }
    }
    // Room for the worst case; the pages that stay unwritten cost nothing.
    if (roomBytes_ < bound) {
        room_.reset();
        roomBytes_ = 0;
        room_.reset(static_cast<std::byte*>(std::malloc(bound)));
        if (!room_) return std::nullopt;
        roomBytes_ = bound;
    }
    std::byte* const room = room_.get();
    const std::size_t tileBandCount = p.tileBands.size();
    const std::size_t bandCount = tileBandCount + p.imageBands.size();
    const auto* imageBits = j.replaced ? reinterpret_cast<const std::byte*>(j.replaced->constBits()) : nullptr;
    const auto packBand = [&](std::size_t b, Lane& lane) {
        if (abandon && abandon->load(std::memory_order_relaxed)) return false;
        if (!lane.ready()) return false;
        const bool tiles = b < tileBandCount;
        PackedJournal::Band& band = tiles ? p.tileBands[b] : p.imageBands[b - tileBandCount];
        const Source& from = sources[b];
        const void* bits;
        if (tiles) {
            lane.band.clear();
            for (std::size_t i = from.first; i < from.first + band.items; ++i)
                lane.band.insert(lane.band.end(), j.tiles[i].px.begin(), j.tiles[i].px.end());
            bits = lane.band.data();
        } else {
            bits = imageBits + from.first * rowBytes;
        }
        const std::size_t n =
            ZSTD_compress2(lane.cctx, room + from.slot, ZSTD_compressBound(band.bytes), bits, band.bytes);
        if (ZSTD_isError(n)) return false;
        band.frameAt = from.slot;
        band.frameBytes = n;
        return true;
    };
    bool whole = true;
    if (bandCount > 1) {
        if (!helpers_) {
            // The bands of a full-screen journal pack on up to eight threads
            // at once; one core is left to the hand's thread.
            const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            helpers_ = std::make_unique<Helpers>(cores > 2 ? std::min(7u, cores - 2) : 0u);
        }
        whole = helpers_->run(bandCount, packBand, own_);
    } else if (bandCount == 1) {
        whole = runCaught<Lane>(packBand, 0, own_);
    }
    // Room for more than a full-screen journal is not kept.
    const auto letGoOfLargeRoom = [&] {
        if (roomBytes_ > kKeptRoomBytes) {
            room_.reset();
            roomBytes_ = 0;
        }
    };
    if (!whole) {
        letGoOfLargeRoom();
        return std::nullopt;
    }
    // The frames together, in the order of their bands.
    std::size_t at = 0;
    std::size_t total = 0;
    for (const std::vector<PackedJournal::Band>* bands : {&p.tileBands, &p.imageBands})
        for (const PackedJournal::Band& b : *bands) total += b.frameBytes;
    std::unique_ptr<std::byte, PackedJournal::FreeBytes> out(
        static_cast<std::byte*>(std::malloc(std::max<std::size_t>(total, 1))));
    if (!out) {
        letGoOfLargeRoom();
        return std::nullopt;
    }
    for (std::vector<PackedJournal::Band>* bands : {&p.tileBands, &p.imageBands})
        for (PackedJournal::Band& b : *bands) {
            std::memcpy(out.get() + at, room + b.frameAt, b.frameBytes);
            b.frameAt = at;
            at += b.frameBytes;
        }
    letGoOfLargeRoom();

    p.layout = std::move(layout);
    p.frameBytes = at;
    p.frames = std::move(out);
    return p;
}

namespace {

bool unpackBand(ZSTD_DCtx* dctx, void* to, const PackedJournal& p, const PackedJournal::Band& b) {
    if (b.frameAt > p.frameBytes || b.frameBytes > p.frameBytes - b.frameAt) return false;
    const std::size_t n = ZSTD_decompressDCtx(dctx, to, b.bytes, p.frames.get() + b.frameAt, b.frameBytes);
    return !ZSTD_isError(n) && n == b.bytes;
}

std::size_t tileWords(const JournalLayout::Place& at) {
    return static_cast<std::size_t>(at.w) * static_cast<std::size_t>(at.h);
}

}  // namespace

Unpacker::Lane::~Lane() { ZSTD_freeDCtx(dctx); }

bool Unpacker::Lane::ready() {
    if (!dctx) dctx = ZSTD_createDCtx();
    return dctx != nullptr;
}

const std::uint32_t* Unpacker::Lane::tileBand(const PackedJournal& p, const PackedJournal::Band& b) {
    if (!ready() || b.bytes % sizeof(std::uint32_t) != 0) return nullptr;
    band.resize(b.bytes / sizeof(std::uint32_t));
    return unpackBand(dctx, band.data(), p, b) ? band.data() : nullptr;
}

// A band that runs out of memory is a band that did not come back; a round
// of bands must end on every thread either way.
bool Unpacker::runBand(const BandWork& work, std::size_t b, Lane& lane) { return runCaught(work, b, lane); }

// The unpacking threads beside the one that owns the journals.
class Unpacker::Helpers : public BandThreads<Unpacker::Lane> {
public:
    using BandThreads::BandThreads;
};

Unpacker::Unpacker() = default;

Unpacker::~Unpacker() = default;

bool Unpacker::eachBand(std::size_t n, const BandWork& work) {
    if (n > 1 && !helpers_) {
        // The bands of a full-screen journal unpack on up to four threads at once.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        helpers_ = std::make_unique<Helpers>(std::min(3u, cores - 1));
    }
    if (n > 1) return helpers_->run(n, work, own_);
    bool whole = true;
    for (std::size_t b = 0; b < n; ++b) whole = runBand(work, b, own_) && whole;
    return whole;
}

std::optional<QImage> Unpacker::image(const PackedJournal& p) {
    if (!p.layout.replaced) return std::nullopt;
    const ImageShape& shape = *p.layout.replaced;
    QImage image(shape.width, shape.height, shape.format);
    // Out of memory is no damage to the step: it can be put back later.
    if (image.isNull()) throw std::bad_alloc();
    std::vector<std::size_t> at;
    at.reserve(p.imageBands.size());
    std::size_t bytes = 0;
    for (const PackedJournal::Band& b : p.imageBands) {
        at.push_back(bytes);
        bytes += b.bytes;
    }
    if (bytes != static_cast<std::size_t>(image.sizeInBytes())) return std::nullopt;
    auto* bits = reinterpret_cast<std::byte*>(image.bits());
    const bool whole = eachBand(p.imageBands.size(), [&](std::size_t b, Lane& lane) {
        return lane.ready() && unpackBand(lane.dctx, bits + at[b], p, p.imageBands[b]);
    });
    if (!whole) return std::nullopt;
    image.setDotsPerMeterX(shape.dotsPerMeterX);
    image.setDotsPerMeterY(shape.dotsPerMeterY);
    image.setOffset(shape.offset);
    image.setDevicePixelRatio(shape.devicePixelRatio);
    image.setColorSpace(shape.colorSpace);
    for (const auto& [key, value] : shape.text) image.setText(key, value);
    return image;
}

bool Unpacker::exchangeTiles(const PackedJournal& p, const PixelRows& rows, std::vector<SavedTile>& replaced) {
    // The buffers are made here, so that the helpers allocate nothing.
    const std::vector<JournalLayout::Place>& places = p.layout.tiles;
    replaced.clear();
    replaced.reserve(places.size());
    for (const JournalLayout::Place& at : places) {
        replaced.push_back({at.x, at.y, at.w, at.h, {}});
        replaced.back().px.reserve(tileWords(at));
    }
    std::vector<std::size_t> firstTile;
    firstTile.reserve(p.tileBands.size());
    std::size_t tiles = 0;
    for (const PackedJournal::Band& b : p.tileBands) {
        firstTile.push_back(tiles);
        std::size_t words = 0;
        for (std::size_t i = tiles; i < std::min(tiles + b.items, places.size()); ++i) words += tileWords(places[i]);
        if (words * sizeof(std::uint32_t) != b.bytes) return false;
        tiles += b.items;
    }
    if (tiles != places.size()) return false;
    const bool whole = eachBand(p.tileBands.size(), [&](std::size_t b, Lane& lane) {
        const std::uint32_t* words = lane.tileBand(p, p.tileBands[b]);
        if (!words) return false;
        for (std::size_t i = firstTile[b]; i < firstTile[b] + p.tileBands[b].items; ++i) {
            SavedTile& t = replaced[i];
            const auto w = static_cast<std::size_t>(t.w);
            for (int y = 0; y < t.h; ++y) {
                std::uint32_t* r = rows.row(t.y + y) + t.x;
                t.px.insert(t.px.end(), r, r + w);
                std::memcpy(r, words, w * sizeof(std::uint32_t));
                words += w;
            }
        }
        return true;
    });
    if (whole) return true;
    // The tiles of the bands that came back go back to what they held.
    for (const SavedTile& t : replaced) {
        if (t.px.empty()) continue;
        for (int y = 0; y < t.h; ++y)
            std::memcpy(rows.row(t.y + y) + t.x,
                        t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w),
                        static_cast<std::size_t>(t.w) * sizeof(std::uint32_t));
    }
    return false;
}

std::optional<WriteJournal> Unpacker::unpack(const PackedJournal& p) {
    WriteJournal j;
    j.tiles.reserve(p.layout.tiles.size());
    std::size_t tile = 0;
    for (const PackedJournal::Band& b : p.tileBands) {
        const std::uint32_t* words = own_.tileBand(p, b);
        if (!words || tile + b.items > p.layout.tiles.size()) return std::nullopt;
        for (std::size_t i = 0; i < b.items; ++i, ++tile) {
            const JournalLayout::Place& at = p.layout.tiles[tile];
            j.tiles.push_back({at.x, at.y, at.w, at.h, std::vector<std::uint32_t>(words, words + tileWords(at))});
            words += tileWords(at);
        }
    }
    if (tile != p.layout.tiles.size()) return std::nullopt;
    if (p.layout.replaced) {
        j.replaced = image(p);
        if (!j.replaced) return std::nullopt;
    }
    return j;
}

struct JournalPacker::Job {
    WriteJournal journal;
    JournalLayout layout;
    std::optional<PackedJournal> packed;
    std::atomic<bool> abandoned{false};
    // Set by the worker once `packed` is written.
    std::atomic<bool> done{false};
};

JournalPacker::~JournalPacker() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
        if (running_) running_->abandoned.store(true, std::memory_order_relaxed);
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

JournalPacker::Ticket JournalPacker::submit(WriteJournal&& j) {
    auto job = std::make_shared<Job>();
    job->layout = layoutOf(j);
    job->journal = std::move(j);
    {
        std::lock_guard lock(m_);
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had: the journal stays as it is.
                job->done.store(true, std::memory_order_release);
                return job;
            }
        }
        queue_.push_back(job);
    }
    wake_.notify_one();
    return job;
}

bool JournalPacker::finished(const Ticket& t) const { return t->done.load(std::memory_order_acquire); }

JournalPacker::Outcome JournalPacker::collect(Ticket& t) {
    Outcome o{std::move(t->journal), std::move(t->packed)};
    t.reset();
    return o;
}

bool JournalPacker::dequeue(const Ticket& t) {
    auto it = std::find(queue_.begin(), queue_.end(), t);
    if (it == queue_.end()) return false;
    queue_.erase(it);
    return true;
}

WriteJournal JournalPacker::reclaim(Ticket& t) {
    {
        std::unique_lock lock(m_);
        if (!dequeue(t) && running_ == t) {
            t->abandoned.store(true, std::memory_order_relaxed);
            finished_.wait(lock, [&] { return t->done.load(std::memory_order_relaxed); });
        }
    }
    WriteJournal j = std::move(t->journal);
    t.reset();
    return j;
}

WriteJournal JournalPacker::abandon(Ticket& t) {
    WriteJournal j;
    {
        std::lock_guard lock(m_);
        // Still queued or already packed: the worker is done with the journal.
        if (dequeue(t) || running_ != t) j = std::move(t->journal);
        else t->abandoned.store(true, std::memory_order_relaxed);
    }
    t.reset();
    return j;
}

void JournalPacker::waitForAll() {
    std::unique_lock lock(m_);
    finished_.wait(lock, [&] { return queue_.empty() && !running_; });
}

void JournalPacker::wait(const Ticket& t) {
    std::unique_lock lock(m_);
    finished_.wait(lock, [&] { return t->done.load(std::memory_order_relaxed); });
}

// The worker only reads a journal, and only the owner moves it out.
bool JournalPacker::holdsImage(const Ticket& t) { return t->journal.replaced.has_value(); }

void JournalPacker::run() {
    Packer packer;
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        running_ = std::move(queue_.front());
        queue_.pop_front();
        Job& job = *running_;
        lock.unlock();
        std::optional<PackedJournal> packed;
        try {
            if (!job.abandoned.load(std::memory_order_relaxed))
                packed = packer.pack(job.journal, std::move(job.layout), &job.abandoned);
        } catch (const std::bad_alloc&) {
            // Out of memory: the journal stays as it is.
        }
        lock.lock();
        if (!job.abandoned.load(std::memory_order_relaxed)) job.packed = std::move(packed);
        job.done.store(true, std::memory_order_release);
        Ticket finished = std::move(running_);
        running_.reset();
        finished_.notify_all();
        // An abandoned job is the last holder of its journal: freed outside the lock.
        lock.unlock();
        finished.reset();
        packed.reset();  // NOLINT(bugprone-use-after-move): frees what a moved-from or abandoned result holds
        lock.lock();
    }
}

}  // namespace pm
