#pragma once

#include <QtGlobal>

#include <coroutine>
#include <functional>
#include <memory>

// Timers and the clock of the models, so tests can run them on a fake
// clock. Callbacks run on the UI loop; a stopped timer never calls back.
class ModelTimers {
public:
    virtual ~ModelTimers() = default;
    // Returns an id above 0 for stop().
    virtual int start(int ms, bool repeat, std::function<void()> callback) = 0;
    virtual void stop(int id) = 0;
    // Milliseconds since the epoch.
    virtual qint64 nowMs() = 0;

    // co_await timers->delay(ms): resumes after ms on the UI loop. The
    // awaiting code must hold what it needs (the timers stay alive through
    // the shared pointer the awaiter keeps).
    struct DelayAwaiter {
        std::shared_ptr<ModelTimers> timers;
        int ms;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            timers->start(ms, false, [h] { h.resume(); });
        }
        void await_resume() const noexcept { }
    };
    static DelayAwaiter delay(std::shared_ptr<ModelTimers> timers, int ms) { return {std::move(timers), ms}; }
};
