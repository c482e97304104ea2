/*
 * Draws a 1 px line at 12% of the text colour across the middle of a fixed-height band at least 1
 * px high.
 */
#include "popup_menu_divider.h"

#include <QPainter>

#include <cmath>

PopupMenuDivider::PopupMenuDivider(double height, QWidget* parent) :
    QWidget(parent)
{
    setFixedHeight(std::max(1, int(std::lround(height))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopupMenuDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    p.fillRect(QRect(0, height() / 2, width(), 1), line);
}
