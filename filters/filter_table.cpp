// The table of the filters, in menu order: each row is the filter's family
// and constants, and its caption.
#include "filters/filter_table.h"

#include "filters/filter_frame.h"
#include "filters/row_kernels.h"

#include <QtGlobal>

#include <iterator>

namespace pm {

namespace {

// Holds a compile-time table that pairs each filter's constants and row kernel with its caption,
// and runs a filter by its number. The constexpr helpers build the rows; where a kernel depends on
// constants, these are template arguments, so the row and its kernel get the same values.
// runFilter and filterCaption share one numbering and one range check. runFilter then picks a
// function by the row's family and hands it the canvas and the whole row.
constexpr ChannelRule lift(double q) { return {Rule::Lift, q, 1}; }
// Numerator and denominator stay separate fields: scale(7, 8) stores 7 and 8, not 0.875.
constexpr ChannelRule scale(double n, double d) { return {Rule::Scale, n, d}; }
constexpr ChannelRule curve(double k) { return {Rule::Curve, k, 1}; }
constexpr ChannelRule kInvert{Rule::Invert, 0, 1};

// Level selects the kernel instantiation, while dot and step are plain data: g1 to g4 differ in
// those two alone and share the kernel for level 1.
template <int Level>
constexpr FilterRow grey(int dot, int step) {
    return {Family::Grey, dot, step, Level, {}, 0, &kernels::row<kernels::GreyOp<Level>>};
}
// Passing rules as template arguments needs ChannelRule to stay a structural type in the C++20
// sense; a private data member there would stop this compiling. Each distinct triple gets a kernel
// of its own.
template <ChannelRule R, ChannelRule G, ChannelRule B>
constexpr FilterRow channels() {
    return {Family::Channels, 1, 1, 1, {R, G, B}, 0, &kernels::row<kernels::ChannelOp<R, G, B>>};
}
template <ChannelRule C>
constexpr FilterRow same() {
    return channels<C, C, C>();
}
// The size serves as both dot and step, so coarse(4) stores 4 and 4. The kernel pointer is null
// and must not be called for this family.
constexpr FilterRow coarse(int size) { return {Family::Coarse, size, size, 1, {}, 0, nullptr}; }
// What variant means depends on the family: for Enlarge, 1 turns on the in-between means; for Move
// it names the mirror or turn.
constexpr FilterRow of(Family f, int variant = 0, RowKernel row = nullptr) { return {f, 1, 1, 1, {}, variant, row}; }

struct FilterItem {
    FilterRow filter;
    const char* caption;  // UTF-8, as the image menu shows it
};

// Position is the number: index 0 is filter 1, so inserting or moving a row renumbers those after
// it. QT_TRANSLATE_NOOP only marks the text for extraction, so the lookup under "Filter" happens
// when the caption is shown.
constexpr FilterItem kFilters[] = {
    {grey<1>(1, 1), QT_TRANSLATE_NOOP("Filter", "白黒化1")},                                           // g1
    {grey<1>(2, 2), QT_TRANSLATE_NOOP("Filter", "白黒化2")},                                           // g2
    {grey<1>(5, 4), QT_TRANSLATE_NOOP("Filter", "白黒化3")},                                           // g3
    {grey<1>(13, 10), QT_TRANSLATE_NOOP("Filter", "白黒化4")},                                         // g4
    {of(Family::Enlarge, 0), QT_TRANSLATE_NOOP("Filter", "拡大1")},                                    // g5
    {of(Family::Enlarge, 1), QT_TRANSLATE_NOOP("Filter", "拡大2")},                                    // g6
    {grey<20>(7, 5), QT_TRANSLATE_NOOP("Filter", "水墨1")},                                            // g7
    {grey<40>(13, 10), QT_TRANSLATE_NOOP("Filter", "水墨2")},                                          // g8
    {channels<lift(4), scale(7, 8), scale(7, 8)>(), QT_TRANSLATE_NOOP("Filter", "赤化1")},             // g9
    {channels<lift(2), scale(3, 4), scale(3, 4)>(), QT_TRANSLATE_NOOP("Filter", "赤化2")},             // g10
    {channels<scale(7, 8), lift(4), scale(7, 8)>(), QT_TRANSLATE_NOOP("Filter", "緑化1")},             // g11
    {channels<scale(3, 4), lift(2), scale(3, 4)>(), QT_TRANSLATE_NOOP("Filter", "緑化2")},             // g12
    {channels<scale(7, 8), scale(7, 8), lift(4)>(), QT_TRANSLATE_NOOP("Filter", "青化1")},             // g13
    {channels<scale(3, 4), scale(3, 4), lift(2)>(), QT_TRANSLATE_NOOP("Filter", "青化2")},             // g14
    {channels<lift(8), lift(8), scale(3, 4)>(), QT_TRANSLATE_NOOP("Filter", "黄化1")},                 // g15
    {channels<lift(4), lift(4), scale(1, 2)>(), QT_TRANSLATE_NOOP("Filter", "黄化2")},                 // g16
    {channels<lift(2), lift(4), scale(1, 4)>(), QT_TRANSLATE_NOOP("Filter", "ｾﾋﾟｱ化1")},               // g17
    {channels<lift(1.5), lift(3), scale(1, 8)>(), QT_TRANSLATE_NOOP("Filter", "ｾﾋﾟｱ化2")},             // g18
    {of(Family::Soften, 0, &kernels::row<kernels::SoftenOp>), QT_TRANSLATE_NOOP("Filter", "非鮮明")},  // g19
    {of(Family::Sharpen, 0, &kernels::row<kernels::SharpenOp>), QT_TRANSLATE_NOOP("Filter", "鮮明")},  // g20
    {coarse(2), QT_TRANSLATE_NOOP("Filter", "ぼかし1")},                                               // g21
    {coarse(4), QT_TRANSLATE_NOOP("Filter", "ぼかし2")},                                               // g22
    {coarse(8), QT_TRANSLATE_NOOP("Filter", "ぼかし3")},                                               // g23
    {same<kInvert>(), QT_TRANSLATE_NOOP("Filter", "色反転")},                                          // g24
    {same<curve(0.5)>(), QT_TRANSLATE_NOOP("Filter", "明1")},                                          // g25
    {same<curve(1)>(), QT_TRANSLATE_NOOP("Filter", "明2")},                                            // g26
    {same<curve(-0.5)>(), QT_TRANSLATE_NOOP("Filter", "暗1")},                                         // g27
    {same<curve(-1)>(), QT_TRANSLATE_NOOP("Filter", "暗2")},                                           // g28
    {of(Family::Reduce), QT_TRANSLATE_NOOP("Filter", "縮小")},                                         // g29
    {of(Family::Move, kMirror), QT_TRANSLATE_NOOP("Filter", "左右反転")},                              // g30
    {of(Family::Move, kTurnRight), QT_TRANSLATE_NOOP("Filter", "右90度回転")},                         // g31
    {of(Family::Move, kTurnLeft), QT_TRANSLATE_NOOP("Filter", "左90度回転")},                          // g32
    {of(Family::Move, kHalfTurn), QT_TRANSLATE_NOOP("Filter", "180度回転")},                           // g33
};

}  // namespace

// Follows the table, now 33 rows. The header's extern declaration gives this const external
// linkage.
const int kFilterCount = static_cast<int>(std::size(kFilters));

// With 33 rows, 33 reads index 32, while 0 and 34 give nullptr. The caption is a string literal,
// so the caller never frees it.
const char* filterCaption(int g) { return g < 1 || g > kFilterCount ? nullptr : kFilters[g - 1].caption; }

void runFilter(Canvas& cv, int g) {
    if (g < 1 || g > kFilterCount) return;
    const FilterRow& f = kFilters[g - 1].filter;
    // There is no default, so a new family without a case here would silently do nothing.
    switch (f.family) {
    case Family::Grey: greyFilter(cv, f); break;
    case Family::Channels:
    case Family::Soften:
    // Soften and Sharpen rows carry empty channel rules and differ only in family and kernel.
    case Family::Sharpen: channelFilter(cv, f); break;
    case Family::Coarse: coarseFilter(cv, f); break;
    case Family::Enlarge: enlargeFilter(cv, f); break;
    // reduceFilter ignores the row, since halving has no constants to choose.
    case Family::Reduce: reduceFilter(cv, f); break;
    case Family::Move: moveFilter(cv, f); break;
    }
}

}  // namespace pm
