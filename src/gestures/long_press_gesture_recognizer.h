#pragma once

#include "gesture_details.h"
#include "primary_pointer_gesture_recognizer.h"

#include <functional>

// A touch held in one place for the long-press time: its down is reported
// at once, the long press when the time is up (it then wins the arena),
// its up when the pointer is lifted after that.
class LongPressGestureRecognizer : public PrimaryPointerGestureRecognizer {
public:
    explicit LongPressGestureRecognizer(GestureHost& host);

    std::function<void(const TapDownDetails&)> onLongPressDown;
    std::function<void()> onLongPress;
    std::function<void()> onLongPressUp;

    // Winning a sweep is no long press; only the time makes one.
    void acceptGesture(int pointer) override { (void)pointer; }

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override;
    void handlePrimaryPointer(const GesturePointerEvent& event) override;
    void didExceedDeadline() override;
    void didStopTrackingLastPointer(int pointer) override;

private:
    bool accepted_ = false;
    int initialButtons_ = 0;
};
