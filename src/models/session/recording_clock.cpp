/*
 * Counts recording seconds with a one-second timer from ModelTimers and publishes the count as
 * hh:mm:ss text in dateString.
 */
#include "recording_clock.h"

#include "model_timers.h"

RecordingClock::RecordingClock(std::shared_ptr<ModelTimers> timers) :
    timers_(std::move(timers))
{
}

RecordingClock::~RecordingClock()
{
    // Stops the timer whose callback captures this, so no tick runs after destruction.
    if (timer_ && timers_)
        timers_->stop(timer_);
}

void RecordingClock::start()
{
    // A second start while running, or a clock without timers, does nothing.
    if (timer_ || !timers_)
        return;
    timer_ = timers_->start(1000, true, [this] {
        ++seconds_;
        dateString.set(convertToTime(seconds_));
    });
}

void RecordingClock::reset()
{
    if (timer_ && timers_)
        timers_->stop(timer_);
    timer_ = 0;
    seconds_ = 0;
    dateString.set(convertToTime(0));
}

QString RecordingClock::convertToTime(int seconds)
{
    const int n = qMax(0, seconds);
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // For example, 3725 seconds give 01:02:05. Negative counts show as 00:00:00.
    return two(n / 3600) + QLatin1Char(':') + two((n % 3600) / 60) + QLatin1Char(':') + two(n % 60);
}
