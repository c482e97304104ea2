#include "bridge_install_core_port.h"

#include "platform_ffi.h"

namespace {

BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}

} // namespace

QString BridgeInstallCorePort::installInstallPath()
{
    return bind().installInstallPath();
}

bool BridgeInstallCorePort::installShowRunWithoutInstall()
{
    return bind().installShowRunWithoutInstall();
}

QCoro::Task<> BridgeInstallCorePort::installInstallMe(QString options, QString path)
{
    co_await bind().installInstallMe(options, path);
}

QCoro::Task<> BridgeInstallCorePort::installRunWithoutInstall()
{
    co_await bind().installRunWithoutInstall();
}

QCoro::Task<QString> BridgeInstallCorePort::mainGetAppName()
{
    co_return co_await bind().mainGetAppName();
}
