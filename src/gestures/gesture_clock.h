#pragma once

#include <cstdint>
#include <functional>

// Time for the recognisers: the UI loop's timers in the program, a clock
// that moves only when told in tests. Callbacks run on the UI loop; a
// stopped timer never calls back.
class GestureClock {
public:
    virtual ~GestureClock() = default;
    virtual int64_t nowMs() = 0;
    // A single shot; returns an id above 0 for stopTimer.
    virtual int startTimer(int ms, std::function<void()> callback) = 0;
    virtual void stopTimer(int id) = 0;
};
