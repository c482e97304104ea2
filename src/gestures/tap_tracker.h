#pragma once

#include "gesture_arena_member.h"
#include "gesture_pointer_event.h"
#include "gesture_timer.h"
#include "pointer_router.h"

#include <memory>

class GestureArena;
class GestureHost;

// One pointer followed by a tap-counting recogniser: where and with which
// buttons it came down, whether the minimum time between two taps has
// passed since, and whether its events are routed to the recogniser.
class TapTracker {
public:
    TapTracker(GestureHost& host, GestureArenaMember* member, const GesturePointerEvent& down, int minTimeMs);
    ~TapTracker();
    TapTracker(const TapTracker&) = delete;
    TapTracker& operator=(const TapTracker&) = delete;

    int pointer() const { return pointer_; }
    GesturePoint initialPosition() const { return initialPosition_; }
    PointerDeviceKind kind() const { return kind_; }

    bool isWithinGlobalTolerance(const GesturePointerEvent& event, double tolerance) const
    {
        return (event.position - initialPosition_).distance() <= tolerance;
    }
    bool hasElapsedMinTime() const { return countdownZoned_; }
    bool hasSameButton(const GesturePointerEvent& event) const { return event.buttons == initialButtons_; }

    void startTrackingPointer(PointerRouter::Handler handler);
    void stopTrackingPointer();
    // The tracker's place in its pointer's arena.
    void resolve(GestureDisposition disposition);
    void hold();
    void release();

private:
    GestureHost& host_;
    GestureArenaMember* member_;
    int pointer_;
    GesturePoint initialPosition_;
    int initialButtons_;
    PointerDeviceKind kind_;
    bool countdownZoned_ = false;
    bool routed_ = false;
    GestureTimer countdown_;
};
