/*
 * Reports a long press when the primary-pointer deadline passes with the touch still held. The
 * deadline accepts the arena and fires onLongPress, and only an up after that fires onLongPressUp.
 * An up before the deadline, a cancel or a change of buttons rejects instead.
 */
#include "long_press_gesture_recognizer.h"

#include "gesture_constants.h"

LongPressGestureRecognizer::LongPressGestureRecognizer(GestureHost& host) :
    PrimaryPointerGestureRecognizer(host, GestureConstants::longPressTimeoutMs, GestureConstants::touchSlop, std::nullopt)
{
}

bool LongPressGestureRecognizer::isPointerAllowed(const GesturePointerEvent& down) const
{
    return down.buttons == primaryButton && (onLongPressDown || onLongPress || onLongPressUp);
}

void LongPressGestureRecognizer::handlePrimaryPointer(const GesturePointerEvent& event)
{
    switch (event.phase) {
    case PointerPhase::down:
        // The down's buttons are kept so that a move with other buttons pressed ends the press.
        initialButtons_ = event.buttons;
        accepted_ = false;
        if (onLongPressDown)
            onLongPressDown(TapDownDetails {event.position, event.localPosition, event.kind});
        break;
    case PointerPhase::up:
        if (accepted_) {
            accepted_ = false;
            if (onLongPressUp)
                onLongPressUp();
        } else {
            resolve(GestureDisposition::rejected);
        }
        break;
    case PointerPhase::cancel:
        accepted_ = false;
        resolve(GestureDisposition::rejected);
        break;
    case PointerPhase::move:
        // Pressing or letting go of another button midway rejects, and the pointer is no longer
        // followed.
        if (event.buttons != initialButtons_) {
            resolve(GestureDisposition::rejected);
            stopTrackingPointer(event.pointer);
        }
        break;
    }
}

void LongPressGestureRecognizer::didExceedDeadline()
{
    resolve(GestureDisposition::accepted);
    accepted_ = true;
    gestureAccepted_ = true;
    if (onLongPress)
        onLongPress();
}

void LongPressGestureRecognizer::didStopTrackingLastPointer(int pointer)
{
    // Once no pointer is followed, a later up cannot report a long press.
    accepted_ = false;
    PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(pointer);
}
