/*
 * Builds the list of menu items once, on first use, and serves menus and name lookups from that
 * one list. The items are pushed in menu order, each pairing a name with a plain function pointer
 * and the number to hand it, so running one needs no branching on its name. Lookup goes through a
 * hash map whose keys and pointers refer into the list, so the list must not change once it is
 * built. The check functions read the menu marks, not the painter state that the choose functions
 * write.
 */
#include "commands/command_table.h"

#include "brushes/brush_table.h"
#include "commands/canvas_commands.h"
#include "files/picture_files.h"
#include "filters/filter_table.h"

#include <QtGlobal>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace pm {

namespace {

// The values are positions in kMenus, as those of Submenu are in kSubmenus, so a title added or
// moved there needs the same change here.
enum Menu { kMnu, kGazou, kIro, kFude, kFu };
enum Submenu { kNone = -1, kJpgSave };

constexpr MenuTitle kMenus[] = {{"mnu", QT_TRANSLATE_NOOP("Menu", "メニュー")},
                                {"gazou", QT_TRANSLATE_NOOP("Menu", "画像処理")},
                                {"iro", QT_TRANSLATE_NOOP("Menu", "色選択")},
                                {"fude", QT_TRANSLATE_NOOP("Menu", "描画筆選択")},
                                {"fu", QT_TRANSLATE_NOOP("Menu", "筆太さ")}};
constexpr MenuTitle kSubmenus[] = {{"jpgsave", QT_TRANSLATE_NOOP("Menu", "jpg保存")}};

// Entry 0 belongs to mode 1, as modes count from 1. The size is fixed by kColourModeCount: too
// many captions fail to compile, too few leave null pointers at the end.
const char* const kModeCaptions[kColourModeCount] = {
    QT_TRANSLATE_NOOP("ColourMode", "単色"),     QT_TRANSLATE_NOOP("ColourMode", "色変化"),
    QT_TRANSLATE_NOOP("ColourMode", "ランダム"), QT_TRANSLATE_NOOP("ColourMode", "連続1"),
    QT_TRANSLATE_NOOP("ColourMode", "連続2"),    QT_TRANSLATE_NOOP("ColourMode", "連続3"),
    QT_TRANSLATE_NOOP("ColourMode", "連続4"),    QT_TRANSLATE_NOOP("ColourMode", "水墨1"),
    QT_TRANSLATE_NOOP("ColourMode", "水墨2"),    QT_TRANSLATE_NOOP("ColourMode", "水墨3"),
    QT_TRANSLATE_NOOP("ColourMode", "色取得")};

constexpr int kJpegQualities[] = {10, 20, 40, 60, 80, 100};

// Selections: the menus set a value of the painter state; their check marks
// are refreshed from it on the next mouse move.
void chooseMode(Canvas& cv, int m) {
    cv.st.vals[kColourMode] = Num::integer(m);
    if (m == 1) cv.ctl.marks.mode[1] = true;  // only this item marks itself at once
}
void chooseBrush(Canvas& cv, int b) { cv.st.dd = Num::integer(b); }
void chooseWidth(Canvas& cv, int w) { cv.st.vals[kPenWidth] = Num::integer(w); }

// The three checks are given different numbers: the mode's own number, the brush's own number, and
// for a width its position in kPenWidths, not the width.
bool modeMarked(const MenuMarks& m, int i) { return m.mode[static_cast<size_t>(i)]; }
bool brushMarked(const MenuMarks& m, int i) { return m.brush == i; }
bool widthMarked(const MenuMarks& m, int i) { return m.width[static_cast<size_t>(i)]; }

// An item's name: its prefix and number, as in f12 or jpg80.
std::string numbered(const char* prefix, int n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}

// Fits an action that needs no number to CommandFn by dropping the argument. The action is a
// template parameter, not a capture, so each instance is an ordinary function with an address to
// store.
template <void (*F)(Canvas&)>
void plain(Canvas& cv, int) {
    F(cv);
}

std::vector<Command> build() {
    std::vector<Command> t;
    auto add = [&](std::string name, const char* caption, int menu, int sub, CommandFn run, int arg = 0,
                   CheckFn checked = nullptr, int mark = 0) {
        // The caption is copied into a QString here, which is what lets callers pass the c_str()
        // of a temporary std::string.
        t.push_back({std::move(name), QString::fromUtf8(caption), menu, sub, run, arg, checked, mark});
    };

    add("bmpopen", QT_TRANSLATE_NOOP("Menu", "画像開く"), kMnu, kNone, plain<openPicture>);
    add("bmpsave", QT_TRANSLATE_NOOP("Menu", "bmp完全保存"), kMnu, kNone, plain<saveBmp>);
    add("pngsave", QT_TRANSLATE_NOOP("Menu", "png保存"), kMnu, kNone, plain<savePng>);
    add("webpsave", QT_TRANSLATE_NOOP("Menu", "webp保存"), kMnu, kNone, plain<saveWebp>);
    // For q = 80 this makes the item jpg80 with the caption "80", which calls saveJpeg with 80.
    for (int q : kJpegQualities) add(numbered("jpg", q), std::to_string(q).c_str(), kMnu, kJpgSave, saveJpeg, q);
    add("chback", QT_TRANSLATE_NOOP("Menu", "背景変更"), kMnu, kNone, plain<backgroundFromSwatch>);
    add("black", QT_TRANSLATE_NOOP("Menu", "背景黒"), kMnu, kNone, plain<backgroundBlack>);
    add("clback", QT_TRANSLATE_NOOP("Menu", "背景白"), kMnu, kNone, plain<backgroundWhite>);
    add("clsc", QT_TRANSLATE_NOOP("Menu", "前景消去"), kMnu, kNone, plain<clearForeground>);
    add("moji", QT_TRANSLATE_NOOP("Menu", "文字挿入"), kMnu, kNone, plain<showTextEntry>);
    // Separate from add because it sets the last two fields, which add leaves at their defaults.
    // Since run is null here, a caller has to look at move before calling run.
    const auto addMove = [&](std::string name, const char* caption, HistoryMove move, bool separated) {
        t.push_back(
            {std::move(name), QString::fromUtf8(caption), kMnu, kNone, nullptr, 0, nullptr, 0, move, separated});
    };
    addMove("undo", QT_TRANSLATE_NOOP("Menu", "元に戻す"), HistoryMove::Undo, true);
    addMove("redo", QT_TRANSLATE_NOOP("Menu", "やり直し"), HistoryMove::Redo, false);
    add("copy", QT_TRANSLATE_NOOP("Menu", "画像コピー"), kMnu, kNone, plain<copyPicture>);
    add("paste", QT_TRANSLATE_NOOP("Menu", "画像貼り付け"), kMnu, kNone, plain<pastePicture>);

    for (int g = 1; g <= kFilterCount; ++g) add(numbered("g", g), filterCaption(g), kGazou, kNone, runFilter, g);
    for (int m = 1; m <= kColourModeCount; ++m)
        add(numbered("i", m), kModeCaptions[m - 1], kIro, kNone, chooseMode, m, modeMarked, m);
    const std::span<const BrushRow> brushes = brushRows();
    // A brush's number is its row position, from 0, so reordering the rows changes both the item
    // names and what chooseBrush stores.
    for (size_t b = 0; b < brushes.size(); ++b) {
        const int n = static_cast<int>(b);
        add(numbered("f", n), brushes[b].caption, kFude, kNone, chooseBrush, n, brushMarked, n);
    }
    // The width itself goes into the name and the argument, its position into the mark: a width of
    // 10 at position i gives fu10, stores 10 and checks marks.width[i].
    for (size_t i = 0; i < kPenWidths.size(); ++i) {
        const int w = kPenWidths[i];
        add(numbered("fu", w), std::to_string(w).c_str(), kFu, kNone, chooseWidth, w, widthMarked, static_cast<int>(i));
    }
    return t;
}

const std::vector<Command>& table() {
    // Initialised on the first call, and once only even if threads race for it. Nothing alters it
    // later, so the spans and Command pointers handed out stay valid.
    static const std::vector<Command> t = build();
    return t;
}

}  // namespace

std::span<const MenuTitle> menuTitles() { return kMenus; }
std::span<const MenuTitle> submenuTitles() { return kSubmenus; }
std::span<const Command> commandTable() { return table(); }

const Command* findCommand(std::string_view name) {
    static const std::unordered_map<std::string_view, const Command*> byName = [] {
        std::unordered_map<std::string_view, const Command*> m;
        // The keys view the name strings held in the table instead of copying them. Of two items
        // with the same name emplace keeps the first, and the second could not be found by name.
        for (const Command& c : table()) m.emplace(c.name, &c);
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

}  // namespace pm
