#include "machine_code.h"

#include "registry_values.h"

// Both codes are read from the registry on every call, with nothing cached; registry_ is a
// reference, so the RegistryValues must outlive this object.
MachineCode::MachineCode(const RegistryValues& registry) :
    registry_(registry)
{
}

std::optional<QString> MachineCode::generateCode() const
{
    return registry_.readString(machineKey(), QStringLiteral("guid"));
}

std::optional<QString> MachineCode::getAppSource() const
{
    return registry_.readString(sourceKey(), QStringLiteral("source"));
}
