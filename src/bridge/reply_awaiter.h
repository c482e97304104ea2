#pragma once

#include "op_descriptor.h"
#include "port_listener.h"
#include "receive_ports.h"

#include <coroutine>

// What an async operation awaits: it opens a single-use receive port, calls
// the operation's export at once with the port number, and resumes the
// awaiting coroutine with the first message that arrives on the port.
// Neither copyable nor movable: the port's listener is this object.
class ReplyAwaiter final : public PortListener {
public:
    template <typename Call>
    ReplyAwaiter(ReceivePorts& ports, const OpDescriptor& op, Call&& call) :
        m_ports(ports)
    {
        m_port = ports.open(this, op.debugName, true);
        try {
            call(m_port);
        } catch (...) {
            ports.close(m_port);
            m_port = 0;
            throw;
        }
    }
    ReplyAwaiter(const ReplyAwaiter&) = delete;
    ReplyAwaiter& operator=(const ReplyAwaiter&) = delete;

    ~ReplyAwaiter() override
    {
        // A coroutine destroyed while waiting takes its port with it.
        if (m_port && !m_received)
            m_ports.close(m_port);
    }

    // What a coroutine awaits: `co_await awaiter.reply()`. A small copyable
    // handle, since the awaiter itself must stay where its port points.
    struct Reply {
        ReplyAwaiter* owner;
        bool await_ready() const noexcept { return owner->m_received; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { owner->m_handle = handle; }
        MessageValue await_resume() { return std::move(owner->m_value); }
    };
    Reply reply() { return Reply {this}; }

    void onPortMessage(MessageValue&& message) override
    {
        m_value = std::move(message);
        m_received = true;
        if (m_handle)
            m_handle.resume(); // may destroy this object; nothing follows
    }

private:
    ReceivePorts& m_ports;
    qint64 m_port = 0;
    bool m_received = false;
    std::coroutine_handle<> m_handle;
    MessageValue m_value;
};
