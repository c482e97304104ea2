#pragma once

#include "brisko_stream_state.h"

// The result of a stream operation: a handle to a stream of items of type T.
// Nothing reaches the core until listen() is called; then the operation's
// export is called with a new receive port, and the callbacks run on the UI
// loop in the order in which the core posted:
//   onItem  for every item,
//   onError once when the core reports an error or an item does not decode,
//           after which the stream is over,
//   onDone  once when the core ends the stream normally.
// cancel() closes the port; nothing is sent to the core. Handles are cheap
// copies of one shared stream, which lives on while it is listened to.
template <typename T>
class BriskoStream {
public:
    using Decoder = T (*)(const MessageValue&);

    BriskoStream() = default;
    BriskoStream(ReceivePorts& ports, const OpDescriptor& op, BriskoStreamState::Start start, Decoder decode) :
        state_(std::make_shared<BriskoStreamState>(ports, op, std::move(start))), decode_(decode) { }

    static BriskoStream failed(const BridgeError& error)
    {
        BriskoStream s;
        s.state_ = std::make_shared<BriskoStreamState>(error);
        return s;
    }

    void listen(std::function<void(T)> onItem, std::function<void(const BridgeError&)> onError = {},
                std::function<void()> onDone = {})
    {
        if (!state_)
            throw std::logic_error("listen on an empty stream");
        Decoder decode = decode_;
        state_->listen(
            [decode, onItem = std::move(onItem)](const MessageValue& item) {
                T value = decode(item); // a BridgeError here ends the stream
                if (!onItem)
                    return;
                try {
                    onItem(std::move(value));
                } catch (const std::exception& e) {
                    // The listener's own failure is not the stream's.
                    BriskoStreamState::reportListenerFailure(e);
                } catch (...) {
                    BriskoStreamState::reportListenerFailure();
                }
            },
            std::move(onError), std::move(onDone));
    }

    void cancel()
    {
        if (state_)
            state_->cancel();
    }

    bool isValid() const { return bool(state_); }
    BriskoStreamState::State state() const { return state_ ? state_->state() : BriskoStreamState::State::Done; }

private:
    std::shared_ptr<BriskoStreamState> state_;
    Decoder decode_ = nullptr;
};
