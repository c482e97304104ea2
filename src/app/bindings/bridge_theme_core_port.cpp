/*
 * Reads and writes the theme preference under the local option key "theme" and asks the core to
 * apply a mode; storing and applying are separate calls.
 */
#include "bridge_theme_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QString BridgeThemeCorePort::storedTheme()
{
    return coreBind().mainGetLocalOption(QStringLiteral("theme"));
}

QCoro::Task<> BridgeThemeCorePort::storeTheme(QString stored)
{
    co_await coreBind().mainSetLocalOption(QStringLiteral("theme"), stored);
}

QCoro::Task<> BridgeThemeCorePort::changeTheme(QString mode)
{
    // Applying a mode does not store it; storeTheme is a separate call.
    co_await coreBind().mainChangeTheme(mode);
}
