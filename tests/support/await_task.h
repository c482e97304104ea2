#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// Runs a task to its end on a nested event loop and hands back its value,
// rethrowing what it threw (QCoro::waitFor would wait forever instead).
namespace testing {

template <class T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error)
{
    try {
        *value = co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr* error)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

template <class T>
T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::waitFor(captureInto(std::move(task), &value, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(captureVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace testing
