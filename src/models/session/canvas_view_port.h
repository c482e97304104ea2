#pragma once

#include <QSizeF>

// The window a session's picture is shown in, as the canvas sees it. The
// view that shows the picture binds one; without it the canvas has no
// room and a ratio of 1.
class CanvasViewPort {
public:
    virtual ~CanvasViewPort() = default;
    // Logical size of the window's view.
    virtual QSizeF windowSize() const = 0;
    virtual double devicePixelRatio() const = 0;
    // Height of the tab bar above the picture (0 in full screen) and the
    // width of the window's border.
    virtual double tabBarHeight() const = 0;
    virtual double windowBorderWidth() const = 0;
};
