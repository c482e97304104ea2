#pragma once

#include <QPointF>

// A pointer event of the remote view: the device kind, the button bits (1
// left, 2 right, 4 middle, 8 back, 16 forward) and the position in the
// frame the view reports in (see InputModel).
struct PointerInput {
    enum class Kind {
        mouse,
        touch,
        stylus,
        trackpad,
        unknown
    };
    Kind kind = Kind::mouse;
    int buttons = 0;
    QPointF position;
};

// One step of a precision touchpad's pan and zoom: the pan delta of this
// update and the zoom scale since the gesture began (1 without zoom).
struct PanZoomInput {
    QPointF position;
    QPointF panDelta;
    double scale = 1.0;
};
