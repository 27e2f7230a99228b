#pragma once
// The filters of the image menu, numbered as their items g1, g2, ... One row
// each in the filter table; everything else takes the filters from there.
#include "engine/canvas.h"

namespace pm {

// How many rows the filter table has: the filters are 1 to kFilterCount.
extern const int kFilterCount;

// The caption of filter g (UTF-8; translated under "Filter"), or nullptr when
// there is no filter g.
const char* filterCaption(int g);

// Runs filter g over the image extent; any other number does nothing.
void runFilter(Canvas& cv, int g);

}  // namespace pm
