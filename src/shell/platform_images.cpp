#include "platform_images.h"

#include <QPainter>
#include <QSvgRenderer>

static void initShellAssets()
{
    Q_INIT_RESOURCE(assets);
}

void ensureShellAssets()
{
    static const bool ready = (initShellAssets(), true);
    (void)ready;
}

QString platformImageAsset(const QString& platform)
{
    QString shortName = QStringLiteral("win");
    if (platform == QLatin1String("Mac OS"))
        shortName = QStringLiteral("mac");
    else if (platform == QLatin1String("Linux"))
        shortName = QStringLiteral("linux");
    else if (platform == QLatin1String("Android"))
        shortName = QStringLiteral("android");
    return QStringLiteral(":/assets/") + shortName + QStringLiteral(".svg");
}

QPixmap getPlatformImage(const QString& platform, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (platform.isEmpty())
        return pixmap;
    ensureShellAssets();
    QSvgRenderer renderer(platformImageAsset(platform));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}
