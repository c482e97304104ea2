#include "ffi_remote_core_port.h"

#include "platform_ffi.h"

namespace {
BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}
} // namespace

QString FfiRemoteCorePort::mainGetUserDefaultOption(const QString& key)
{
    return bind().mainGetUserDefaultOption(key);
}

QString FfiRemoteCorePort::mainGetLocalOption(const QString& key)
{
    return bind().mainGetLocalOption(key);
}

QString FfiRemoteCorePort::getLocalUiOption(const QString& key)
{
    return bind().getLocalUiOption(key);
}

QCoro::Task<> FfiRemoteCorePort::setLocalUiOption(QString key, QString value)
{
    co_await bind().setLocalUiOption(key, value);
}

QCoro::Task<QString> FfiRemoteCorePort::mainGetOption(QString key)
{
    co_return co_await bind().mainGetOption(key);
}

QCoro::Task<QString> FfiRemoteCorePort::mainDefaultVideoSaveDirectory()
{
    co_return co_await bind().mainDefaultVideoSaveDirectory();
}

QCoro::Task<QString> FfiRemoteCorePort::mainGetHomeDir()
{
    co_return co_await bind().mainGetHomeDir();
}

bool FfiRemoteCorePort::mainStartGrabKeyboard()
{
    return bind().mainStartGrabKeyboard();
}

QCoro::Task<> FfiRemoteCorePort::hostStopSystemKeyPropagate(bool stopped)
{
    co_await bind().hostStopSystemKeyPropagate(stopped);
}

QCoro::Task<> FfiRemoteCorePort::pluginSyncUi(QString syncTo)
{
    co_await bind().pluginSyncUi(syncTo);
}

QString FfiRemoteCorePort::getLocalKbLayoutType()
{
    return bind().getLocalKbLayoutType();
}

QCoro::Task<> FfiRemoteCorePort::setLocalKbLayoutType(QString type)
{
    co_await bind().setLocalKbLayoutType(type);
}

QCoro::Task<> FfiRemoteCorePort::setCurSessionId(QUuid sessionId)
{
    co_await bind().setCurSessionId(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionLockScreen(QUuid sessionId)
{
    co_await bind().sessionLockScreen(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionCtrlAltDel(QUuid sessionId)
{
    co_await bind().sessionCtrlAltDel(sessionId);
}

QCoro::Task<std::optional<QString>> FfiRemoteCorePort::sessionGetViewStyle(QUuid sessionId)
{
    co_return co_await bind().sessionGetViewStyle(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionSetViewStyle(QUuid sessionId, QString style)
{
    co_await bind().sessionSetViewStyle(sessionId, style);
}

QCoro::Task<> FfiRemoteCorePort::sessionToggleQualityMonitor(QUuid sessionId)
{
    co_await bind().sessionToggleOption(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionSwitchDisplay(QUuid sessionId, int display)
{
    co_await bind().sessionSwitchDisplay(sessionId, display);
}

bool FfiRemoteCorePort::sessionGetToggleOptionSync(QUuid sessionId, const QString& key)
{
    return bind().sessionGetToggleOptionSync(sessionId, key);
}

void FfiRemoteCorePort::sessionEnterOrLeave(QUuid sessionId, bool enter)
{
    bind().sessionEnterOrLeave(sessionId, enter);
}
