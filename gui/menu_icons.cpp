#include "gui/menu_icons.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QVariant>

#include <algorithm>

namespace pm {

namespace {

constexpr const char* kShowsPictures = "pelumoverShowsPictures";
// The column of the check box, as wide as in a menu of plain items; a
// menu of items without marks has a margin there.
constexpr int kMarkColumn = 24, kMargin = 4;
// The space between the picture and the caption, and where the style
// starts a caption within an item as tall as these that has no icon column.
constexpr int kGap = 6, kCaptionInset = 34;

// The height of a plain item, which the check box is drawn in.
constexpr int kPlainHeight = 22;

int markColumn(const QStyleOptionMenuItem& item) { return item.menuHasCheckableItems ? kMarkColumn : kMargin; }

const QStyleOptionMenuItem* pictureItem(const QStyleOption* opt, const QWidget* w) {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (!item || menuIconExtent(w) < 0 || item->menuItemType != QStyleOptionMenuItem::Normal) return nullptr;
    return item;
}

QAction* item(const std::map<std::string, QAction*>& actions, const char* prefix, int n) {
    std::string name = prefix;
    name += std::to_string(n);
    auto it = actions.find(name);
    return it == actions.end() ? nullptr : it->second;
}

// The picture at the menu's size and at twice it, each scaled down once,
// so a screen of either density shows it without scaling again.
QIcon iconOf(const QImage& picture) {
    QIcon icon;
    for (int k = 1; k <= 2; ++k) {
        QPixmap p =
            QPixmap::fromImage(picture.scaled(kMenuIconSize * k, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        p.setDevicePixelRatio(k);
        icon.addPixmap(p);
    }
    return icon;
}

}  // namespace

int menuIconExtent(const QWidget* w) { return w && w->property(kShowsPictures).toBool() ? kMenuIconSize.width() : -1; }

bool drawPictureMenuItem(const QStyle& base, const QStyleOption* opt, QPainter* p, const QWidget* w) {
    const QStyleOptionMenuItem* item = pictureItem(opt, w);
    if (!item || !p) return false;
    const QRect r = item->rect;
    const bool selected = item->state & QStyle::State_Selected;
    // The background, highlighted under the pointer.
    QStyleOptionMenuItem back = *item;
    back.text.clear();
    back.icon = QIcon();
    back.checkType = QStyleOptionMenuItem::NotCheckable;
    back.checked = false;
    back.state &= ~(QStyle::State_On | QStyle::State_Off);
    base.drawControl(QStyle::CE_MenuItem, &back, p, w);
    // The check box, at its size in a plain item.
    if (item->menuHasCheckableItems) {
        QStyleOptionMenuItem mark = *item;
        mark.text.clear();
        mark.icon = QIcon();
        mark.maxIconWidth = 0;
        mark.state &= ~QStyle::State_Selected;
        mark.rect = QRect(r.left(), r.top() + (r.height() - kPlainHeight) / 2, kMarkColumn, kPlainHeight);
        base.drawControl(QStyle::CE_MenuItem, &mark, p, w);
    }
    // The picture.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = item->icon.pixmap(kMenuIconSize, dpr);
    const QSize shown = picture.deviceIndependentSize().toSize();
    const int left = r.left() + markColumn(*item);
    p->drawPixmap(QPoint(left, r.top() + (r.height() - shown.height()) / 2), picture);
    // The caption, right of the picture, where the style puts text after an icon column of nothing.
    QStyleOptionMenuItem text = *item;
    text.icon = QIcon();
    text.maxIconWidth = 0;
    text.checkType = QStyleOptionMenuItem::NotCheckable;
    text.checked = false;
    text.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_Selected);
    if (selected) {
        const QColor c = item->palette.color(QPalette::HighlightedText);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            text.palette.setColor(role, c);
    }
    text.rect.setLeft(left + kMenuIconSize.width() + kGap - kCaptionInset);
    base.drawControl(QStyle::CE_MenuItem, &text, p, w);
    return true;
}

QSize pictureMenuItemSize(const QStyleOption* opt, QSize size, const QWidget* w) {
    const QStyleOptionMenuItem* item = pictureItem(opt, w);
    if (!item) return size;
    // The style's width holds an icon column as wide as the picture and the gap after it.
    return {size.width() + markColumn(*item), std::max(size.height(), kMenuIconSize.height() + 4)};
}

MenuIcons::MenuIcons(Form1& form, QMenu* brushMenu, QMenu* filterMenu, const std::map<std::string, QAction*>& actions,
                     QObject* parent)
    : QObject(parent), form_(form), actions_(actions) {
    brushMenu->setProperty(kShowsPictures, true);
    filterMenu->setProperty(kShowsPictures, true);
    connect(brushMenu, &QMenu::aboutToShow, this, &MenuIcons::showBrushes);
    connect(filterMenu, &QMenu::aboutToShow, this, &MenuIcons::showFilters);
}

void MenuIcons::showBrushes() {
    const std::vector<QImage> pictures = pictures_.newBrushes(form_.st, form_.ctl);
    for (int b = 0; b < static_cast<int>(pictures.size()); ++b)
        if (QAction* a = item(actions_, "f", b)) a->setIcon(iconOf(pictures[static_cast<size_t>(b)]));
}

void MenuIcons::showFilters() {
    const std::vector<QImage> pictures = pictures_.newFilters();
    for (int g = 1; g <= static_cast<int>(pictures.size()); ++g)
        if (QAction* a = item(actions_, "g", g)) a->setIcon(iconOf(pictures[static_cast<size_t>(g - 1)]));
}

}  // namespace pm
