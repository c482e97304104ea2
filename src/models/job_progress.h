#pragma once

#include <QString>
#include <QtGlobal>

// A transfer job's life: jobs of the file-transfer window start inProgress
// (or paused when restored), and end done or error; none is only a fresh
// record's default.
enum class JobState { none,
                      inProgress,
                      done,
                      error,
                      paused };

// One transfer job as the file manager and the transfer log keep it.
struct JobProgress {
    JobState state = JobState::none;
    int id = 0;
    double speed = 0;
    qint64 finishedSize = 0;
    qint64 totalSize = 0;
    bool isRemote = false;
    QString path;
    QString fileName;
    QString err;
    qint64 lastTransferred = 0;

    bool operator==(const JobProgress&) const = default;
};

// The job-id counter of a window instance: ids start at 1 and are never
// reused, so two sessions of one window never share one.
class JobID {
public:
    int next() { return ++value_; }
    int current() const { return value_; }

private:
    int value_ = 0;
};
