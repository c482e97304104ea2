#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

#include "kit_reply.h"

// Frames on the kit's local socket: a 4-byte big-endian length followed by a
// CBOR map. CBOR keeps the channel values apart as the UI expects them (null,
// booleans, integers, doubles, texts, lists, maps with text keys).
class KitCodec {
public:
    // Frames larger than this are refused: a peer that sends one is dropped.
    static constexpr quint32 kMaxFrame = 16u * 1024u * 1024u;
    // The limit until a peer has proven which window it is: a hello (its
    // window id and token) takes a few dozen bytes.
    static constexpr quint32 kMaxHelloFrame = 4u * 1024u;
    // Frames up to this size are decoded where they arrive; larger ones are
    // handed out whole (Next::Large), so that the caller decodes them away
    // from its event loop.
    static constexpr quint32 kMaxInlineFrame = 64u * 1024u;

    static QByteArray encode(const QVariantMap& message);
    // The answer to request or call number id.
    static QVariantMap replyFrame(qint64 id, const KitReply& reply);
    // The reply a "reply" frame carries.
    static KitReply replyOf(const QVariantMap& frame);

    // The largest frame taken from now on (kMaxFrame at most).
    void setLimit(quint32 limit) { limit_ = qMin(limit, kMaxFrame); }
    quint32 limit() const { return limit_; }

    // Appends bytes received from the socket.
    void feed(const QByteArray& bytes);
    // How many more bytes may be fed before the frame being received must
    // have completed: the buffer never holds more than one frame's limit.
    qint64 room() const { return qMax<qint64>(0, qint64(4) + limit_ - buffer_.size()); }

    enum class Next { Frame,
                      NeedMore,
                      Malformed,
                      TooLarge,
                      Large };
    // Takes the next complete frame out of the buffer. A frame that is not a
    // CBOR map is consumed and reported as Malformed; TooLarge leaves the
    // buffer unusable (the caller drops the connection). With largeBody, a
    // frame over kMaxInlineFrame is taken out undecoded into it (Large).
    Next next(QVariantMap* out, QByteArray* largeBody = nullptr);
    // A frame's body as a message; false when it is not a CBOR map.
    static bool decodeBody(const QByteArray& body, QVariantMap* out);

private:
    QByteArray buffer_;
    quint32 limit_ = kMaxFrame;
};
