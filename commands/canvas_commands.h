#pragma once
// Commands on the whole canvas: background colour, clearing, and the line
// of text printed at the next mouse-down.
#include "engine/canvas.h"

namespace pm {

void backgroundFromSwatch(Canvas& cv);  // "背景変更"
void backgroundBlack(Canvas& cv);       // "背景黒"
void backgroundWhite(Canvas& cv);       // "背景白"
void clearForeground(Canvas& cv);       // "前景消去": marks and any opened picture
void showTextEntry(Canvas& cv);         // "文字挿入"
void confirmTextEntry(Canvas& cv);      // the "入力完了" button

}  // namespace pm
