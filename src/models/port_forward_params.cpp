/*
 * Builds port-forward parameters from a variant map or from JSON text. An absent or null password
 * or forceRelay stays unset rather than becoming empty or false.
 */
#include "port_forward_params.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QString> optText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> optBool(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toBool();
}

} // namespace

PortForwardParams PortForwardParams::fromMap(const QVariantMap& map)
{
    PortForwardParams p;
    p.id = map.value(QStringLiteral("id")).toString();
    p.password = optText(map.value(QStringLiteral("password")));
    p.forceRelay = optBool(map.value(QStringLiteral("forceRelay")));
    // A missing isRDP reads as false, while a missing forceRelay stays unset.
    p.isRDP = map.value(QStringLiteral("isRDP")).toBool();
    return p;
}

std::optional<PortForwardParams> PortForwardParams::fromJson(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject o = doc.object();
    // Text that does not parse yields an empty object and is rejected here, as is an id that is
    // missing, not a string, or empty.
    if (!doc.isObject() || !o.value(QStringLiteral("id")).isString() || o.value(QStringLiteral("id")).toString().isEmpty())
        return std::nullopt;
    return fromMap(o.toVariantMap());
}
