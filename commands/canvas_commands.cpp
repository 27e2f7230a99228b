/*
 * Carries out the canvas-wide menu commands; text entry takes two steps, one showing the box and
 * its button, the other storing the text and hiding both.
 */
#include "commands/canvas_commands.h"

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
    // Copied before the box is cleared; an empty box stores an empty text.
    cv.st.ji = cv.ctl.text1;
    cv.ctl.text1.clear();
    cv.ctl.text1Visible = false;
    cv.ctl.command1Visible = false;
}

}  // namespace pm
