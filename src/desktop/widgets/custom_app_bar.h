#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// The title bar of a floating window: the bar it wraps, whose drags become
// pan updates (deltas in pixels) for the window to move by.
class CustomAppBar : public QWidget {
    Q_OBJECT
public:
    CustomAppBar(QWidget* bar, std::function<void(QPointF delta)> onPanUpdate, QWidget* parent = nullptr);

    QWidget* bar() const { return bar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* bar_;
    std::function<void(QPointF)> onPanUpdate_;
    bool dragging_ = false;
    QPoint last_;
};
