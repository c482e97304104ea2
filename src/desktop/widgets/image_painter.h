#pragma once

#include <QImage>
#include <QPainter>

// Draws a session's frame with the canvas transform: scaled by `scale`,
// its corner at (x, y) in scaled coordinates. The frame is never resized
// itself; the painter filters only when the scale is not 1.
class ImagePainter {
public:
    enum class FilterQuality { none,
                               medium,
                               high };

    const QImage* image = nullptr;
    double x = 0;
    double y = 0;
    double scale = 1;

    // None within 0.001 of 1, high above 10, medium otherwise.
    static FilterQuality filterQuality(double scale);
    void paint(QPainter& painter) const;
    // The whole pixels that paint() covers, in the painter's coordinates
    // before the scale; empty when it draws nothing.
    QRect coveredRect() const;
};
