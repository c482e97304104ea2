/*
 * Keeps two sets per recogniser: tracked_, the pointers whose events are routed to handleEvent,
 * and entries_, the arenas it has joined but not yet resolved. Stopping tracking leaves the arena
 * entry in place, so resolve still reaches it.
 */
#include "one_sequence_gesture_recognizer.h"

#include "gesture_host.h"

void OneSequenceGestureRecognizer::startTrackingPointer(int pointer)
{
    host_.router().addRoute(pointer, this, [this](const GesturePointerEvent& e) { handleEvent(e); });
    tracked_.insert(pointer);
    host_.arena().add(pointer, this);
    entries_.insert(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingPointer(int pointer)
{
    if (!tracked_.count(pointer))
        return;
    host_.router().removeRoute(pointer, this);
    tracked_.erase(pointer);
    // didStopTrackingLastPointer fires once, when the last followed pointer goes; stopping a
    // pointer that is not tracked returns early.
    if (tracked_.empty())
        didStopTrackingLastPointer(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingIfPointerNoLongerDown(const GesturePointerEvent& event)
{
    if (event.phase == PointerPhase::up || event.phase == PointerPhase::cancel)
        stopTrackingPointer(event.pointer);
}

void OneSequenceGestureRecognizer::resolve(GestureDisposition disposition)
{
    // Copied and cleared before calling the arena, so callbacks that re-enter find nothing left to
    // resolve.
    const std::set<int> entries = entries_;
    entries_.clear();
    for (int pointer : entries)
        host_.arena().resolve(pointer, this, disposition);
}

void OneSequenceGestureRecognizer::dispose()
{
    entries_.clear();
    host_.arena().forget(this);
    const std::set<int> tracked = tracked_;
    for (int pointer : tracked)
        stopTrackingPointer(pointer);
}
