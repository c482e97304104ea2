#pragma once

#include "gesture_clock.h"
#include "model_timers.h"

#include <memory>

// The gesture recognisers' clock on the models' timers, so that the window's
// timers (or a test's fake ones) drive them.
class ModelTimersGestureClock : public GestureClock {
public:
    explicit ModelTimersGestureClock(std::shared_ptr<ModelTimers> timers) :
        timers_(std::move(timers)) { }
    int64_t nowMs() override { return timers_->nowMs(); }
    int startTimer(int ms, std::function<void()> callback) override { return timers_->start(ms, false, std::move(callback)); }
    void stopTimer(int id) override { timers_->stop(id); }

private:
    std::shared_ptr<ModelTimers> timers_;
};
