/*
 * Follows each allowed touch with its own TapTracker. A first touch that lifts waits as firstTap_
 * until a timer forgets it; a down in the meantime becomes secondTap_, and the first tap moves to
 * heldFirstTap_. Either the second-tap timer or a move of the second touch past the slop calls
 * resolveDrag, which accepts both trackers and starts the drag. Lifting the second touch ends the
 * drag, and reset rejects and releases whatever is still kept.
 */
#include "hold_tap_move_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

#include <exception>

HoldTapMoveGestureRecognizer::HoldTapMoveGestureRecognizer(GestureHost& host) :
    GestureRecognizer(host), firstTapUpTimer_(host.clock()), secondTapDownTimer_(host.clock())
{
}

HoldTapMoveGestureRecognizer::~HoldTapMoveGestureRecognizer() = default;

bool HoldTapMoveGestureRecognizer::isPointerAllowed(const GesturePointerEvent& down) const
{
    // With no first tap waiting, only a down with the primary button alone is taken, and only if a
    // drag callback is set; while a first tap waits, every down is offered.
    if (!firstTap_)
        return down.buttons == primaryButton && (onHoldDragStart || onHoldDragUpdate || onHoldDragEnd);
    return true;
}

void HoldTapMoveGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    if (firstTap_) {
        // A touch too far from the first tap is ignored, and the first tap keeps waiting.
        if (!firstTap_->isWithinGlobalTolerance(down, GestureConstants::doubleTapSlop))
            return;
        // A touch that comes too soon after the first touch, or with other buttons, drops the old
        // tap and starts over as a new first touch.
        if (!firstTap_->hasElapsedMinTime() || !firstTap_->hasSameButton(down))
            reset();
    }
    trackTap(down);
}

void HoldTapMoveGestureRecognizer::trackTap(const GesturePointerEvent& down)
{
    firstTapUpTimer_.stop();
    secondTapDownTimer_.stop();
    auto tracker = std::make_unique<TapTracker>(host_, this, down, GestureConstants::doubleTapMinTimeMs);
    TapTracker* t = tracker.get();
    trackers_[down.pointer] = std::move(tracker);
    lastDown_ = down;
    t->startTrackingPointer([this](const GesturePointerEvent& e) { handleEvent(e); });
}

void HoldTapMoveGestureRecognizer::handleEvent(const GesturePointerEvent& event)
{
    const auto it = trackers_.find(event.pointer);
    if (it == trackers_.end())
        return;
    TapTracker* tracker = it->second.get();
    switch (event.phase) {
    case PointerPhase::up:
        // The first tap's up: the tracker is held, stops taking events and moves out of trackers_
        // to wait for a second touch.
        if (!firstTap_ && !secondTap_) {
            firstTapUpTimer_.start(GestureConstants::doubleTapTimeoutMs, [this] { reset(); });
            tracker->hold();
            tracker->stopTrackingPointer();
            firstTap_ = std::move(it->second);
            trackers_.erase(it);
        } else if (!secondTap_) {
            rejectTracker(tracker);
        } else if (tracker == secondTap_) {
            if (onHoldDragEnd)
                onHoldDragEnd(DragEndDetails {});
            secondTap_ = nullptr;
            isStart_ = false;
            // A second touch lifted before it was held long enough is no
            // hold-drag: let go of both arenas instead of holding them on.
            reset();
        }
        break;
    case PointerPhase::down:
        // This down is the second touch: the timer that would forget the first tap stops, and
        // holding this touch for the double-tap time starts the drag.
        if (firstTap_ && !secondTap_) {
            firstTapUpTimer_.stop();
            firstTap_->stopTrackingPointer();
            heldFirstTap_ = std::move(firstTap_);
            secondTapDownTimer_.start(GestureConstants::doubleTapTimeoutMs, [this] { resolveDrag(); });
            tracker->hold();
            secondTap_ = tracker;
        }
        break;
    case PointerPhase::move:
        if (tracker->isWithinGlobalTolerance(event, GestureConstants::touchSlop))
            break;
        if (tracker == secondTap_) {
            // The first move past the slop starts the drag, unless the timer already did.
            if (!isStart_)
                resolveDrag();
            if (onHoldDragUpdate)
                onHoldDragUpdate(DragUpdateDetails {event.delta, event.position, event.localPosition});
        }
        break;
    case PointerPhase::cancel:
        rejectTracker(tracker);
        break;
    }
}

void HoldTapMoveGestureRecognizer::resolveDrag()
{
    // The timer is stopped so that a drag started by a move does not start again when the timer
    // fires; isStart_ keeps later moves from calling this.
    secondTapDownTimer_.stop();
    if (heldFirstTap_)
        heldFirstTap_->resolve(GestureDisposition::accepted);
    if (secondTap_)
        secondTap_->resolve(GestureDisposition::accepted);
    isStart_ = true;
    if (onHoldDragStart)
        onHoldDragStart(DragStartDetails {{}, {}, lastDown_ ? std::optional(lastDown_->kind) : std::nullopt});
}

void HoldTapMoveGestureRecognizer::rejectTracker(TapTracker* tracker)
{
    try {
        isStart_ = false;
        std::unique_ptr<TapTracker> owned;
        // Only a tracker this recogniser still owns is rejected; one already taken out, as by
        // reset, ends the call here.
        if (const auto it = trackers_.find(tracker->pointer()); it != trackers_.end() && it->second.get() == tracker) {
            owned = std::move(it->second);
            trackers_.erase(it);
        } else if (firstTap_ && firstTap_.get() == tracker) {
            owned = std::move(firstTap_);
        } else {
            return;
        }
        // Cleared before owned is destroyed at the end of this scope, so secondTap_ never points
        // to a freed tracker.
        if (secondTap_ == tracker)
            secondTap_ = nullptr;
        owned->resolve(GestureDisposition::rejected);
        owned->stopTrackingPointer();
        owned->release();
        reset();
    } catch (const std::exception& e) {
        host_.debug(std::string("Failed to _reject:") + e.what());
    }
}

void HoldTapMoveGestureRecognizer::rejectGesture(int pointer)
{
    if (const auto it = trackers_.find(pointer); it != trackers_.end())
        rejectTracker(it->second.get());
    else if (firstTap_ && firstTap_->pointer() == pointer)
        rejectTracker(firstTap_.get());
}

void HoldTapMoveGestureRecognizer::reset()
{
    isStart_ = false;
    firstTapUpTimer_.stop();
    secondTapDownTimer_.stop();
    secondTap_ = nullptr;
    // Everything is taken out first: the arena's rejectGesture calls back
    // find nothing and end here.
    std::unique_ptr<TapTracker> first = std::move(firstTap_);
    std::unique_ptr<TapTracker> heldFirst = std::move(heldFirstTap_);
    std::map<int, std::unique_ptr<TapTracker>> trackers = std::move(trackers_);
    // A moved-from map is valid but unspecified, so it is cleared to be sure it is empty.
    trackers_.clear();
    // These two stopped taking events when their touch lifted, so they are only rejected and
    // released.
    for (TapTracker* t : {first.get(), heldFirst.get()}) {
        if (t) {
            t->resolve(GestureDisposition::rejected);
            t->release();
        }
    }
    for (auto& [pointer, t] : trackers) {
        t->stopTrackingPointer();
        t->resolve(GestureDisposition::rejected);
        t->release();
    }
}
