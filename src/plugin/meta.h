#pragma once

#include "publish_info.h"

#include <QString>

#include <optional>

// What a plugin says about itself.
struct Meta {
    QString id;
    QString name;
    QString version;
    QString author;
    QString description;
    QString home;
    QString license;
    QString source;
    std::optional<PublishInfo> publishInfo;
};
