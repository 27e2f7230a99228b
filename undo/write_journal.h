#pragma once
// The write journal of a surface: while it runs, each tile of the image is
// kept once, as it was just before the first write that touches it, so that
// what an action changed can be put back. Moves that write no new tile pay
// one check. Between journals a worker thread copies the tiles the last one
// wrote (the tile shadow), so that the next one mostly takes those copies
// instead of copying on the move.
#include "surface/surface.h"
#include "undo/tile_shadow.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pm {

// A tile of the image as it was before the first write that touched it.
struct SavedTile {
    int x, y, w, h;
    std::vector<std::uint32_t> px;  // w * h words, row after row
};

// What the write journal kept: the tiles, or the whole image when it was
// replaced by one of another size.
struct WriteJournal {
    std::vector<SavedTile> tiles;
    std::optional<QImage> replaced;
};

class SurfaceJournal final : public WriteWatcher {
public:
    static constexpr int kTile = TileShadow::kTile;

    // The journal of this surface, made and handed to it the first time;
    // it lives as long as the surface, and a copy of the surface has none.
    static SurfaceJournal& of(Surface& s);

    explicit SurfaceJournal(Surface& s) : s_(s) {}
    // Stops the shadow's worker.
    ~SurfaceJournal() override;

    // Starts a journal. A whole-image keep that finds no spare image asks
    // `findSpare`, when given, once, to hand one back (through recycle)
    // before it takes new memory; it is let go when the journal is taken.
    void start(std::function<void()> findSpare = {});
    // Stops the journal and hands over what it kept; the tiles written since
    // the last journal closed are queued for the worker to copy.
    WriteJournal take();
    // Takes back what a journal kept once it is no longer wanted, so that
    // later journals reuse its tile buffers and its image instead of fresh
    // memory (whose first touch costs a page fault per 4 KB).
    void recycle(WriteJournal&& j);

    // For tests: waits until the worker has copied every tile queued for it;
    // while held, the worker copies nothing and queued tiles stay queued;
    // how many tiles have a copy that the next journal can take.
    void settleShadow() { shadow_.settle(); }
    void holdShadow(bool on) { shadow_.hold(on); }
    int freshShadowTiles() { return shadow_.freshTiles(); }

    void beforeWrite(int x0, int y0, int x1, int y1) override;
    void beforeRepaint() override;
    void beforeReplace() override;
    void beforeRowsMove() override;
    QImage spareImage() override;

private:
    // Writes are to be told while the journal runs, or while the shadow has
    // copies a write would make stale.
    void updateWatching() { watching_ = on_ || !shadow_.allLoose(); }
    void saveTiles(int x0, int y0, int x1, int y1);
    // A write outside a journal: the shadow's copies of these tiles go stale.
    void letGoTiles(int x0, int y0, int x1, int y1);
    void keepWholeImage(bool keepPixels);
    bool takeSpareImage(QImage& into);

    Surface& s_;
    bool on_ = false;
    int w_ = 0, h_ = 0;  // the image's size when the journal started
    int tilesX_ = 0;
    std::vector<std::uint8_t> tileSaved_;
    WriteJournal kept_;
    std::function<void()> findSpare_;
    // The tile list of a dropped journal, emptied: the next journal grows
    // into it instead of reallocating on the move.
    std::vector<SavedTile> spareTileList_;
    std::size_t lastTileCount_ = 0;
    // Images of dropped or packed journals, of the current size, each
    // touched already: a whole-image step takes one instead of fresh memory.
    // A few, so that steps coming faster than the packer still find one.
    // Spare tiles are kept by the shadow, whose worker fills them.
    static constexpr std::size_t kSpareImages = 2;
    std::vector<QImage> spareImages_;
    TileShadow shadow_;
};

}  // namespace pm
