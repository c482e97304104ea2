/*
 * Turns any number of pointers into one scale gesture. update averages the stored positions into a
 * focal point and a span. reconfigure makes these the new baseline whenever a pointer comes or
 * goes. advance compares them with that baseline to win the arena, then reports start and updates.
 * Moves that come during a frame are only stored, and frameEnded measures them once. Arena
 * acceptance turns possible into accepted, and advance then starts the gesture.
 */
#include "scale_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

#include <cmath>

void ScaleGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    // Each down is tracked, including downs after the gesture started; its position joins the
    // mean.
    startTrackingPointer(down.pointer);
    positions_[down.pointer] = down.position;
    localPositions_[down.pointer] = down.localPosition;
    // Only the first down of a sequence resets the spans; later downs join the running gesture.
    if (state_ == State::ready) {
        state_ = State::possible;
        initialSpan_ = span_ = 0;
    }
}

void ScaleGestureRecognizer::handleEvent(const GesturePointerEvent& event)
{
    bool changed = false;
    switch (event.phase) {
    case PointerPhase::down:
        changed = true;
        break;
    case PointerPhase::move:
        // A pointer dropped by rejectGesture is not stored again.
        if (positions_.count(event.pointer)) {
            positions_[event.pointer] = event.position;
            localPositions_[event.pointer] = event.localPosition;
        }
        // Inside a frame the move is only stored, and frameEnded measures it later.
        if (host_.inFrame()) {
            movedInFrame_ = true;
            return;
        }
        break;
    case PointerPhase::up:
    case PointerPhase::cancel:
        // The set of pointers counts as changed only if the pointer was still stored.
        changed = positions_.erase(event.pointer) != 0;
        localPositions_.erase(event.pointer);
        break;
    }
    movedInFrame_ = false;
    update(changed);
    // After a change, a started gesture ends and advance is skipped, so it starts again with the
    // next movement. An unstarted one gets a new baseline and is checked at once.
    if (!changed || reconfigure())
        advance();
    stopTrackingIfPointerNoLongerDown(event);
}

void ScaleGestureRecognizer::frameEnded()
{
    if (!movedInFrame_)
        return;
    movedInFrame_ = false;
    update(false);
    advance();
}

void ScaleGestureRecognizer::update(bool configurationChanged)
{
    const size_t count = positions_.size();
    // With no pointers left, the previous focal point and span stay as they were.
    if (count == 0)
        return;
    GesturePoint focal;
    GesturePoint local;
    for (const auto& [pointer, p] : positions_)
        focal = focal + p;
    for (const auto& [pointer, p] : localPositions_)
        local = local + p;
    // For pointers at (0,0) and (10,0), the focal point is (5,0) and the span is (5+5)/2 = 5.
    focal = focal / double(count);
    local = local / double(count);
    double spread = 0;
    for (const auto& [pointer, p] : positions_)
        spread += (p - focal).distance();
    // A change of pointers makes the delta zero, so the focal point's jump is not reported as
    // movement.
    delta_ = configurationChanged ? GesturePoint {} : focal - focalPoint_;
    focalPoint_ = focal;
    localFocalPoint_ = local;
    span_ = spread / double(count);
}

bool ScaleGestureRecognizer::reconfigure()
{
    initialFocalPoint_ = focalPoint_;
    initialSpan_ = span_;
    if (state_ == State::started) {
        state_ = State::accepted;
        if (onEnd)
            onEnd(ScaleEndDetails {int(positions_.size())});
        // Returning false tells handleEvent not to advance a gesture that has just ended.
        return false;
    }
    return true;
}

void ScaleGestureRecognizer::advance()
{
    if (positions_.empty())
        return;
    if (state_ == State::possible) {
        const double spanDelta = std::abs(span_ - initialSpan_);
        const double focalDelta = (focalPoint_ - initialFocalPoint_).distance();
        // The gesture wins once either the spread or the centre has moved past its own slop since
        // the baseline.
        if (spanDelta > GestureConstants::scaleSlop || focalDelta > GestureConstants::panSlop)
            resolve(GestureDisposition::accepted);
    } else if (state_ == State::accepted || state_ == State::started) {
        // Pointers that came down since it won.
        resolve(GestureDisposition::accepted);
    }
    const int count = int(positions_.size());
    // An accepted gesture starts on its next advance, so onStart precedes the first onUpdate.
    if (state_ == State::accepted) {
        state_ = State::started;
        if (onStart)
            onStart(ScaleStartDetails {focalPoint_, localFocalPoint_, count});
    }
    if (state_ == State::started && onUpdate) {
        // The scale is relative to the baseline span: from a span of 5 to 10 it is 2.0. With one
        // pointer the baseline span is 0, and the scale stays 1.
        const double scale = initialSpan_ > 0 ? span_ / initialSpan_ : 1.0;
        onUpdate(ScaleUpdateDetails {focalPoint_, localFocalPoint_, scale, delta_, count});
    }
}

void ScaleGestureRecognizer::acceptGesture(int pointer)
{
    (void)pointer;
    // Only an undecided gesture becomes accepted; a started one stays started.
    if (state_ == State::possible)
        state_ = State::accepted;
}

void ScaleGestureRecognizer::rejectGesture(int pointer)
{
    const bool had = positions_.erase(pointer) != 0;
    localPositions_.erase(pointer);
    // The pointers that remain are measured afresh without the rejected one.
    if (had && !positions_.empty()) {
        update(true);
        reconfigure();
    }
    stopTrackingPointer(pointer);
}

void ScaleGestureRecognizer::didStopTrackingLastPointer(int pointer)
{
    (void)pointer;
    // An undecided gesture is rejected, and a started one ends with zero pointers.
    if (state_ == State::possible)
        resolve(GestureDisposition::rejected);
    else if (state_ == State::started && onEnd)
        onEnd(ScaleEndDetails {0});
    state_ = State::ready;
    positions_.clear();
    localPositions_.clear();
}

void ScaleGestureRecognizer::dispose()
{
    state_ = State::ready;
    OneSequenceGestureRecognizer::dispose();
    positions_.clear();
    localPositions_.clear();
}
