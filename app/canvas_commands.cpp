/*
 * Each command acts on the surface, controls or state of the Canvas it is given. Confirmed text
 * waits in st.ji until printPendingText() draws it once and clears it.
 */
#include "canvas_commands.h"

namespace pm {

void backgroundFromSwatch(Canvas& cv) { cv.surf.setBackColor(cv.ctl.swatch); }
void backgroundBlack(Canvas& cv) { cv.surf.setBackColor(0); }
void backgroundWhite(Canvas& cv) { cv.surf.setBackColor(kWhite); }
void clearForeground(Canvas& cv) { cv.surf.setPicture(std::nullopt); }

void showTextEntry(Canvas& cv) {
    cv.ctl.text1Visible = true;
    cv.ctl.command1Visible = true;
}

void confirmTextEntry(Canvas& cv) {
    cv.st.ji = cv.ctl.text1;
    cv.ctl.text1.clear();
    cv.ctl.text1Visible = false;
    cv.ctl.command1Visible = false;
}

void printPendingText(Canvas& cv, float x, float y) {
    if (cv.st.ji.isEmpty()) return;
    cv.surf.currentX = x;
    cv.surf.currentY = y;
    // A pen width of 10 gives a font size of 25.
    cv.surf.fontSize = 2 * cv.st.vals[10].d() + 5;
    // The pen colour is still the one the last move left.
    cv.surf.printText(cv.st.ji);
    cv.st.ji.clear();
}

}  // namespace pm
