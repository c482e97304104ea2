/*
 * Reads the configuration server's JSON answer into an IPModel. A missing or null "list" gives an
 * empty model. Each entry must be an object whose "Key" and "IP" are text or absent, otherwise
 * std::runtime_error is thrown.
 */
#include "ip_model.h"

#include <QJsonArray>

#include <stdexcept>

namespace {

std::optional<QString> optionalText(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    // Null is taken as missing, so {"IP": null} gives an empty optional rather than an error.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw std::runtime_error(std::string("the configuration's \"") + key + "\" is not a text");
    return v.toString();
}

} // namespace

IPModel IPModel::fromJson(const QJsonObject& object)
{
    IPModel model;
    const QJsonValue list = object.value(QLatin1String("list"));
    if (list.isUndefined() || list.isNull())
        return model;
    if (!list.isArray())
        throw std::runtime_error("the configuration's \"list\" is not a list");
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            throw std::runtime_error("an entry of the configuration's \"list\" is not an object");
        const QJsonObject item = entry.toObject();
        model.list.append(IPItem {optionalText(item, "Key"), optionalText(item, "IP")});
    }
    return model;
}
