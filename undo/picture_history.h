#pragma once
// Undo and redo of what user actions did to the picture: the persistent
// image, the background colour and picture, and the image extent. Tool
// settings and the stroke engine's memories are never touched.
//
// A step opens before an action and closes after it. While it is open, the
// surface's write journal copies each tile just before its first write, so a
// step keeps only the tiles the action touched and a mouse move pays one
// check unless it reaches a tile for the first time.
//
// Steps that replaced the whole image or kept every tile of it (a filter's)
// are packed on a worker thread as soon as they close; other tile steps only
// once the newer tile steps hold more than a few tens of megabytes, so that
// stroke after stroke costs no packing. Undo
// and redo unpack a packed step, or take its pixels back from the packer at
// once. The budget counts what the steps hold now, packed or not.
#include "model/painter_state.h"
#include "surface/surface.h"
#include "undo/journal_packer.h"
#include "undo/write_journal.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace pm {

class PictureHistory {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;
    static constexpr std::size_t kMaxSteps = 100;
    // Bytes of tile steps, nearest the present first, that stay unpacked.
    static constexpr std::size_t kUnpackedTileBytes = std::size_t{32} << 20;

    explicit PictureHistory(std::size_t budgetBytes = kDefaultBudget,
                            std::size_t unpackedTileBytes = kUnpackedTileBytes)
        : budget_(budgetBytes), unpackedTileBytes_(unpackedTileBytes) {}
    void setUnpackedTileBytes(std::size_t bytes) { unpackedTileBytes_ = bytes; }

    bool isOpen() const { return open_; }
    // Opens a step unless one is open, or unless steps are switched off.
    void open(Surface& s, const PainterState& st);
    // False with PELUMOVER_NO_UNDO=1 in the environment (read once, for
    // bench/window_moves.sh -U, which weighs undo recording in the real
    // window): no step ever opens, so the journal copies no tile, nothing
    // can be undone and the picture never counts as changed.
    static bool recordsSteps();
    // Closes the open step, if any; it is kept only when it changed the picture,
    // and then the steps that could have been redone are dropped.
    void close(Surface& s, const PainterState& st);

    // Both close an open step first; they return false, and change nothing
    // more, when there is nothing to undo or redo.
    bool undo(Surface& s, PainterState& st);
    bool redo(Surface& s, PainterState& st);

    // Names the picture as the kept steps leave it: each kept step gives it a
    // new name, undoing a step brings back the name from before it and redoing
    // it the step's own. An open step is not counted until it closes; losing
    // the history gives a new name, as the picture is then unknown.
    std::uint64_t pictureState() const { return state_; }

    std::size_t undoSteps() const { return done_.size(); }
    std::size_t redoSteps() const { return undone_.size(); }
    std::size_t bytes() const { return bytes_; }
    // How many steps have been kept since the start, dropped ones included.
    std::size_t recordedSteps() const { return recorded_; }
    // Steps whose pixels are packed now (not those the packer still has).
    std::size_t packedSteps() const;
    // Closes the open step and takes back what it did, as an undo that
    // leaves nothing to redo: for an action that could not be finished.
    void cancelOpen(Surface& s, PainterState& st);
    // Drops every step and closes the open one unkept, freeing what they
    // hold; for when memory runs out even for closing a step.
    void forget(Surface& s);
    // Waits until the packer has done all it was given and takes it in: the
    // history then is as it will stay until the next action, whatever the timing.
    void settle(Surface& s);

private:
    struct Background {
        int backColor = 0;
        std::optional<QImage> picture;
        Num wi, he;
    };
    // A step holds the other side of what it changed: before it is undone,
    // the state before the action; after, the state after it. Its pixels are
    // in one of three places: as the journal kept them, with the packer, or
    // packed.
    struct Step {
        WriteJournal pixels;
        JournalPacker::Ticket packing;
        std::optional<PackedJournal> packed;
        bool packFailed = false;
        Background background;
        std::size_t bytes = 0;
        // The bytes of `pixels`, counted with `bytes`, so that deciding what
        // to pack never walks the tiles of every step again.
        std::size_t pixelBytes = 0;
        // The picture's name on the other side of the step, as pictureState() gives it.
        std::uint64_t otherState = 0;
    };

    // Also counts the step's pixelBytes. The background picture is left
    // out: steps hold it in common, and it is counted once, by holdPicture.
    static std::size_t sizeOf(Step& step);
    // A picture the steps hold counts against the budget once, however many
    // steps hold it, from the first that holds it until the last lets it go.
    void holdPicture(const std::optional<QImage>& picture);
    void releasePicture(const std::optional<QImage>& picture);
    static Background backgroundOf(const Surface& s, const PainterState& st);
    // Puts the journal's pixels in the image and keeps those they replace.
    static void exchangePixels(WriteJournal& j, Surface& s);
    // The same for packed pixels, those replaced going into `replaced`;
    // false, with the image as it was, when they do not come back whole.
    bool putBackPacked(const PackedJournal& p, Surface& s, WriteJournal& replaced);
    void exchangeBackground(Step& step, Surface& s, PainterState& st);
    template <class From, class To>
    bool exchangeLast(From& from, To& to, Surface& s, PainterState& st);
    // Drops the oldest steps over the limits; their buffers go back to the surface.
    void trim(Surface& s);
    void drop(Step& step, Surface& s);
    // Hands the packer the steps that are due.
    void packDue(const Surface& s);
    void pack(Step& step);
    // Takes in the steps the packer has finished.
    void takeInPacked(Surface& s);
    // When the packer still has the whole images of two steps or more:
    // waits for the oldest and takes it in, so that its image serves the
    // step being made.
    void waitForOldestImage(Surface& s);

    JournalPacker packer_;
    Unpacker unpacker_;
    std::size_t budget_;
    std::size_t unpackedTileBytes_;
    std::size_t bytes_ = 0;
    std::size_t recorded_ = 0;
    struct HeldPicture {
        qint64 key;
        std::size_t refs;
    };
    std::vector<HeldPicture> pictures_;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    bool open_ = false;
    Background before_;
    std::uint64_t state_ = 0;
    std::uint64_t lastState_ = 0;
};

}  // namespace pm
