/*
 * Follows one pointer for a tap-counting arena member. The constructor enters the member in the
 * pointer's arena and starts the minimum-time countdown. Routing is added once and removed once,
 * and the destructor removes it.
 */
#include "tap_tracker.h"

#include "gesture_host.h"

TapTracker::TapTracker(GestureHost& host, GestureArenaMember* member, const GesturePointerEvent& down, int minTimeMs) :
    host_(host),
    member_(member),
    pointer_(down.pointer),
    initialPosition_(down.position),
    initialButtons_(down.buttons),
    kind_(down.kind),
    countdown_(host.clock())
{
    host_.arena().add(pointer_, member_);
    // When the countdown ends it only sets the flag that hasElapsedMinTime reads.
    countdown_.start(minTimeMs, [this] { countdownZoned_ = true; });
}

TapTracker::~TapTracker()
{
    stopTrackingPointer();
}

void TapTracker::startTrackingPointer(PointerRouter::Handler handler)
{
    // A repeated call keeps the first handler.
    if (routed_)
        return;
    routed_ = true;
    host_.router().addRoute(pointer_, this, std::move(handler));
}

void TapTracker::stopTrackingPointer()
{
    if (!routed_)
        return;
    routed_ = false;
    host_.router().removeRoute(pointer_, this);
}

void TapTracker::resolve(GestureDisposition disposition)
{
    host_.arena().resolve(pointer_, member_, disposition);
}

void TapTracker::hold()
{
    host_.arena().hold(pointer_, member_);
}

void TapTracker::release()
{
    host_.arena().release(pointer_, member_);
}
