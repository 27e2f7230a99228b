#pragma once
// The brush menu's and the filter menu's pictures as their items' icons,
// made the first time each menu opens, so start-up does not wait for them.
// The brush pictures are made again when the colour a stroke would start
// with has changed since they were made.
#include "form/form1.h"
#include "preview/menu_pictures.h"

#include <QObject>
#include <QSize>

#include <map>
#include <string>

class QAction;
class QMenu;
class QPainter;
class QStyle;
class QStyleOption;
class QWidget;

namespace pm {

// The size the menus show the pictures at, in the window's pixels.
inline constexpr QSize kMenuIconSize{64, 32};

// The icon extent a menu's style gives the items of w: the pictures' width
// for the menus that show them, else -1 (the style's own).
int menuIconExtent(const QWidget* w);

// An item of a menu that shows pictures, through the style `base`: its check
// box as the style draws it in a menu of plain items, then the picture, then
// the caption. The styles known here draw an item's icon over its check box,
// which would hide the mark of the item in force. Returns false, drawing
// nothing, for any other item.
bool drawPictureMenuItem(const QStyle& base, const QStyleOption* opt, QPainter* p, const QWidget* w);
// The size of such an item, from the size the style gives it; any other
// item keeps that size.
QSize pictureMenuItemSize(const QStyleOption* opt, QSize size, const QWidget* w);

class MenuIcons : public QObject {
public:
    // actions: every item by name, as the window built them.
    MenuIcons(Form1& form, QMenu* brushMenu, QMenu* filterMenu, const std::map<std::string, QAction*>& actions,
              QObject* parent);

    // Sets the brush items' icons from pictures for the form as it is now,
    // when they are due.
    void showBrushes();
    // Sets the filter items' icons, once.
    void showFilters();

private:
    Form1& form_;
    const std::map<std::string, QAction*>& actions_;
    MenuPictures pictures_;
};

}  // namespace pm
