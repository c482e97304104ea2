#pragma once

#include "menu_config.h"
#include "menu_entry_base.h"
#include "relative_rect.h"

#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class PopupMenuRoute;

// Where a menu of the given size goes: its top at the anchor's top, its
// start edge at the anchor's (left for left-to-right text, else right),
// then moved inside the bounds with no margin: right to the left bound,
// else left until its right edge meets the right one; down to the top,
// else up until its bottom meets the bottom.
QPoint popupMenuPosition(QRect anchor, QSize menu, QRect bounds, bool rightToLeft = false);

// The items of the entries, in order, as the menu shows them.
std::vector<QWidget*> buildMenuItems(const std::vector<std::shared_ptr<MenuEntryBase>>& entries, QWidget* context,
                                     const MenuConfig& config);

// Opens the program's popup menu over the context's window at the position
// (distances from the window's sides) and answers it; it shows and goes at
// once, closes on a press outside or on an entry, and deletes itself.
PopupMenuRoute* showMenu(QWidget* context, RelativeRect position, std::vector<QWidget*> items, double elevation = 8);
