/*
 * Decodes server-sent picture bytes with three checks in order: the byte count, then the
 * dimensions from the header, then the full decode.
 */
#include "outside_image.h"

#include <QBuffer>
#include <QImageReader>

std::optional<QImage> OutsideImage::decode(const QByteArray& data, int maxSide)
{
    if (data.isEmpty() || data.size() > kMaxBytes)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Only the header is read here, so a small file whose header claims 5000 by 100 pixels fails
    // the 4096 default before any pixel is allocated.
    const QSize size = reader.size();
    // A format that cannot tell its size before decoding is not taken.
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}
