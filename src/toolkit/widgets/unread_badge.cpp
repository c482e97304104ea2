/*
 * A badge that mirrors a count: the subscription and setCount both feed show, which stores the
 * value and hides the widget below 1.
 */
#include "unread_badge.h"

#include <QPainter>

UnreadBadge::UnreadBadge(rx::RxInt* count, int size, int fontSize, QWidget* parent) :
    QWidget(parent), size_(size), fontSize_(fontSize)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (count)
        sub_ = rx::Subscription<int>(*count, [this](const int& c) { show(c); });
    // Sets the current value at once; a null count gives 0, which hides the badge.
    show(count ? count->value() : 0);
}

void UnreadBadge::show(int count)
{
    shown_ = count;
    setVisible(count >= 1);
    update();
}

void UnreadBadge::paintEvent(QPaintEvent*)
{
    // Nothing is drawn for a zero or negative count.
    if (shown_ < 1)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(0, 0, size_, size_));
    QFont f = font();
    f.setPixelSize(fontSize_);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::number(shown_));
}
