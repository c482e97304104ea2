/*
 * Defines the tab bar's standard colours and a channel-by-channel linear blend, alpha included,
 * between two themes. A t of 0 gives this theme and a t of 1 gives the other.
 */
#include "tabbar_theme.h"

namespace {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest value: from 0 to 255 at t 0.5, 127.5 + 0.5 gives 128.
    auto mix = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

} // namespace

TabbarTheme TabbarTheme::standard()
{
    // 255 × 0.54 = 137.7, which rounds to an alpha of 138.
    const QColor white54(255, 255, 255, int(255 * 0.54 + 0.5));
    // The values follow the field declaration order. The hover colour and the selected tab
    // background both use white54.
    return {QColor::fromRgba(0xFF0071FF), QColor::fromRgba(0xFFA2CBF1), QColor::fromRgba(0xFF000000),
            QColor::fromRgba(0xFF707070), QColor::fromRgba(0xFF1A1A1A), QColor::fromRgba(0xFF606060),
            QColor::fromRgba(0xFFEEEEEE), white54, QColor::fromRgba(0xFFFFFFFF),
            white54};
}

TabbarTheme TabbarTheme::lerp(const TabbarTheme& o, double t) const
{
    // Fields are listed in declaration order, so each one blends with its counterpart.
    return {lerpColor(selectedTabIconColor, o.selectedTabIconColor, t),
            lerpColor(unSelectedTabIconColor, o.unSelectedTabIconColor, t),
            lerpColor(selectedTextColor, o.selectedTextColor, t),
            lerpColor(unSelectedTextColor, o.unSelectedTextColor, t),
            lerpColor(selectedIconColor, o.selectedIconColor, t),
            lerpColor(unSelectedIconColor, o.unSelectedIconColor, t),
            lerpColor(dividerColor, o.dividerColor, t),
            lerpColor(hoverColor, o.hoverColor, t),
            lerpColor(closeHoverColor, o.closeHoverColor, t),
            lerpColor(selectedTabBackgroundColor, o.selectedTabBackgroundColor, t)};
}
