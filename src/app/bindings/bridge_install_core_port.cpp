/*
 * Routes the installer page's queries and actions to the bridge: the install path and the
 * run-without-install flag are read synchronously, while installing, running without install and
 * fetching the app name are awaited tasks.
 */
#include "bridge_install_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QString BridgeInstallCorePort::installInstallPath()
{
    return coreBind().installInstallPath();
}

bool BridgeInstallCorePort::installShowRunWithoutInstall()
{
    return coreBind().installShowRunWithoutInstall();
}

QCoro::Task<> BridgeInstallCorePort::installInstallMe(QString options, QString path)
{
    // options and path pass to the core as given, unparsed here.
    co_await coreBind().installInstallMe(options, path);
}

QCoro::Task<> BridgeInstallCorePort::installRunWithoutInstall()
{
    co_await coreBind().installRunWithoutInstall();
}

QCoro::Task<QString> BridgeInstallCorePort::mainGetAppName()
{
    co_return co_await coreBind().mainGetAppName();
}
