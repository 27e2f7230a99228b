#pragma once
// The 33 filters of the image menu, numbered as their items g1 to g33.
#include "engine/canvas.h"

namespace pm {

inline constexpr int kFilterCount = 33;

// Runs filter g (1 to 33) over the image extent; any other number does nothing.
void runFilter(Canvas& cv, int g);

}  // namespace pm
