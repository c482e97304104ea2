#include "kit_codec.h"

#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

QByteArray KitCodec::encode(const QVariantMap& message)
{
    const QByteArray body = QCborValue::fromVariant(message).toCbor();
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), out.data());
    out += body;
    return out;
}

void KitCodec::feed(const QByteArray& bytes)
{
    buffer_ += bytes;
}

KitCodec::Next KitCodec::next(QVariantMap* out)
{
    if (buffer_.size() < 4)
        return Next::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(buffer_.constData());
    if (len > kMaxFrame)
        return Next::TooLarge;
    if (static_cast<quint32>(buffer_.size()) < 4 + len)
        return Next::NeedMore;
    const QByteArray body = buffer_.mid(4, static_cast<int>(len));
    buffer_.remove(0, static_cast<int>(4 + len));
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(body, &err);
    if (err.error != QCborError::NoError || !v.isMap())
        return Next::Malformed;
    *out = v.toMap().toVariantMap();
    return Next::Frame;
}

QVariantMap KitCodec::replyFrame(qint64 id, bool ok, const QVariant& value, const QString& code,
                                 const QString& message)
{
    QVariantMap f{{QStringLiteral("t"), QStringLiteral("reply")}, {QStringLiteral("id"), id},
                  {QStringLiteral("ok"), ok}};
    if (ok) {
        f.insert(QStringLiteral("v"), value);
    } else {
        f.insert(QStringLiteral("ec"), code);
        f.insert(QStringLiteral("em"), message);
    }
    return f;
}
