#pragma once

#include "gesture_pointer_event.h"

#include <functional>
#include <map>
#include <vector>

// Hands a pointer's events to whoever asked for them, in the order they
// asked. A route removed while an event is being handed round is skipped
// for the rest of that event.
class PointerRouter {
public:
    using Handler = std::function<void(const GesturePointerEvent&)>;

    void addRoute(int pointer, const void* owner, Handler handler);
    void removeRoute(int pointer, const void* owner);
    void removeAll(const void* owner);
    void route(const GesturePointerEvent& event);
    bool hasRoute(int pointer, const void* owner) const;

private:
    struct Route {
        const void* owner;
        Handler handler;
        int serial;
    };
    std::map<int, std::vector<Route>> routes_;
    int nextSerial_ = 0;
};
