/*
 * Feeds each pointer event to the region's recognisers, routes and arena in a fixed order, mending
 * impossible sequences first. down_ holds each down pointer's last position, which gives deltas
 * and decides which events are dropped; kinds_ keeps each pointer's last kind even after its up.
 */
#include "gesture_host.h"

#include "gesture_recognizer.h"

#include <algorithm>

void GestureHost::removeRecognizer(GestureRecognizer* recognizer)
{
    recognizers_.erase(std::remove(recognizers_.begin(), recognizers_.end(), recognizer), recognizers_.end());
}

std::optional<PointerDeviceKind> GestureHost::kindOf(int pointer) const
{
    const auto it = kinds_.find(pointer);
    if (it == kinds_.end())
        return std::nullopt;
    return it->second;
}

void GestureHost::dispatchFrame(const std::vector<GesturePointerEvent>& events)
{
    inFrame_ = true;
    for (const GesturePointerEvent& e : events)
        dispatch(e);
    // Cleared before frameEnded, so recognisers handling the end of the frame already see
    // inFrame() as false.
    inFrame_ = false;
    // Works on a copy and skips recognisers removed meanwhile, since a callback may remove
    // recognisers from the host.
    const std::vector<GestureRecognizer*> recognizers = recognizers_;
    for (GestureRecognizer* r : recognizers) {
        if (std::find(recognizers_.begin(), recognizers_.end(), r) != recognizers_.end())
            r->frameEnded();
    }
}

void GestureHost::cancelAll()
{
    // Pointers are gathered first because each cancel erases its entry from down_ while it is
    // dispatched.
    std::vector<int> pointers;
    for (const auto& [pointer, position] : down_)
        pointers.push_back(pointer);
    for (int pointer : pointers) {
        GesturePointerEvent e;
        e.pointer = pointer;
        e.phase = PointerPhase::cancel;
        e.kind = kindOf(pointer).value_or(PointerDeviceKind::unknown);
        e.position = down_[pointer];
        dispatch(e);
    }
}

void GestureHost::dispatch(GesturePointerEvent event)
{
    const auto last = down_.find(event.pointer);
    if (event.phase == PointerPhase::down) {
        // A second down of a pointer already down first cancels the earlier one at its last
        // position, which erases it from down_ and takes its arena away.
        if (last != down_.end()) {
            GesturePointerEvent cancel = event;
            cancel.phase = PointerPhase::cancel;
            cancel.position = last->second;
            dispatch(cancel);
        }
        event.delta = {};
        down_[event.pointer] = event.position;
        kinds_[event.pointer] = event.kind;
        const std::vector<GestureRecognizer*> recognizers = recognizers_;
        for (GestureRecognizer* r : recognizers) {
            if (std::find(recognizers_.begin(), recognizers_.end(), r) != recognizers_.end())
                r->addPointer(event);
        }
        router_.route(event);
        arena_.close(event.pointer);
        return;
    }
    if (last == down_.end())
        return;
    // The delta runs from the last known position: last (10, 10) and now (13, 14) give (3, 4).
    event.delta = event.position - last->second;
    if (event.phase == PointerPhase::move) {
        last->second = event.position;
        router_.route(event);
        return;
    }
    // Erased before routing, so handlers of the up or cancel already see the pointer as not down.
    down_.erase(last);
    router_.route(event);
    if (event.phase == PointerPhase::up)
        arena_.sweep(event.pointer);
    else
        arena_.cancel(event.pointer);
}
