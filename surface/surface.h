#pragma once
// The drawing surface: a persistent image with pen state and the raster
// operations the brushes, filters and commands draw with. QtGui only.
#include "base/color.h"
#include "surface/dirty_rects.h"
#include "surface/write_watcher.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pm {

// Rows of the image for whole-image work (filters, the blur and mosaic
// brushes, files): width, height and stride are read once, and pixels are
// 0xffRRGGBB words. A view is valid until the image is next replaced.
class PixelRows {
public:
    PixelRows(std::uint8_t* bits, std::ptrdiff_t stride, int w, int h) : bits_(bits), stride_(stride), w_(w), h_(h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(bits_ + y * stride_); }

private:
    std::uint8_t* bits_;
    std::ptrdiff_t stride_;
    int w_, h_;
};

class ConstPixelRows {
public:
    ConstPixelRows(const std::uint8_t* bits, std::ptrdiff_t stride, int w, int h)
        : bits_(bits), stride_(stride), w_(w), h_(h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    const std::uint32_t* row(int y) const { return reinterpret_cast<const std::uint32_t*>(bits_ + y * stride_); }

private:
    const std::uint8_t* bits_;
    std::ptrdiff_t stride_;
    int w_, h_;
};

// One circle of a set drawn by Surface::circles.
struct CircleMark {
    float x, y, r;
    int color;
};

class Surface {
public:
    Surface(int width, int height);
    // A copy starts without a write watcher.
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = delete;
    // Ends the write watcher before the image, which its threads may read.
    ~Surface();

    int width() const { return img_.width(); }
    int height() const { return img_.height(); }

    // Pen state, kept until set again.
    int foreColor = 0;
    int fillStyle = 1;  // 0 solid, 1 transparent
    int fillColor = 0;
    double fontSize = 9.0;
    float currentX = 0.f, currentY = 0.f;
    int scaleWidth = 0, scaleHeight = 0;  // client area in pixels

    int drawWidth() const { return drawWidth_; }
    void setDrawWidth(int w);
    int backColor() const { return backColor_; }

    // PSet: one pixel at width 1, else a disc of diameter DrawWidth.
    void pset(float x, float y, int color);
    // Line with its colour given (form 6), in ForeColor (form 4), and from
    // the current position (form 0). Rounded ends; leaves CurrentX/Y at the end.
    void line(float x1, float y1, float x2, float y2, int color);
    void line(float x1, float y1, float x2, float y2) { line(x1, y1, x2, y2, foreColor); }
    void lineTo(float x2, float y2) { line(currentX, currentY, x2, y2, foreColor); }
    // Filled box (form 36) in ForeColor with two opposite corners.
    void box(float x1, float y1, float x2, float y2);
    // Circle outline DrawWidth wide; the inside in FillColor when FillStyle is 0.
    void circle(float cx, float cy, float r);
    // The same as circle() for each mark in turn with ForeColor set to its
    // colour (left at the last one). Rings of one centre drawn outside in,
    // or rings of one colour around one or two centres, are drawn writing
    // each pixel once instead of repainting where they overlap.
    static constexpr int kMaxCircles = 32;
    void circles(const CircleMark* c, int n);

    void cls();
    void setBackColor(int color);
    void setPicture(std::optional<QImage> picture);
    bool hasPicture() const { return picture_.has_value(); }
    const std::optional<QImage>& picture() const { return picture_; }
    // Puts back a background colour and picture as they were, without
    // repainting: the image's pixels are put back by whoever saved them.
    void restoreBackground(int backColor, std::optional<QImage> picture) {
        backColor_ = backColor;
        picture_ = std::move(picture);
    }

    // One line of text in ForeColor, top-left at (CurrentX, CurrentY).
    void printText(const QString& text);
    void setTextFont(const QFont& f) { textFont_ = f; }
    // Dots per inch used to turn font points into pixels.
    void setDpi(double dpi);

    // Packed colour at a whole pixel, -1 outside the image.
    int getPixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return -1;
        return pixelToPacked(reinterpret_cast<const std::uint32_t*>(img_.constScanLine(y))[x]);
    }
    // Fills the 4-connected region around (x, y) not of the border colour with FillColor.
    void floodFill(int x, int y, int borderColor);

    const QImage& image() const { return img_; }
    // Write access to the rows; marks the given area (clipped to the image)
    // dirty once, so only that area may be written.
    PixelRows writeRows(const QRect& area);
    PixelRows writeRows() { return writeRows(QRect(0, 0, w_, h_)); }
    ConstPixelRows readRows() const { return ConstPixelRows(img_.constBits(), img_.bytesPerLine(), w_, h_); }
    // Puts another image in place of the persistent one, of any size; every
    // cached size and pointer follows, and the whole image is dirty.
    void replaceImage(const QImage& image);

    // The one told of every write (the undo journal), owned by the surface
    // so that it ends before the image does; none at first.
    WriteWatcher* writeWatcher() const { return watcher_.p.get(); }
    void setWriteWatcher(std::unique_ptr<WriteWatcher> w) { watcher_.p = std::move(w); }
    // A buffer for a new image of this one's size and format, from the
    // watcher's spares; null when it has none.
    QImage spareImage() const { return watcher_.p ? watcher_.p->spareImage() : QImage(); }

    // The rectangles changed since the last call, for repainting.
    DirtyRects takeDirty();

private:
    std::uint32_t* row(int y) {
        return reinterpret_cast<std::uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(y) * stride_);
    }
    void beginWrite();
    // Makes the image's pixels its own, copying them when a copy shares
    // them. When the copy cannot be allocated the image stays as it was
    // (shared) and std::bad_alloc is thrown, before anything is written.
    void ownPixels();
    void span(int y, int x0, int x1, std::uint32_t px);
    void span(int y, double x0, double x1, std::uint32_t px);
    void markDirty(int x0, int y0, int x1, int y1);
    // Called before every write to the box (x0, y0) - (x1, y1).
    // Not const: the watcher it tells may keep or move the surface's pixels.
    void beforeWrite(int x0, int y0, int x1, int y1) {  // NOLINT(readability-make-member-function-const)
        if (watcher_.p && watcher_.p->watchingWrites()) watcher_.p->beforeWrite(x0, y0, x1, y1);
    }
    // Before the image's pixels move to another buffer.
    void beforeRowsMove() {  // NOLINT(readability-make-member-function-const): the watcher may move the rows
        if (watcher_.p) watcher_.p->beforeRowsMove();
    }
    void markDirtyBox(double x0, double y0, double x1, double y1);
    // Marks a ring of outer reach n and inner radius ri (0 when its inside
    // is filled) around (cx, cy).
    void markRing(double cx, double cy, double n, double ri);
    void disc(int cx, int cy, std::uint32_t px);
    void thinLine(double ax, double ay, double bx, double by, std::uint32_t px);
    void wideLine(double ax, double ay, double bx, double by, double r, std::uint32_t px);
    void repaintBackground();

    QImage img_;
    int w_, h_;
    std::uint8_t* bits_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int drawWidth_ = 1;
    int backColor_ = 0;
    std::optional<QImage> picture_;
    QFont textFont_;
    // Half widths of each row of the dot disc for the current width.
    std::vector<int> discHalf_;
    int discWidth_ = 0;
    // Runs of a flood fill still to look at: row y, columns x1..x2, reached from row y - dy.
    struct FillSpan {
        int x1, x2, y, dy;
    };
    std::vector<FillSpan> fillStack_;
    DirtyRects dirty_;
    friend class WriteWatcher;
    // The watcher is the surface's own: a copy starts without one.
    struct WatcherSlot {
        std::unique_ptr<WriteWatcher> p;
        WatcherSlot() = default;
        WatcherSlot(const WatcherSlot&) {}
        WatcherSlot& operator=(const WatcherSlot&) = delete;
    };
    WatcherSlot watcher_;
};

}  // namespace pm
