#pragma once

#include <QColor>

// Colours of the tab bar; the same in both themes. The tab bar, its tabs
// and the window buttons draw with them.
struct TabbarTheme {
    QColor selectedTabIconColor;
    QColor unSelectedTabIconColor;
    QColor selectedTextColor;
    QColor unSelectedTextColor;
    QColor selectedIconColor;
    QColor unSelectedIconColor;
    QColor dividerColor;
    QColor hoverColor;
    QColor closeHoverColor;
    QColor selectedTabBackgroundColor;

    static TabbarTheme standard();
    TabbarTheme lerp(const TabbarTheme& other, double t) const;
    bool operator==(const TabbarTheme&) const = default;
};
