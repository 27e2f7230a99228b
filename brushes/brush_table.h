#pragma once
// The brushes of the brush menu, one row each, numbered as their items f0,
// f1, ...: the routine that draws it, the row of constants its family takes,
// when in a mouse move it draws, and its caption. Everything else takes the
// brushes from here.
#include "engine/canvas.h"

#include <span>

namespace pm {

// A brush routine draws one mouse move; a routine that serves a family takes
// its row of constants by `variant`. It may change the point (the rest of the
// move uses it as left) and returns true only when it ended the stroke.
using BrushFn = bool (*)(Canvas& cv, int variant, float& x, float& y);

// When a brush draws within a mouse move, against the two steps every move
// of a stroke takes: the drawing width set from the stroke width, then the
// sliders following the drawing colour.
enum class BrushStage : unsigned char {
    BeforeWidth,    // first; a routine that ends the stroke ends the move too
    BeforeSliders,  // after the width step
    AfterSliders,   // after both steps
};

struct BrushRow {
    BrushFn draw;
    int variant;
    BrushStage stage;
    const char* caption;  // UTF-8, as the brush menu shows it; translated under "Brush"
};

// Every brush, by number.
std::span<const BrushRow> brushRows();
// How many rows brushRows() has.
extern const int kBrushCount;

// The row of the brush that dd names, or nullptr when dd names none.
const BrushRow* brushRow(const Num& dd);

// Whether the brush lays its mark at the pointer as wide as the pen, so
// that the pointer may show the pen: the pens and the watercolour tips. The
// other families throw marks around the point, across the screen or about
// the stroke's start, at sizes of their own.
bool markFollowsPointer(const BrushRow& row);

}  // namespace pm
