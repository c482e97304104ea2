/*
 * Builds a PluginInfo from one entry of the core's plugin list and throws std::runtime_error,
 * naming the key, for any value of the wrong kind. Required texts must be present strings.
 * Optional ones may be absent or null, and then stay empty. Publish dates fall back to the epoch
 * when they are missing or do not parse.
 */
#include "plugin_info.h"

#include <stdexcept>

namespace {

QString required(const QJsonObject& o, const char* key)
{
    // Absent, null, numbers and objects all throw here; an empty string passes.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        throw std::runtime_error(std::string("\"") + key + "\" is missing or not a text");
    return v.toString();
}

QString optional(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return QString();
    if (!v.isString())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return v.toString();
}

QJsonObject object(const QJsonValue& v, const char* key)
{
    if (!v.isObject())
        throw std::runtime_error(std::string("\"") + key + "\" is not an object");
    return v.toObject();
}

QDateTime dateOf(const QJsonObject& o, const char* key)
{
    // An absent key reads as the epoch text; a key that is present but null reads as empty, fails
    // both parses and also lands on the epoch.
    const QString text = o.contains(QLatin1String(key)) ? optional(o, key) : QStringLiteral("1970-01-01T00+00:00");
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(text + QStringLiteral(":00"), Qt::ISODate); // "T00+00:00" has no minutes
    if (!t.isValid())
        t = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return t;
}

} // namespace

std::shared_ptr<PluginInfo> PluginInfo::fromJson(const QJsonObject& o)
{
    // Checked before any decoding, so an entry lacking either key is skipped rather than treated
    // as an error.
    if (!o.contains(QLatin1String("source")) || !o.contains(QLatin1String("meta")))
        return nullptr;
    auto p = std::make_shared<PluginInfo>();
    const QJsonObject source = object(o.value(QLatin1String("source")), "source");
    p->sourceInfo = {required(source, "name"), optional(source, "url"), optional(source, "description")};
    const QJsonObject meta = object(o.value(QLatin1String("meta")), "meta");
    p->meta.id = required(meta, "id");
    p->meta.name = required(meta, "name");
    p->meta.version = required(meta, "version");
    p->meta.author = required(meta, "author");
    p->meta.description = optional(meta, "description");
    p->meta.home = optional(meta, "home");
    p->meta.license = optional(meta, "license");
    p->meta.source = optional(meta, "source");
    // A null publish_info counts as absent; any other value that is not an object throws.
    if (meta.contains(QLatin1String("publish_info")) && !meta.value(QLatin1String("publish_info")).isNull()) {
        const QJsonObject pub = object(meta.value(QLatin1String("publish_info")), "publish_info");
        p->meta.publishInfo = PublishInfo {dateOf(pub, "last_released"), dateOf(pub, "published")};
    }
    // Must be a string even for a plugin that is not installed, where it is empty.
    p->installedVersion = required(o, "installed_version");
    p->invalidReason = optional(o, "invalid_reason");
    return p;
}
