/*
 * Adds up the share of the surface each mouse move dirtied and prints the mean.
 */
#include "gui/dirty_meter.h"

#include <QRegion>
#include <QtGlobal>

namespace pm {

std::unique_ptr<DirtyMeter> DirtyMeter::fromEnvironment() {
    // A variable set to an empty text counts as unset.
    if (qEnvironmentVariableIsEmpty("PELUMOVER_DIRTY_SHARE")) return nullptr;
    return std::make_unique<DirtyMeter>();
}

void DirtyMeter::addMove(const DirtyRects& dirty, QSize surface) {
    // Counted before the early return, so a move that dirtied nothing lowers the mean: shares 0.5
    // and 0 give 0.25.
    ++moves_;
    const double whole = static_cast<double>(surface.width()) * surface.height();
    if (dirty.isEmpty() || whole <= 0) return;
    // A region's rectangles never overlap.
    std::int64_t pixels = 0;
    for (const QRect& r : dirty.region()) pixels += std::int64_t(r.width()) * r.height();
    share_ += static_cast<double>(pixels) / whole;
}

void DirtyMeter::print(std::FILE* out) const {
    std::fprintf(out, "dirty share per move: %.6f over %lld moves\n", meanShare(), static_cast<long long>(moves_));
    std::fflush(out);
}

}  // namespace pm
