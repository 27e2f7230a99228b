#pragma once
// Undo and redo of what user actions did to the picture: the persistent
// image, the background colour and picture, and the image extent. Tool
// settings and the stroke engine's memories are never touched.
//
// A step opens before an action and closes after it. While it is open, the
// surface's write journal copies each tile just before its first write, so a
// step keeps only the tiles the action touched and a mouse move pays one
// check unless it reaches a tile for the first time.
#include "model/painter_state.h"
#include "surface/surface.h"

#include <QImage>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace pm {

class PictureHistory {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;
    static constexpr std::size_t kMaxSteps = 100;

    explicit PictureHistory(std::size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

    bool isOpen() const { return open_; }
    // Opens a step unless one is open.
    void open(Surface& s, const PainterState& st);
    // Closes the open step, if any; it is kept only when it changed the picture,
    // and then the steps that could have been redone are dropped.
    void close(Surface& s, const PainterState& st);

    // Both close an open step first; they return false, and change nothing
    // more, when there is nothing to undo or redo.
    bool undo(Surface& s, PainterState& st);
    bool redo(Surface& s, PainterState& st);

    std::size_t undoSteps() const { return done_.size(); }
    std::size_t redoSteps() const { return undone_.size(); }
    std::size_t bytes() const { return bytes_; }
    // How many steps have been kept since the start, dropped ones included.
    std::size_t recordedSteps() const { return recorded_; }

private:
    struct Background {
        int backColor = 0;
        std::optional<QImage> picture;
        Num wi, he;
    };
    // A step holds the other side of what it changed: before it is undone,
    // the state before the action; after, the state after it.
    struct Step {
        WriteJournal pixels;
        Background background;
        std::size_t bytes = 0;
    };

    static std::size_t sizeOf(const Step& step);
    static Background backgroundOf(const Surface& s, const PainterState& st);
    static void exchange(Step& step, Surface& s, PainterState& st);
    template <class From, class To>
    bool exchangeLast(From& from, To& to, Surface& s, PainterState& st);
    // Drops the oldest steps over the limits; their buffers go back to the surface.
    void trim(Surface& s);

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::size_t recorded_ = 0;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    bool open_ = false;
    Background before_;
};

}  // namespace pm
