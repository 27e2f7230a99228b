// The surface's write journal: tiles copied before their first write.
#include "surface/surface.h"

#include <algorithm>
#include <cstring>

namespace pm {

void Surface::startJournal() {
    tilesX_ = (w_ + kJournalTile - 1) / kJournalTile;
    const int tilesY = (h_ + kJournalTile - 1) / kJournalTile;
    tileSaved_.assign(static_cast<std::size_t>(tilesX_) * static_cast<std::size_t>(tilesY), 0);
    journal_ = {};
    journalOn_ = true;
}

WriteJournal Surface::takeJournal() {
    journalOn_ = false;
    WriteJournal j = std::move(journal_);
    journal_ = {};
    return j;
}

void Surface::journalWholeImage(bool keepPixels) {
    // A first write over the whole image keeps the image itself, and undo
    // swaps it back without copying. The image written from here on is a
    // copy of it, or, when the write replaces every pixel, a fresh one.
    if (!journalOn_ || !journal_.tiles.empty()) {
        saveTiles(0, 0, w_ - 1, h_ - 1);
        return;
    }
    journal_.replaced = img_;
    journalOn_ = false;
    if (!keepPixels) {
        QImage fresh(w_, h_, img_.format());
        fresh.setDotsPerMeterX(img_.dotsPerMeterX());
        fresh.setDotsPerMeterY(img_.dotsPerMeterY());
        img_ = std::move(fresh);
    }
    beginWrite();
}

void Surface::saveTiles(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_ - 1);
    y1 = std::min(y1, h_ - 1);
    if (x0 > x1 || y0 > y1) return;
    if (journal_.tiles.empty() && x0 == 0 && y0 == 0 && x1 == w_ - 1 && y1 == h_ - 1) {
        journalWholeImage(true);
        return;
    }
    const int tx0 = x0 / kJournalTile, tx1 = x1 / kJournalTile, ty0 = y0 / kJournalTile, ty1 = y1 / kJournalTile;
    const std::uint8_t* bits = img_.constBits();
    const std::ptrdiff_t stride = img_.bytesPerLine();
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::uint8_t& saved = tileSaved_[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_) + static_cast<std::size_t>(tx)];
            if (saved) continue;
            saved = 1;
            SavedTile t{tx * kJournalTile, ty * kJournalTile, std::min(kJournalTile, w_ - tx * kJournalTile),
                        std::min(kJournalTile, h_ - ty * kJournalTile), {}};
            t.px.resize(static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h));
            for (int y = 0; y < t.h; ++y)
                std::memcpy(t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w),
                            bits + (t.y + y) * stride + t.x * 4, static_cast<std::size_t>(t.w) * 4);
            journal_.tiles.push_back(std::move(t));
        }
    }
}

}  // namespace pm
