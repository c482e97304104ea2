/*
 * Runs one stream's life. listen() stores the callbacks, moves to Listening, opens a receive port
 * and calls the start function with it. Each port message is then decoded and either handed to
 * deliver_ or used to end the stream. end() and cancel() both close the port and move to Done, but
 * only end() calls onError or onDone. The object must already be owned by a shared_ptr before
 * listen(), since it calls shared_from_this().
 */
#include "brisko_stream_state.h"

#include "brisko_platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <stdexcept>

BriskoStreamState::BriskoStreamState(ReceivePorts& ports, const OpDescriptor& op, Start start) :
    ports_(&ports), op_(&op), start_(std::move(start))
{
}

BriskoStreamState::BriskoStreamState(BridgeError error) :
    startError_(std::move(error)) { }

void BriskoStreamState::setState(State state)
{
    // Listening takes a strong reference to itself and Done drops it. A listened stream therefore
    // outlives its handles until it ends, and the drop may free this object; end() and
    // onPortMessage() hold their own reference first for that reason.
    state_ = state;
    if (state == State::Listening)
        self_ = shared_from_this();
    else if (state == State::Done)
        self_.reset();
}

void BriskoStreamState::reportListenerFailure(const std::exception& e)
{
    qWarning().noquote() << "stream listener raised:" << e.what();
}

void BriskoStreamState::reportListenerFailure()
{
    qWarning().noquote() << "stream listener raised an unknown error";
}

void BriskoStreamState::listen(Deliver deliver, ErrorFn onError, DoneFn onDone)
{
    // The state never returns to Idle, so a second listen() throws even after the stream is Done.
    if (state_ != State::Idle || deliver_)
        throw std::logic_error("Stream has already been listened to.");
    deliver_ = std::move(deliver);
    onError_ = std::move(onError);
    onDone_ = std::move(onDone);
    setState(State::Listening);

    // A stream built from an error, or one whose ReceivePorts object has been destroyed (the
    // QPointer reads null), fails without opening a port.
    std::optional<BridgeError> failure = startError_;
    if (!failure && !ports_)
        failure = BridgeError(QString::fromLatin1(BridgeError::kNotInitialized),
                              QStringLiteral("the bridge is gone"));
    if (!failure) {
        port_ = ports_->open(this, op_->debugName, false);
        try {
            ports_->closeBatch();
            start_(port_);
        } catch (const BridgeError& e) {
            failure = e;
        } catch (const std::exception& e) {
            failure = BridgeError(QString::fromLatin1(BridgeError::kMissingExport), QString::fromUtf8(e.what()));
        } catch (...) {
            failure = BridgeError(QString::fromLatin1(BridgeError::kMissingExport), QStringLiteral("unknown error"));
        }
    }
    if (failure) {
        // Delivered on a later turn of the loop, as for any other error, so
        // that listen() never calls back into its caller.
        auto self = shared_from_this();
        // The lambda's shared reference keeps the state alive until the queued call runs. end()
        // ignores that call if cancel() ran first.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, error = *failure]() { self->end(&error); }, Qt::QueuedConnection);
    }
}

void BriskoStreamState::cancel()
{
    // Cancelling an Idle or Done stream does nothing, and a cancelled stream never calls onError
    // or onDone.
    if (state_ != State::Listening)
        return;
    if (ports_ && port_)
        ports_->close(port_);
    setState(State::Done);
}

void BriskoStreamState::end(const BridgeError* error)
{
    // Only the first end takes effect.
    if (state_ != State::Listening)
        return;
    if (ports_ && port_)
        ports_->close(port_);
    auto keep = shared_from_this(); // stay alive through the callbacks
    // Done is set before the callbacks, so a callback that cancels finds the stream already over.
    setState(State::Done);
    // Exceptions from the listener's callbacks are only logged.
    try {
        if (error) {
            if (onError_)
                onError_(*error);
        } else if (onDone_) {
            onDone_();
        }
    } catch (const std::exception& e) {
        reportListenerFailure(e);
    } catch (...) {
        reportListenerFailure();
    }
}

void BriskoStreamState::onPortMessage(MessageValue&& message)
{
    if (state_ != State::Listening)
        return;
    // deliver_ or end() may drop the last reference, for example through a listener that cancels,
    // so one is held until return.
    auto keep = shared_from_this();
    try {
        BriskoPlatform::Reply reply = BriskoPlatform::decodeReply(std::move(message));
        // The end message carries no item and finishes with onDone.
        if (reply.endOfStream) {
            end(nullptr);
            return;
        }
        deliver_(reply.value);
    } catch (const BridgeError& e) {
        end(&e);
    } catch (const std::exception& e) {
        const BridgeError error(QString::fromLatin1(BridgeError::kTypeError), QString::fromUtf8(e.what()));
        end(&error);
    } catch (...) {
        // Anything else thrown while the item was decoded or handed on: the
        // item is lost, and the stream ends as for an item that does not
        // decode.
        const BridgeError error(QString::fromLatin1(BridgeError::kTypeError), QStringLiteral("unknown error"));
        end(&error);
    }
}
