#pragma once

#include "gesture_details.h"
#include "gesture_recognizer.h"
#include "gesture_timer.h"
#include "tap_tracker.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Two fingers tapping together: exactly two touches that are both lifted
// within the double-tap time of the first touch, neither moving past the
// touch slop. A third finger, a finger still down at the end of the time
// or a slide gives nothing. It holds the arena of every touch it follows
// until the time is up.
class DoubleFinerTapGestureRecognizer : public GestureRecognizer {
public:
    explicit DoubleFinerTapGestureRecognizer(GestureHost& host);
    ~DoubleFinerTapGestureRecognizer() override;

    std::function<void(const TapDownDetails&)> onDoubleFinerTapDown;
    std::function<void(const TapDownDetails&)> onDoubleFinerTap;

    void acceptGesture(int pointer) override { (void)pointer; }
    void rejectGesture(int pointer) override;
    void dispose() override
    {
        reset();
        isStart_ = false;
        upPointers_.clear();
    }

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override;
    void addAllowedPointer(const GesturePointerEvent& down) override;

private:
    void handleEvent(const GesturePointerEvent& event);
    void timeoutCheck();
    void resolveTap();
    void rejectTracker(int pointer);
    void reset();

    GestureTimer firstTapDownTimer_;
    std::optional<GesturePointerEvent> firstDown_;
    bool isStart_ = false;
    std::set<int> upPointers_;
    std::map<int, std::unique_ptr<TapTracker>> trackers_;
};
