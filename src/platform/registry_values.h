#pragma once

#include <QString>

#include <optional>

// The per-user registry values the account requests carry (the machine
// code and the channel code). A key that cannot be opened reads as the
// empty text; an open key without the value, or with a value that is not
// a string, reads as no value at all, which the caller treats differently.
class RegistryValues {
public:
    virtual ~RegistryValues() = default;
    virtual std::optional<QString> readString(const QString& key, const QString& name) const = 0;
};
