#include "image_painter.h"

#include <cmath>

ImagePainter::FilterQuality ImagePainter::filterQuality(double scale)
{
    if (std::fabs(scale - 1) <= 0.001)
        return FilterQuality::none;
    return scale > 10 ? FilterQuality::high : FilterQuality::medium;
}

namespace {

bool drawable(const ImagePainter& p)
{
    return p.image && !p.image->isNull() && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.scale)
        && p.scale > 0;
}

} // namespace

QRect ImagePainter::coveredRect() const
{
    if (!drawable(*this))
        return {};
    // Edge pixels that the picture only partly covers (a fractional scale)
    // are left out: whoever fills around the picture fills those too.
    const double left = std::ceil(std::trunc(x) * scale);
    const double top = std::ceil(std::trunc(y) * scale);
    const double right = std::floor((std::trunc(x) + image->width()) * scale);
    const double bottom = std::floor((std::trunc(y) + image->height()) * scale);
    if (right <= left || bottom <= top || std::fabs(left) > 1e9 || std::fabs(top) > 1e9 || right > 1e9 || bottom > 1e9)
        return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void ImagePainter::paint(QPainter& painter) const
{
    if (!drawable(*this))
        return;
    // Put back by hand rather than with save(), which allocates a state of
    // the painter at every frame.
    const QTransform transform = painter.transform();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // The raster engine has one smooth filter; a strong zoom gets it too,
    // and the picture is never resized ahead of painting.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, filterQuality(scale) != FilterQuality::none);
    painter.drawImage(QPointF(std::trunc(x), std::trunc(y)), *image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(transform);
}
