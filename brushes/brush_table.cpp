/*
 * Keeps the fixed list that turns a brush number into a drawing routine, a variant, a stage and a
 * caption, and answers lookups on it. A row's position is its number, so the list, its count and
 * the checked lookup all rest on the order of the rows. Nothing here draws: a caller takes a row
 * and calls its routine with the row's own variant. The data is constant, so the functions share
 * no changing state and can be called in any order.
 */
#include "brush_table.h"

#include "brushes/families.h"

#include <QtGlobal>

#include <cmath>
#include <iterator>

namespace pm {

namespace {

using enum BrushStage;

// Inserting or moving a row renumbers the ones after it; the trailing numbers are only comments
// and must be kept in step by hand. A family's rows need not be neighbours: lineBrush has 15 to
// 18, then 21 and 22 with variants 4 and 5. Families index their constant arrays directly with the
// variant, so it must name a row that exists there. QT_TRANSLATE_NOOP only marks the caption for
// extraction and leaves the literal untranslated.
constexpr BrushRow kBrushes[] = {
    {plainPen, 0, BeforeWidth, QT_TRANSLATE_NOOP("Brush", "通常")},                // 0
    {penBrush, 0, BeforeWidth, QT_TRANSLATE_NOOP("Brush", "毛筆")},                // 1
    {penBrush, 1, BeforeWidth, QT_TRANSLATE_NOOP("Brush", "にじみ1")},             // 2
    {penBrush, 2, BeforeWidth, QT_TRANSLATE_NOOP("Brush", "にじみ2")},             // 3
    {swingDot, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "回転")},              // 4
    {mistBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "霧状1")},            // 5
    {mistBrush, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "霧状2")},            // 6
    {mistBrush, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "霧状3")},            // 7
    {rainbowBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "虹")},            // 8
    {ringBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "輪1")},              // 9
    {ringBrush, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "輪2")},              // 10
    {ringBrush, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "輪3")},              // 11
    {boxBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "四角")},              // 12
    {boxBrush, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "縦縞")},              // 13
    {boxBrush, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "横縞")},              // 14
    {lineBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "縦線")},             // 15
    {lineBrush, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "横線")},             // 16
    {lineBrush, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "右斜線")},           // 17
    {lineBrush, 3, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "左斜線")},           // 18
    {swingDot, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "縦波")},              // 19
    {swingDot, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "横波")},              // 20
    {lineBrush, 4, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "十字")},             // 21
    {lineBrush, 5, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "斜十字")},           // 22
    {starBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "星1")},              // 23
    {starBrush, 1, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "星2")},              // 24
    {starBrush, 2, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "星3")},              // 25
    {starBrush, 3, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "星4")},              // 26
    {confettiBrush, 0, BeforeSliders, QT_TRANSLATE_NOOP("Brush", "紙吹雪")},       // 27
    {watercolourBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "水彩縦長")},   // 28
    {watercolourBrush, 1, AfterSliders, QT_TRANSLATE_NOOP("Brush", "水彩横長")},   // 29
    {fillBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "塗りつぶし用")},      // 30
    {radialBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "放射")},            // 31
    {radialBrush, 1, AfterSliders, QT_TRANSLATE_NOOP("Brush", "二重放射")},        // 32
    {multiCircleBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "多重円")},     // 33
    {latticeBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "立体格子")},       // 34
    {vortexBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "渦")},              // 35
    {rotatingLineBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "回転線")},    // 36
    {smearBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "ぼかし筆1")},        // 37
    {smearBrush, 1, AfterSliders, QT_TRANSLATE_NOOP("Brush", "ぼかし筆2")},        // 38
    {smearBrush, 2, AfterSliders, QT_TRANSLATE_NOOP("Brush", "モザイク筆")},       // 39
    {crayonBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "クレヨン")},        // 40
    {mixedBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "混合色１")},         // 41
    {mixedBrush, 1, AfterSliders, QT_TRANSLATE_NOOP("Brush", "混合色２")},         // 42
    {mixedBrush, 2, AfterSliders, QT_TRANSLATE_NOOP("Brush", "混合色３")},         // 43
    {concentricBrush, 0, AfterSliders, QT_TRANSLATE_NOOP("Brush", "同心円")},      // 44
    {concentricBrush, 1, AfterSliders, QT_TRANSLATE_NOOP("Brush", "二重同心円")},  // 45
};

}  // namespace

// Taken from the array, so it follows when rows are added.
const int kBrushCount = static_cast<int>(std::size(kBrushes));

// The span views the static array, so it stays valid for the whole run and callers need not copy
// the rows.
std::span<const BrushRow> brushRows() { return kBrushes; }

const BrushRow* brushRow(const Num& dd) {
    const double d = dd.d();
    // Must come before the cast, since converting an out-of-range double to int is undefined. 45
    // passes, while 46, -1 and 4.5 give nullptr. NaN slips through both range tests but differs
    // from its own floor, so the last test stops it.
    if (d < 0 || d >= kBrushCount || std::floor(d) != d) return nullptr;
    return &kBrushes[static_cast<int>(d)];
}

// Compares the routine, not the number, so every variant of a family gets the same answer: today
// rows 0 to 3, 28 and 29. A new family counts as false until it is added here.
bool markFollowsPointer(const BrushRow& row) {
    return row.draw == plainPen || row.draw == penBrush || row.draw == watercolourBrush;
}

}  // namespace pm
