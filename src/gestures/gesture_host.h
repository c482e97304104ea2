#pragma once

#include "gesture_arena.h"
#include "gesture_clock.h"
#include "gesture_pointer_event.h"
#include "pointer_router.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GestureRecognizer;

// The recognisers of one region with the arena and the routes they share.
// Each event goes round in this order: a down is offered to every
// recogniser (in registration order, which is also the arena's order),
// then handed to the routes of its pointer, then the pointer's arena
// closes; a move is handed to the routes; an up is handed to the routes
// and then sweeps the arena; a cancel is handed to the routes and then
// takes the arena away.
//
// Events that make no sense are mended here, so the recognisers only ever
// see a pointer's down, its moves and one up or cancel: a second down of a
// pointer that is down cancels the first one, and moves, ups and cancels
// of a pointer that is not down are dropped.
class GestureHost {
public:
    explicit GestureHost(std::shared_ptr<GestureClock> clock) :
        clock_(std::move(clock)) { }
    GestureHost(const GestureHost&) = delete;
    GestureHost& operator=(const GestureHost&) = delete;

    void addRecognizer(GestureRecognizer* recognizer) { recognizers_.push_back(recognizer); }
    void removeRecognizer(GestureRecognizer* recognizer);

    void dispatch(GesturePointerEvent event);
    // The events of one frame (all the points of one touch event): moves
    // inside it are taken by the recognisers that measure several pointers
    // together as one change, once the frame ends.
    void dispatchFrame(const std::vector<GesturePointerEvent>& events);
    bool inFrame() const { return inFrame_; }
    // Cancels every pointer that is down.
    void cancelAll();

    bool anyPointerDown() const { return !down_.empty(); }
    int pointersDown() const { return int(down_.size()); }
    // The kind of the pointer's last down.
    std::optional<PointerDeviceKind> kindOf(int pointer) const;

    GestureArena& arena() { return arena_; }
    PointerRouter& router() { return router_; }
    const std::shared_ptr<GestureClock>& clock() const { return clock_; }

    // Where the recognisers' debug lines go; nowhere by default.
    void setDebugSink(std::function<void(const std::string&)> sink) { debugSink_ = std::move(sink); }
    void debug(const std::string& line) const
    {
        if (debugSink_)
            debugSink_(line);
    }

private:
    std::shared_ptr<GestureClock> clock_;
    GestureArena arena_;
    PointerRouter router_;
    std::vector<GestureRecognizer*> recognizers_;
    // The last position of each pointer that is down.
    std::map<int, GesturePoint> down_;
    std::map<int, PointerDeviceKind> kinds_;
    std::function<void(const std::string&)> debugSink_;
    bool inFrame_ = false;
};
