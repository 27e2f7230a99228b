// The surface's write journal: tiles kept as they were before their first
// write, taken from the shadow's copies where it has them.
#include "surface/surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pm {

namespace {

// The most tiles a journal's list is made room for in advance: more than
// strokes keep, few enough that the room a step holds without counting it
// stays small.
constexpr std::size_t kTileListRoom = 1024;

}  // namespace

Surface::~Surface() { jr_.shadow.stop(); }

void Surface::startJournal() {
    jr_.tilesX = (w_ + kJournalTile - 1) / kJournalTile;
    const int tilesY = (h_ + kJournalTile - 1) / kJournalTile;
    jr_.tileSaved.assign(static_cast<std::size_t>(jr_.tilesX) * static_cast<std::size_t>(tilesY), 0);
    jr_.kept = {};
    jr_.kept.tiles = std::exchange(jr_.spareTileList, {});
    // Without a dropped list, room for as many tiles as the last journal kept.
    jr_.kept.tiles.reserve(std::min(jr_.lastTileCount, kTileListRoom));
    jr_.on = true;
    jr_.shadow.stepOpened();
}

WriteJournal Surface::takeJournal() {
    jr_.on = false;
    WriteJournal j = std::move(jr_.kept);
    jr_.kept = {};
    jr_.lastTileCount = j.tiles.size();
    // What this journal wrote is copied again while the hand moves on.
    jr_.shadow.refresh(img_.constBits(), img_.bytesPerLine(), w_, h_);
    return j;
}

void Surface::journalWholeImage(bool keepPixels) {
    // A first write over the whole image keeps the image itself, and undo
    // swaps it back without copying. The image written from here on is a
    // copy of it, or, when the write replaces every pixel, a fresh one.
    if (!jr_.on || !jr_.kept.tiles.empty()) {
        saveTiles(0, 0, w_ - 1, h_ - 1);
        return;
    }
    letGoImage();
    jr_.kept.replaced = img_;
    jr_.on = false;
    QImage spare;
    if (takeSpareImage(spare)) {
        if (keepPixels) {
            const std::uint8_t* from = img_.constBits();
            std::uint8_t* to = spare.bits();
            const std::ptrdiff_t fromStride = img_.bytesPerLine(), toStride = spare.bytesPerLine();
            for (int y = 0; y < h_; ++y)
                std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(w_) * 4);
        }
        img_ = std::move(spare);
    } else if (!keepPixels) {
        QImage fresh(w_, h_, img_.format());
        fresh.setDotsPerMeterX(img_.dotsPerMeterX());
        fresh.setDotsPerMeterY(img_.dotsPerMeterY());
        img_ = std::move(fresh);
    }
    beginWrite();
}

bool Surface::takeSpareImage(QImage& into) {
    if (jr_.spareImage.isNull()) return false;
    QImage spare = std::exchange(jr_.spareImage, QImage());
    // Only a buffer of the very same shape that nothing else holds can stand
    // in for the image without a copy.
    if (spare.size() != img_.size() || spare.format() != img_.format() ||
        spare.devicePixelRatio() != img_.devicePixelRatio() || !spare.textKeys().isEmpty() ||
        !img_.textKeys().isEmpty() || !spare.isDetached())
        return false;
    if (spare.dotsPerMeterX() != img_.dotsPerMeterX()) spare.setDotsPerMeterX(img_.dotsPerMeterX());
    if (spare.dotsPerMeterY() != img_.dotsPerMeterY()) spare.setDotsPerMeterY(img_.dotsPerMeterY());
    into = std::move(spare);
    return true;
}

void Surface::recycle(WriteJournal&& j) {
    jr_.shadow.putSpares(j.tiles);
    if (j.tiles.capacity() > jr_.spareTileList.capacity() && j.tiles.capacity() <= kTileListRoom) {
        j.tiles.clear();
        jr_.spareTileList = std::move(j.tiles);
    }
    if (j.replaced && j.replaced->isDetached() && j.replaced->size() == img_.size() &&
        j.replaced->format() == img_.format())
        jr_.spareImage = std::move(*j.replaced);
    j = {};
}

void Surface::saveTiles(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_ - 1);
    y1 = std::min(y1, h_ - 1);
    if (x0 > x1 || y0 > y1) return;
    if (jr_.kept.tiles.empty() && x0 == 0 && y0 == 0 && x1 == w_ - 1 && y1 == h_ - 1) {
        journalWholeImage(true);
        return;
    }
    const int tx0 = x0 / kJournalTile, tx1 = x1 / kJournalTile, ty0 = y0 / kJournalTile, ty1 = y1 / kJournalTile;
    const std::uint8_t* bits = img_.constBits();
    const std::ptrdiff_t stride = img_.bytesPerLine();
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::uint8_t& saved = jr_.tileSaved[static_cast<std::size_t>(ty) * static_cast<std::size_t>(jr_.tilesX) +
                                                static_cast<std::size_t>(tx)];
            if (saved) continue;
            saved = 1;
            SavedTile t{tx * kJournalTile,
                        ty * kJournalTile,
                        std::min(kJournalTile, w_ - tx * kJournalTile),
                        std::min(kJournalTile, h_ - ty * kJournalTile),
                        {}};
            // The shadow's copy when it has one; else a buffer it hands
            // back, or a new one, filled here.
            if (!jr_.shadow.take(tx, ty, t.px)) {
                if (t.px.capacity() < TileShadow::kTileWords) t.px.reserve(TileShadow::kTileWords);
                TileShadow::copyTile(t.px, bits, stride, t.x, t.y, t.w, t.h);
            }
            jr_.kept.tiles.push_back(std::move(t));
        }
    }
}

void Surface::letGoTiles(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_ - 1);
    y1 = std::min(y1, h_ - 1);
    if (x0 > x1 || y0 > y1) return;
    jr_.shadow.letGo(x0 / kJournalTile, y0 / kJournalTile, x1 / kJournalTile, y1 / kJournalTile);
}

}  // namespace pm
