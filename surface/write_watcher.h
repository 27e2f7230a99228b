#pragma once
// What the surface tells the one that keeps track of its writes (the undo
// journal, in a layer above): before a write to a box, before the whole
// image is painted anew or replaced, and before its rows change buffer.
#include <QImage>

namespace pm {

class Surface;

class WriteWatcher {
public:
    WriteWatcher() = default;
    WriteWatcher(const WriteWatcher&) = delete;
    WriteWatcher& operator=(const WriteWatcher&) = delete;
    virtual ~WriteWatcher() = default;

    // Whether writes to boxes are to be told now. The surface reads this
    // inline on every write, so that a write nobody needs to hear of costs
    // one check and no call.
    bool watchingWrites() const { return watching_; }
    // Before a write to the box (x0, y0) - (x1, y1), corners included and
    // not yet clipped to the image; only while watchingWrites().
    virtual void beforeWrite(int x0, int y0, int x1, int y1) = 0;
    // Before every pixel is painted anew with the background.
    virtual void beforeRepaint() = 0;
    // Before another image takes the image's place.
    virtual void beforeReplace() = 0;
    // Before the image's pixels move to another buffer: rows taken from the
    // old one are no longer the image's.
    virtual void beforeRowsMove() = 0;
    // An image of the image's very size and format that nothing else holds
    // and whose pixels are of no use, for an action that writes every pixel
    // of a new image; a null image when the watcher has none to give.
    virtual QImage spareImage() { return {}; }

protected:
    // Kept up to date by the watcher.
    bool watching_ = false;
    // For a watcher that keeps the image itself before a write over all of
    // it: the surface writes on in `buffer`, an image of the same size and
    // format, or, given a null image, in its own image, no longer shared
    // with the copy the watcher keeps.
    static void writeIn(Surface& s, QImage&& buffer);
};

}  // namespace pm
