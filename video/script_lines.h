#pragma once
// Script text as the time-lapse and the re-brush see it: what each line does
// to the picture, drags opened up into their single events, and the brush,
// colour mode or width of a whole script swapped for another.
#include <string>
#include <vector>

namespace pm {

// How many painting events a line is: mouse down, move and up, a drag (its
// down, every move, its up), undo and redo, the text stamp, and the menu
// items that change the picture (filters, opening, pasting, the background
// and foreground items, undo and redo). Every other line is 0.
long paintingEvents(const std::string& line);

// A drag line as the same down, moves and up, one a line, with the very
// coordinates the runner computes for it; any other line, or a drag the
// runner would refuse, comes back as it is.
std::vector<std::string> openDrag(const std::string& line);

// What a re-brushed replay uses in place of the script's own choices; -1
// keeps the script's.
struct Rebrush {
    int brush = -1;  // 0 .. 45: menu fN
    int mode = -1;   // 1 .. 11: menu iN
    int width = -1;  // one of the pen widths: menu fuN
    bool any() const { return brush >= 0 || mode >= 0 || width >= 0; }
};

// The menu lines that make the chosen choices, run before the script.
std::vector<std::string> rebrushChoices(const Rebrush& r);
// The line, or the chosen item in place of a choice of the same kind, so
// each choice still ends the step it ends in the recorded session.
std::string rebrushedLine(const std::string& line, const Rebrush& r);
// The whole script re-brushed: its leading comment lines (a session's
// runner options), the choices, then every line re-brushed.
std::vector<std::string> rebrushed(const std::vector<std::string>& lines, const Rebrush& r);

}  // namespace pm
