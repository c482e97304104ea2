#include "popup_menu_route.h"

#include "popup_menu.h"
#include "show_menu.h"

#include <QEvent>
#include <QVBoxLayout>

PopupMenuRoute::PopupMenuRoute(PopupMenu* menu, QRect anchor, QRect bounds, bool rightToLeft, QWidget* owner) :
    QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
    menu_(menu),
    anchor_(anchor),
    bounds_(bounds),
    rightToLeft_(rightToLeft)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The press outside that closes the menu is the barrier's, not the view's.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(menu_);
    menu_->onDismiss = [this] { dismiss(); };
    for (QWidget* item : menu_->items()) {
        if (item)
            item->installEventFilter(this);
    }
}

PopupMenuRoute::~PopupMenuRoute()
{
    if (menu_)
        menu_->onDismiss = nullptr;
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
}

void PopupMenuRoute::open()
{
    relayout();
    show();
    raise();
}

void PopupMenuRoute::relayout()
{
    // The layout room is the bounds; a taller menu scrolls.
    QSize size = menu_->sizeHint();
    size.setHeight(std::min(size.height(), bounds_.height()));
    size.setWidth(std::max(size.width(), 1));
    size.setHeight(std::max(size.height(), 1));
    setFixedSize(size);
    move(popupMenuPosition(anchor_, size, bounds_, rightToLeft_));
}

void PopupMenuRoute::dismiss()
{
    // No closing transition; the press that got here is still being
    // delivered to a row, so the window goes later.
    hide();
}

void PopupMenuRoute::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!closed_) {
        closed_ = true;
        emit closed();
    }
    deleteLater();
}

bool PopupMenuRoute::eventFilter(QObject* watched, QEvent* event)
{
    // An item whose size changed lays the menu out again.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        relayout();
    return QWidget::eventFilter(watched, event);
}
