#pragma once

#include "gesture_details.h"
#include "gesture_recognizer.h"
#include "gesture_timer.h"
#include "tap_tracker.h"

#include <functional>
#include <map>
#include <memory>

// Two taps in a row: the second comes down within the double-tap time of
// the first one's lift, near it, not sooner than the minimum time after
// the first touch and with the same buttons. Holding the first tap's arena
// keeps a single tap from winning before the second tap had its chance.
// The first finger that is lifted is the first tap; fingers that were
// down beside it are dropped then, so two fingers together are no double
// tap.
class DoubleTapGestureRecognizer : public GestureRecognizer {
public:
    explicit DoubleTapGestureRecognizer(GestureHost& host);
    ~DoubleTapGestureRecognizer() override;

    std::function<void(const TapDownDetails&)> onDoubleTapDown;
    std::function<void()> onDoubleTap;

    void acceptGesture(int pointer) override { (void)pointer; }
    void rejectGesture(int pointer) override;
    void dispose() override { reset(); }

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override;
    void addAllowedPointer(const GesturePointerEvent& down) override;

private:
    void trackTap(const GesturePointerEvent& down);
    void handleEvent(const GesturePointerEvent& event);
    void registerFirstTap(TapTracker* tracker);
    void registerSecondTap(TapTracker* tracker);
    void reject(TapTracker* tracker);
    void clearTrackers();
    void reset();

    std::map<int, std::unique_ptr<TapTracker>> trackers_;
    std::unique_ptr<TapTracker> firstTap_;
    GestureTimer doubleTapTimer_;
};
