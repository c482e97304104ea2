#pragma once

#include "gesture_timer.h"
#include "one_sequence_gesture_recognizer.h"

#include <optional>

// A recogniser of one pointer at a time (tap, long press), with a deadline
// after the down and a slop the pointer may not leave. A second pointer
// that comes down while it decides on the first means the gesture is not
// its own: it gives the first up at once.
class PrimaryPointerGestureRecognizer : public OneSequenceGestureRecognizer {
public:
    enum class State {
        ready,
        possible,
        defunct
    };

    PrimaryPointerGestureRecognizer(GestureHost& host, std::optional<int> deadlineMs, std::optional<double> preAcceptSlop,
                                    std::optional<double> postAcceptSlop);
    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;
    State state() const { return state_; }

protected:
    void addAllowedPointer(const GesturePointerEvent& down) override;
    void handleEvent(const GesturePointerEvent& event) override;
    void didStopTrackingLastPointer(int pointer) override;
    virtual void handlePrimaryPointer(const GesturePointerEvent& event) = 0;
    virtual void didExceedDeadline() { }
    // The pointer left the slop, or a second one came down: by default the
    // recogniser rejects what it follows.
    virtual void giveUp() { resolve(GestureDisposition::rejected); }

    std::optional<int> primaryPointer_;
    GesturePoint initialPosition_;
    bool gestureAccepted_ = false;

private:
    State state_ = State::ready;
    std::optional<int> deadlineMs_;
    std::optional<double> preAcceptSlop_;
    std::optional<double> postAcceptSlop_;
    GestureTimer deadline_;
};
