// The surface's write journal: tiles kept as they were before their first
// write, taken from the shadow's copies where it has them.
#include "undo/write_journal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <QColorSpace>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace pm {

namespace {

// The most tiles a journal's list is made room for in advance: more than
// strokes keep, few enough that the room a step holds without counting it
// stays small.
constexpr std::size_t kTileListRoom = 1024;

// Whether `copy`, once it holds the pixels of `img`, stands for it in every
// respect undo can bring back (takeSpareImage has matched the rest).
bool keepsEverything(const QImage& copy, const QImage& img) {
    return copy.offset() == img.offset() && copy.colorSpace() == img.colorSpace() &&
           copy.bytesPerLine() == img.bytesPerLine();
}

// Copies the pixels of `from` into `to`, of the same shape, writing `to`
// with streaming stores where it can: they neither read the lines they
// write nor keep them in the cache.
void streamCopy(QImage& to, const QImage& from) {
    const std::uint8_t* src = from.constBits();
    std::uint8_t* dst = to.bits();
    const auto bytes = static_cast<std::size_t>(from.sizeInBytes());
#if defined(__x86_64__) || defined(__i386__)
    if (reinterpret_cast<std::uintptr_t>(dst) % 16 == 0) {
        constexpr std::size_t kStep = 64;
        const std::size_t whole = bytes / kStep * kStep;
        for (std::size_t i = 0; i < whole; i += kStep) {
            const auto* s = reinterpret_cast<const __m128i*>(src + i);
            auto* d = reinterpret_cast<__m128i*>(dst + i);
            const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2),
                          e = _mm_loadu_si128(s + 3);
            _mm_stream_si128(d, a);
            _mm_stream_si128(d + 1, b);
            _mm_stream_si128(d + 2, c);
            _mm_stream_si128(d + 3, e);
        }
        // The streamed lines reach memory before anyone can read them.
        _mm_sfence();
        std::memcpy(dst + whole, src + whole, bytes - whole);
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

}  // namespace

SurfaceJournal& SurfaceJournal::of(Surface& s) {
    if (auto* j = dynamic_cast<SurfaceJournal*>(s.writeWatcher())) return *j;
    auto made = std::make_unique<SurfaceJournal>(s);
    SurfaceJournal& j = *made;
    s.setWriteWatcher(std::move(made));
    return j;
}

SurfaceJournal::~SurfaceJournal() { shadow_.stop(); }

void SurfaceJournal::start(std::function<void()> findSpare) {
    findSpare_ = std::move(findSpare);
    w_ = s_.width();
    h_ = s_.height();
    tilesX_ = (w_ + kTile - 1) / kTile;
    const int tilesY = (h_ + kTile - 1) / kTile;
    tileSaved_.assign(static_cast<std::size_t>(tilesX_) * static_cast<std::size_t>(tilesY), 0);
    kept_ = {};
    kept_.tiles = std::exchange(spareTileList_, {});
    // Without a dropped list, room for as many tiles as the last journal kept.
    kept_.tiles.reserve(std::min(lastTileCount_, kTileListRoom));
    on_ = true;
    shadow_.stepOpened();
    updateWatching();
}

WriteJournal SurfaceJournal::take() {
    on_ = false;
    findSpare_ = nullptr;
    WriteJournal j = std::move(kept_);
    kept_ = {};
    lastTileCount_ = j.tiles.size();
    // What this journal wrote is copied again while the hand moves on.
    const QImage& img = s_.image();
    shadow_.refresh(img.constBits(), img.bytesPerLine(), img.width(), img.height());
    updateWatching();
    return j;
}

void SurfaceJournal::beforeWrite(int x0, int y0, int x1, int y1) {
    if (on_) saveTiles(x0, y0, x1, y1);
    else letGoTiles(x0, y0, x1, y1);
    updateWatching();
}

void SurfaceJournal::beforeRepaint() {
    if (on_) keepWholeImage(false);
    shadow_.letGoAll();
    updateWatching();
}

void SurfaceJournal::beforeReplace() {
    if (on_ && !kept_.replaced) {
        // The old image is kept whole; nothing more need be saved of the new one.
        kept_.replaced = s_.image();
        kept_.tiles.clear();
        on_ = false;
    }
    shadow_.letGoAll();
    updateWatching();
}

void SurfaceJournal::beforeRowsMove() {
    shadow_.letGoAll();
    updateWatching();
}

void SurfaceJournal::keepWholeImage(bool keepPixels) {
    // A first write over the whole image keeps the image itself, and undo
    // swaps it back without copying. The image written from here on is a
    // copy of it, or, when the write replaces every pixel, a fresh one.
    const QImage& img = s_.image();
    const int w = img.width(), h = img.height();
    if (!on_ || !kept_.tiles.empty()) {
        saveTiles(0, 0, w - 1, h - 1);
        return;
    }
    shadow_.letGoAll();
    on_ = false;
    QImage buffer;
    bool spare = takeSpareImage(buffer);
    if (!spare && findSpare_) {
        std::exchange(findSpare_, nullptr)();
        spare = takeSpareImage(buffer);
    }
    if (spare && keepPixels && img.isDetached() && keepsEverything(buffer, img)) {
        // The image stays and is written in place, where the cache has it;
        // the spare takes its copy and is kept. Streaming stores need not
        // read the spare first, whose lines the packer's threads last read.
        streamCopy(buffer, img);
        kept_.replaced = std::move(buffer);
        writeIn(s_, QImage());
        return;
    }
    kept_.replaced = img;
    if (spare) {
        if (keepPixels) {
            const std::uint8_t* from = img.constBits();
            std::uint8_t* to = buffer.bits();
            const std::ptrdiff_t fromStride = img.bytesPerLine(), toStride = buffer.bytesPerLine();
            for (int y = 0; y < h; ++y)
                std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(w) * 4);
        }
    } else if (!keepPixels) {
        QImage fresh(w, h, img.format());
        fresh.setDotsPerMeterX(img.dotsPerMeterX());
        fresh.setDotsPerMeterY(img.dotsPerMeterY());
        buffer = std::move(fresh);
    }
    writeIn(s_, std::move(buffer));
}

bool SurfaceJournal::takeSpareImage(QImage& into) {
    const QImage& img = s_.image();
    while (!spareImages_.empty()) {
        QImage spare = std::move(spareImages_.back());
        spareImages_.pop_back();
        // Only a buffer of the very same shape that nothing else holds can
        // stand in for the image without a copy; one of another shape is let go.
        if (spare.size() != img.size() || spare.format() != img.format() ||
            spare.devicePixelRatio() != img.devicePixelRatio() || !spare.textKeys().isEmpty() ||
            !img.textKeys().isEmpty() || !spare.isDetached())
            continue;
        if (spare.dotsPerMeterX() != img.dotsPerMeterX()) spare.setDotsPerMeterX(img.dotsPerMeterX());
        if (spare.dotsPerMeterY() != img.dotsPerMeterY()) spare.setDotsPerMeterY(img.dotsPerMeterY());
        into = std::move(spare);
        return true;
    }
    return false;
}

QImage SurfaceJournal::spareImage() {
    QImage spare;
    if (!takeSpareImage(spare) && findSpare_) {
        std::exchange(findSpare_, nullptr)();
        takeSpareImage(spare);
    }
    return spare;
}

void SurfaceJournal::recycle(WriteJournal&& j) {
    shadow_.putSpares(j.tiles);
    if (j.tiles.capacity() > spareTileList_.capacity() && j.tiles.capacity() <= kTileListRoom) {
        j.tiles.clear();
        spareTileList_ = std::move(j.tiles);
    }
    const QImage& img = s_.image();
    if (j.replaced && j.replaced->isDetached() && j.replaced->size() == img.size() &&
        j.replaced->format() == img.format()) {
        // Spares of a size the image no longer has are of no use.
        std::erase_if(spareImages_, [&](const QImage& spare) { return spare.size() != img.size(); });
        if (spareImages_.size() < kSpareImages) spareImages_.push_back(std::move(*j.replaced));
    }
    j = {};
}

void SurfaceJournal::saveTiles(int x0, int y0, int x1, int y1) {
    // The image keeps the size it had at the start while the journal runs.
    const int w = w_, h = h_;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    if (x0 > x1 || y0 > y1) return;
    const int tx0 = x0 / kTile, tx1 = x1 / kTile, ty0 = y0 / kTile, ty1 = y1 / kTile;
    // A first write that reaches every tile (a filter's box leaves out the
    // first row and column) would keep the whole image tile by tile: one
    // copy of the image is cheaper, and is packed as one. Not when the tile
    // copier has most tiles copied already: taking its copies costs nothing.
    const bool wholeBox = x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1;
    const bool everyTile = tx0 == 0 && ty0 == 0 && tx1 == (w - 1) / kTile && ty1 == (h - 1) / kTile;
    if (kept_.tiles.empty() && (wholeBox || (everyTile && 2 * shadow_.freshTiles() < (tx1 + 1) * (ty1 + 1)))) {
        keepWholeImage(true);
        return;
    }
    const QImage& img = s_.image();
    const std::uint8_t* bits = img.constBits();
    const std::ptrdiff_t stride = img.bytesPerLine();
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::uint8_t& saved = tileSaved_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_) +
                                             static_cast<std::size_t>(tx)];
            if (saved) continue;
            SavedTile t{tx * kTile, ty * kTile, std::min(kTile, w - tx * kTile), std::min(kTile, h - ty * kTile), {}};
            // The shadow's copy when it has one; else a buffer it hands
            // back, or a new one, filled here.
            if (!shadow_.take(tx, ty, t.px)) {
                if (t.px.capacity() < TileShadow::kTileWords) t.px.reserve(TileShadow::kTileWords);
                TileShadow::copyTile(t.px, bits, stride, t.x, t.y, t.w, t.h);
            }
            kept_.tiles.push_back(std::move(t));
            // Only once it is in the list: a buffer or list that cannot grow
            // throws before, and the write that needed the tile is not made.
            saved = 1;
        }
    }
}

void SurfaceJournal::letGoTiles(int x0, int y0, int x1, int y1) {
    const int w = s_.width(), h = s_.height();
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    if (x0 > x1 || y0 > y1) return;
    shadow_.letGo(x0 / kTile, y0 / kTile, x1 / kTile, y1 / kTile);
}

}  // namespace pm
