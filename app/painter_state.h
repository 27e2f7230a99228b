#pragma once
// The one record of variables and tables every handler reads and writes.
#include "num.h"

#include <QString>

#include <array>

namespace pm {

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
