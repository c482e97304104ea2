#pragma once

#include "bridge_error.h"
#include "brisko_wire.h"
#include "message_value.h"
#include "op_descriptor.h"
#include "receive_ports.h"
#include "reply_awaiter.h"
#include "stack_trace.h"

#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>

// The bridge base: owns the one BriskoWire of the instance and its receive
// ports, converts arguments into memory of the core, runs the three call
// kinds and turns replies into results or BridgeErrors. Only one may exist
// at a time in a process.
class BriskoPlatform {
public:
    // Throws BridgeError(ALREADY_INITIALIZED) when the process has one
    // already, and the wire's error when the core lacks store_post_object;
    // in both cases nothing is registered.
    explicit BriskoPlatform(std::unique_ptr<BriskoWire> wire);
    ~BriskoPlatform();

    BriskoPlatform(const BriskoPlatform&) = delete;
    BriskoPlatform& operator=(const BriskoPlatform&) = delete;

    BriskoWire& wire() { return *wire_; }
    ReceivePorts& ports() { return *ports_; }

    // Argument converters. Each copies its bytes once, straight into a list
    // that the core allocates; the list then belongs to the core.
    //
    // Who frees argument lists: the core allocates them (new_uint_8_list_0,
    // new_StringList_0) and takes them back with the native call of the
    // operation, which frees them; the UI has no export to free them with.
    // So nothing is allocated before it is certain that the call will
    // happen: an operation method first looks up its export (a missing one
    // fails the call with nothing allocated) and checks every argument
    // (checkText, checkStringList), and only then converts. A failing
    // allocation (null from the core) fails the call with
    // BridgeError(ALLOCATION_FAILED); the lists given before it stay with
    // the core. A stream's arguments are converted when the method is
    // called and handed over when the stream is listened to; a stream that
    // is never listened to keeps them unsent, and they are the core's memory
    // still, out of the UI's reach. What is the UI's to release, it
    // releases: the session ID text of the frame fetch (its own memory,
    // PlatformFFI::getRgba), every sync return (free_WireSyncReturn, once)
    // and the buffers the core lends with a message (handed back once the
    // post function has taken the message; see ReceivePorts::post).
    //
    // BridgeError(INVALID_ARGUMENT) for a text of more than INT32_MAX bytes
    // of UTF-8, which no list can carry.
    static void checkText(const QString& text);
    static void checkStringList(const QStringList& texts);
    wire_uint_8_list* api2wire_uint_8_list(const uint8_t* bytes, int32_t len);
    wire_uint_8_list* api2wire_String(const QString& text);
    wire_uint_8_list* api2wire_Uuid(const QUuid& uuid);
    // The UUID's 16 bytes in the order of its canonical text, without
    // allocating.
    static void uuidBytes(const QUuid& uuid, uint8_t (&out)[16]);
    wire_StringList* api2wire_StringList(const QStringList& texts);

    // Async kind: awaitable that opens a single-use port, calls `call` with
    // its number at once and yields the message that arrives on it.
    template <typename Call>
    ReplyAwaiter executeNormal(const OpDescriptor& op, Call&& call)
    {
        return ReplyAwaiter(*ports_, op, std::forward<Call>(call));
    }

    // Sync kind: calls the export, reads the returned [payload, ok] object,
    // releases it exactly once, then returns the decoded payload or throws
    // BridgeError(EXECUTE_SYNC / EXECUTE_SYNC_ABORT).
    template <typename Call, typename Decode>
    auto executeSync(const OpDescriptor& op, Call&& call, Decode decode)
        -> decltype(decode(std::declval<const MessageValue&>()));

    // A reply of an async call or a stream message, decoded by its action.
    struct Reply {
        bool endOfStream = false;
        MessageValue value;
    };
    // [0, value] gives the value; [2] the end of the stream; [1, code,
    // message, details] and every other form throw BridgeError.
    static Reply decodeReply(MessageValue&& message);
    // As decodeReply, for a call that expects exactly one reply: the end
    // message fails with the close-stream error.
    static MessageValue takeSingleReply(MessageValue&& message);

    // Details of an EXECUTE_SYNC_ABORT error: the operation and the stack.
    static QString syncAbortDetails(const OpDescriptor& op);

    // The payload of a sync return, or the BridgeError it stands for.
    static MessageValue unpackSyncReturn(const MessageObject* object, const OpDescriptor& op);

private:
    void releaseSyncReturn(WireSyncReturn value) noexcept;

    std::unique_ptr<BriskoWire> wire_;
    std::unique_ptr<ReceivePorts> ports_;
};

template <typename Call, typename Decode>
auto BriskoPlatform::executeSync(const OpDescriptor& op, Call&& call, Decode decode)
    -> decltype(decode(std::declval<const MessageValue&>()))
{
    WireSyncReturn raw = nullptr;
    try {
        ports_->closeBatch();
        raw = call();
    } catch (const std::exception& e) {
        // The call itself broke: nothing came back, so nothing is released.
        const BridgeError* be = dynamic_cast<const BridgeError*>(&e);
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort),
                          be ? be->message() : QString::fromUtf8(e.what()), syncAbortDetails(op));
    }
    struct Release {
        BriskoPlatform* self;
        WireSyncReturn raw;
        ~Release() { self->releaseSyncReturn(raw); }
    } release {this, raw};

    MessageValue payload = unpackSyncReturn(raw, op);
    try {
        return decode(payload);
    } catch (const BridgeError& e) {
        throw BridgeError(QString::fromLatin1(BridgeError::kExecuteSyncAbort), e.message(), syncAbortDetails(op));
    }
}
