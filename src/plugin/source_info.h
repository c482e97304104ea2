#pragma once

#include <QString>

// Where a plugin comes from.
struct SourceInfo {
    QString name;
    QString url;
    QString description;
};
