#pragma once

#include "registry_values.h"

// Registry values off Windows: one JSON file per user, an object per key
// path ("Software\\orlenga") holding its named values. Read afresh on
// every call, like the registry, so an installer's later write is seen.
class FileRegistryValues : public RegistryValues {
public:
    explicit FileRegistryValues(QString path = defaultPath());
    static QString defaultPath();

    std::optional<QString> readString(const QString& key, const QString& name) const override;

private:
    QString path_;
};
