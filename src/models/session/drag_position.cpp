/*
 * Moves a fixed-size box by pan deltas, clamped to the window, and tracks the on-screen keyboard
 * across calls so the box is pushed above it and then returned to its earlier height.
 */
#include "drag_position.h"

// Example: with limit 800 and extent 200, 700 becomes 600, -10 becomes 0, and 300 stays.
double DragPosition::clampAxis(double value, double extent, double limit)
{
    // The far edge is checked first, as the box is usually dragged out of
    // the window on that side.
    if (value + extent > limit)
        value = limit - extent;
    else if (value < 0)
        value = 0;
    return value;
}

QPointF DragPosition::pan(QPointF delta, QSizeF window)
{
    position_ = QPointF(clampAxis(position_.x() + delta.x(), size_.width(), window.width()),
                        clampAxis(position_.y() + delta.y(), size_.height(), window.height()));
    return position_;
}

bool DragPosition::checkKeyboard(double bottomInset, double windowHeight)
{
    const bool visible = bottomInset != 0;
    bool moved = false;
    // The height is saved on the call where the keyboard first appears.
    if (!keyboardVisible_ && visible)
        savedY_ = position_.y();
    if (lastBottomInset_ > 0 && bottomInset == 0) {
        moved = position_.y() != savedY_;
        position_.setY(savedY_);
    }
    // The push-up starts from the second visible call: in an 800 window, a box 100 tall at 650
    // with inset 300 gives 1050 > 800, so y becomes 400.
    if (keyboardVisible_ && visible && bottomInset + size_.height() + position_.y() > windowHeight) {
        position_.setY(windowHeight - (bottomInset + size_.height()));
        moved = true;
    }
    keyboardVisible_ = visible;
    lastBottomInset_ = bottomInset;
    return moved;
}
