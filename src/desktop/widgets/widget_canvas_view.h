#pragma once

#include "canvas_view_port.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The canvas's view of a widget's window: its size and pixel ratio, with
// the tab bar and border around the picture, by default the window's own
// (the 28 px tab bar, none in full screen, and the window border).
class WidgetCanvasView : public CanvasViewPort {
public:
    explicit WidgetCanvasView(QWidget* view, std::function<double()> tabBarHeight = {}, std::function<double()> borderWidth = {});

    QSizeF windowSize() const override;
    double devicePixelRatio() const override;
    double tabBarHeight() const override { return tabBarHeight_ ? tabBarHeight_() : 0.0; }
    double windowBorderWidth() const override { return borderWidth_ ? borderWidth_() : 0.0; }

private:
    QPointer<QWidget> view_;
    std::function<double()> tabBarHeight_;
    std::function<double()> borderWidth_;
};
