/*
 * Answers the canvas's questions about the window that holds a widget, falling back to the global
 * state for tab bar height and border width when no functions are given.
 */
#include "widget_canvas_view.h"

#include "state_global.h"

WidgetCanvasView::WidgetCanvasView(QWidget* view, std::function<double()> tabBarHeight, std::function<double()> borderWidth) :
    view_(view), tabBarHeight_(std::move(tabBarHeight)), borderWidth_(std::move(borderWidth))
{
    if (!tabBarHeight_)
        tabBarHeight_ = [] { return stateGlobal().tabBarHeight(); };
    if (!borderWidth_)
        borderWidth_ = [] { return stateGlobal().windowBorderWidth(); };
}

QSizeF WidgetCanvasView::windowSize() const
{
    // view_ is a QPointer, so a destroyed widget reads as null, which gives a size of 0×0 and a
    // ratio of 1.
    if (!view_)
        return QSizeF(0, 0);
    return QSizeF(view_->window()->size());
}

double WidgetCanvasView::devicePixelRatio() const
{
    return view_ ? view_->devicePixelRatioF() : 1.0;
}
