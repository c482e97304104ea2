/*
 * Wraps the scale recognizer: its onUpdate and onEnd go to this class's handlers, which sort each
 * update by pointer count into a one-finger pan, a two-finger scale or a three-finger vertical
 * drag. Every update stops the debounce timer. A state change then either happens at once or is
 * scheduled on that timer, and until it happens updates keep going to the current state. Apart
 * from dispose, the state changes only through switchTo, which first closes an open pan.
 */
#include "custom_touch_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

namespace {

DragUpdateDetails dragUpdate(const ScaleUpdateDetails& d)
{
    // A scale update is passed on as a drag update: the focal point's delta and positions stand in
    // for those of a single pointer.
    return DragUpdateDetails {d.focalPointDelta, d.focalPoint, d.localFocalPoint};
}

} // namespace

CustomTouchGestureRecognizer::CustomTouchGestureRecognizer(GestureHost& host) :
    ScaleGestureRecognizer(host), debounceTimer_(host.clock())
{
    host_.debug("CustomTouchGestureRecognizer init");
    onUpdate = [this](const ScaleUpdateDetails& d) { onScaleUpdate(d); };
    onEnd = [this](const ScaleEndDetails& d) { onScaleEnd(d); };
}

void CustomTouchGestureRecognizer::switchTo(GestureState state)
{
    // Leaving a pan ends it, so that the button it pressed is let go even
    // when the fingers went on into another gesture.
    if (currentState_ == GestureState::oneFingerPan && state != GestureState::oneFingerPan && panOpen_) {
        // Cleared before the callback; onScaleEnd clears it as well, so an open pan gets only one
        // end.
        panOpen_ = false;
        if (onOneFingerPanEnd)
            onOneFingerPanEnd(DragEndDetails {});
    }
    currentState_ = state;
}

void CustomTouchGestureRecognizer::startPan(const ScaleUpdateDetails& d)
{
    switchTo(GestureState::oneFingerPan);
    panOpen_ = true;
    if (onOneFingerPanStart)
        onOneFingerPanStart(DragStartDetails {d.focalPoint, d.localFocalPoint, std::nullopt});
}

void CustomTouchGestureRecognizer::startScale(const ScaleUpdateDetails& d)
{
    switchTo(GestureState::twoFingerScale);
    if (onTwoFingerScaleStart)
        onTwoFingerScaleStart(ScaleStartDetails {d.focalPoint, d.localFocalPoint, d.pointerCount});
}

void CustomTouchGestureRecognizer::onScaleUpdate(const ScaleUpdateDetails& d)
{
    // Any update cancels a pending switch, so a scheduled switch happens only if the debounce time
    // passes with no update in between.
    debounceTimer_.stop();
    if (d.pointerCount == 1 && currentState_ != GestureState::oneFingerPan) {
        // From none, a pan starts at once. From a scale or a drag, one finger may be a finger
        // lifting early, so the pan waits; the lambda holds a copy of d, so the pan starts at the
        // position of the update that scheduled it.
        if (currentState_ == GestureState::none) {
            startPan(d);
            host_.debug("start oneFingerPan");
        } else {
            debounceTimer_.start(GestureConstants::touchStateDebounceMs, [this, d] {
                startPan(d);
                host_.debug("debounce start oneFingerPan");
            });
        }
    } else if (d.pointerCount == 2 && currentState_ != GestureState::twoFingerScale) {
        // Dropping from three fingers to two waits for the debounce time; coming from none or from
        // a pan starts the scale at once.
        if (currentState_ == GestureState::threeFingerVerticalDrag) {
            debounceTimer_.start(GestureConstants::touchStateDebounceMs, [this, d] {
                startScale(d);
                host_.debug("debounce start twoFingerScale");
            });
        } else {
            startScale(d);
            host_.debug("start twoFingerScale");
        }
    } else if (d.pointerCount == 3 && currentState_ != GestureState::threeFingerVerticalDrag) {
        // Three fingers switch at once, and no start callback is sent for the drag.
        switchTo(GestureState::threeFingerVerticalDrag);
        host_.debug("start threeFingerScale");
    }

    // Dispatch uses the state as it stands after the checks above, which is still the old state
    // while a switch waits.
    switch (currentState_) {
    case GestureState::none:
        break;
    case GestureState::oneFingerPan:
        if (onOneFingerPanUpdate)
            onOneFingerPanUpdate(dragUpdate(d));
        break;
    case GestureState::twoFingerScale:
        if (onTwoFingerScaleUpdate)
            onTwoFingerScaleUpdate(d);
        break;
    case GestureState::threeFingerVerticalDrag:
        if (onThreeFingerVerticalDragUpdate)
            onThreeFingerVerticalDragUpdate(dragUpdate(d));
        break;
    }
}

void CustomTouchGestureRecognizer::onScaleEnd(const ScaleEndDetails& d)
{
    host_.debug("ScaleGestureRecognizer onEnd");
    debounceTimer_.stop();
    switch (currentState_) {
    case GestureState::twoFingerScale:
        host_.debug("TwoFingerState.scale onEnd");
        if (onTwoFingerScaleEnd)
            onTwoFingerScaleEnd(d);
        break;
    case GestureState::oneFingerPan:
        host_.debug("TwoFingerState.pan onEnd");
        panOpen_ = false;
        if (onOneFingerPanEnd)
            onOneFingerPanEnd(DragEndDetails {d.pointerCount});
        break;
    case GestureState::threeFingerVerticalDrag:
        host_.debug("ThreeFingerState.vertical onEnd");
        break;
    case GestureState::none:
        break;
    }
    // After an end the state lasts for the debounce time and then falls back to none; an update
    // within that time stops this timer and continues in the kept state.
    debounceTimer_.start(GestureConstants::touchStateDebounceMs, [this] { switchTo(GestureState::none); });
}

void CustomTouchGestureRecognizer::dispose()
{
    // Stopped first, so no pending startPan or switch to none runs after dispose.
    debounceTimer_.stop();
    ScaleGestureRecognizer::dispose();
    // Set directly rather than through switchTo, so dispose sends no pan end callback.
    currentState_ = GestureState::none;
    panOpen_ = false;
}
