/*
 * Decodes the core's plugin UI events into the per-window models. A reload event's ui text becomes
 * button and checkbox descriptors, merged into the plugin's model at its location. An option event
 * updates an existing option value. A plugin event's message box is handed to the caller's
 * function. Decoding is all or nothing: a failure is logged and nothing is kept.
 */
#include "plugin_ui_models.h"

#include "ui_button.h"
#include "ui_checkbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <stdexcept>

namespace {

// Absent or null gives an empty text; any other value that is not a string throws and fails the
// whole decode.
QString textOf(const QJsonObject& c, const char* key)
{
    const QJsonValue v = c.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return QString();
    if (!v.isString())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return v.toString();
}

// The whole list is checked before anything is kept.
QList<std::shared_ptr<UiType>> decodeUi(const QString& text)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw std::runtime_error("not a JSON list");
    QList<std::shared_ptr<UiType>> out;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            throw std::runtime_error("an element is not an object");
        const QJsonObject o = v.toObject();
        const QJsonValue t = o.value(QLatin1String("t"));
        const QJsonValue cv = o.value(QLatin1String("c"));
        // This check runs for every element, so even an element of an unknown kind with no content
        // object fails the list.
        if (!t.isString() || !cv.isObject())
            throw std::runtime_error("an element has no kind or no content");
        const QJsonObject c = cv.toObject();
        std::shared_ptr<UiType> d;
        if (t.toString() == QLatin1String("Button")) {
            auto b = std::make_shared<UiButton>();
            b->icon = textOf(c, "icon");
            d = b;
        } else if (t.toString() == QLatin1String("Checkbox")) {
            d = std::make_shared<UiCheckbox>();
        } else {
            // Unknown kinds are skipped after that check, and their content is not read.
            continue;
        }
        // A missing key becomes empty; descriptors that share a key, empty or not, collapse into
        // one when PluginModel::add merges them.
        d->key = textOf(c, "key");
        d->text = textOf(c, "text");
        d->tooltip = textOf(c, "tooltip");
        d->action = textOf(c, "action");
        out.append(d);
    }
    return out;
}

} // namespace

void PluginUiModels::handleReloading(const QVariantMap& event)
{
    // Both id and location must be present; a missing ui reads as empty text, fails to parse and
    // is logged.
    if (!event.contains(QStringLiteral("id")) || !event.contains(QStringLiteral("location")))
        return;
    QList<std::shared_ptr<UiType>> descriptors;
    try {
        descriptors = decodeUi(event.value(QStringLiteral("ui")).toString());
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed handleReloading, json decode of ui, " + QString::fromUtf8(e.what()) + " ";
        return;
    }
    // An empty list adds nothing and creates no location or plugin model.
    if (!descriptors.isEmpty())
        addLocationUi(event.value(QStringLiteral("location")).toString(), event.value(QStringLiteral("id")).toString(), descriptors);
}

void PluginUiModels::addLocationUi(const QString& location, const QString& pluginId,
                                   const QList<std::shared_ptr<UiType>>& descriptors)
{
    // For a new location, operator[] inserts a null entry, which the next lines fill.
    auto& loc = locationModels[location];
    if (!loc)
        loc = std::make_shared<LocationModel>();
    auto it = loc->pluginModels.find(pluginId);
    // A new plugin signals the location's changed once its model holds the controls; an existing
    // plugin signals only its own model's changed.
    if (it == loc->pluginModels.end()) {
        auto model = std::make_shared<PluginModel>();
        model->add(descriptors);
        loc->pluginModels.insert(pluginId, model);
        emit loc->changed();
        return;
    }
    it.value()->add(descriptors);
}

void PluginUiModels::handleOption(const QVariantMap& event)
{
    // Missing fields read as empty strings; for peer, that means a global option.
    updateOption(event.value(QStringLiteral("location")).toString(), event.value(QStringLiteral("id")).toString(),
                 event.value(QStringLiteral("peer")).toString(), event.value(QStringLiteral("key")).toString(),
                 event.value(QStringLiteral("value")).toString());
}

void PluginUiModels::updateOption(const QString& location, const QString& pluginId, const QString& peer,
                                  const QString& key, const QString& value)
{
    // Only a model already registered under all four parts is updated; an option without one is
    // dropped.
    const auto it = optionModels.find(OptionKey {location, pluginId, peer, key});
    if (it != optionModels.end())
        it->second->setValue(value);
}

void PluginUiModels::handlePluginEvent(const QVariantMap& event, const std::function<void(const QVariantMap&)>& onMsgBox)
{
    const QString content = event.value(QStringLiteral("content")).toString();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qDebug().noquote() << "Json decode plugin event content failed: " + error.errorString() + ", " + content;
        return;
    }
    const QJsonObject o = doc.object();
    // Any kind other than MsgBox, or content that is not an object, is ignored without a log line.
    if (o.value(QLatin1String("t")).toString() != QLatin1String("MsgBox") || !o.value(QLatin1String("c")).isObject())
        return;
    if (onMsgBox)
        onMsgBox(o.value(QLatin1String("c")).toObject().toVariantMap());
}
