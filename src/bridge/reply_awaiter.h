#pragma once

#include "op_descriptor.h"
#include "port_listener.h"
#include "receive_ports.h"

#include <coroutine>
#include <utility>

// What an async operation awaits: it opens a single-use receive port, calls
// the operation's export at once with the port number, and resumes the
// awaiting coroutine with the first message that arrives on the port.
// The port's listener is this object: a move hands the port to the new
// one, so it may move until a coroutine waits on it, never while one does.
class ReplyAwaiter final : public PortListener {
public:
    template <typename Call>
    ReplyAwaiter(ReceivePorts& ports, const OpDescriptor& op, Call&& call) :
        ports_(&ports)
    {
        port_ = ports.open(this, op.debugName, true);
        try {
            ports.closeBatch();
            call(port_);
        } catch (...) {
            ports.close(port_);
            port_ = 0;
            throw;
        }
    }
    ReplyAwaiter(ReplyAwaiter&& other) noexcept :
        ports_(other.ports_),
        port_(std::exchange(other.port_, 0)),
        received_(other.received_),
        handle_(std::exchange(other.handle_, {})),
        value_(std::move(other.value_))
    {
        if (port_ && !received_)
            ports_->setListener(port_, this);
    }
    ReplyAwaiter(const ReplyAwaiter&) = delete;
    ReplyAwaiter& operator=(const ReplyAwaiter&) = delete;
    ReplyAwaiter& operator=(ReplyAwaiter&&) = delete;

    ~ReplyAwaiter() override
    {
        // A coroutine destroyed while waiting takes its port with it.
        if (port_ && !received_)
            ports_->close(port_);
    }

    bool hasReply() const noexcept { return received_; }
    // The coroutine to resume when the reply comes.
    void setWaiter(std::coroutine_handle<> handle) noexcept { handle_ = handle; }
    MessageValue takeReply() { return std::move(value_); }

    // What a coroutine awaits: `co_await awaiter.reply()`. A small copyable
    // handle, since the awaiter itself must stay where its port points.
    struct Reply {
        ReplyAwaiter* owner;
        bool await_ready() const noexcept { return owner->hasReply(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { owner->setWaiter(handle); }
        MessageValue await_resume() { return owner->takeReply(); }
    };
    Reply reply() { return Reply {this}; }

    void onPortMessage(MessageValue&& message) override
    {
        value_ = std::move(message);
        received_ = true;
        if (handle_)
            handle_.resume(); // may destroy this object; nothing follows
    }

private:
    ReceivePorts* ports_;
    qint64 port_ = 0;
    bool received_ = false;
    std::coroutine_handle<> handle_;
    MessageValue value_;
};
