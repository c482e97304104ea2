#pragma once

#include "plugin_info.h"

#include <QList>
#include <QObject>
#include <QVariantMap>

#include <memory>

// The core's plugins of this window instance, installed ones first, kept
// from the "plugin_manager" events.
class PluginManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<std::shared_ptr<PluginInfo>>& plugins() const { return plugins_; }
    void handleEvent(const QVariantMap& event);

signals:
    void changed();

private:
    void setPluginList(const QString& listText);
    std::shared_ptr<PluginInfo> find(const QString& id) const;
    void sortAndNotify();

    QList<std::shared_ptr<PluginInfo>> plugins_;
};
