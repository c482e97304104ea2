#pragma once

#include <QString>
#include <QtGlobal>

// How a session's picture is fitted into its view: "adaptive" fits the
// view, "original" shows one remote pixel per physical pixel, any other
// text scale 1. Sizes: the view in logical pixels, the display in pixels.
class ViewStyle {
public:
    QString style;
    double width = 1080.0;
    double height = 720.0;
    int displayWidth = 1080;
    int displayHeight = 720;

    static ViewStyle defaultViewStyle() { return ViewStyle {}; }

    double scale() const;

    // The view sizes count to two decimals, so a layout that differs only
    // below them changes nothing.
    bool operator==(const ViewStyle& o) const;
};

size_t qHash(const ViewStyle& v, size_t seed = 0);
