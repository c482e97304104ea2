#pragma once

#include "custom_touch_gesture_recognizer.h"
#include "double_finer_tap_gesture_recognizer.h"
#include "double_tap_gesture_recognizer.h"
#include "gesture_host.h"
#include "hold_tap_move_gesture_recognizer.h"
#include "long_press_gesture_recognizer.h"
#include "tap_gesture_recognizer.h"
#include "touch_input_sink.h"

#include <memory>
#include <optional>

// What the touch gesture region of a remote view does, without the view:
// the six recognisers of the region on one arena, and their callbacks
// turned into mouse and pointer input for the peer. Only touches act (the
// kind is the one the last down-type callback saw); a mouse or a pen is
// recognised and ignored, and the three-finger scroll acts for any kind
// but not for an Android peer. Nothing is sent once the session closed.
class TouchGestureModel {
public:
    TouchGestureModel(std::shared_ptr<TouchInputSink> sink, std::shared_ptr<GestureClock> clock);
    ~TouchGestureModel();
    TouchGestureModel(const TouchGestureModel&) = delete;
    TouchGestureModel& operator=(const TouchGestureModel&) = delete;

    void dispatch(const GesturePointerEvent& event);
    // The points of one touch event together.
    void dispatchFrame(const std::vector<GesturePointerEvent>& events);
    // Every touch is gone at once (the view lost them): each recogniser
    // starts afresh and a button a gesture held is let go.
    void cancelAll();
    bool anyPointerDown() const { return host_.anyPointerDown(); }

    std::optional<PointerDeviceKind> lastDeviceKind() const { return lastDeviceKind_; }
    double lastScale() const { return lastScale_; }
    double mouseScrollIntegral() const { return mouseScrollIntegral_; }

private:
    bool isTouch() const { return lastDeviceKind_ == PointerDeviceKind::touch; }
    bool live() const { return sink_->sessionOpen(); }
    void record(std::optional<PointerDeviceKind> kind) { lastDeviceKind_ = kind; }
    void pressLeft(bool byTap);
    void releaseLeft();
    void releaseHeldLeft();
    void scaleMessage(int value);
    void afterEvents(bool lifted);

    void onTapDown(const TapDownDetails& d);
    void onTapUp(const TapUpDetails& d);
    void onTapCancel();
    void onDoubleTapDown(const TapDownDetails& d);
    void onDoubleTap();
    void onLongPressDown(const TapDownDetails& d);
    void onLongPress();
    void onLongPressUp();
    void onDoubleFinerTap(const TapDownDetails& d);
    void onOneFingerPanStart(const DragStartDetails& d);
    void onOneFingerPanUpdate(const DragUpdateDetails& d);
    void onOneFingerPanEnd();
    void onTwoFingerScaleUpdate(const ScaleUpdateDetails& d);
    void onTwoFingerScaleEnd();
    void onThreeFingerVerticalDragUpdate(const DragUpdateDetails& d);

    std::shared_ptr<TouchInputSink> sink_;
    // Made before the recognisers and gone after them.
    GestureHost host_;
    TapGestureRecognizer tap_;
    DoubleTapGestureRecognizer doubleTap_;
    LongPressGestureRecognizer longPress_;
    HoldTapMoveGestureRecognizer holdTapMove_;
    DoubleFinerTapGestureRecognizer doubleFinerTap_;
    CustomTouchGestureRecognizer customTouch_;

    std::optional<PointerDeviceKind> lastDeviceKind_;
    GesturePoint lastPosition_;
    double mouseScrollIntegral_ = 0;
    double lastScale_ = 1;
    // The peer's left button as these gestures left it, and whether a tap
    // that pressed it is still to report its up.
    bool leftHeld_ = false;
    bool tapPending_ = false;
    // Downs seen, and how many there were when the tap pressed the button.
    int downs_ = 0;
    int tapDownAt_ = -1;
};
