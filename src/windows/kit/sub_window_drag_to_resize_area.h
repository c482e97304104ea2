#pragma once

#include "drag_to_resize_edge.h"

#include <QMargins>
#include <QWidget>

#include <array>

// The resize border that session windows draw instead of a system frame:
// the child inside its margin, under eight transparent strips of the edge
// size. With an edge size of 0 (full screen) the strips take no room.
class SubWindowDragToResizeArea : public QWidget {
    Q_OBJECT
public:
    SubWindowDragToResizeArea(int windowId, QWidget* child, double edgeSize, QMargins margin = {},
                              QWidget* parent = nullptr);

    void setEdgeSize(double edgeSize);
    double edgeSize() const { return edgeSize_; }
    QWidget* child() const { return child_; }
    DragToResizeEdge* strip(SubWindowResizeEdge edge) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutStrips();

    QWidget* child_;
    double edgeSize_;
    QMargins margin_;
    std::array<DragToResizeEdge*, 8> strips_ {};
};
