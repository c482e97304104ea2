#pragma once

#include "meta.h"
#include "source_info.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One plugin of the core's plugin list. A plugin is installed when it has
// an installed version.
class PluginInfo : public QObject {
    Q_OBJECT
public:
    SourceInfo sourceInfo;
    Meta meta;
    QString installedVersion;
    QString invalidReason;

    bool installed() const { return !installedVersion.isEmpty(); }

    // None for an entry without "source" or "meta" (it is skipped);
    // throws std::runtime_error for a required key missing or a value of
    // the wrong kind.
    static std::shared_ptr<PluginInfo> fromJson(const QJsonObject& object);

signals:
    void changed();
};
