/*
 * Reads and writes one sign-in QR code. toJson always writes both keys, using null for an absent
 * value.
 */
#include "wx_qr_code_item.h"

#include <QJsonValue>

#include <cmath>

WxQRCodeItem WxQRCodeItem::fromJson(const QJsonObject& object)
{
    WxQRCodeItem item;
    const QJsonValue url = object.value(QLatin1String("url"));
    if (url.isString())
        item.url = url.toString();
    const QJsonValue id = object.value(QLatin1String("ewm_id"));
    // A number with a fractional part, such as 12.5, leaves ewmId absent instead of being
    // truncated.
    if (id.isDouble() && std::floor(id.toDouble()) == id.toDouble())
        item.ewmId = qint64(id.toDouble());
    return item;
}

QJsonObject WxQRCodeItem::toJson() const
{
    return QJsonObject {
        {QStringLiteral("url"), url ? QJsonValue(*url) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("ewm_id"), ewmId ? QJsonValue(double(*ewmId)) : QJsonValue(QJsonValue::Null)},
    };
}
