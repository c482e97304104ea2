/*
 * A hand-driven GestureClock: time stands still until advance() is called, which then runs each
 * due timer at its own due time, so a callback reading nowMs() sees its deadline. Timers sit in an
 * ordered map keyed by growing ids, so stopTimer drops a pending callback. Because the scan
 * restarts after each firing, a callback may start or stop timers while advance() runs.
 */
#pragma once

#include "gesture_clock.h"

#include <functional>
#include <map>

// A clock that moves only when the test says so.
class FakeGestureClock : public GestureClock {
public:
    int64_t nowMs() override { return now_; }
    int startTimer(int ms, std::function<void()> callback) override
    {
        const int id = ++nextId_;
        timers_[id] = Timer {now_ + ms, std::move(callback)};
        return id;
    }
    void stopTimer(int id) override { timers_.erase(id); }

    // Fires every timer due up to now + ms, in time order (ties in start
    // order).
    void advance(int64_t ms)
    {
        const int64_t target = now_ + ms;
        for (;;) {
            auto best = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it) {
                // Strict < keeps the earlier-started of two equal deadlines, since the map walks
                // ids in order. For example, ids 2 and 5 both due at 1000100 fire as 2, then 5.
                if (it->second.due <= target && (best == timers_.end() || it->second.due < best->second.due))
                    best = it;
            }
            if (best == timers_.end())
                break;
            now_ = best->second.due;
            // The callback is moved out and its entry erased before the call. The callback can
            // then stop itself or start timers without breaking the scan. A timer it starts that
            // falls due by target fires in this same advance().
            auto callback = std::move(best->second.callback);
            timers_.erase(best);
            callback();
        }
        now_ = target;
    }
    int running() const { return int(timers_.size()); }

private:
    struct Timer {
        int64_t due;
        std::function<void()> callback;
    };
    int64_t now_ = 1000000;
    int nextId_ = 0;
    std::map<int, Timer> timers_;
};
