#pragma once
// The menu bar: top-level menus, their items' names and captions, in order.
#include <QString>

#include <string>
#include <vector>

namespace pm {

struct MenuEntry {
    std::string name;
    QString caption;
    std::vector<MenuEntry> sub;  // a submenu when not empty
};

struct TopMenu {
    std::string name;
    QString caption;
    std::vector<MenuEntry> items;
};

const std::vector<TopMenu>& menuCatalog();

}  // namespace pm
