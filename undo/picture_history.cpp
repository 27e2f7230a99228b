#include "undo/picture_history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pm {

namespace {

constexpr std::size_t kImagesInFlight = 2;

bool sameNum(const Num& a, const Num& b) { return a.kind() == b.kind() && a.d() == b.d(); }

bool samePicture(const std::optional<QImage>& a, const std::optional<QImage>& b) {
    if (a.has_value() != b.has_value()) return false;
    // The same picture is the same shared data; a picture read again counts as another.
    return !a || a->cacheKey() == b->cacheKey();
}

std::size_t imageBytes(const std::optional<QImage>& p) { return p ? static_cast<std::size_t>(p->sizeInBytes()) : 0; }

// Two images that share their pixels: held once, however many hold them.
bool samePixels(const std::optional<QImage>& a, const std::optional<QImage>& b) {
    return a && b && a->constBits() == b->constBits();
}

bool tileUnchanged(const SavedTile& t, const QImage& img) {
    for (int y = 0; y < t.h; ++y)
        if (std::memcmp(t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w),
                        img.constScanLine(t.y + y) + t.x * 4, static_cast<std::size_t>(t.w) * 4) != 0)
            return false;
    return true;
}

std::size_t journalBytes(const WriteJournal& j) {
    std::size_t n = imageBytes(j.replaced);
    for (const SavedTile& t : j.tiles) n += sizeof(SavedTile) + t.px.size() * sizeof(std::uint32_t);
    return n;
}

}  // namespace

// A step with the packer keeps the size it had when it was handed over. The
// image a step keeps is often its background picture itself (an opened
// picture the size of the image becomes the image); that picture is counted
// with the others the steps hold. The count kept beside the pixels is
// bookkeeping, not the step's content, and is left out.
std::size_t PictureHistory::sizeOf(Step& step) {
    step.pixelBytes = journalBytes(step.pixels);
    const std::size_t fixed = sizeof(Step) - sizeof(step.pixelBytes);
    if (step.packed) return fixed + step.packed->bytes();
    std::size_t pixels = step.pixelBytes;
    if (samePixels(step.pixels.replaced, step.background.picture)) pixels -= imageBytes(step.pixels.replaced);
    return fixed + pixels;
}

std::size_t PictureHistory::packedSteps() const {
    const auto isPacked = [](const Step& step) { return step.packed.has_value(); };
    return static_cast<std::size_t>(std::count_if(done_.begin(), done_.end(), isPacked) +
                                    std::count_if(undone_.begin(), undone_.end(), isPacked));
}

void PictureHistory::holdPicture(const std::optional<QImage>& picture) {
    if (!picture) return;
    for (HeldPicture& p : pictures_)
        if (p.key == picture->cacheKey()) {
            ++p.refs;
            return;
        }
    pictures_.push_back({picture->cacheKey(), 1});
    bytes_ += imageBytes(picture);
}

void PictureHistory::releasePicture(const std::optional<QImage>& picture) {
    if (!picture) return;
    for (auto p = pictures_.begin(); p != pictures_.end(); ++p)
        if (p->key == picture->cacheKey()) {
            if (--p->refs == 0) {
                bytes_ -= imageBytes(picture);
                pictures_.erase(p);
            }
            return;
        }
}

PictureHistory::Background PictureHistory::backgroundOf(const Surface& s, const PainterState& st) {
    return Background{s.backColor(), s.picture(), st.wi, st.he};
}

bool PictureHistory::recordsSteps() {
    static const bool on = [] {
        const char* v = std::getenv("PELUMOVER_NO_UNDO");
        return !(v && *v == '1');
    }();
    return on;
}

void PictureHistory::open(Surface& s, const PainterState& st) {
    if (open_ || !recordsSteps()) return;
    open_ = true;
    // Steps packed since the last one hand their images to this one.
    takeInPacked(s);
    SurfaceJournal::of(s).start([this, &s] { waitForOldestImage(s); });
    before_ = backgroundOf(s, st);
}

void PictureHistory::close(Surface& s, const PainterState& st) {
    if (!open_) return;
    open_ = false;
    Step step;
    SurfaceJournal& journal = SurfaceJournal::of(s);
    step.pixels = journal.take();
    // A step whose tiles were all written with what they already held changed
    // nothing; the search stops at the first tile that differs.
    auto& tiles = step.pixels.tiles;
    if (std::all_of(tiles.begin(), tiles.end(), [&](const SavedTile& t) { return tileUnchanged(t, s.image()); })) {
        WriteJournal unused;
        unused.tiles = std::move(tiles);
        tiles.clear();
        journal.recycle(std::move(unused));
    }
    const bool backgroundChanged = before_.backColor != s.backColor() || !samePicture(before_.picture, s.picture()) ||
                                   !sameNum(before_.wi, st.wi) || !sameNum(before_.he, st.he);
    // Comparing whole images is the last resort, when nothing else changed.
    const bool imageReplaced =
        step.pixels.replaced && (backgroundChanged || !tiles.empty() || *step.pixels.replaced != s.image());
    if (!imageReplaced && step.pixels.replaced) {
        WriteJournal unused;
        unused.replaced = std::move(step.pixels.replaced);
        step.pixels.replaced.reset();
        journal.recycle(std::move(unused));
    }
    if (!imageReplaced && tiles.empty() && !backgroundChanged) {
        before_ = {};
        return;
    }
    step.background = std::move(before_);
    before_ = {};
    // The picture has changed, whether or not the step can be kept.
    step.otherState = std::exchange(state_, ++lastState_);
    step.bytes = sizeOf(step);
    holdPicture(step.background.picture);

    for (Step& u : undone_) {
        bytes_ -= u.bytes;
        drop(u, s);
    }
    undone_.clear();
    takeInPacked(s);
    bytes_ += step.bytes;
    done_.push_back(std::move(step));
    ++recorded_;
    trim(s);
}

void PictureHistory::cancelOpen(Surface& s, PainterState& st) {
    const std::size_t before = recorded_;
    close(s, st);
    if (recorded_ == before || !exchangeLast(done_, undone_, s, st)) return;
    bytes_ -= undone_.back().bytes;
    drop(undone_.back(), s);
    undone_.pop_back();
}

void PictureHistory::forget(Surface& s) {
    // What an open or unfinished step did is in the picture but in no step.
    state_ = ++lastState_;
    if (open_) {
        open_ = false;
        SurfaceJournal::of(s).take();
    }
    before_ = {};
    const auto let = [&](Step& step) {
        if (step.packing) packer_.abandon(step.packing);
    };
    for (Step& step : done_) let(step);
    for (Step& step : undone_) let(step);
    done_.clear();
    undone_.clear();
    pictures_.clear();
    bytes_ = 0;
}

void PictureHistory::drop(Step& step, Surface& s) {
    releasePicture(step.background.picture);
    // The buffers of a dropped step serve the next steps instead of being freed.
    SurfaceJournal::of(s).recycle(step.packing ? packer_.abandon(step.packing) : std::move(step.pixels));
}

void PictureHistory::trim(Surface& s) {
    // The oldest steps go first; the newest is kept even when it alone is over budget.
    const auto dropOldest = [&] {
        bytes_ -= done_.front().bytes;
        drop(done_.front(), s);
        done_.pop_front();
    };
    while (done_.size() > kMaxSteps) dropOldest();
    packDue(s);
    // Over budget, the steps still with the packer are waited for, so that
    // what is dropped never depends on how far it got.
    if (bytes_ > budget_) settle(s);
    while (done_.size() > 1 && bytes_ > budget_) dropOldest();
}

void PictureHistory::pack(Step& step) {
    if (step.packing || step.packed || step.packFailed || !packable(step.pixels)) return;
    // An image that is the background picture itself stays held by it: packing would free nothing.
    if (samePixels(step.pixels.replaced, step.background.picture)) return;
    step.packing = packer_.submit(std::move(step.pixels));
    step.pixels = {};
}

void PictureHistory::packDue(const Surface& s) {
    std::size_t unpackedTiles = 0;
    bool windowFull = false;
    // Tiles are kept once each, so a step with this many kept every tile.
    constexpr int kTile = SurfaceJournal::kTile;
    const std::size_t everyTile = static_cast<std::size_t>((s.width() + kTile - 1) / kTile) *
                                  static_cast<std::size_t>((s.height() + kTile - 1) / kTile);
    const auto due = [&](Step& step) {
        if (step.packing || step.packed) return;
        if (step.pixels.replaced || step.pixels.tiles.size() == everyTile) {
            pack(step);
            return;
        }
        if (step.pixels.tiles.empty()) return;
        const std::size_t n = step.pixelBytes;
        if (!windowFull && unpackedTiles + n <= unpackedTileBytes_) {
            unpackedTiles += n;
            return;
        }
        windowFull = true;
        pack(step);
    };
    // Nearest the present first, on both sides of it.
    for (std::size_t i = 0; i < std::max(done_.size(), undone_.size()); ++i) {
        if (i < done_.size()) due(done_[done_.size() - 1 - i]);
        if (i < undone_.size()) due(undone_[undone_.size() - 1 - i]);
    }
}

void PictureHistory::takeInPacked(Surface& s) {
    const auto takeIn = [&](Step& step) {
        if (!step.packing || !packer_.finished(step.packing)) return;
        JournalPacker::Outcome out = packer_.collect(step.packing);
        bytes_ -= step.bytes;
        if (out.packed) {
            step.packed = std::move(out.packed);
            SurfaceJournal::of(s).recycle(std::move(out.journal));
        } else {
            step.pixels = std::move(out.journal);
            step.packFailed = true;
        }
        step.bytes = sizeOf(step);
        bytes_ += step.bytes;
    };
    for (Step& step : done_) takeIn(step);
    for (Step& step : undone_) takeIn(step);
}

// Back to back, a whole-image step would otherwise fault in a new image
// while the packer's threads finish one within a fraction of that time.
// With fewer images in flight than kImagesInFlight, the step takes new
// memory instead: the packer then has the next image to pack while this
// step is made.
void PictureHistory::waitForOldestImage(Surface& s) {
    Step* oldest = nullptr;
    std::size_t inFlight = 0;
    const auto count = [&](auto& steps) {
        for (Step& step : steps)
            if (step.packing && JournalPacker::holdsImage(step.packing)) {
                if (!oldest) oldest = &step;
                ++inFlight;
            }
    };
    count(done_);
    count(undone_);
    if (inFlight < kImagesInFlight) return;
    packer_.wait(oldest->packing);
    takeInPacked(s);
}

void PictureHistory::settle(Surface& s) {
    packer_.waitForAll();
    takeInPacked(s);
}

void PictureHistory::exchangePixels(WriteJournal& j, Surface& s) {
    if (j.replaced) {
        QImage current = s.image();
        s.replaceImage(*j.replaced);
        j.replaced = std::move(current);
    }
    for (SavedTile& t : j.tiles) {
        PixelRows rows = s.writeRows(QRect(t.x, t.y, t.w, t.h));
        for (int y = 0; y < t.h; ++y) {
            std::uint32_t* r = rows.row(t.y + y) + t.x;
            std::swap_ranges(r, r + t.w, t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w));
        }
    }
}

bool PictureHistory::putBackPacked(const PackedJournal& p, Surface& s, WriteJournal& replaced) {
    if (p.layout.replaced) {
        std::optional<QImage> image = unpacker_.image(p);
        if (!image) return false;
        replaced.replaced = s.image();
        s.replaceImage(*image);
    }
    if (p.layout.tiles.empty()) return true;
    // Each tile marked for repainting, as the journal's own tiles are.
    PixelRows rows = s.writeRows(QRect());
    for (const JournalLayout::Place& at : p.layout.tiles) rows = s.writeRows(QRect(at.x, at.y, at.w, at.h));
    if (unpacker_.exchangeTiles(p, rows, replaced.tiles)) return true;
    replaced.tiles.clear();
    if (replaced.replaced) s.replaceImage(*replaced.replaced);
    return false;
}

void PictureHistory::exchangeBackground(Step& step, Surface& s, PainterState& st) {
    Background current = backgroundOf(s, st);
    holdPicture(current.picture);
    releasePicture(step.background.picture);
    s.restoreBackground(step.background.backColor, std::move(step.background.picture));
    st.wi = step.background.wi;
    st.he = step.background.he;
    step.background = std::move(current);
}

// Undo and redo are the same exchange, from one list of steps to the other.
template <class From, class To>
bool PictureHistory::exchangeLast(From& from, To& to, Surface& s, PainterState& st) {
    close(s, st);
    if (from.empty()) return false;
    Step step = std::move(from.back());
    from.pop_back();
    bytes_ -= step.bytes;
    // Pixels still with the packer come back as they were, at once, even
    // when it has just packed them.
    if (step.packing) step.pixels = packer_.reclaim(step.packing);
    // The exchange stops before it changes anything when memory runs out:
    // the step goes back where it was.
    const auto putBack = [&] {
        bytes_ += step.bytes;
        from.push_back(std::move(step));
    };
    try {
        takeInPacked(s);
        if (step.packed) {
            WriteJournal replaced;
            if (!putBackPacked(*step.packed, s, replaced)) {
                // Neither this step nor those before it can be put back now.
                for (Step& lost : from) {
                    bytes_ -= lost.bytes;
                    drop(lost, s);
                }
                from.clear();
                return false;
            }
            step.packed.reset();
            step.pixels = std::move(replaced);
        } else {
            exchangePixels(step.pixels, s);
        }
    } catch (const std::bad_alloc&) {
        putBack();
        throw;
    }
    step.packFailed = false;
    exchangeBackground(step, s, st);
    std::swap(state_, step.otherState);
    step.bytes = sizeOf(step);
    bytes_ += step.bytes;
    to.push_back(std::move(step));
    packDue(s);
    return true;
}

bool PictureHistory::undo(Surface& s, PainterState& st) { return exchangeLast(done_, undone_, s, st); }
bool PictureHistory::redo(Surface& s, PainterState& st) { return exchangeLast(undone_, done_, s, st); }

}  // namespace pm
