/*
 * Recognizes a two-finger tap by timing rather than by counting lifts as they come. The first
 * allowed down starts the double-tap timer and is remembered. Every down gets a held TapTracker
 * keyed by pointer, and a move past the touch slop or a cancel rejects that tracker. When the
 * timer fires, timeoutCheck accepts all trackers if exactly two pointers were lifted and every
 * tracked pointer is among them; otherwise it rejects them all.
 */
#include "double_finer_tap_gesture_recognizer.h"

#include "gesture_constants.h"
#include "gesture_host.h"

DoubleFinerTapGestureRecognizer::DoubleFinerTapGestureRecognizer(GestureHost& host) :
    GestureRecognizer(host), firstTapDownTimer_(host.clock())
{
}

DoubleFinerTapGestureRecognizer::~DoubleFinerTapGestureRecognizer() = default;

bool DoubleFinerTapGestureRecognizer::isPointerAllowed(const GesturePointerEvent& down) const
{
    // Only downs with the primary button count, and only when one of the two callbacks is set.
    return down.buttons == primaryButton && (onDoubleFinerTapDown || onDoubleFinerTap);
}

void DoubleFinerTapGestureRecognizer::addAllowedPointer(const GesturePointerEvent& down)
{
    host_.debug("addAllowedPointer");
    if (!isStart_) {
        // The first down of a round starts the clock; downs after it in the same round are timed
        // from it.
        isStart_ = true;
        firstDown_ = down;
        if (!firstTapDownTimer_.isActive())
            firstTapDownTimer_.start(GestureConstants::doubleTapTimeoutMs, [this] { timeoutCheck(); });
    } else if (onDoubleFinerTapDown) {
        onDoubleFinerTapDown(TapDownDetails {down.position, down.localPosition, down.kind});
    }
    auto tracker = std::make_unique<TapTracker>(host_, this, down, GestureConstants::doubleTapMinTimeMs);
    TapTracker* t = tracker.get();
    trackers_[down.pointer] = std::move(tracker);
    t->startTrackingPointer([this](const GesturePointerEvent& e) { handleEvent(e); });
    // Held, so that a sweep of this pointer's arena waits until the tracker is resolved when the
    // time is up.
    t->hold();
}

void DoubleFinerTapGestureRecognizer::handleEvent(const GesturePointerEvent& event)
{
    const auto it = trackers_.find(event.pointer);
    if (it == trackers_.end())
        return;
    switch (event.phase) {
    case PointerPhase::up:
        host_.debug("PointerUpEvent");
        // A lift is only recorded here; the decision is left to timeoutCheck.
        upPointers_.insert(event.pointer);
        break;
    case PointerPhase::move:
        if (!it->second->isWithinGlobalTolerance(event, GestureConstants::touchSlop))
            rejectTracker(event.pointer);
        break;
    case PointerPhase::cancel:
        rejectTracker(event.pointer);
        break;
    case PointerPhase::down:
        break;
    }
}

void DoubleFinerTapGestureRecognizer::timeoutCheck()
{
    // Example: two fingers down and up in time leave trackers {1,2} and lifts {1,2}, so the tap is
    // accepted. A third lift makes the size 3, and a finger still down fails allLifted; both are
    // rejected.
    isStart_ = false;
    // Both lifted, and no finger of this touch still down beside them.
    bool allLifted = true;
    for (const auto& [pointer, tracker] : trackers_)
        allLifted = allLifted && upPointers_.count(pointer) != 0;
    if (upPointers_.size() == 2 && allLifted)
        resolveTap();
    else
        reset();
    // Cleared for the next round, whichever way this one went.
    upPointers_.clear();
}

void DoubleFinerTapGestureRecognizer::resolveTap()
{
    if (onDoubleFinerTap && firstDown_)
        onDoubleFinerTap(TapDownDetails {{}, {}, firstDown_->kind});
    // The map is moved out before resolving, so any call back from the arena finds it empty.
    std::map<int, std::unique_ptr<TapTracker>> trackers = std::move(trackers_);
    trackers_.clear();
    for (auto& [pointer, tracker] : trackers) {
        tracker->stopTrackingPointer();
        tracker->resolve(GestureDisposition::accepted);
    }
    reset();
}

void DoubleFinerTapGestureRecognizer::rejectTracker(int pointer)
{
    const auto it = trackers_.find(pointer);
    if (it == trackers_.end())
        return;
    std::unique_ptr<TapTracker> tracker = std::move(it->second);
    trackers_.erase(it);
    tracker->stopTrackingPointer();
    tracker->resolve(GestureDisposition::rejected);
}

void DoubleFinerTapGestureRecognizer::rejectGesture(int pointer)
{
    rejectTracker(pointer);
}

void DoubleFinerTapGestureRecognizer::reset()
{
    firstTapDownTimer_.stop();
    // rejectGesture callbacks caused by these rejections look up trackers_, which is already
    // empty, so the map being walked is never changed under the loop.
    std::map<int, std::unique_ptr<TapTracker>> trackers = std::move(trackers_);
    trackers_.clear();
    for (auto& [pointer, tracker] : trackers) {
        tracker->stopTrackingPointer();
        tracker->resolve(GestureDisposition::rejected);
    }
}
