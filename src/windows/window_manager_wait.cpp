#include "window_manager_wait.h"

#include "model_timers.h"

#include <utility>

WindowManagerWait::WindowManagerWait(std::shared_ptr<ModelTimers> timers, int boundMs) :
    timers_(std::move(timers)), boundMs_(boundMs)
{
}

WindowManagerWait::~WindowManagerWait()
{
    if (bound_)
        timers_->stop(bound_);
}

void WindowManagerWait::asked(bool answered)
{
    if (!answered)
        return;
    // The bound counts from the latest request: that is the one the
    // window manager has still to read.
    if (bound_)
        timers_->stop(bound_);
    bound_ = timers_->start(boundMs_, false, [this] { open(); });
}

void WindowManagerWait::answer()
{
    if (bound_)
        open();
}

void WindowManagerWait::whenFree(std::function<void()> then)
{
    if (!waiting()) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
}

void WindowManagerWait::open()
{
    if (bound_)
        timers_->stop(bound_);
    bound_ = 0;
    // What runs may ask again, and so wait anew: what came after it then
    // waits too.
    std::vector<std::function<void()>> ready = std::exchange(waiting_, {});
    for (size_t i = 0; i < ready.size(); ++i) {
        if (waiting()) {
            waiting_.insert(waiting_.begin(), std::make_move_iterator(ready.begin() + long(i)), std::make_move_iterator(ready.end()));
            return;
        }
        ready[i]();
    }
}
