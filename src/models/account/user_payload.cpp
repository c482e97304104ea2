/*
 * Converts the server's user object to a UserPayload and writes the short record the core keeps.
 * The two directions are not symmetric: toJson keeps only the name and the status.
 */
#include "user_payload.h"

#include <QJsonDocument>

namespace {

QString textOf(const QJsonObject& json, const char* key)
{
    const QJsonValue v = json.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

} // namespace

UserPayload UserPayload::fromJson(const QJsonObject& json)
{
    UserPayload p;
    p.name = textOf(json, "name");
    p.email = textOf(json, "email");
    p.note = textOf(json, "note");
    const QJsonValue status = json.value(QStringLiteral("status"));
    // Only JSON numbers count here. A status given as the text "0", or no status at all, leaves
    // the default of normal.
    if (status.isDouble() && status.toDouble() == 0)
        p.status = UserStatus::kDisabled;
    else if (status.isDouble() && status.toDouble() == -1)
        p.status = UserStatus::kUnverified;
    // Compared with a JSON true, so the text "true" or the number 1 does not make the user an
    // admin.
    p.isAdmin = json.value(QStringLiteral("is_admin")) == QJsonValue(true);
    return p;
}

QByteArray UserPayload::toJson() const
{
    const int code = status == UserStatus::kDisabled ? 0 : status == UserStatus::kUnverified ? -1
                                                                                             : 1;
    // Written by hand so that "name" stays first whatever the JSON writer sorts.
    QJsonObject n {{QStringLiteral("name"), name}};
    QByteArray out = QJsonDocument(n).toJson(QJsonDocument::Compact);
    // Drops the closing brace so the status can be appended. For example, {"name":"ann"} becomes
    // {"name":"ann","status":1}, since a normal status is written as 1.
    out.chop(1);
    out += ",\"status\":" + QByteArray::number(code) + '}';
    return out;
}
