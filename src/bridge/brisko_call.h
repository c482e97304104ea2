#pragma once

#include "message_value.h"
#include "op_descriptor.h"
#include "receive_ports.h"
#include "reply_awaiter.h"

#include <coroutine>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

// The reply of an async call, for BriskoCall: [0, value] gives the value,
// anything else throws its BridgeError.
MessageValue briskoSingleReply(MessageValue&& message);

// What an async operation of BriskoImpl returns. The operation's export is
// called when the method is called; `co_await` gives the decoded reply, or
// throws the BridgeError of the call or of its reply. Awaited as it is, a
// call takes no coroutine frame of its own: the port's message resumes the
// awaiting coroutine, and the reply is decoded there. Where a task is
// wanted (kept, handed on, run detached) it converts to QCoro::Task<T>,
// which costs that task. Dropped before its reply, it closes its port: the
// call itself stands.
template <typename T>
class [[nodiscard]] BriskoCall {
public:
    using Decoder = T (*)(const MessageValue&);

    template <typename Call>
    BriskoCall(ReceivePorts& ports, const OpDescriptor& op, Call&& call, Decoder decode) :
        decode_(decode), awaiter_(std::in_place, ports, op, std::forward<Call>(call))
    {
    }
    // A call that failed before it reached the core: awaiting it throws.
    static BriskoCall failed(std::exception_ptr error)
    {
        BriskoCall call;
        call.error_ = std::move(error);
        return call;
    }
    // Only before it is awaited.
    BriskoCall(BriskoCall&&) noexcept = default;
    BriskoCall& operator=(BriskoCall&&) = delete;

    // What `co_await` uses: a small copyable handle, since the call itself
    // must stay where its port points while a coroutine waits.
    struct Awaiter {
        BriskoCall* call;
        bool await_ready() const noexcept { return !call->awaiter_ || call->awaiter_->hasReply(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { call->awaiter_->setWaiter(handle); }
        T await_resume()
        {
            if (call->error_)
                std::rethrow_exception(call->error_);
            return call->decode_(briskoSingleReply(call->awaiter_->takeReply()));
        }
    };
    Awaiter operator co_await() & noexcept { return Awaiter {this}; }
    Awaiter operator co_await() && noexcept { return Awaiter {this}; }

    operator QCoro::Task<T>() && { return asTask(std::move(*this)); }

private:
    BriskoCall() = default;
    // The task starts at once, so `source` is still there when it is moved
    // into the task's frame.
    static QCoro::Task<T> asTask(BriskoCall&& source)
    {
        BriskoCall call(std::move(source));
        co_return co_await call;
    }

    Decoder decode_ = nullptr;
    std::exception_ptr error_;
    std::optional<ReplyAwaiter> awaiter_;
};
