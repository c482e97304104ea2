/*
 * Builds a tab's parameters from a variant map, or from JSON text once its "id" has been checked.
 * fromMap checks nothing, so a missing id becomes empty.
 */
#include "port_forward_params.h"

#include "optional_values.h"

#include <QJsonDocument>
#include <QJsonObject>

PortForwardParams PortForwardParams::fromMap(const QVariantMap& map)
{
    PortForwardParams p;
    p.id = map.value(QStringLiteral("id")).toString();
    p.password = optText(map.value(QStringLiteral("password")));
    p.forceRelay = optBool(map.value(QStringLiteral("forceRelay")));
    p.isRDP = map.value(QStringLiteral("isRDP")).toBool();
    return p;
}

std::optional<PortForwardParams> PortForwardParams::fromJson(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    const QJsonObject o = doc.object();
    // A document that is not an object gives an empty object, so "id" reads as undefined and is
    // refused.
    if (!doc.isObject() || !o.value(QStringLiteral("id")).isString() || o.value(QStringLiteral("id")).toString().isEmpty())
        return std::nullopt;
    return fromMap(o.toVariantMap());
}
