// The table of the 33 filters, in menu order: each is its family and its
// constants.
#include "filters/filter_table.h"

#include "filters/filter_frame.h"
#include "filters/row_kernels.h"

namespace pm {

namespace {

constexpr ChannelRule lift(double q) { return {Rule::Lift, q, 1}; }
constexpr ChannelRule scale(double n, double d) { return {Rule::Scale, n, d}; }
constexpr ChannelRule curve(double k) { return {Rule::Curve, k, 1}; }
constexpr ChannelRule kInvert{Rule::Invert, 0, 1};

template <int Level>
constexpr FilterRow grey(int dot, int step) {
    return {Family::Grey, dot, step, Level, {}, 0, &kernels::row<kernels::GreyOp<Level>>};
}
template <ChannelRule R, ChannelRule G, ChannelRule B>
constexpr FilterRow channels() {
    return {Family::Channels, 1, 1, 1, {R, G, B}, 0, &kernels::row<kernels::ChannelOp<R, G, B>>};
}
template <ChannelRule C>
constexpr FilterRow same() {
    return channels<C, C, C>();
}
constexpr FilterRow coarse(int size) { return {Family::Coarse, size, size, 1, {}, 0, nullptr}; }
constexpr FilterRow of(Family f, int variant = 0, RowKernel row = nullptr) { return {f, 1, 1, 1, {}, variant, row}; }

constexpr FilterRow kFilters[kFilterCount] = {
    grey<1>(1, 1),                                              // g1  白黒化1
    grey<1>(2, 2),                                              // g2  白黒化2
    grey<1>(5, 4),                                              // g3  白黒化3
    grey<1>(13, 10),                                            // g4  白黒化4
    of(Family::Enlarge, 0),                                     // g5  拡大1
    of(Family::Enlarge, 1),                                     // g6  拡大2
    grey<20>(7, 5),                                             // g7  水墨1
    grey<40>(13, 10),                                           // g8  水墨2
    channels<lift(4), scale(7, 8), scale(7, 8)>(),              // g9  赤化1
    channels<lift(2), scale(3, 4), scale(3, 4)>(),              // g10 赤化2
    channels<scale(7, 8), lift(4), scale(7, 8)>(),              // g11 緑化1
    channels<scale(3, 4), lift(2), scale(3, 4)>(),              // g12 緑化2
    channels<scale(7, 8), scale(7, 8), lift(4)>(),              // g13 青化1
    channels<scale(3, 4), scale(3, 4), lift(2)>(),              // g14 青化2
    channels<lift(8), lift(8), scale(3, 4)>(),                  // g15 黄化1
    channels<lift(4), lift(4), scale(1, 2)>(),                  // g16 黄化2
    channels<lift(2), lift(4), scale(1, 4)>(),                  // g17 ｾﾋﾟｱ化1
    channels<lift(1.5), lift(3), scale(1, 8)>(),                // g18 ｾﾋﾟｱ化2
    of(Family::Soften, 0, &kernels::row<kernels::SoftenOp>),    // g19 非鮮明
    of(Family::Sharpen, 0, &kernels::row<kernels::SharpenOp>),  // g20 鮮明
    coarse(2),                                                  // g21 ぼかし1
    coarse(4),                                                  // g22 ぼかし2
    coarse(8),                                                  // g23 ぼかし3
    same<kInvert>(),                                            // g24 色反転
    same<curve(0.5)>(),                                         // g25 明1
    same<curve(1)>(),                                           // g26 明2
    same<curve(-0.5)>(),                                        // g27 暗1
    same<curve(-1)>(),                                          // g28 暗2
    of(Family::Reduce),                                         // g29 縮小
    of(Family::Move, kMirror),                                  // g30 左右反転
    of(Family::Move, kTurnRight),                               // g31 右90度回転
    of(Family::Move, kTurnLeft),                                // g32 左90度回転
    of(Family::Move, kHalfTurn),                                // g33 180度回転
};

}  // namespace

void runFilter(Canvas& cv, int g) {
    if (g < 1 || g > kFilterCount) return;
    const FilterRow& f = kFilters[g - 1];
    switch (f.family) {
    case Family::Grey: greyFilter(cv, f); break;
    case Family::Channels:
    case Family::Soften:
    case Family::Sharpen: channelFilter(cv, f); break;
    case Family::Coarse: coarseFilter(cv, f); break;
    case Family::Enlarge: enlargeFilter(cv, f); break;
    case Family::Reduce: reduceFilter(cv, f); break;
    case Family::Move: moveFilter(cv, f); break;
    }
}

}  // namespace pm
