#include "asset_picture.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Past this a ratio is a broken screen, not a sharper one.
constexpr qreal kMaxRatio = 8.0;

// Null when the file cannot be read.
QPixmap render(const QString& file, QSize pixels)
{
    QPixmap pm(pixels);
    pm.fill(Qt::transparent);
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(file);
        if (!svg.isValid())
            return QPixmap();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        return pm;
    }
    QImageReader reader(file);
    // Decoded at the size it is drawn at, never larger.
    if (reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(pixels);
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), pixels), image);
    return pm;
}

} // namespace

QPixmap assetPicture(const QString& file, QSize size, qreal ratio)
{
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1;
    ratio = std::min(ratio, kMaxRatio);
    if (size.isEmpty())
        return QPixmap();
    const QString key = QStringLiteral("asset:%1@%2x%3*%4").arg(file).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    pm = render(file, QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
    if (pm.isNull())
        return pm; // not kept: the file may come later
    pm.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pm);
    return pm;
}

QPixmap assetPicture(const QString& file, QSize size, const QWidget* widget)
{
    return assetPicture(file, size, widget ? widget->devicePixelRatioF() : qreal(1));
}
