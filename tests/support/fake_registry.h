#pragma once

#include "registry_values.h"

#include <QMap>

// Registry keys and values as a test sets them. A key that is not in the
// map cannot be opened; a key with a name set to none holds a value of
// another type.
class FakeRegistry : public RegistryValues {
public:
    QMap<QString, QMap<QString, std::optional<QString>>> keys;

    std::optional<QString> readString(const QString& key, const QString& name) const override
    {
        if (!keys.contains(key))
            return QString();
        const auto values = keys.value(key);
        if (!values.contains(name))
            return std::nullopt;
        return values.value(name);
    }
};
