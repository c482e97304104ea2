#pragma once

#include <QString>

#include <optional>

class RegistryValues;

// The two identifiers the account requests carry, read afresh each time:
// the machine code ("guid" under Software\orlenga) and the channel code
// ("source" under Software\parvex_win). A key that cannot be opened gives
// ""; a missing or non-string value gives none, which stops a request.
class MachineCode {
public:
    explicit MachineCode(const RegistryValues& registry);

    std::optional<QString> generateCode() const;
    std::optional<QString> getAppSource() const;

    static QString machineKey() { return QStringLiteral("Software\\orlenga"); }
    static QString sourceKey() { return QStringLiteral("Software\\parvex_win"); }

private:
    const RegistryValues& registry_;
};
