#pragma once

#include <QPointF>
#include <QSizeF>

// Where a floating box of a fixed size sits in its window: pan updates
// move it but keep it inside the window, and the on-screen keyboard pushes
// it up while it covers the box and lets it back down once it goes.
class DragPosition {
public:
    DragPosition(QPointF position, QSizeF size) :
        position_(position), size_(size) { }

    QPointF position() const { return position_; }
    QSizeF size() const { return size_; }
    bool keyboardVisible() const { return keyboardVisible_; }
    // Someone else placed the box.
    void moveTo(QPointF position) { position_ = position; }
    double savedY() const { return savedY_; }

    // Moves by the delta inside a window of the given size; answers the new
    // position.
    QPointF pan(QPointF delta, QSizeF window);
    // Before each build: b is the keyboard's height (0 without one); answers
    // whether the position changed.
    bool checkKeyboard(double bottomInset, double windowHeight);

private:
    static double clampAxis(double value, double extent, double limit);

    QPointF position_;
    QSizeF size_;
    bool keyboardVisible_ = false;
    double savedY_ = 0;
    double lastBottomInset_ = 0;
};
