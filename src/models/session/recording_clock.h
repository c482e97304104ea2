#pragma once

#include "observable.h"

#include <QString>

#include <memory>

class ModelTimers;

// The running time of one session's recording, shown in its toolbar's
// banner. Each session has its own, so stopping or closing one tab never
// resets another's clock.
class RecordingClock {
public:
    explicit RecordingClock(std::shared_ptr<ModelTimers> timers);
    ~RecordingClock();
    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    rx::Observable<QString> dateString {QStringLiteral("00:00:00")};
    int recordSeconds() const { return seconds_; }
    bool running() const { return timer_ != 0; }

    // Starts counting from the current count, one tick a second.
    void start();
    // Back to 0 and "00:00:00"; a clock that does not run just resets.
    void reset();

    // "hh:mm:ss", each part at least two digits (100 hours give three).
    static QString convertToTime(int seconds);

private:
    std::shared_ptr<ModelTimers> timers_;
    int seconds_ = 0;
    int timer_ = 0;
};
