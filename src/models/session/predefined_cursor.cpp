/*
 * Draws the two built-in cursors, keeps each as base64 PNG text, and decodes that text into an
 * RGBA image and a CursorData record at construction. The drawing helpers paint on a transparent
 * 32 x 32 canvas and encode it, and init decodes it. Each static accessor builds its cursor once,
 * on its first call, and returns that same object afterwards.
 */
#include "predefined_cursor.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace {

// Encodes the image as PNG into memory and returns the bytes as base64 Latin-1 text.
QString pngBase64Of(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

QImage canvas()
{
    // The transparent fill leaves only the painted pixels visible around the shape.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QString defaultDotPng()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 220), 2));
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    // The 16 x 16 circle at (8, 8) is centred on the 32 x 32 canvas, which matches its centre hot
    // spot at (16, 16).
    p.drawEllipse(QRectF(8, 8, 16, 16));
    p.end();
    return pngBase64Of(image);
}

QString forbiddenPng()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The small arrow at the hot spot.
    QPainterPath arrow;
    // The arrow's tip is at (0, 0), where the forbidden cursor's hot spot falls because it has no
    // hot-spot functions.
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 14);
    arrow.lineTo(4, 10);
    arrow.lineTo(10, 10);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    // The prohibition sign.
    const QColor red(0xe5, 0x39, 0x35);
    p.setPen(QPen(red, 3));
    p.setBrush(QColor(255, 255, 255, 200));
    // The 18 x 18 ring spans 12 to 30 on both axes, and the slash runs inside it from lower left
    // to upper right.
    p.drawEllipse(QRectF(12, 12, 18, 18));
    p.drawLine(QPointF(15, 27), QPointF(27, 15));
    p.end();
    return pngBase64Of(image);
}

} // namespace

PredefinedCursor::PredefinedCursor(QString pngBase64, int id, HotOf hotXOf, HotOf hotYOf) :
    pngBase64(std::move(pngBase64)), id(id), hotXOf(std::move(hotXOf)), hotYOf(std::move(hotYOf))
{
    init();
}

void PredefinedCursor::init()
{
    QImage decoded;
    // A decode failure returns early, so image stays null and data stays empty.
    if (!decoded.loadFromData(QByteArray::fromBase64(pngBase64.toLatin1()), "PNG") || decoded.isNull())
        return;
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    image = rgba;
    // Hot spots come from the size: hotXOf(32) for the dot gives 16. A missing function gives 0.
    data.emplace(QString(), id, rgba.copy(), 1.0, CursorData::bgraOf(rgba), hotXOf ? hotXOf(w) : 0.0,
                 hotYOf ? hotYOf(h) : 0.0, w, h);
}

PredefinedCursor& PredefinedCursor::preDefaultCursor()
{
    // The function-local static builds the cursor only on the first call.
    static PredefinedCursor cursor(
        defaultDotPng(), -1, [](int w) { return w / 2.0; }, [](int h) { return h / 2.0; });
    return cursor;
}

PredefinedCursor& PredefinedCursor::preForbiddenCursor()
{
    static PredefinedCursor cursor(forbiddenPng(), -2);
    return cursor;
}
