#include "image_painter.h"

#include <cmath>

ImagePainter::FilterQuality ImagePainter::filterQuality(double scale)
{
    if (std::fabs(scale - 1) <= 0.001)
        return FilterQuality::none;
    return scale > 10 ? FilterQuality::high : FilterQuality::medium;
}

void ImagePainter::paint(QPainter& painter) const
{
    if (!image || image->isNull() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scale) || scale <= 0)
        return;
    painter.save();
    painter.scale(scale, scale);
    // The raster engine has one smooth filter; a strong zoom gets it too,
    // and the picture is never resized ahead of painting.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, filterQuality(scale) != FilterQuality::none);
    painter.drawImage(QPointF(std::trunc(x), std::trunc(y)), *image);
    painter.restore();
}
