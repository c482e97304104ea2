/*
 * Draws the connection manager's small pictures with QPainter into transparent pixmaps, and keeps
 * each one in QPixmapCache under its kind, colour and size. cmIcon asks the cache first and falls
 * back to drawCmIcon. Every shape is given as fractions of the size, so one description serves any
 * size. The three phone pictures share one handset path.
 */
#include "cm_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// A filled handset outline within the size-by-size square, filled with the painter's pen colour,
// so the caller's pen decides its colour.
void phoneShape(QPainter& p, qreal s)
{
    QPainterPath path;
    path.moveTo(0.25 * s, 0.15 * s);
    path.cubicTo(0.1 * s, 0.3 * s, 0.35 * s, 0.75 * s, 0.8 * s, 0.85 * s);
    path.lineTo(0.88 * s, 0.7 * s);
    path.lineTo(0.7 * s, 0.6 * s);
    path.lineTo(0.6 * s, 0.68 * s);
    path.cubicTo(0.48 * s, 0.6 * s, 0.4 * s, 0.5 * s, 0.35 * s, 0.4 * s);
    path.lineTo(0.42 * s, 0.3 * s);
    path.lineTo(0.32 * s, 0.12 * s);
    path.closeSubpath();
    p.fillPath(path, p.pen().color());
}

} // namespace

QPixmap cmIcon(CmIcon kind, const QColor& color, int size)
{
    // Every card draws a dozen of these in a few colours: drawn once each.
    const QString key = QStringLiteral("cmIcon:%1:%2:%3").arg(int(kind)).arg(color.rgba()).arg(size);
    QPixmap cached;
    // The cache may evict entries at any time; a miss only means the picture is drawn again.
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap drawn = drawCmIcon(kind, color, size);
    QPixmapCache::insert(key, drawn);
    return drawn;
}

QPixmap drawCmIcon(CmIcon kind, const QColor& color, int size)
{
    // Drawn at twice the logical size with a device pixel ratio of 2. A 14 px icon is a 28 by 28
    // pixmap that lays out as 14 and stays sharp on dense screens.
    const qreal dpr = 2;
    QPixmap pm(int(size * dpr), int(size * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The stroke grows with the size but never goes below 1.2. At 14, 14/12 ≈ 1.17 gives 1.2; at
    // 28 it is about 2.33.
    QPen pen(color, std::max<qreal>(1.2, s / 12));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case CmIcon::person:
        p.setBrush(color);
        p.drawEllipse(QRectF(0.32 * s, 0.1 * s, 0.36 * s, 0.36 * s));
        // Angles are in sixteenths of a degree; 0 to 180 × 16 keeps the upper half of the circle
        // as the shoulders.
        p.drawChord(QRectF(0.15 * s, 0.52 * s, 0.7 * s, 0.7 * s), 0, 180 * 16);
        break;
    case CmIcon::chat: {
        QPainterPath path;
        path.addRoundedRect(QRectF(0.1 * s, 0.15 * s, 0.8 * s, 0.55 * s), 0.12 * s, 0.12 * s);
        path.moveTo(0.3 * s, 0.7 * s);
        path.lineTo(0.25 * s, 0.9 * s);
        path.lineTo(0.48 * s, 0.7 * s);
        // Simplifying merges the tail into the rounded rectangle, so the outline is stroked as one
        // shape.
        p.drawPath(path.simplified());
        break;
    }
    case CmIcon::keyboard:
        p.drawRoundedRect(QRectF(0.08 * s, 0.25 * s, 0.84 * s, 0.5 * s), 0.08 * s, 0.08 * s);
        // Four dots at x = 0.25, 0.42, 0.59 and 0.76 of the size.
        for (int i = 0; i < 4; ++i)
            p.drawPoint(QPointF((0.25 + i * 0.17) * s, 0.42 * s));
        p.drawLine(QPointF(0.3 * s, 0.6 * s), QPointF(0.7 * s, 0.6 * s));
        break;
    case CmIcon::crossed:
        p.drawEllipse(QRectF(0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s));
        p.drawLine(QPointF(0.24 * s, 0.76 * s), QPointF(0.76 * s, 0.24 * s));
        break;
    case CmIcon::copy:
        p.drawRoundedRect(QRectF(0.15 * s, 0.1 * s, 0.5 * s, 0.6 * s), 0.06 * s, 0.06 * s);
        p.drawRoundedRect(QRectF(0.35 * s, 0.3 * s, 0.5 * s, 0.6 * s), 0.06 * s, 0.06 * s);
        break;
    case CmIcon::crossedCircle:
        p.drawEllipse(QRectF(0.12 * s, 0.12 * s, 0.76 * s, 0.76 * s));
        p.drawLine(QPointF(0.35 * s, 0.35 * s), QPointF(0.65 * s, 0.65 * s));
        p.drawLine(QPointF(0.65 * s, 0.35 * s), QPointF(0.35 * s, 0.65 * s));
        break;
    case CmIcon::shield: {
        QPainterPath path;
        path.moveTo(0.5 * s, 0.08 * s);
        path.lineTo(0.85 * s, 0.22 * s);
        path.cubicTo(0.85 * s, 0.6 * s, 0.7 * s, 0.8 * s, 0.5 * s, 0.92 * s);
        path.cubicTo(0.3 * s, 0.8 * s, 0.15 * s, 0.6 * s, 0.15 * s, 0.22 * s);
        path.closeSubpath();
        // The shield is filled, not stroked.
        p.fillPath(path, color);
        break;
    }
    case CmIcon::hangUp:
        p.rotate(0);
        p.translate(0, 0.1 * s);
        phoneShape(p, s);
        break;
    case CmIcon::phone:
        phoneShape(p, s);
        break;
    case CmIcon::phoneCrossed:
        phoneShape(p, s);
        // The line is stroked over the filled handset with the pen set above.
        p.drawLine(QPointF(0.1 * s, 0.9 * s), QPointF(0.9 * s, 0.1 * s));
        break;
    case CmIcon::reply: {
        QPainterPath path;
        path.moveTo(0.85 * s, 0.8 * s);
        path.cubicTo(0.8 * s, 0.45 * s, 0.6 * s, 0.4 * s, 0.2 * s, 0.4 * s);
        p.drawPath(path);
        p.drawLine(QPointF(0.2 * s, 0.4 * s), QPointF(0.4 * s, 0.2 * s));
        p.drawLine(QPointF(0.2 * s, 0.4 * s), QPointF(0.4 * s, 0.6 * s));
        break;
    }
    case CmIcon::brokenLink:
        // Each arc spans 240 degrees. The first runs from 60 to 300 degrees and is open on the
        // right. The second runs from 240 to 120 degrees and is open on the left, so the two gaps
        // face each other.
        p.drawArc(QRectF(0.05 * s, 0.3 * s, 0.42 * s, 0.4 * s), 60 * 16, 240 * 16);
        p.drawArc(QRectF(0.53 * s, 0.3 * s, 0.42 * s, 0.4 * s), 240 * 16, 240 * 16);
        p.drawLine(QPointF(0.45 * s, 0.15 * s), QPointF(0.4 * s, 0.05 * s));
        p.drawLine(QPointF(0.55 * s, 0.85 * s), QPointF(0.6 * s, 0.95 * s));
        break;
    }
    return pm;
}
