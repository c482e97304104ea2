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

    static QByteArray encode(const QVariantMap& message);
    // The answer to request or call number id.
    static QVariantMap replyFrame(qint64 id, const KitReply& reply);
    // The reply a "reply" frame carries.
    static KitReply replyOf(const QVariantMap& frame);

    // Appends bytes received from the socket.
    void feed(const QByteArray& bytes);
    // How many more bytes may be fed before the frame being received must
    // have completed: the buffer never holds more than one frame's limit.
    qint64 room() const { return qint64(4) + kMaxFrame - buffer_.size(); }

    enum class Next { Frame,
                      NeedMore,
                      Malformed,
                      TooLarge };
    // Takes the next complete frame out of the buffer. A frame that is not a
    // CBOR map is consumed and reported as Malformed; TooLarge leaves the
    // buffer unusable (the caller drops the connection).
    Next next(QVariantMap* out);

private:
    QByteArray buffer_;
};
