#pragma once
// The one table of menu items. Each item is declared here once: its name,
// caption, place in the menu bar, the action it runs and its check mark. The
// window builds its menus from it, the form dispatches through it and the
// script runner looks names up in it. The captions stay Japanese here; they
// are marked for Qt Linguist, and the window translates them under the
// context of their table: "Menu" for the menu titles and the items of the
// first menu, "Filter", "ColourMode" and "Brush" for the other menus.
#include "engine/canvas.h"

#include <QString>

#include <span>
#include <string_view>

namespace pm {

struct MenuTitle {
    std::string_view name;  // mnu, gazou, iro, fude, fu; jpgsave for the submenu
    const char* caption;    // UTF-8
};

using CommandFn = void (*)(Canvas& cv, int arg);
using CheckFn = bool (*)(const MenuMarks& marks, int mark);

// Items that work the undo history, which the form holds: they have no run.
enum class HistoryMove { None, Undo, Redo };

struct Command {
    std::string name;  // i1, f12, fu10, g24, jpg80, moji, ...
    QString caption;
    int menu;         // index into menuTitles()
    int submenu;      // index into submenuTitles(), -1 when the item sits in the menu itself
    CommandFn run;    // nullptr for a history move
    int arg;          // what run is given: the brush, mode, width, filter or quality number
    CheckFn checked;  // nullptr: the item never shows a check mark
    int mark;         // what checked is given
    HistoryMove move = HistoryMove::None;
    bool separated = false;  // a separator line comes before the item
};

std::span<const MenuTitle> menuTitles();
std::span<const MenuTitle> submenuTitles();
// Every item, in menu order.
std::span<const Command> commandTable();
// The item of that name, or nullptr.
const Command* findCommand(std::string_view name);

}  // namespace pm
