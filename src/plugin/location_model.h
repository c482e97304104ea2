#pragma once

#include "plugin_model.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

// The plugins' controls at one location, by plugin id.
class LocationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QMap<QString, std::shared_ptr<PluginModel>> pluginModels;

signals:
    void changed();
};
