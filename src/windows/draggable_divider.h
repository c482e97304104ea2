#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>

// A 1 px vertical splitter line; dragging it reports the horizontal
// distance moved (it does not move itself).
class DraggableDivider : public QWidget {
    Q_OBJECT
public:
    DraggableDivider(QColor color = QColor(0xFFE5E5E5), QMargins padding = QMargins(1, 1, 1, 1),
                     QWidget* parent = nullptr);

    std::function<void(double dx)> onPointerMove;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor color_;
    QMargins padding_;
    bool pressed_ = false;
    QPointF last_;
};
