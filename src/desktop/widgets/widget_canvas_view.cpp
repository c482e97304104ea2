#include "widget_canvas_view.h"

WidgetCanvasView::WidgetCanvasView(QWidget* view, std::function<double()> tabBarHeight, std::function<double()> borderWidth) :
    view_(view), tabBarHeight_(std::move(tabBarHeight)), borderWidth_(std::move(borderWidth))
{
}

QSizeF WidgetCanvasView::windowSize() const
{
    if (!view_)
        return QSizeF(0, 0);
    return QSizeF(view_->window()->size());
}

double WidgetCanvasView::devicePixelRatio() const
{
    return view_ ? view_->devicePixelRatioF() : 1.0;
}
