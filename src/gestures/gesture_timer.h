#pragma once

#include "gesture_clock.h"

#include <functional>
#include <memory>

// One restartable single-shot timer, stopped when it goes, so that no
// callback reaches a recogniser that is gone.
class GestureTimer {
public:
    explicit GestureTimer(std::shared_ptr<GestureClock> clock) :
        clock_(std::move(clock)) { }
    ~GestureTimer() { stop(); }
    GestureTimer(const GestureTimer&) = delete;
    GestureTimer& operator=(const GestureTimer&) = delete;

    void start(int ms, std::function<void()> callback)
    {
        stop();
        id_ = clock_->startTimer(ms, [this, callback = std::move(callback)] {
            id_ = 0;
            callback();
        });
    }
    void stop()
    {
        if (id_ != 0)
            clock_->stopTimer(id_);
        id_ = 0;
    }
    bool isActive() const { return id_ != 0; }

private:
    std::shared_ptr<GestureClock> clock_;
    int id_ = 0;
};
