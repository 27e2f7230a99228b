/*
 * Keeps an undo history from what the surface held before an action and what it holds after.
 * open() notes the background and starts the surface's journal; close() takes the journal, drops
 * what changed nothing and pushes the rest as a step. Undo and redo exchange a step's content with
 * the live one and move it to the other list, so one stored copy serves both directions. bytes_
 * sums the steps of both lists, so a step's size comes off before it changes and is added again
 * after.
 */
#include "form/picture_history.h"

#include <algorithm>
#include <cstring>

namespace pm {

namespace {

// Equal values of different kinds count as a change, because undo puts back the whole Num, kind
// included.
bool sameNum(const Num& a, const Num& b) { return a.kind() == b.kind() && a.d() == b.d(); }

bool samePicture(const std::optional<QImage>& a, const std::optional<QImage>& b) {
    if (a.has_value() != b.has_value()) return false;
    // The same picture is the same shared data; a picture read again counts as another.
    return !a || a->cacheKey() == b->cacheKey();
}

std::size_t imageBytes(const std::optional<QImage>& p) { return p ? static_cast<std::size_t>(p->sizeInBytes()) : 0; }

// The saved rows are packed t.w pixels apart while the image's rows have their own stride, so each
// row is compared by itself, at 4 bytes a pixel: a tile at x = 64 starts 256 bytes into the scan
// line.
bool tileUnchanged(const SavedTile& t, const QImage& img) {
    for (int y = 0; y < t.h; ++y)
        if (std::memcmp(t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w),
                        img.constScanLine(t.y + y) + t.x * 4, static_cast<std::size_t>(t.w) * 4) != 0)
            return false;
    return true;
}

}  // namespace

// A picture counts at its full size even when several steps share its data, so the sum can be more
// than the memory really used.
std::size_t PictureHistory::sizeOf(const Step& step) {
    std::size_t n = sizeof(Step) + imageBytes(step.pixels.replaced) + imageBytes(step.background.picture);
    for (const SavedTile& t : step.pixels.tiles) n += sizeof(SavedTile) + t.px.size() * sizeof(std::uint32_t);
    return n;
}

PictureHistory::Background PictureHistory::backgroundOf(const Surface& s, const PainterState& st) {
    return Background{s.backColor(), s.picture(), st.wi, st.he};
}

// A second call while a step is open must leave before_ alone, or the step would lose the
// background from before the action.
void PictureHistory::open(Surface& s, const PainterState& st) {
    if (open_) return;
    open_ = true;
    s.startJournal();
    before_ = backgroundOf(s, st);
}

void PictureHistory::close(Surface& s, const PainterState& st) {
    if (!open_) return;
    open_ = false;
    Step step;
    step.pixels = s.takeJournal();
    // A step whose tiles were all written with what they already held changed
    // nothing; the search stops at the first tile that differs.
    auto& tiles = step.pixels.tiles;
    // The tiles go only when all of them are unchanged; a single differing tile keeps the whole
    // set.
    if (std::all_of(tiles.begin(), tiles.end(), [&](const SavedTile& t) { return tileUnchanged(t, s.image()); })) {
        WriteJournal unused;
        unused.tiles = std::move(tiles);
        tiles.clear();
        s.recycle(std::move(unused));
    }
    const bool backgroundChanged = before_.backColor != s.backColor() || !samePicture(before_.picture, s.picture()) ||
                                   !sameNum(before_.wi, st.wi) || !sameNum(before_.he, st.he);
    // Comparing whole images is the last resort, when nothing else changed.
    const bool imageReplaced = step.pixels.replaced && (backgroundChanged || !tiles.empty() ||
                                                        *step.pixels.replaced != s.image());
    if (!imageReplaced && step.pixels.replaced) {
        WriteJournal unused;
        unused.replaced = std::move(step.pixels.replaced);
        step.pixels.replaced.reset();
        s.recycle(std::move(unused));
    }
    if (!imageReplaced && tiles.empty() && !backgroundChanged) {
        before_ = {};
        return;
    }
    step.background = std::move(before_);
    before_ = {};
    step.bytes = sizeOf(step);

    // The undone steps hold content that fits the picture as it was before this new step, so they
    // can't be redone on top of it.
    for (Step& u : undone_) {
        bytes_ -= u.bytes;
        s.recycle(std::move(u.pixels));
    }
    undone_.clear();
    bytes_ += step.bytes;
    done_.push_back(std::move(step));
    ++recorded_;
    trim(s);
}

void PictureHistory::trim(Surface& s) {
    // The oldest steps go first; the newest is kept even when it alone is over budget.
    while (done_.size() > 1 && (done_.size() > kMaxSteps || bytes_ > budget_)) {
        // With a budget of 256 MiB, three steps of 100 MiB make 300, so one goes and 200 stay.
        bytes_ -= done_.front().bytes;
        s.recycle(std::move(done_.front().pixels));
        done_.pop_front();
    }
}

void PictureHistory::exchange(Step& step, Surface& s, PainterState& st) {
    if (step.pixels.replaced) {
        QImage current = s.image();
        s.replaceImage(*step.pixels.replaced);
        step.pixels.replaced = std::move(current);
    }
    for (SavedTile& t : step.pixels.tiles) {
        PixelRows rows = s.writeRows(QRect(t.x, t.y, t.w, t.h));
        for (int y = 0; y < t.h; ++y) {
            std::uint32_t* r = rows.row(t.y + y) + t.x;
            std::swap_ranges(r, r + t.w, t.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.w));
        }
    }
    // The current background must be taken before the next lines overwrite it, as it becomes the
    // step's other side.
    Background current = backgroundOf(s, st);
    s.restoreBackground(step.background.backColor, std::move(step.background.picture));
    st.wi = step.background.wi;
    st.he = step.background.he;
    step.background = std::move(current);
}

// Undo and redo are the same exchange, from one list of steps to the other.
template <class From, class To>
bool PictureHistory::exchangeLast(From& from, To& to, Surface& s, PainterState& st) {
    // An open step that changed the picture becomes the newest one here: undo then takes back that
    // very step, and redo finds its list emptied and returns false.
    close(s, st);
    if (from.empty()) return false;
    Step step = std::move(from.back());
    from.pop_back();
    bytes_ -= step.bytes;
    exchange(step, s, st);
    // The size is measured again because the pictures swapped in may be larger or smaller than
    // those swapped out.
    step.bytes = sizeOf(step);
    bytes_ += step.bytes;
    to.push_back(std::move(step));
    return true;
}

bool PictureHistory::undo(Surface& s, PainterState& st) { return exchangeLast(done_, undone_, s, st); }
bool PictureHistory::redo(Surface& s, PainterState& st) { return exchangeLast(undone_, done_, s, st); }

}  // namespace pm
