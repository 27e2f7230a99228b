#pragma once
// Brush routines, one unit per family.
#include "brushes/brush_table.h"

namespace pm {
}  // namespace pm
