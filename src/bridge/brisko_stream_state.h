#pragma once

#include "bridge_error.h"
#include "op_descriptor.h"
#include "port_listener.h"
#include "receive_ports.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

// The untyped core of a stream operation (see BriskoStream). It opens its
// receive port and calls the export only when it gets its listener, hands
// each success item on in posting order, ends on the end message, and ends
// with an error on an error reply, an unknown action or an item that does
// not decode.
class BriskoStreamState final : public PortListener, public std::enable_shared_from_this<BriskoStreamState> {
public:
    enum class State { Idle,
                       Listening,
                       Done };

    using Start = std::function<void(int64_t port)>;
    // Decodes one item and hands it to the listener; throws BridgeError
    // when the item does not decode.
    using Deliver = std::function<void(const MessageValue& item)>;
    using ErrorFn = std::function<void(const BridgeError& error)>;
    using DoneFn = std::function<void()>;

    BriskoStreamState(ReceivePorts& ports, const OpDescriptor& op, Start start);
    // A stream that fails as soon as it is listened to.
    explicit BriskoStreamState(BridgeError error);

    // Throws std::logic_error when the stream already has a listener.
    void listen(Deliver deliver, ErrorFn onError, DoneFn onDone);
    // Closes the port; nothing is sent to the core and nothing is delivered
    // any more.
    void cancel();
    State state() const { return state_; }
    qint64 port() const { return port_; }

    void onPortMessage(MessageValue&& message) override;
    // The debug line for listener code that raised: an exception, or
    // anything else that was thrown.
    static void reportListenerFailure(const std::exception& e);
    static void reportListenerFailure();

private:
    void setState(State state);
    void end(const BridgeError* error);

    QPointer<ReceivePorts> ports_;
    const OpDescriptor* op_ = nullptr;
    Start start_;
    std::optional<BridgeError> startError_;
    qint64 port_ = 0;
    State state_ = State::Idle;
    Deliver deliver_;
    ErrorFn onError_;
    DoneFn onDone_;
    // Keeps a listened stream alive until it ends, also when the caller
    // drops every handle to it.
    std::shared_ptr<BriskoStreamState> self_;
};
