/*
 * Keeps the unscaled picture and rescales its BGRA bytes only when the effective scale changes.
 * The registration key joins the peer, the id and the scaled size in ten-millionths.
 */
#include "cursor_data.h"

#include <algorithm>
#include <cmath>

CursorData::CursorData(QString peerId, int id, QImage image, double scale, QByteArray data, double hotXOrigin,
                       double hotYOrigin, int width, int height) :
    peerId(std::move(peerId)),
    id(id),
    image(std::move(image)),
    scale(scale),
    data(std::move(data)),
    hotXOrigin(hotXOrigin),
    hotYOrigin(hotYOrigin),
    hotX(hotXOrigin * scale),
    hotY(hotYOrigin * scale),
    width(width),
    height(height)
{
}

qint64 CursorData::doubleToInt(double v)
{
    // 1.5 becomes 15000000; comparing these ignores differences past the seventh decimal.
    return qint64(std::llround(v * 10000000.0));
}

QByteArray CursorData::bgraOf(const QImage& rgba)
{
    // Swapping red and blue of RGBA 8888 gives BGRA. Rows are copied one by one, so line padding
    // is left out.
    const QImage bgra = rgba.convertToFormat(QImage::Format_RGBA8888).rgbSwapped();
    QByteArray out;
    out.reserve(bgra.width() * bgra.height() * 4);
    for (int y = 0; y < bgra.height(); ++y)
        out.append(reinterpret_cast<const char*>(bgra.constScanLine(y)), bgra.width() * 4);
    return out;
}

double CursorData::checkUpdateScale(double s)
{
    // Example: 16 x 32 at s 0.5 gives 8 wide, which is under 12, so s becomes max(12/16, 12/32) =
    // 0.75, giving 12 x 24.
    if (s != 1.0 && (int(width * s) < minimumSize || int(height * s) < minimumSize))
        s = std::max(double(minimumSize) / width, double(minimumSize) / height);
    if (doubleToInt(scale) != doubleToInt(s)) {
        const QImage resized = image.scaled(int(width * s), int(height * s), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        data = bgraOf(resized);
    }
    scale = s;
    hotX = hotXOrigin * s;
    hotY = hotYOrigin * s;
    return s;
}

QString CursorData::updateGetKey(double s)
{
    s = checkUpdateScale(s);
    // Example: peer p, id 3, 16 x 32 at 0.75 gives p_3_120000000_240000000.
    return peerId + QLatin1Char('_') + QString::number(id) + QLatin1Char('_') + QString::number(doubleToInt(width * s))
        + QLatin1Char('_') + QString::number(doubleToInt(height * s));
}
