#pragma once

#include <QColor>
#include <QFont>

// The text style an entry hands to the content it builds.
struct MenuTextStyle {
    QColor color;
    int pixelSize = 14;
    int weight = QFont::Normal;

    QFont font(QFont base = QFont()) const
    {
        base.setPixelSize(pixelSize);
        base.setWeight(weight);
        return base;
    }
    bool operator==(const MenuTextStyle&) const = default;
};
