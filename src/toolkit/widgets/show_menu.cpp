/*
 * Positions and opens popup menus. showMenu builds the menu from the items, turns the relative
 * position into a screen anchor over the context's window, and hands both to a route that places
 * and shows it. popupMenuPosition clamps a menu's corner into the bounds.
 */
#include "show_menu.h"

#include "popup_menu.h"
#include "popup_menu_route.h"

#include <QGuiApplication>

QPoint popupMenuPosition(QRect anchor, QSize menu, QRect bounds, bool rightToLeft)
{
    int x = rightToLeft ? anchor.right() + 1 - menu.width() : anchor.left();
    int y = anchor.top();
    // Example: with bounds right 799, anchor left 700 and width 200, 700 + 200 = 900 > 800, so x
    // becomes 600.
    if (x < bounds.left())
        x = bounds.left();
    else if (x + menu.width() > bounds.right() + 1)
        x = bounds.right() + 1 - menu.width();
    if (y < bounds.top())
        y = bounds.top();
    else if (y + menu.height() > bounds.bottom() + 1)
        y = bounds.bottom() + 1 - menu.height();
    return {x, y};
}

std::vector<QWidget*> buildMenuItems(const std::vector<std::shared_ptr<MenuEntryBase>>& entries, QWidget* context,
                                     const MenuConfig& config)
{
    std::vector<QWidget*> items;
    for (const auto& entry : entries) {
        // Null entries are skipped; each entry may give several widgets, and they are kept in
        // order.
        if (!entry)
            continue;
        for (QWidget* item : entry->build(context, config))
            items.push_back(item);
    }
    return items;
}

PopupMenuRoute* showMenu(QWidget* context, RelativeRect position, std::vector<QWidget*> items, double elevation)
{
    // With no context, the area is an empty rectangle at the origin and the route has no owner
    // window.
    QWidget* window = context ? context->window() : nullptr;
    auto* menu = new PopupMenu(std::move(items), elevation);
    if (window)
        menu->setPalette(window->palette());
    // The overlay is the context's window: the anchor and the bounds are in
    // screen coordinates of its area.
    QRect area = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : QRect();
    const QRect anchor = position.toRect(area.size()).translated(area.topLeft());
    const bool rtl = (context ? context->layoutDirection() : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
    auto* route = new PopupMenuRoute(menu, anchor, area, rtl, window);
    route->open();
    return route;
}
