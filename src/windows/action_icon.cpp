/*
 * Paints and drives a square button for the window and tab bars. Hover state is tracked by the
 * enter and leave events and drawn as a background fill. A left-button release inside the widget
 * runs the tap callback. The glyph comes from the "Tabbar" icon font when that family is
 * installed; otherwise the same shapes are drawn with lines.
 */
#include "action_icon.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include "dialog_port.h"

ActionIcon::ActionIcon(const QString& message, TabbarGlyph glyph, std::function<void()> onTap, bool isClose,
                       double iconSize, double boxSize, QWidget* parent) :
    QWidget(parent),
    glyph_(glyph), onTap_(std::move(onTap)), isClose_(isClose), iconSize_(iconSize)
{
    // The widget is a fixed square of boxSize. The glyph, iconSize wide, is centred inside it.
    setFixedSize(int(boxSize), int(boxSize));
    setMessage(message);
    // Makes Qt repaint the widget when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

void ActionIcon::setGlyph(TabbarGlyph glyph)
{
    glyph_ = glyph;
    update();
}

// An empty message clears the tooltip instead of passing an empty string through dialogTr.
void ActionIcon::setMessage(const QString& message)
{
    setToolTip(message.isEmpty() ? QString() : dialogTr(message));
}

void ActionIcon::enterEvent(QEvent*)
{
    hover_ = true;
    update();
}

void ActionIcon::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void ActionIcon::mousePressEvent(QMouseEvent* e)
{
    e->accept(); // not a drag of the bar
}

// The tap fires on release, and only while the pointer is still over the button. Pressing and then
// dragging off cancels it.
void ActionIcon::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_)
        onTap_();
}

void ActionIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hover_)
        p.fillRect(rect(), isClose_ ? QColor(0xFFC42B1C) : theme_.hoverColor);
    // A hovered close button shows white ink on its fixed fill colour. Every other state uses the
    // theme's icon colour.
    const QColor ink = (hover_ && isClose_) ? QColor(Qt::white) : theme_.unSelectedIconColor;
    // The program's icon font when installed, else the same glyphs drawn.
    static const bool haveFont = QFontDatabase().families().contains(QStringLiteral("Tabbar"));
    if (haveFont) {
        QFont f(QStringLiteral("Tabbar"));
        f.setPixelSize(int(iconSize_));
        p.setFont(f);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(static_cast<int>(glyph_))));
        return;
    }
    const double s = iconSize_;
    // Centred square of side s. With the defaults, (27 - 12) / 2 = 7.5 on each side.
    const QRectF box(QPointF((width() - s) / 2, (height() - s) / 2), QSizeF(s, s));
    p.setPen(QPen(ink, 1.2));
    p.setBrush(Qt::NoBrush);
    switch (glyph_) {
    case TabbarGlyph::minimize:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case TabbarGlyph::maximize:
        // Inset by half a pixel so the outline stays within the box.
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case TabbarGlyph::restore:
        // Front window: a square three quarters of s wide at the lower left. The polyline draws
        // the outline of the back window peeking out above and to the right.
        p.drawRect(QRectF(box.left(), box.top() + s * 0.25, s * 0.75, s * 0.75));
        p.drawPolyline(QPolygonF({QPointF(box.left() + s * 0.25, box.top() + s * 0.25),
                                  QPointF(box.left() + s * 0.25, box.top()), QPointF(box.right(), box.top()),
                                  QPointF(box.right(), box.top() + s * 0.75),
                                  QPointF(box.left() + s * 0.75, box.top() + s * 0.75)}));
        break;
    case TabbarGlyph::close:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    case TabbarGlyph::add:
        p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    }
}
