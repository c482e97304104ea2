#pragma once

#include "gesture_details.h"
#include "gesture_state.h"
#include "gesture_timer.h"
#include "scale_gesture_recognizer.h"

#include <functional>

// A scale gesture sorted by its number of fingers into a one-finger pan, a
// two-finger scale or a three-finger vertical drag. Changes that could be a
// finger landing or lifting a little early wait for the debounce time
// without updates; until then updates keep going to the old state. After a
// gesture ends the state stays for the debounce time, so a gesture that
// follows at once continues in it.
class CustomTouchGestureRecognizer : public ScaleGestureRecognizer {
public:
    explicit CustomTouchGestureRecognizer(GestureHost& host);

    std::function<void(const DragStartDetails&)> onOneFingerPanStart;
    std::function<void(const DragUpdateDetails&)> onOneFingerPanUpdate;
    std::function<void(const DragEndDetails&)> onOneFingerPanEnd;
    std::function<void(const ScaleStartDetails&)> onTwoFingerScaleStart;
    std::function<void(const ScaleUpdateDetails&)> onTwoFingerScaleUpdate;
    std::function<void(const ScaleEndDetails&)> onTwoFingerScaleEnd;
    std::function<void(const DragUpdateDetails&)> onThreeFingerVerticalDragUpdate;

    GestureState currentState() const { return currentState_; }
    void dispose() override;

private:
    void onScaleUpdate(const ScaleUpdateDetails& d);
    void onScaleEnd(const ScaleEndDetails& d);
    void switchTo(GestureState state);
    void startPan(const ScaleUpdateDetails& d);
    void startScale(const ScaleUpdateDetails& d);

    GestureState currentState_ = GestureState::none;
    // A pan was started and has not ended yet.
    bool panOpen_ = false;
    GestureTimer debounceTimer_;
};
