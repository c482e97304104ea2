#pragma once

#include "standin_core.h"

#include <qcoro/qcorotask.h>
#include <exception>
#include <optional>
#include <stdexcept>

namespace detail {

template <typename T>
struct AwaitState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct AwaitState<void> {
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, AwaitState<T> *state)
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
}

}  // namespace detail

// Runs the UI loop until the task completes; gives its value or rethrows its
// error. Throws std::runtime_error when no answer comes.
template <typename T>
T awaitResult(QCoro::Task<T> &&task)
{
    detail::AwaitState<T> state;
    detail::collect(std::move(task), &state);
    if (!spinUntil([&] { return state.done; }))
        throw std::runtime_error("no answer");
    if (state.error)
        std::rethrow_exception(state.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state.value);
}
