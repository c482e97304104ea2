/*
 * Turns a remote tab's arguments into RemoteTabArgs, from either the window's launch map or the
 * JSON text of a "new_remote_desktop" call. Both paths read the shared fields through common().
 * They differ on bad input: the launch path answers none or drops a session it cannot name, while
 * the call path throws std::invalid_argument. redacted prepares such JSON text for debug output.
 */
#include "remote_tab_args.h"

#include "optional_values.h"

#include <QJsonDocument>

#include <stdexcept>

namespace {

// A UUID in its usual text forms; none for anything else.
std::optional<QUuid> uuidOf(const QString& text)
{
    // QUuid::fromString answers the null UUID on text it cannot parse, so the isNull check turns
    // unreadable text into none; trimming first lets surrounding blanks pass.
    const QUuid u = QUuid::fromString(text.trimmed());
    if (u.isNull())
        return std::nullopt;
    return u;
}

RemoteTabArgs common(const QVariantMap& m)
{
    RemoteTabArgs a;
    // The ID is read as text without checks; both callers check it before calling.
    a.id = m.value(QStringLiteral("id")).toString();
    a.password = optText(m.value(QStringLiteral("password")));
    a.switchUuid = optText(m.value(QStringLiteral("switch_uuid")));
    a.forceRelay = optBool(m.value(QStringLiteral("forceRelay")));
    a.tabWindowId = optInt(m.value(QStringLiteral("tab_window_id")));
    return a;
}

} // namespace

std::optional<RemoteTabArgs> RemoteTabArgs::fromLaunch(const QVariantMap& arguments)
{
    const QVariant id = arguments.value(QStringLiteral("id"));
    // A missing, null or empty "id" gives none; for example {"id": ""} opens no tab.
    if (!id.isValid() || id.isNull() || id.toString().isEmpty())
        return std::nullopt;
    RemoteTabArgs a = common(arguments);
    if (const auto s = optText(arguments.value(QStringLiteral("session_id"))))
        a.sessionId = uuidOf(*s);
    // Without a session to take over, the window that showed it means nothing, so it is dropped;
    // for example session_id "abc" leaves both sessionId and tabWindowId empty.
    if (!a.sessionId)
        a.tabWindowId.reset();
    return a;
}

RemoteTabArgs RemoteTabArgs::fromCall(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Unparsable text and a top-level array or scalar are both rejected here.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::invalid_argument("new_remote_desktop: the arguments are no JSON object");
    const QJsonObject o = doc.object();
    if (!o.value(QStringLiteral("id")).isString() || o.value(QStringLiteral("id")).toString().isEmpty())
        throw std::invalid_argument("new_remote_desktop: the arguments name no peer");
    RemoteTabArgs a = common(o.toVariantMap());
    const QJsonValue sid = o.value(QStringLiteral("session_id"));
    // An absent or null session_id means a fresh session; a present one must be UUID text, so a
    // number such as 5 throws just as bad text does.
    if (!sid.isUndefined() && !sid.isNull()) {
        a.sessionId = sid.isString() ? uuidOf(sid.toString()) : std::nullopt;
        if (!a.sessionId)
            throw std::invalid_argument("new_remote_desktop: session_id is no UUID");
    }
    return a;
}

QString RemoteTabArgs::redacted(const QString& json)
{
    QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Text that is no object is not rewritten, but if it mentions "password" anywhere it is hidden
    // whole rather than risk showing it.
    if (!doc.isObject())
        return json.contains(QLatin1String("password")) ? QStringLiteral("<unreadable>") : json;
    QJsonObject o = doc.object();
    // A null password is kept as null and an absent one stays absent; any other value, of any JSON
    // type, becomes "***".
    if (o.contains(QStringLiteral("password")) && !o.value(QStringLiteral("password")).isNull())
        o.insert(QStringLiteral("password"), QStringLiteral("***"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
