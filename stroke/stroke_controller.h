#pragma once
// Turns mouse-down, mouse-move and mouse-up into strokes.
#include "engine/canvas.h"

namespace pm {

void strokeMouseDown(Canvas& cv, float x, float y);
void strokeMouseMove(Canvas& cv, float x, float y);
void strokeMouseUp(Canvas& cv, float x, float y);

// First step of mouse-down: prints the waiting text with its top-left at the press point.
void printPendingText(Canvas& cv, float x, float y);

}  // namespace pm
