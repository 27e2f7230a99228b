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

struct PainterState {
    std::array<Num, 18> vals{};  // 7..9 colour, 10 pen width, 11 colour mode, 13..15 step signs, 16 stroke width
    std::array<Num, 8> niji{};   // 1..7 rainbow colours
    std::array<Num, 4> col{};    // 1..3 working colour of some brushes

    Num dd;
    bool drawing = false;
    Num XW, YW;
    Num tx, tt0, t0, c4, sabun;
    Num ta, a1, fa, rb;
    Num aa, bb, wx, wy, wi, he;
    Num c7, c8, c9;
    QString ji;
    QString strParent;
};

}  // namespace pm
