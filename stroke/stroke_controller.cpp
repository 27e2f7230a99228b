/*
 * Carries a stroke through press, move and release, which share the state in cv.st. A press prints
 * waiting text, then picks the colour and stroke width and sets the drawing flag. Moves step the
 * colour and, while that flag is set, let the selected brush draw at its own stage.
 */
#include "stroke_controller.h"

#include "brushes/brush_table.h"
#include "colour_modes.h"

namespace pm {

void printPendingText(Canvas& cv, float x, float y) {
    if (cv.st.ji.isEmpty()) return;
    cv.surf.currentX = x;
    cv.surf.currentY = y;
    cv.surf.fontSize = 2 * cv.st.vals[kPenWidth].d() + 5;
    // The pen colour is still the one the last move left.
    cv.surf.printText(cv.st.ji);
    cv.st.ji.clear();
}

void strokeMouseDown(Canvas& cv, float x, float y) {
    PainterState& st = cv.st;
    printPendingText(cv, x, y);
    st.drawing = true;
    st.tx = Num::integer(0);
    const double m = st.vals[kColourMode].d();
    if (m == 1) {
        for (int c = 1; c <= 3; ++c) st.vals[channelCell(c)] = Num::integer(cv.ctl.slider(c));
    }
    if (m == 2 || m == 3) randomColour(cv);
    cv.surf.foreColor = drawingColour(st);
    if (st.dd.d() == 1 && x != 0) cv.surf.pset(x, y, cv.surf.foreColor);
    // A pen width of 10 gives a stroke width of 8.
    st.vals[kStrokeWidth] = Num::dbl(0.8 * st.vals[kPenWidth].d());
    st.t0 = Num::integer(0);
}

void strokeMouseMove(Canvas& cv, float x, float y) {
    PainterState& st = cv.st;
    cv.ctl.refreshMarks();
    colourStep(cv, x, y);
    // Tested after colourStep, so the colour also steps on moves between strokes.
    if (!st.drawing) return;

    const BrushRow* brush = brushRow(st.dd);
    auto drawAt = [&](BrushStage stage) {
        // False without a brush row or at another stage, so draw runs at most once per move.
        return brush && brush->stage == stage && brush->draw(cv, brush->variant, x, y);
    };
    if (drawAt(BrushStage::BeforeWidth)) return;  // the brush ended the stroke: the move stops here
    cv.surf.setDrawWidth(st.vals[kStrokeWidth].toInt());
    drawAt(BrushStage::BeforeSliders);
    cv.ctl.followColour();
    drawAt(BrushStage::AfterSliders);

    st.XW = Num::single(x);
    st.YW = Num::single(y);
    st.c9 = Num::integer(cv.surf.backColor());
}

void strokeMouseUp(Canvas& cv, float, float) {
    PainterState& st = cv.st;
    // The press zeroes tx, so a repeated release keeps the first time.
    if (st.tx.d() == 0) {
        st.tt0 = Num::single(cv.clock.secondsSinceMidnight());
        st.tx = Num::integer(1);
    }
    if (st.dd.d() == 1) return;  // the brush pen draws its tail and ends the stroke itself
    endStroke(st);
}

}  // namespace pm
