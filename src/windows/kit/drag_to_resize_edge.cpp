/*
 * Each strip turns a press into a native resize start for its window and edge, and a double click
 * on the top or bottom strip into maximise. It keeps its resize cursor except when a drag enters
 * it. The window calls run as detached coroutines whose errors are only printed.
 */
#include "drag_to_resize_edge.h"

#include "window_controller.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QtDebug>

namespace {

// The window calls are fire-and-forget: a failure is only printed.
QCoro::Task<> startResizing(int windowId, SubWindowResizeEdge edge)
{
    try {
        const auto window = WindowController::fromWindowId(windowId);
        co_await window->startResizing(edge);
    } catch (const std::exception& e) {
        qDebug() << "startResizing failed:" << e.what();
    }
}

QCoro::Task<> maximize(int windowId)
{
    try {
        const auto window = WindowController::fromWindowId(windowId);
        co_await window->maximize();
    } catch (const std::exception& e) {
        qDebug() << "maximize failed:" << e.what();
    }
}

} // namespace

DragToResizeEdge::DragToResizeEdge(SubWindowResizeEdge edge, int windowId, QWidget* parent) :
    QWidget(parent), edge_(edge), windowId_(windowId)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false); // the strips are transparent
    setCursor(resizeCursor(edge));
}

Qt::CursorShape DragToResizeEdge::resizeCursor(SubWindowResizeEdge edge)
{
    // Straight edges get the vertical or horizontal arrow, the top-left/bottom-right and
    // top-right/bottom-left pairs get the two diagonal cursors, and an out-of-range value falls
    // back to the plain arrow.
    switch (edge) {
    case SubWindowResizeEdge::top:
    case SubWindowResizeEdge::bottom:
        return Qt::SizeVerCursor;
    case SubWindowResizeEdge::left:
    case SubWindowResizeEdge::right:
        return Qt::SizeHorCursor;
    case SubWindowResizeEdge::topLeft:
    case SubWindowResizeEdge::bottomRight:
        return Qt::SizeFDiagCursor;
    case SubWindowResizeEdge::topRight:
    case SubWindowResizeEdge::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

void DragToResizeEdge::mousePressEvent(QMouseEvent* event)
{
    // The returned task is not awaited; the press is accepted so it does not reach the widget
    // beneath.
    startResizing(windowId_, edge_);
    event->accept();
}

void DragToResizeEdge::mouseReleaseEvent(QMouseEvent* event)
{
    // Restores the resize cursor that enterEvent may have unset during a drag.
    setCursor(resizeCursor(edge_));
    event->accept();
}

void DragToResizeEdge::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (edge_ == SubWindowResizeEdge::top || edge_ == SubWindowResizeEdge::bottom)
        maximize(windowId_);
    event->accept();
}

void DragToResizeEdge::enterEvent(QEvent* event)
{
    // While a button is held (a drag passing over) keep the cursor of what
    // lies under the strip.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        unsetCursor();
    else
        setCursor(resizeCursor(edge_));
    QWidget::enterEvent(event);
}
