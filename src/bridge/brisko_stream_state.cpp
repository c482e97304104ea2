#include "brisko_stream_state.h"

#include "brisko_platform.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <stdexcept>

BriskoStreamState::BriskoStreamState(ReceivePorts& ports, const OpDescriptor& op, Start start) :
    m_ports(&ports), m_op(&op), m_start(std::move(start))
{
}

BriskoStreamState::BriskoStreamState(BridgeError error) :
    m_startError(std::move(error)) { }

void BriskoStreamState::setState(State state)
{
    m_state = state;
    if (state == State::Listening)
        m_self = shared_from_this();
    else if (state == State::Done)
        m_self.reset();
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
    if (m_state != State::Idle || m_deliver)
        throw std::logic_error("Stream has already been listened to.");
    m_deliver = std::move(deliver);
    m_onError = std::move(onError);
    m_onDone = std::move(onDone);
    setState(State::Listening);

    std::optional<BridgeError> failure = m_startError;
    if (!failure && !m_ports)
        failure = BridgeError(QString::fromLatin1(BridgeError::kNotInitialized),
                              QStringLiteral("the bridge is gone"));
    if (!failure) {
        m_port = m_ports->open(this, m_op->debugName, false);
        try {
            m_start(m_port);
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, error = *failure]() { self->end(&error); }, Qt::QueuedConnection);
    }
}

void BriskoStreamState::cancel()
{
    if (m_state != State::Listening)
        return;
    if (m_ports && m_port)
        m_ports->close(m_port);
    setState(State::Done);
}

void BriskoStreamState::end(const BridgeError* error)
{
    if (m_state != State::Listening)
        return;
    if (m_ports && m_port)
        m_ports->close(m_port);
    auto keep = shared_from_this(); // stay alive through the callbacks
    setState(State::Done);
    try {
        if (error) {
            if (m_onError)
                m_onError(*error);
        } else if (m_onDone) {
            m_onDone();
        }
    } catch (const std::exception& e) {
        reportListenerFailure(e);
    } catch (...) {
        reportListenerFailure();
    }
}

void BriskoStreamState::onPortMessage(MessageValue&& message)
{
    if (m_state != State::Listening)
        return;
    auto keep = shared_from_this();
    try {
        BriskoPlatform::Reply reply = BriskoPlatform::decodeReply(std::move(message));
        if (reply.endOfStream) {
            end(nullptr);
            return;
        }
        m_deliver(reply.value);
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
