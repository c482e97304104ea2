/*
 * Draws a 270-degree arc that a 40 ms timer turns 12 degrees per tick: 30 ticks, one full turn
 * every 1.2 s.
 */
#include "busy_spinner.h"

#include <QPainter>

BusySpinner::BusySpinner(QColor color, QWidget* parent) :
    QWidget(parent), color_(color)
{
    setFixedSize(sizeHint());
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, 4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt arc angles are in sixteenths of a degree; the negative start turns the arc clockwise.
    p.drawArc(rect().adjusted(4, 4, -4, -4), -angle_ * 16, 270 * 16);
}
