/*
 * Gathers the remote view's calls to the core. Plain getters for options, keyboard grabbing, the
 * layout type and the keyed toggle option answer synchronously; setters and session actions are
 * coroutines awaiting coreBind(). sessionEnterOrLeave calls the bridge directly without a catch,
 * unlike BridgeInputCorePort's version, which logs failures.
 */
#include "ffi_remote_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi.h"

QString FfiRemoteCorePort::mainGetUserDefaultOption(const QString& key)
{
    // Reads the user-default store; the next two getters read the local and the local UI stores.
    return coreBind().mainGetUserDefaultOption(key);
}

QString FfiRemoteCorePort::mainGetLocalOption(const QString& key)
{
    return coreBind().mainGetLocalOption(key);
}

QString FfiRemoteCorePort::getLocalUiOption(const QString& key)
{
    return coreBind().getLocalUiOption(key);
}

QCoro::Task<> FfiRemoteCorePort::setLocalUiOption(QString key, QString value)
{
    co_await coreBind().setLocalUiOption(key, value);
}

QCoro::Task<QString> FfiRemoteCorePort::mainGetOption(QString key)
{
    co_return co_await coreBind().mainGetOption(key);
}

QCoro::Task<QString> FfiRemoteCorePort::mainDefaultVideoSaveDirectory()
{
    co_return co_await coreBind().mainDefaultVideoSaveDirectory();
}

QCoro::Task<QString> FfiRemoteCorePort::mainGetHomeDir()
{
    co_return co_await coreBind().mainGetHomeDir();
}

bool FfiRemoteCorePort::mainStartGrabKeyboard()
{
    // Returns the bridge's answer synchronously.
    return coreBind().mainStartGrabKeyboard();
}

QCoro::Task<> FfiRemoteCorePort::hostStopSystemKeyPropagate(bool stopped)
{
    // stopped is passed on as given; nothing here tracks the current state.
    co_await coreBind().hostStopSystemKeyPropagate(stopped);
}

QCoro::Task<> FfiRemoteCorePort::pluginSyncUi(QString syncTo)
{
    co_await coreBind().pluginSyncUi(syncTo);
}

QString FfiRemoteCorePort::getLocalKbLayoutType()
{
    return coreBind().getLocalKbLayoutType();
}

QCoro::Task<> FfiRemoteCorePort::setLocalKbLayoutType(QString type)
{
    // Stores the layout type that getLocalKbLayoutType reads back synchronously.
    co_await coreBind().setLocalKbLayoutType(type);
}

QCoro::Task<> FfiRemoteCorePort::setCurSessionId(QUuid sessionId)
{
    co_await coreBind().setCurSessionId(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionLockScreen(QUuid sessionId)
{
    co_await coreBind().sessionLockScreen(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionCtrlAltDel(QUuid sessionId)
{
    co_await coreBind().sessionCtrlAltDel(sessionId);
}

QCoro::Task<std::optional<QString>> FfiRemoteCorePort::sessionGetViewStyle(QUuid sessionId)
{
    co_return co_await coreBind().sessionGetViewStyle(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionSetViewStyle(QUuid sessionId, QString style)
{
    co_await coreBind().sessionSetViewStyle(sessionId, style);
}

QCoro::Task<> FfiRemoteCorePort::sessionToggleQualityMonitor(QUuid sessionId)
{
    // Toggles through sessionToggleOption with no key, the counterpart of the keyless read in
    // BridgeRecordingCorePort::showQualityMonitor.
    co_await coreBind().sessionToggleOption(sessionId);
}

QCoro::Task<> FfiRemoteCorePort::sessionSwitchDisplay(QUuid sessionId, int display)
{
    // display goes to the core as a plain int, with no range check here.
    co_await coreBind().sessionSwitchDisplay(sessionId, display);
}

bool FfiRemoteCorePort::sessionGetToggleOptionSync(QUuid sessionId, const QString& key)
{
    // Unlike the keyless toggle above, this read takes a key and answers synchronously.
    return coreBind().sessionGetToggleOptionSync(sessionId, key);
}

void FfiRemoteCorePort::sessionEnterOrLeave(QUuid sessionId, bool enter)
{
    // Any exception from the bridge reaches the caller here; BridgeInputCorePort logs it instead.
    coreBind().sessionEnterOrLeave(sessionId, enter);
}
