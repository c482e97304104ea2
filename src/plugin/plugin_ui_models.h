#pragma once

#include "location_model.h"
#include "option_model.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

// The plugins' controls by UI location and their option values, of one
// window instance, kept from the "plugin_reload" and "plugin_option"
// events.
class PluginUiModels {
public:
    // location, plugin id, peer id ("" for a global option), option key
    using OptionKey = std::tuple<QString, QString, QString, QString>;

    QMap<QString, std::shared_ptr<LocationModel>> locationModels;
    std::map<OptionKey, std::shared_ptr<OptionModel>> optionModels;

    // A "ui" that is not a JSON list of well-formed descriptors changes
    // nothing; unknown kinds are left out.
    void handleReloading(const QVariantMap& event);
    void handleOption(const QVariantMap& event);
    void addLocationUi(const QString& location, const QString& pluginId, const QList<std::shared_ptr<UiType>>& descriptors);
    void updateOption(const QString& location, const QString& pluginId, const QString& peer, const QString& key,
                      const QString& value);

    // A "plugin_event" whose content is a message box goes to onMsgBox.
    static void handlePluginEvent(const QVariantMap& event, const std::function<void(const QVariantMap&)>& onMsgBox);
};
