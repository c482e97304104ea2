/*
 * Recognizes two taps in a row, with one TapTracker per down. The first lift becomes firstTap_: it
 * is held in its arena and kept apart from trackers_, the other trackers are rejected, and the
 * timer gives the second tap the double-tap time. A second lift within that time accepts both taps
 * and calls onDoubleTap. A timeout, or the rejection of the first tap, calls reset, which rejects
 * and releases the first tap and rejects all other trackers.
 */
#include "double_tap_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

DoubleTapGestureRecognizer::DoubleTapGestureRecognizer(GestureHost& host) :
    GestureRecognizer(host), doubleTapTimer_(host.clock())
{
}

DoubleTapGestureRecognizer::~DoubleTapGestureRecognizer() = default;

bool DoubleTapGestureRecognizer::isPointerAllowed(const GesturePointerEvent& down) const
{
    // Before a first tap, only primary-button downs count, and only when a callback is set; after
    // it every down is taken and checked in addAllowedPointer.
    if (!firstTap_)
        return down.buttons == primaryButton && (onDoubleTapDown || onDoubleTap);
    return true;
}

void DoubleTapGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    if (firstTap_) {
        // A down too far from the first tap is not tracked at all, and the first tap keeps
        // waiting.
        if (!firstTap_->isWithinGlobalTolerance(down, GestureConstants::doubleTapSlop))
            return;
        // A down too soon after the first touch, or with other buttons, drops the first tap; this
        // down then starts a new round as a possible first tap.
        if (!firstTap_->hasElapsedMinTime() || !firstTap_->hasSameButton(down)) {
            // Touch screens report one touch as two now and then: start over.
            reset();
            trackTap(down);
            return;
        }
        if (onDoubleTapDown)
            onDoubleTapDown(TapDownDetails {down.position, down.localPosition, down.kind});
    }
    trackTap(down);
}

void DoubleTapGestureRecognizer::trackTap(const GesturePointerEvent& down)
{
    // A new down stops the timeout, so the time limit covers only the gap before the second tap
    // comes down.
    doubleTapTimer_.stop();
    auto tracker = std::make_unique<TapTracker>(host_, this, down, GestureConstants::doubleTapMinTimeMs);
    TapTracker* t = tracker.get();
    trackers_[down.pointer] = std::move(tracker);
    t->startTrackingPointer([this](const GesturePointerEvent& e) { handleEvent(e); });
}

void DoubleTapGestureRecognizer::handleEvent(const GesturePointerEvent& event)
{
    const auto it = trackers_.find(event.pointer);
    if (it == trackers_.end())
        return;
    TapTracker* tracker = it->second.get();
    switch (event.phase) {
    case PointerPhase::up:
        if (!firstTap_)
            registerFirstTap(tracker);
        else
            registerSecondTap(tracker);
        break;
    case PointerPhase::move:
        if (!tracker->isWithinGlobalTolerance(event, GestureConstants::touchSlop))
            reject(tracker);
        break;
    case PointerPhase::cancel:
        reject(tracker);
        break;
    case PointerPhase::down:
        break;
    }
}

void DoubleTapGestureRecognizer::registerFirstTap(TapTracker* tracker)
{
    // Timed from the lift: the second down must come within doubleTapTimeoutMs, or reset drops the
    // first tap.
    doubleTapTimer_.start(GestureConstants::doubleTapTimeoutMs, [this] { reset(); });
    // Held before the other trackers are rejected, so this pointer's arena stays undecided while
    // the second tap is awaited.
    tracker->hold();
    tracker->stopTrackingPointer();
    // Moved out of the map before clearTrackers, which would otherwise reject it along with the
    // rest.
    std::unique_ptr<TapTracker> first = std::move(trackers_[tracker->pointer()]);
    trackers_.erase(tracker->pointer());
    clearTrackers();
    firstTap_ = std::move(first);
}

void DoubleTapGestureRecognizer::registerSecondTap(TapTracker* tracker)
{
    // Both taps are pulled out of their slots first, so the reset that follows touches neither of
    // them.
    std::unique_ptr<TapTracker> first = std::move(firstTap_);
    std::unique_ptr<TapTracker> second = std::move(trackers_[tracker->pointer()]);
    trackers_.erase(tracker->pointer());
    doubleTapTimer_.stop();
    second->stopTrackingPointer();
    first->resolve(GestureDisposition::accepted);
    second->resolve(GestureDisposition::accepted);
    // The first tap's hold goes with the arena it won.
    reset();
    if (onDoubleTap)
        onDoubleTap();
}

void DoubleTapGestureRecognizer::reject(TapTracker* tracker)
{
    // Taken out before the arena hears of it, so that its rejectGesture
    // call back finds nothing left to reject.
    std::unique_ptr<TapTracker> owned;
    bool wasFirst = false;
    // tracker may be the first tap or a live tracker; a tracker that matches neither is ignored.
    if (firstTap_ && firstTap_.get() == tracker) {
        owned = std::move(firstTap_);
        wasFirst = true;
    } else if (const auto it = trackers_.find(tracker->pointer()); it != trackers_.end() && it->second.get() == tracker) {
        owned = std::move(it->second);
        trackers_.erase(it);
    } else {
        return;
    }
    owned->stopTrackingPointer();
    owned->resolve(GestureDisposition::rejected);
    // Losing the first tap ends the round. Losing another tracker ends it only when a first tap is
    // waiting and nothing else is tracked.
    if (wasFirst) {
        owned->release();
        reset();
    } else if (firstTap_ && trackers_.empty()) {
        reset();
    }
}

void DoubleTapGestureRecognizer::rejectGesture(int pointer)
{
    // The arena names only a pointer; a live tracker for that pointer is checked before a first
    // tap with the same id.
    const auto it = trackers_.find(pointer);
    if (it != trackers_.end()) {
        reject(it->second.get());
        return;
    }
    if (firstTap_ && firstTap_->pointer() == pointer)
        reject(firstTap_.get());
}

void DoubleTapGestureRecognizer::clearTrackers()
{
    // Moved out before resolving, so rejectGesture calls back from the arena find an empty map.
    std::map<int, std::unique_ptr<TapTracker>> trackers = std::move(trackers_);
    trackers_.clear();
    for (auto& [pointer, tracker] : trackers) {
        tracker->stopTrackingPointer();
        tracker->resolve(GestureDisposition::rejected);
    }
}

void DoubleTapGestureRecognizer::reset()
{
    doubleTapTimer_.stop();
    // The first tap is the only tracker that was held, so it alone is released as well as
    // rejected.
    if (firstTap_) {
        std::unique_ptr<TapTracker> first = std::move(firstTap_);
        first->resolve(GestureDisposition::rejected);
        first->release();
    }
    clearTrackers();
}
