#pragma once

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs a task to its end on a nested event loop and hands back its value,
// rethrowing what it threw. A task that has not ended after the time-out
// throws std::runtime_error("no answer") instead of hanging the test.
namespace testing {

namespace detail {

template <class T>
struct AwaitState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

// Holds the state by shared pointer: a task that ends after the time-out
// must not write into a finished caller's frame.
template <class T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

inline constexpr std::chrono::milliseconds kAwaitTimeout {30000};

template <class T>
T await(QCoro::Task<T> task, std::chrono::milliseconds timeout = kAwaitTimeout)
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    auto running = detail::collect(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        throw std::runtime_error("no answer");
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Any other awaitable that converts to a task (a bridge call) runs the same
// way, as that task.
template <template <class> class Awaitable, class T>
requires(!std::is_same_v<Awaitable<T>, QCoro::Task<T>> && std::is_convertible_v<Awaitable<T>, QCoro::Task<T>>)
    T await(Awaitable<T>&& awaitable, std::chrono::milliseconds timeout = kAwaitTimeout)
{
    return await(QCoro::Task<T>(std::move(awaitable)), timeout);
}

} // namespace testing
