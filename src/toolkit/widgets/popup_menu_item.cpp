/*
 * Wraps a child in a stretching row at least 20 px high. Every press and release is accepted here.
 * A left press followed by a left release inside an enabled row asks the enclosing PopupMenu to
 * dismiss, so presses the child ignores close the menu.
 */
#include "popup_menu_item.h"

#include "popup_menu.h"

#include <QHBoxLayout>
#include <QMouseEvent>

#include <cmath>

PopupMenuItem::PopupMenuItem(QWidget* child, double height, QMargins padding, bool enabled, QWidget* parent) :
    QWidget(parent), child_(child), enabled_(enabled)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    if (child_)
        layout->addWidget(child_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    // Rounded, and never under 20: 12.4 gives 20, and 31.5 gives 32.
    setMinimumHeight(std::max(20, int(std::lround(height))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PopupMenuItem::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void PopupMenuItem::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    const bool tap = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->pos());
    pressed_ = false;
    if (tap && enabled_) {
        if (PopupMenu* menu = PopupMenu::of(this))
            menu->dismiss();
    }
}
