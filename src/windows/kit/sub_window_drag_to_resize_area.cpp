/*
 * Builds a drawn resize border: the child fills the area less its margin, and eight edge strips
 * span the full rect and are raised above it. Those strips are placed again on every resize or
 * edge-size change.
 */
#include "sub_window_drag_to_resize_area.h"

#include <QResizeEvent>

#include <cmath>

SubWindowDragToResizeArea::SubWindowDragToResizeArea(int windowId, QWidget* child, double edgeSize, QMargins margin,
                                                     QWidget* parent) :
    QWidget(parent),
    child_(child), edgeSize_(edgeSize), margin_(margin)
{
    if (child_)
        child_->setParent(this);
    for (int i = 0; i < 8; ++i) {
        // Edge i comes from the loop index, so the edge enum's values must run 0 to 7, as strip()
        // also assumes.
        strips_[i] = new DragToResizeEdge(static_cast<SubWindowResizeEdge>(i), windowId, this);
        strips_[i]->raise();
    }
    layoutStrips();
}

DragToResizeEdge* SubWindowDragToResizeArea::strip(SubWindowResizeEdge edge) const
{
    return strips_[static_cast<int>(edge)];
}

void SubWindowDragToResizeArea::setEdgeSize(double edgeSize)
{
    edgeSize_ = edgeSize;
    layoutStrips();
}

void SubWindowDragToResizeArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStrips();
}

void SubWindowDragToResizeArea::layoutStrips()
{
    const int w = width();
    const int h = height();
    if (child_)
        child_->setGeometry(rect().marginsRemoved(margin_));
    // Fractional sizes round up, e.g. 2.5 gives 3-pixel strips.
    const int s = int(std::ceil(edgeSize_));
    auto place = [this, s](SubWindowResizeEdge e, int x, int y, int sw, int sh) {
        DragToResizeEdge* strip = strips_[static_cast<int>(e)];
        // A zero edge, or a side too short (width 5, s 3 gives a top width of -1), hides the
        // strip.
        strip->setVisible(s > 0 && sw > 0 && sh > 0);
        strip->setGeometry(x, y, sw, sh);
    };
    using E = SubWindowResizeEdge;
    place(E::topLeft, 0, 0, s, s);
    // Sides run between the corners: width 100 and s 4 give a top strip at x 4, 92 wide.
    place(E::top, s, 0, w - 2 * s, s);
    place(E::topRight, w - s, 0, s, s);
    place(E::left, 0, s, s, h - 2 * s);
    place(E::right, w - s, s, s, h - 2 * s);
    place(E::bottomLeft, 0, h - s, s, s);
    place(E::bottom, s, h - s, w - 2 * s, s);
    place(E::bottomRight, w - s, h - s, s, s);
}
