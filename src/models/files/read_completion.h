/*
 * Turns a callback-style answer into a coroutine result. The first call to complete or fail stores
 * its outcome and resumes the one suspended awaiter, and later calls are ignored. co_await on the
 * shared handle returns at once if the handle is already done, or suspends until it is.
 */
#pragma once

#include "file_directory.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

// The completion handle of one pending remote read: completed by the
// "file_dir" answer or failed by the time-out, awaited by the read.
class ReadCompletion {
public:
    bool isDone() const { return value_.has_value() || error_; }

    void complete(FileDirectory value)
    {
        if (isDone())
            return;
        value_ = std::move(value);
        // The awaiting coroutine runs inside this call, before complete returns to its caller.
        resume();
    }

    void fail(std::exception_ptr error)
    {
        if (isDone())
            return;
        error_ = std::move(error);
        resume();
    }

    struct Awaiter {
        std::shared_ptr<ReadCompletion> c;
        bool await_ready() const noexcept { return c->isDone(); }
        // Only one waiter is held: a second await before completion replaces the first handle.
        void await_suspend(std::coroutine_handle<> h) { c->waiter_ = h; }
        FileDirectory await_resume()
        {
            if (c->error_)
                std::rethrow_exception(c->error_);
            return std::move(*c->value_);
        }
    };

private:
    void resume()
    {
        if (auto h = std::exchange(waiter_, {}))
            h.resume();
    }

    std::optional<FileDirectory> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

inline ReadCompletion::Awaiter operator co_await(std::shared_ptr<ReadCompletion> c)
{
    return {std::move(c)};
}
