#include "bridge_theme_core_port.h"

#include "platform_ffi.h"

QString BridgeThemeCorePort::storedTheme()
{
    return platformFFI().ffiBind.mainGetLocalOption(QStringLiteral("theme"));
}

QCoro::Task<> BridgeThemeCorePort::storeTheme(QString stored)
{
    co_await platformFFI().ffiBind.mainSetLocalOption(QStringLiteral("theme"), stored);
}

QCoro::Task<> BridgeThemeCorePort::changeTheme(QString mode)
{
    co_await platformFFI().ffiBind.mainChangeTheme(mode);
}
