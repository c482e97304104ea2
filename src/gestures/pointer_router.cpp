/*
 * Keeps, for each pointer, a list of routes in the order they were added, with at most one route
 * per owner. Each route gets a rising serial, so a route removed and added again during one event
 * is told apart from the old one.
 */
#include "pointer_router.h"

#include <algorithm>

void PointerRouter::addRoute(int pointer, const void* owner, Handler handler)
{
    if (hasRoute(pointer, owner))
        return;
    routes_[pointer].push_back(Route {owner, std::move(handler), ++nextSerial_});
}

void PointerRouter::removeRoute(int pointer, const void* owner)
{
    const auto it = routes_.find(pointer);
    if (it == routes_.end())
        return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [owner](const Route& r) { return r.owner == owner; }), list.end());
    // Empty lists are dropped, so a pointer with no routes has no map entry.
    if (list.empty())
        routes_.erase(it);
}

void PointerRouter::removeAll(const void* owner)
{
    // The keys are gathered first because removeRoute may erase map entries.
    std::vector<int> pointers;
    for (const auto& [pointer, list] : routes_)
        pointers.push_back(pointer);
    for (int pointer : pointers)
        removeRoute(pointer, owner);
}

bool PointerRouter::hasRoute(int pointer, const void* owner) const
{
    const auto it = routes_.find(pointer);
    return it != routes_.end() && std::any_of(it->second.begin(), it->second.end(), [owner](const Route& r) { return r.owner == owner; });
}

void PointerRouter::route(const GesturePointerEvent& event)
{
    const auto it = routes_.find(event.pointer);
    if (it == routes_.end())
        return;
    // Handlers may add or remove routes, so a copy is walked; routes added in the meantime are not
    // in it and miss this event.
    const std::vector<Route> snapshot = it->second;
    for (const Route& r : snapshot) {
        // Still there, and the same route (not one added again meanwhile).
        const auto now = routes_.find(event.pointer);
        if (now == routes_.end())
            return;
        const bool present = std::any_of(now->second.begin(), now->second.end(), [&r](const Route& x) { return x.serial == r.serial; });
        if (present)
            r.handler(event);
    }
}
