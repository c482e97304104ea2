#pragma once

#include <QRect>

// A rectangle given by its distances from the four sides of a container.
struct RelativeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The rectangle inside a container of the given size.
    QRect toRect(QSize container) const
    {
        return QRect(QPoint(left, top), QPoint(container.width() - right - 1, container.height() - bottom - 1));
    }
    static RelativeRect fromRect(QRect rect, QSize container)
    {
        return {rect.left(), rect.top(), container.width() - rect.right() - 1, container.height() - rect.bottom() - 1};
    }
};
