#pragma once

#include <QString>

#include <functional>

// Waits for the main program to end: checks up to maxChecks times, pausing
// after every check that still found it running; a check that misses it
// probes once more at once, and only two misses in a row are its end. The
// check and the pause are seams, so tests drive the loop without waiting.
class ProcessWaiter {
public:
    using Probe = std::function<bool()>;
    using Sleeper = std::function<void(int milliseconds)>;

    static constexpr int kMaxChecks = 181;
    static constexpr int kIntervalMs = 1000;
    static constexpr int kCheckTimeoutMs = 30000;

    ProcessWaiter(Probe probe, Sleeper sleeper, int maxChecks = kMaxChecks, int intervalMs = kIntervalMs);

    // True once a check no longer finds the program; false after the last check.
    bool waitForEnd();
    int checksMade() const { return checks_; }

    // Whether a process runs the given executable. On Windows this asks the
    // task list by image name; on Linux it compares every process's
    // executable with the program's path.
    static bool isProcessRunning(const QString& programPath);

private:
    Probe probe_;
    Sleeper sleeper_;
    int maxChecks_;
    int intervalMs_;
    int checks_ = 0;
};
