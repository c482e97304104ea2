#pragma once

#include <functional>

// Keeps the display awake while anyone holds it: the file-manager pages
// and the server model each hold it while they need it, and the display
// may sleep once the last one lets go. One per window instance.
class KeepAwake {
public:
    // on(true) when the first holder comes, on(false) when the last goes.
    explicit KeepAwake(std::function<void(bool)> on) :
        on_(std::move(on)) { }

    void acquire()
    {
        if (count_++ == 0 && on_)
            on_(true);
    }
    void release()
    {
        if (count_ == 0)
            return;
        if (--count_ == 0 && on_)
            on_(false);
    }
    int holders() const { return count_; }

private:
    std::function<void(bool)> on_;
    int count_ = 0;
};
