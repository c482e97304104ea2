#pragma once

#include "gesture_details.h"
#include "gesture_recognizer.h"
#include "gesture_timer.h"
#include "tap_tracker.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

// A tap, then within the double-tap time a second touch near it that is
// held or dragged: holding it for the double-tap time or moving it past the
// touch slop starts the hold-drag, its moves past the slop update it and
// lifting it ends it. A first tap that gets no second touch in time is
// forgotten.
class HoldTapMoveGestureRecognizer : public GestureRecognizer {
public:
    explicit HoldTapMoveGestureRecognizer(GestureHost& host);
    ~HoldTapMoveGestureRecognizer() override;

    std::function<void(const DragStartDetails&)> onHoldDragStart;
    std::function<void(const DragUpdateDetails&)> onHoldDragUpdate;
    std::function<void(const DragEndDetails&)> onHoldDragEnd;
    // Never called.
    std::function<void()> onHoldDragCancel;

    bool isStart() const { return isStart_; }
    bool hasFirstTap() const { return firstTap_ != nullptr; }
    bool hasSecondTap() const { return secondTap_ != nullptr; }

    void acceptGesture(int pointer) override { (void)pointer; }
    void rejectGesture(int pointer) override;
    void dispose() override { reset(); }

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override;
    void addAllowedPointer(const GesturePointerEvent& down) override;

private:
    void trackTap(const GesturePointerEvent& down);
    void handleEvent(const GesturePointerEvent& event);
    void resolveDrag();
    void rejectTracker(TapTracker* tracker);
    void reset();

    bool isStart_ = false;
    GestureTimer firstTapUpTimer_;
    GestureTimer secondTapDownTimer_;
    // The first tap while it waits for a second touch; once the second
    // touch came, kept aside so that the hold-drag can still take its arena
    // (or let it go) instead of leaving it held.
    std::unique_ptr<TapTracker> firstTap_;
    std::unique_ptr<TapTracker> heldFirstTap_;
    // One of trackers_.
    TapTracker* secondTap_ = nullptr;
    std::optional<GesturePointerEvent> lastDown_;
    std::map<int, std::unique_ptr<TapTracker>> trackers_;
};
