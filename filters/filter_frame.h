#pragma once
// The frame every filter shares: busy pointer, the extent default, the dot
// width, and the scan of sample points x = 1, 1 + s, ... <= W (outer) and
// y = 1, 1 + s, ... <= H (inner), W and H real.
//
// The routines below do not walk that scan literally. A sample point outside
// the surface reads -1, and no filter lets a failed read change a visible
// pixel, so only the samples inside the surface are worked; and each family
// visits them in an order that gives the same picture as the column-major
// scan (each says why). What the scan leaves behind besides the picture, the
// last value read in rb, is set from the last sample point of the full scan.
#include "engine/canvas.h"

#include <algorithm>
#include <cstdint>

namespace pm {

// One axis of the scan.
struct ScanAxis {
    double bound = 0;  // W or H in pixels, real
    int inside = 0;    // samples that lie inside the surface: 1, 1 + s, ..., 1 + (inside - 1) s
    double last = 0;   // the last sample of the full scan; 0 when there is none
};

struct Scan {
    ScanAxis x, y;
    int step = 1;
    // True when the full scan reads at least one point.
    bool any() const { return x.last >= 1 && y.last >= 1; }
    // Last sample coordinate inside the surface along an axis (only when inside > 0).
    int lastX() const { return 1 + (x.inside - 1) * step; }
    int lastY() const { return 1 + (y.inside - 1) * step; }
};

// Steps 1 to 3 of the frame: busy pointer, extent default, DrawWidth.
void beginFilter(Canvas& cv, int dotWidth);
// The scan of the current extent over the current surface.
Scan scanOf(const Canvas& cv, int step);
// Puts the value the scan read last into rb: what `source` holds at the last
// sample point (its pixel as it was before the pass), or -1 when that point
// lies outside. A scan that reads nothing leaves rb alone.
void setLastRead(Canvas& cv, const Scan& scan, const ConstPixelRows& source);
// Step 8: the default pointer again.
void endFilter(Canvas& cv);

// The pixel a fractional coordinate handed to PSet lands on: the value goes
// through single precision, then rounds half to even, as the surface maps it.
int dotPixel(double v);

// Sample values of colour filters are split as packed colours; the image
// holds 0xffRRGGBB words.
inline int redOf(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xffu); }
inline int greenOf(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xffu); }
inline int blueOf(std::uint32_t p) { return static_cast<int>(p & 0xffu); }
inline std::uint32_t pixelOf(int r, int g, int b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// A filter is a row of constants of its family.
enum class Family : std::uint8_t {
    Grey,      // greyscale and ink-wash: the floored mean, posterised by `level`
    Channels,  // each channel through its own rule: tints, inversion, curves
    Soften,    // each channel half-way towards the mean
    Sharpen,   // each channel away from the mean by its own distance
    Coarse,    // the sample's own colour, as a dot as wide as the step
    Enlarge,   // doubling; `variant` 1 fills in-between colours
    Reduce,    // halving in place
    Move,      // mirror and turns; `variant` is a MoveKind
};

// How one channel c of the tint, inversion and curve filters changes.
enum class Rule : std::uint8_t {
    Lift,    // floor(c + (255 - c) / a)
    Scale,   // c * a / b, rounded when packed
    Curve,   // c + a * c * (255 - c) / 255, rounded when packed
    Invert,  // 255 - c
};
struct ChannelRule {
    Rule rule;
    double a = 0, b = 1;
};

enum MoveKind : std::uint8_t { kMirror, kTurnRight, kTurnLeft, kHalfTurn };

// Rewrites n pixels of one row, each from its own value: the work of a
// filter with dot width 1 and step 1 on one row of its extent.
using RowKernel = void (*)(std::uint32_t* px, int n);

// The dot widths above 1 the colour families paint with, each through a
// build of its own.
inline constexpr int kColourDotWidths[] = {2, 4, 5, 7, 8, 13};

// Whether the colour filters can paint a row: dot width 1 goes row by row,
// so it needs step 1 and a row kernel, which every colour family's row has
// but coarsening's (a kernel's address is not a constant in every build, so
// the family stands for it); a wider dot needs a build of its width. Rows of
// the other families paint their own way.
constexpr bool colourRowPaintable(Family family, int dot, int step) {
    if (family == Family::Enlarge || family == Family::Reduce || family == Family::Move) return true;
    if (dot == 1) return step == 1 && family != Family::Coarse;
    return std::ranges::any_of(kColourDotWidths, [dot](int built) { return dot == built; });
}

struct FilterRow {
    Family family;
    int dot = 1, step = 1;
    double level = 1;   // Grey: the size of one grey level
    ChannelRule ch[3];  // Channels: red, green, blue
    int variant = 0;
    RowKernel row = nullptr;  // colour families: the kernel of a dot-1, step-1 row
    // Set from the members above as the table is built; a row the colour
    // filters cannot paint throws, which no constant table can do, so such a
    // table does not compile.
    bool paintable = colourRowPaintable(family, dot, step) ? true : throw "no way to paint this filter row";
};

// Family routines, in their own units; each runs the whole frame.
void greyFilter(Canvas& cv, const FilterRow& f);
// Tints, inversion, curves and colour strength: each pixel from its own colour.
void channelFilter(Canvas& cv, const FilterRow& f);
void coarseFilter(Canvas& cv, const FilterRow& f);
void enlargeFilter(Canvas& cv, const FilterRow& f);
void reduceFilter(Canvas& cv, const FilterRow& f);
void moveFilter(Canvas& cv, const FilterRow& f);

}  // namespace pm
