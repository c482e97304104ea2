#pragma once

#include "sub_window_resize_edge.h"

#include <QWidget>

// One transparent strip of a session window's resize border.
class DragToResizeEdge : public QWidget {
    Q_OBJECT
public:
    DragToResizeEdge(SubWindowResizeEdge edge, int windowId, QWidget* parent = nullptr);

    SubWindowResizeEdge edge() const { return edge_; }
    static Qt::CursorShape resizeCursor(SubWindowResizeEdge edge);
    // The cursor the strip shows now; Qt::ArrowCursor stands for none of its own.
    bool showsOwnCursor() const { return testAttribute(Qt::WA_SetCursor); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    SubWindowResizeEdge edge_;
    int windowId_;
};
