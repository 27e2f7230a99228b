#pragma once
// The one record of variables and tables every handler reads and writes.
#include "base/num.h"

#include <QString>

#include <array>
#include <cstddef>

namespace pm {

// The cells of vals that are used; the others stay empty.
enum Cell : std::size_t {
    kRed = 7,
    kGreen = 8,
    kBlue = 9,          // drawing colour, 0..255, may be fractional
    kPenWidth = 10,     // the width chosen in the menu
    kColourMode = 11,   // 1..11
    kStrokeWidth = 16,  // working width of the stroke in progress
};
// Drawing channel c (1 red, 2 green, 3 blue) and its step sign for the continuous modes.
constexpr std::size_t channelCell(int c) { return static_cast<std::size_t>(6 + c); }
constexpr std::size_t stepCell(int c) { return static_cast<std::size_t>(12 + c); }

// The rainbow brush's band colours, red (1) to violet (7), packed.
inline constexpr std::array<int, 8> kRainbowColours = {0, 255, 5291775, 65535, 6619086, 65280, 16750230, 16711886};

struct PainterState {
    // vals: the cells named above. niji: the rainbow brush's band colours,
    // red (1) to violet (7), set at start-up. col: red, green and blue of the
    // last colour the multiple circles, the lattice and the mixed dots made,
    // kept between moves and strokes.
    std::array<Num, 18> vals{};  // 7..9 colour, 10 pen width, 11 colour mode, 13..15 step signs, 16 stroke width
    std::array<Num, 8> niji{};   // 1..7 rainbow colours
    std::array<Num, 4> col{};    // 1..3 working colour of some brushes

    // dd: the brush chosen in the menu, a row of the brush table; kept in the settings file.
    Num dd;
    // drawing: a stroke is in progress (from mouse-down until it ends).
    bool drawing = false;
    // XW, YW: the point of the stroke's previous move, in pixels; XW = 0
    // means none yet, so a segment waits for a second point.
    Num XW, YW;
    // tx: 1 once the button of the current stroke is released, 0 from the press.
    // tt0: the clock at that release, in seconds since midnight; the brush
    //      pen's tail ends 0.1 s after it.
    // t0: 0 until the brush pens' (1 to 3) first move of a stroke, then 1.
    // c4: the width the brush pens drew with on the previous move.
    // sabun: the limit factor of the blot pens (2 and 3), stored, never read.
    Num tx, tt0, t0, c4, sabun;
    // ta: the swinging dots' (4, 19, 20) angle, 0.4 more each move, never reset.
    // a1: the angle the fans, the vortex and the rotating line share, never reset.
    // fa: the spacing of the rainbow's bands: the stroke width of its last move.
    // rb: the last colour read from the picture (by the blur and mosaic
    //     brushes, the pick colour mode and the filters; -1 for a failed
    //     read), or the pen colour of the watercolour's last move.
    Num ta, a1, fa, rb;
    // aa, bb: the screen's width and height in twips, set at start-up.
    // wx, wy: twips per pixel across and down.
    // wi, he: the image extent the filters work on, in twips (0 is taken as
    //         the whole screen); opening a picture and the geometry filters set it.
    Num aa, bb, wx, wy, wi, he;
    // c7, c8: fields 7 and 8 of the settings file, read and written back unused.
    // c9: the background colour, field 9 of the settings file; each move of a
    //     stroke takes the surface's.
    Num c7, c8, c9;
    // ji: the text waiting to be printed where the mouse is next pressed.
    QString ji;
    // strParent: the program's folder, where the settings file is looked for first.
    QString strParent;
};

}  // namespace pm
