#pragma once

#include "model_timers.h"

#include <functional>
#include <map>

// Timers on a clock that moves only when the test says so.
class FakeTimers : public ModelTimers {
public:
    struct Timer {
        qint64 due;
        int interval;
        bool repeat;
        std::function<void()> cb;
    };

    int start(int ms, bool repeat, std::function<void()> callback) override
    {
        const int id = ++nextId_;
        timers_[id] = Timer {now_ + ms, ms, repeat, std::move(callback)};
        return id;
    }
    void stop(int id) override { timers_.erase(id); }
    qint64 nowMs() override { return now_; }

    // Moves the clock while the loop is busy: no timer fires now, those
    // that fell due fire at the next advance.
    void jump(qint64 ms) { now_ += ms; }

    // Fires every timer due up to now + ms, in time order.
    void advance(qint64 ms)
    {
        const qint64 target = now_ + ms;
        for (;;) {
            int best = 0;
            qint64 bestDue = 0;
            for (const auto& [id, t] : timers_) {
                if (t.due <= target && (best == 0 || t.due < bestDue)) {
                    best = id;
                    bestDue = t.due;
                }
            }
            if (best == 0)
                break;
            now_ = bestDue;
            Timer t = timers_[best];
            if (t.repeat)
                timers_[best].due += t.interval;
            else
                timers_.erase(best);
            t.cb();
        }
        now_ = target;
    }
    int running() const { return int(timers_.size()); }
    int runningRepeats() const
    {
        int n = 0;
        for (const auto& [id, t] : timers_)
            n += t.repeat ? 1 : 0;
        return n;
    }

private:
    qint64 now_ = 1000000;
    int nextId_ = 0;
    std::map<int, Timer> timers_;
};
