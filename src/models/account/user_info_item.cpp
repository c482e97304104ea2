/*
 * Reads and writes the maker-account profile. fromJson passes each of the eleven keys through a
 * typed reader that gives none for a missing or null value and throws std::runtime_error for any
 * other wrong type. toJsonText turns each optional back into a JSON value, null for none, and
 * pairs the values by position with keys(). The values array and keys() must therefore keep the
 * same order, or values would land under the wrong keys.
 */
#include "user_info_item.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

// A key that is not in the object and a key whose value is JSON null are treated alike.
bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

std::optional<QString> text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    if (!v.isString())
        throw std::runtime_error(std::string("profile field ") + key + " is not a text");
    return v.toString();
}

std::optional<qint64> integer(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    // A JSON number counts as an integer only when it has no fractional part, so 3.0 gives 3 and
    // 3.5 throws.
    if (!v.isDouble() || std::floor(v.toDouble()) != v.toDouble())
        throw std::runtime_error(std::string("profile field ") + key + " is not an integer");
    return qint64(v.toDouble());
}

std::optional<bool> boolean(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    if (!v.isBool())
        throw std::runtime_error(std::string("profile field ") + key + " is not a boolean");
    return v.toBool();
}

template <class T>
QJsonValue toValue(const std::optional<T>& v)
{
    // An empty optional becomes an explicit JSON null, never a missing key.
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// One JSON value as text, by way of a one-element array.
QByteArray valueText(const QJsonValue& v)
{
    QByteArray t = QJsonDocument(QJsonArray {v}).toJson(QJsonDocument::Compact);
    // The compact output of [v] is the value inside brackets, so dropping the first and last byte
    // leaves it alone. For example, ["uid"] becomes "uid", with the quoting and escaping done by
    // the JSON writer.
    return t.mid(1, t.size() - 2);
}

} // namespace

const QStringList& UserInfoItem::keys()
{
    // Built once on first use; this order is the key order toJsonText writes.
    static const QStringList k {
        QStringLiteral("uid"), QStringLiteral("unionid"), QStringLiteral("nickname"),
        QStringLiteral("avatar"), QStringLiteral("username"), QStringLiteral("bind_phone"),
        QStringLiteral("bind_email"), QStringLiteral("has_password"), QStringLiteral("reg_type"),
        QStringLiteral("signature"), QStringLiteral("register_date")};
    return k;
}

UserInfoItem UserInfoItem::fromJson(const QJsonObject& o)
{
    UserInfoItem u;
    u.uid = integer(o, "uid");
    u.unionid = text(o, "unionid");
    u.nickname = text(o, "nickname");
    u.avatar = text(o, "avatar");
    u.username = text(o, "username");
    u.bindPhone = text(o, "bind_phone");
    u.bindEmail = text(o, "bind_email");
    u.hasPassword = boolean(o, "has_password");
    u.regType = integer(o, "reg_type");
    u.signature = text(o, "signature");
    u.registerDate = text(o, "register_date");
    return u;
}

QByteArray UserInfoItem::toJsonText() const
{
    // Same order as keys(), since toJsonText pairs keys()[i] with values[i]. The two integer
    // fields are converted to double explicitly instead of going through toValue.
    const QJsonValue values[] = {
        uid ? QJsonValue(double(*uid)) : QJsonValue(QJsonValue::Null),
        toValue(unionid),
        toValue(nickname),
        toValue(avatar),
        toValue(username),
        toValue(bindPhone),
        toValue(bindEmail),
        toValue(hasPassword),
        regType ? QJsonValue(double(*regType)) : QJsonValue(QJsonValue::Null),
        toValue(signature),
        toValue(registerDate),
    };
    QByteArray out = "{";
    // The object is assembled by hand so that the keys keep the order of keys() and not
    // QJsonObject's sorted order.
    for (int i = 0; i < keys().size(); ++i) {
        if (i)
            out += ',';
        out += valueText(QJsonValue(keys()[i])) + ':' + valueText(values[i]);
    }
    return out + '}';
}
