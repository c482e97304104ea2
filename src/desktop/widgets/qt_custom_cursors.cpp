/*
 * Turns BGRA pictures into QCursors kept by key, scaled to the pixel ratio the given function
 * reports at registration; cursor() looks one up and deleteCursor() drops it.
 */
#include "qt_custom_cursors.h"

#include <QImage>
#include <QPixmap>

QtCustomCursors::QtCustomCursors(std::function<double()> ratio) :
    ratio_(std::move(ratio))
{
}

void QtCustomCursors::registerCursor(const QString& key, const QByteArray& bgra, int width, int height, double hotX, double hotY)
{
    // Too little data for the size is ignored: 32 by 32 needs 4096 bytes.
    if (width < 1 || height < 1 || bgra.size() < qsizetype(width) * height * 4)
        return;
    // BGRA bytes are ARGB32 words on little-endian.
    const QImage image = QImage(reinterpret_cast<const uchar*>(bgra.constData()), width, height, width * 4, QImage::Format_ARGB32).copy();
    QPixmap pixmap = QPixmap::fromImage(image);
    // No function, or a ratio of zero or below, means 1.
    const double ratio = ratio_ ? ratio_() : 1.0;
    pixmap.setDevicePixelRatio(ratio > 0 ? ratio : 1.0);
    // The hot spot comes in physical pixels and QCursor takes it in logical ones: hotX 10 at ratio
    // 2 becomes 5. Registering a key again replaces its cursor.
    cursors_.insert(key, QCursor(pixmap, int(hotX / pixmap.devicePixelRatio()), int(hotY / pixmap.devicePixelRatio())));
}

void QtCustomCursors::deleteCursor(const QString& key)
{
    cursors_.remove(key);
}

std::optional<QCursor> QtCustomCursors::cursor(const QString& key) const
{
    const auto it = cursors_.constFind(key);
    if (it == cursors_.constEnd())
        return std::nullopt;
    return *it;
}
