#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class ModelTimers;

// What a window asks of the window system next waits for the window
// manager's answer to what it asked before. A window manager answers a
// hide by letting the window go (it takes the window out of its frame and
// drops the window's state), and a map by taking the window (it frames it
// and gives it its state). A map that reaches it while it lets the window
// go is read as one for the window it is letting go, and is lost with it;
// a restore that reaches it while it takes a window shown minimised is
// lost too. Either way the window stays unmapped for good while the
// toolkit counts it shown. So once a window manager has something to
// answer, the next request waits for that answer, or, should the window
// manager never give it, for a bound of time.
//
// The rules:
// 1. A request no window manager answers makes nothing wait.
// 2. A request a window manager answers makes everything after it wait
//    until the answer comes or the bound has passed since that request.
// 3. An answer that comes while nothing waits changes nothing.
// 4. What waited runs in the order it came.
class WindowManagerWait {
public:
    static constexpr int kBoundMs = 2000;

    explicit WindowManagerWait(std::shared_ptr<ModelTimers> timers, int boundMs = kBoundMs);
    ~WindowManagerWait();
    WindowManagerWait(const WindowManagerWait&) = delete;
    WindowManagerWait& operator=(const WindowManagerWait&) = delete;

    // The window asked something; `answered`: a window manager answers it.
    void asked(bool answered);
    // The window manager has answered.
    void answer();
    bool waiting() const { return bound_ != 0; }
    // Runs `then` once nothing need wait: at once when nothing need.
    void whenFree(std::function<void()> then);

    // co_await wait.untilFree(): resumes on the UI loop once nothing need
    // wait. The awaiting code must keep the wait alive.
    struct Awaiter {
        WindowManagerWait& wait;
        bool await_ready() const noexcept { return !wait.waiting(); }
        void await_suspend(std::coroutine_handle<> h)
        {
            wait.whenFree([h] { h.resume(); });
        }
        void await_resume() const noexcept { }
    };
    Awaiter untilFree() { return {*this}; }

private:
    void open();

    std::shared_ptr<ModelTimers> timers_;
    int boundMs_;
    int bound_ = 0;
    std::vector<std::function<void()>> waiting_;
};
