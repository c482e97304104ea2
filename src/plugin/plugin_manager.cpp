/*
 * Keeps the plugin list in step with the core's plugin_manager events: a plugin_list replaces the
 * whole list, while install and uninstall messages update one plugin found by id. Every change
 * goes through sortAndNotify, which puts installed plugins first and emits changed; install and
 * uninstall also emit the plugin's own changed before that.
 */
#include "plugin_manager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtDebug>

#include <algorithm>
#include <stdexcept>

void PluginManager::handleEvent(const QVariantMap& event)
{
    const QString id = event.value(QStringLiteral("id")).toString();
    // plugin_list takes precedence when an event carries it together with an install or uninstall
    // key.
    if (event.contains(QStringLiteral("plugin_list"))) {
        setPluginList(event.value(QStringLiteral("plugin_list")).toString());
    } else if (event.contains(QStringLiteral("plugin_install")) && event.contains(QStringLiteral("id"))) {
        const QString msg = event.value(QStringLiteral("plugin_install")).toString();
        qDebug().noquote() << "Plugin '" + id + "' install msg " + msg;
        auto p = find(id);
        if (!p)
            return;
        // Only an empty or "finished" message marks the plugin installed, at its meta version;
        // other messages still signal and re-sort with nothing changed.
        if (msg.isEmpty() || msg == QLatin1String("finished"))
            p->installedVersion = p->meta.version;
        emit p->changed();
        sortAndNotify();
    } else if (event.contains(QStringLiteral("plugin_uninstall")) && event.contains(QStringLiteral("id"))) {
        const QString msg = event.value(QStringLiteral("plugin_uninstall")).toString();
        qDebug().noquote() << "Plugin '" + id + "' uninstall msg " + msg;
        auto p = find(id);
        if (!p)
            return;
        // Any non-empty uninstall message leaves the installed version in place.
        if (msg.isEmpty())
            p->installedVersion.clear();
        emit p->changed();
        sortAndNotify();
    } else {
        qDebug() << "Failed to handle manager event: " << event;
    }
}

void PluginManager::setPluginList(const QString& listText)
{
    // The list is cleared first, so a text that does not parse empties it.
    plugins_.clear();
    try {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(listText.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            throw std::runtime_error("not a JSON list");
        for (const QJsonValue& v : doc.array()) {
            if (!v.isObject())
                throw std::runtime_error("an entry is not an object");
            if (auto p = PluginInfo::fromJson(v.toObject()))
                plugins_.append(p);
        }
    } catch (const std::exception& e) {
        // The entries before the bad one stay.
        qDebug().noquote() << QStringLiteral("Failed to decode %1,  plugin list '%2'").arg(QString::fromUtf8(e.what()), listText);
    }
    sortAndNotify();
}

std::shared_ptr<PluginInfo> PluginManager::find(const QString& id) const
{
    for (const auto& p : plugins_)
        if (p->meta.id == id)
            return p;
    return nullptr;
}

void PluginManager::sortAndNotify()
{
    // The sort is stable, so each group keeps its list order: uninstalled A, installed B,
    // uninstalled C and installed D become B, D, A, C.
    std::stable_sort(plugins_.begin(), plugins_.end(),
                     [](const auto& a, const auto& b) { return a->installed() && !b->installed(); });
    emit changed();
}
