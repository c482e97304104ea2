/*
 * Frames messages for the kit's socket. encode turns a map into CBOR behind a 4-byte big-endian
 * length. feed and next gather received bytes in one buffer and take whole frames off its front,
 * one per call. The length is checked against the current limit before the body is awaited.
 */
#include "kit_codec.h"

#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include "kit_vocabulary.h"

QByteArray KitCodec::encode(const QVariantMap& message)
{
    const QByteArray body = QCborValue::fromVariant(message).toCbor();
    QByteArray out(4, Qt::Uninitialized);
    // The prefix counts only the body: a 10-byte body goes out as 00 00 00 0A followed by it, 14
    // bytes in all.
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out += body;
    return out;
}

void KitCodec::feed(const QByteArray& bytes)
{
    buffer_ += bytes;
}

KitCodec::Next KitCodec::next(QVariantMap* out, QByteArray* largeBody)
{
    if (buffer_.size() < 4)
        return Next::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(buffer_.constData());
    // This is judged on the header alone, before the body arrives, and leaves the buffer as it is,
    // so every later call gives TooLarge again.
    if (len > limit_)
        return Next::TooLarge;
    if (static_cast<quint32>(buffer_.size()) < 4 + len)
        return Next::NeedMore;
    const QByteArray body = buffer_.mid(4, static_cast<int>(len));
    buffer_.remove(0, static_cast<int>(4 + len));
    // Without largeBody, every frame is decoded here, whatever its size.
    if (largeBody && len > kMaxInlineFrame) {
        *largeBody = body;
        return Next::Large;
    }
    return decodeBody(body, out) ? Next::Frame : Next::Malformed;
}

bool KitCodec::decodeBody(const QByteArray& body, QVariantMap* out)
{
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(body, &err);
    if (err.error != QCborError::NoError || !v.isMap())
        return false;
    *out = v.toMap().toVariantMap();
    return true;
}

QVariantMap KitCodec::replyFrame(qint64 id, const KitReply& reply)
{
    QVariantMap f {{kit::key::type, kit::frame::reply}, {kit::key::id, id}, {kit::key::ok, reply.ok}};
    if (reply.ok) {
        f.insert(kit::key::value, reply.value);
    } else {
        f.insert(kit::key::errorCode, reply.errorCode);
        f.insert(kit::key::errorMessage, reply.errorMessage);
    }
    return f;
}

KitReply KitCodec::replyOf(const QVariantMap& frame)
{
    return {frame.value(kit::key::ok).toBool(), frame.value(kit::key::value),
            frame.value(kit::key::errorCode).toString(), frame.value(kit::key::errorMessage).toString()};
}
