#include "brush_table.h"

#include "brushes/families.h"

#include <cmath>
#include <iterator>

namespace pm {

namespace {

using enum BrushStage;

constexpr BrushRow kBrushes[] = {
    {plainPen, 0, BeforeWidth, "通常"},                // 0
    {penBrush, 0, BeforeWidth, "毛筆"},                // 1
    {penBrush, 1, BeforeWidth, "にじみ1"},             // 2
    {penBrush, 2, BeforeWidth, "にじみ2"},             // 3
    {swingDot, 0, BeforeSliders, "回転"},              // 4
    {mistBrush, 0, BeforeSliders, "霧状1"},            // 5
    {mistBrush, 1, BeforeSliders, "霧状2"},            // 6
    {mistBrush, 2, BeforeSliders, "霧状3"},            // 7
    {rainbowBrush, 0, BeforeSliders, "虹"},            // 8
    {ringBrush, 0, BeforeSliders, "輪1"},              // 9
    {ringBrush, 1, BeforeSliders, "輪2"},              // 10
    {ringBrush, 2, BeforeSliders, "輪3"},              // 11
    {boxBrush, 0, BeforeSliders, "四角"},              // 12
    {boxBrush, 1, BeforeSliders, "縦縞"},              // 13
    {boxBrush, 2, BeforeSliders, "横縞"},              // 14
    {lineBrush, 0, BeforeSliders, "縦線"},             // 15
    {lineBrush, 1, BeforeSliders, "横線"},             // 16
    {lineBrush, 2, BeforeSliders, "右斜線"},           // 17
    {lineBrush, 3, BeforeSliders, "左斜線"},           // 18
    {swingDot, 1, BeforeSliders, "縦波"},              // 19
    {swingDot, 2, BeforeSliders, "横波"},              // 20
    {lineBrush, 4, BeforeSliders, "十字"},             // 21
    {lineBrush, 5, BeforeSliders, "斜十字"},           // 22
    {starBrush, 0, BeforeSliders, "星1"},              // 23
    {starBrush, 1, BeforeSliders, "星2"},              // 24
    {starBrush, 2, BeforeSliders, "星3"},              // 25
    {starBrush, 3, BeforeSliders, "星4"},              // 26
    {confettiBrush, 0, BeforeSliders, "紙吹雪"},       // 27
    {watercolourBrush, 0, AfterSliders, "水彩縦長"},   // 28
    {watercolourBrush, 1, AfterSliders, "水彩横長"},   // 29
    {fillBrush, 0, AfterSliders, "塗りつぶし用"},      // 30
    {radialBrush, 0, AfterSliders, "放射"},            // 31
    {radialBrush, 1, AfterSliders, "二重放射"},        // 32
    {multiCircleBrush, 0, AfterSliders, "多重円"},     // 33
    {latticeBrush, 0, AfterSliders, "立体格子"},       // 34
    {vortexBrush, 0, AfterSliders, "渦"},              // 35
    {rotatingLineBrush, 0, AfterSliders, "回転線"},    // 36
    {smearBrush, 0, AfterSliders, "ぼかし筆1"},        // 37
    {smearBrush, 1, AfterSliders, "ぼかし筆2"},        // 38
    {smearBrush, 2, AfterSliders, "モザイク筆"},       // 39
    {crayonBrush, 0, AfterSliders, "クレヨン"},        // 40
    {mixedBrush, 0, AfterSliders, "混合色１"},         // 41
    {mixedBrush, 1, AfterSliders, "混合色２"},         // 42
    {mixedBrush, 2, AfterSliders, "混合色３"},         // 43
    {concentricBrush, 0, AfterSliders, "同心円"},      // 44
    {concentricBrush, 1, AfterSliders, "二重同心円"},  // 45
};

}  // namespace

const int kBrushCount = static_cast<int>(std::size(kBrushes));

std::span<const BrushRow> brushRows() { return kBrushes; }

const BrushRow* brushRow(const Num& dd) {
    const double d = dd.d();
    if (d < 0 || d >= kBrushCount || std::floor(d) != d) return nullptr;
    return &kBrushes[static_cast<int>(d)];
}

bool markFollowsPointer(const BrushRow& row) {
    return row.draw == plainPen || row.draw == penBrush || row.draw == watercolourBrush;
}

}  // namespace pm
