/*
 * Paints a thin line inside its padding and turns a press-and-drag into a stream of horizontal
 * deltas passed to onPointerMove; pressed_ and last_ carry the drag from one event to the next.
 */
#include "draggable_divider.h"

#include <QMouseEvent>
#include <QPainter>

DraggableDivider::DraggableDivider(QColor color, QMargins padding, QWidget* parent) :
    QWidget(parent), color_(color), padding_(padding)
{
    // The width is the 1 px line plus both side paddings, for example 3 with the default margins
    // of 1.
    setFixedWidth(1 + padding.left() + padding.right());
    setCursor(Qt::SplitHCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void DraggableDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect().marginsRemoved(padding_), color_);
}

void DraggableDivider::mousePressEvent(QMouseEvent* e)
{
    pressed_ = true;
    last_ = e->globalPos();
    e->accept();
}

void DraggableDivider::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressed_)
        return;
    const QPointF now = e->globalPos();
    const double dx = now.x() - last_.x();
    last_ = now;
    if (dx != 0 && onPointerMove)
        onPointerMove(dx);
}

void DraggableDivider::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = false;
}
