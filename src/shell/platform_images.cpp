/*
 * Turns a platform name into a picture from the shell's resources: the name maps to an SVG path,
 * which is rendered square at the application's pixel ratio, with a transparent square whenever
 * nothing can be drawn.
 */
#include "platform_images.h"

#include "asset_picture.h"

#include <QGuiApplication>

static void initShellAssets()
{
    Q_INIT_RESOURCE(assets);
}

void ensureShellAssets()
{
    // The static's initializer runs the registration only on the first call.
    static const bool ready = (initShellAssets(), true);
    (void)ready;
}

QString platformImageAsset(const QString& platform)
{
    // Any name not matched below, an empty one included, keeps "win".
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
    if (!platform.isEmpty()) {
        ensureShellAssets();
        const QPixmap pm = assetPicture(platformImageAsset(platform), QSize(size, size), qApp->devicePixelRatio());
        if (!pm.isNull())
            return pm;
    }
    // Also reached when the picture comes back null.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
