#pragma once

#include "gesture_details.h"
#include "one_sequence_gesture_recognizer.h"

#include <functional>
#include <map>

// One continuous gesture of any number of pointers, reported by their focal
// point (the mean position) and span (the mean distance from it). It wins
// once the span changes by the scale slop or the focal point moves by the
// pan slop. Each time a pointer comes or goes the gesture is measured
// afresh from there: a started gesture ends and starts again with the next
// movement, and the focal point's jump is no movement. The moves of one
// frame are one change.
class ScaleGestureRecognizer : public OneSequenceGestureRecognizer {
public:
    enum class State {
        ready,
        possible,
        accepted,
        started
    };

    explicit ScaleGestureRecognizer(GestureHost& host) :
        OneSequenceGestureRecognizer(host) { }

    std::function<void(const ScaleStartDetails&)> onStart;
    std::function<void(const ScaleUpdateDetails&)> onUpdate;
    std::function<void(const ScaleEndDetails&)> onEnd;

    void acceptGesture(int pointer) override;
    void rejectGesture(int pointer) override;
    void dispose() override;
    void frameEnded() override;
    State state() const { return state_; }

protected:
    bool isPointerAllowed(const GesturePointerEvent& down) const override { return down.buttons != 0; }
    void addAllowedPointer(const GesturePointerEvent& down) override;
    void handleEvent(const GesturePointerEvent& event) override;
    void didStopTrackingLastPointer(int pointer) override;

private:
    void update(bool configurationChanged);
    bool reconfigure();
    void advance();

    State state_ = State::ready;
    std::map<int, GesturePoint> positions_;
    std::map<int, GesturePoint> localPositions_;
    GesturePoint focalPoint_;
    GesturePoint localFocalPoint_;
    GesturePoint initialFocalPoint_;
    GesturePoint delta_;
    double span_ = 0;
    double initialSpan_ = 0;
    // Moves of the current frame not measured yet.
    bool movedInFrame_ = false;
};
