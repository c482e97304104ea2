/*
 * Fits a session's picture into its view: for "adaptive", scale takes the smaller of the
 * view-to-display ratios, and otherwise it gives 1. Equality and qHash both round the view sizes
 * to hundredths, so equal styles hash alike.
 */
#include "view_style.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

qint64 twoDecimals(double v)
{
    // Rounds to the nearest hundredth: 1.234 gives 123 and 1.236 gives 124.
    return qint64(std::llround(v * 100.0));
}

} // namespace

double ViewStyle::scale() const
{
    if (style == QLatin1String("adaptive") && width != 0 && height != 0 && displayWidth != 0 && displayHeight != 0) {
        const double sw = width / displayWidth;
        const double sh = height / displayHeight;
        // A 1080x720 view on a 1920x1080 display gives 0.5625 and 0.667, so the picture scales by
        // 0.5625.
        return sw < sh ? sw : sh;
    }
    return 1.0;
}

bool ViewStyle::operator==(const ViewStyle& o) const
{
    return style == o.style && displayWidth == o.displayWidth && displayHeight == o.displayHeight
        && twoDecimals(width) == twoDecimals(o.width) && twoDecimals(height) == twoDecimals(o.height);
}

size_t qHash(const ViewStyle& v, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, v.style);
    seed = combine(seed, twoDecimals(v.width));
    seed = combine(seed, twoDecimals(v.height));
    seed = combine(seed, v.displayWidth);
    return combine(seed, v.displayHeight);
}
