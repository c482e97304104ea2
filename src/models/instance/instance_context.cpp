/*
 * Holds the process's single `InstanceContext` in a function-local static, replaced whole by
 * `setInstanceContext`. The window title and desktop type names are derived from it.
 */
#include "instance_context.h"

#include <array>

namespace {

// Each instance is its own process, so the process holds one context.
InstanceContext& current()
{
    static InstanceContext context;
    return context;
}

} // namespace

QString desktopTypeText(DesktopType type)
{
    // The names are indexed by the enum's value, so that value must be below 5.
    static const std::array<const char*, 5> names {"main", "cm", "remote", "fileTransfer", "portForward"};
    return QStringLiteral("DesktopType.") + QLatin1String(names[static_cast<size_t>(type)]);
}

const InstanceContext& instanceContext()
{
    return current();
}

void setInstanceContext(InstanceContext context)
{
    current() = std::move(context);
}

QString instanceWindowTitle()
{
    const auto& type = instanceContext().windowType;
    return type ? windowTypeTitle(*type) : QStringLiteral("Vantiro");
}
