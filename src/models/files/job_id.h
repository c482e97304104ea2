#pragma once

// The job-id counter of a window instance: ids start at 1 and are never
// reused, so a late report of an old job cannot be taken for a new one.
class JobID {
public:
    int next() { return ++value_; }
    int value() const { return value_; }

private:
    int value_ = 0;
};
