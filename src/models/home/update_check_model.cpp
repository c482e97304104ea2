/*
 * Reads the update answer into UpdateCheckModel. Each text field goes through text(), which treats
 * a missing key and a JSON null alike as absent and throws std::runtime_error for any other
 * non-string value; force_upgrade is checked the same way but must be a boolean.
 */
#include "update_check_model.h"

#include <QJsonValue>

#include <stdexcept>

namespace {

QJsonValue present(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    // Folding null into Undefined lets every caller test a single case for "missing".
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

std::optional<QString> text(const QJsonObject& object, const char* key)
{
    const QJsonValue v = present(object, key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw std::runtime_error(std::string("the update answer's \"") + key + "\" is not a text");
    return v.toString();
}

} // namespace

UpdateCheckModel UpdateCheckModel::fromJson(const QJsonObject& object)
{
    UpdateCheckModel m;
    m.url = text(object, "url");
    m.ver = text(object, "ver");
    m.updateDetails = text(object, "updateDetails");
    const QJsonValue force = present(object, "force_upgrade");
    if (!force.isUndefined()) {
        if (!force.isBool())
            throw std::runtime_error("the update answer's \"force_upgrade\" is not a boolean");
        m.forceUpgrade = force.toBool();
    }
    return m;
}
