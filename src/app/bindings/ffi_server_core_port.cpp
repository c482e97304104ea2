/*
 * Implements the server, chat and connection-manager port by handing each call to coreBind() and
 * passing the bridge's result straight back. Awaited calls do not catch anything, so a failure in
 * the core reaches whoever awaits the task. Only the two synchronous reads catch std::exception
 * and turn it into a default. The event callback is the one call that goes to platformFFI() rather
 * than to coreBind().
 */
#include "ffi_server_core_port.h"

#include "bridge_core_helpers.h"
#include "platform_ffi_access.h"

// Each task here just awaits the bridge's own task, so its result and any exception it throws
// reach the awaiting caller unchanged.
QCoro::Task<bool> FfiServerCorePort::optionSynced() { co_return co_await coreBind().optionSynced(); }
QCoro::Task<QString> FfiServerCorePort::mainGetConnectStatus() { co_return co_await coreBind().mainGetConnectStatus(); }
QCoro::Task<QString> FfiServerCorePort::mainGetOption(QString key) { co_return co_await coreBind().mainGetOption(key); }
QCoro::Task<> FfiServerCorePort::mainSetOption(QString key, QString value) { co_await coreBind().mainSetOption(key, value); }

// Runs without awaiting, so an exception from the core would reach a caller that cannot await it.
// Catching it here turns a failed read into the same result as an unset option.
QString FfiServerCorePort::mainGetLocalOption(const QString& key)
{
    try {
        return coreBind().mainGetLocalOption(key);
    } catch (const std::exception&) {
        return QString(); // read as unset
    }
}

QCoro::Task<QString> FfiServerCorePort::mainGetTemporaryPassword() { co_return co_await coreBind().mainGetTemporaryPassword(); }
QCoro::Task<> FfiServerCorePort::mainUpdateTemporaryPassword() { co_await coreBind().mainUpdateTemporaryPassword(); }
QCoro::Task<QString> FfiServerCorePort::mainGetPermanentPassword() { co_return co_await coreBind().mainGetPermanentPassword(); }
QCoro::Task<> FfiServerCorePort::mainSetPermanentPassword(QString password) { co_await coreBind().mainSetPermanentPassword(password); }
QCoro::Task<QString> FfiServerCorePort::mainGetMyId() { co_return co_await coreBind().mainGetMyId(); }
QCoro::Task<> FfiServerCorePort::mainStartService() { co_await coreBind().mainStartService(); }
QCoro::Task<> FfiServerCorePort::mainStopService() { co_await coreBind().mainStopService(); }
QCoro::Task<QString> FfiServerCorePort::cmGetClientsState() { co_return co_await coreBind().cmGetClientsState(); }

QCoro::Task<std::optional<QString>> FfiServerCorePort::cmCheckClientsLength(int length)
{
    // A negative length is clamped to 0 before it is converted to the core's unsigned type. For
    // example, -3 is sent as 0 and not as a huge wrapped value.
    co_return co_await coreBind().cmCheckClientsLength(uintptr_t(std::max(length, 0)));
}

// Narrows the core's count to int for the UI.
QCoro::Task<int> FfiServerCorePort::cmGetClientsLength() { co_return int(co_await coreBind().cmGetClientsLength()); }
QCoro::Task<> FfiServerCorePort::cmLoginRes(int connId, bool res) { co_await coreBind().cmLoginRes(connId, res); }
QCoro::Task<> FfiServerCorePort::cmCloseConnection(int connId) { co_await coreBind().cmCloseConnection(connId); }
QCoro::Task<> FfiServerCorePort::cmRemoveDisconnectedConnection(int connId) { co_await coreBind().cmRemoveDisconnectedConnection(connId); }
QCoro::Task<> FfiServerCorePort::cmSwitchPermission(int connId, bool enabled) { co_await coreBind().cmSwitchPermission(connId, enabled); }

// Synchronous, like mainGetLocalOption, and for the same reason it catches here instead of letting
// the exception escape.
bool FfiServerCorePort::cmCanElevate()
{
    try {
        return coreBind().cmCanElevate();
    } catch (const std::exception&) {
        return false; // no elevation offered when the core cannot say
    }
}

QCoro::Task<> FfiServerCorePort::cmElevatePortable(int connId) { co_await coreBind().cmElevatePortable(connId); }
QCoro::Task<> FfiServerCorePort::cmSwitchBack(int connId) { co_await coreBind().cmSwitchBack(connId); }
QCoro::Task<> FfiServerCorePort::cmHandleIncomingVoiceCall(int connId, bool accept) { co_await coreBind().cmHandleIncomingVoiceCall(connId, accept); }
QCoro::Task<> FfiServerCorePort::cmCloseVoiceCall(int connId) { co_await coreBind().cmCloseVoiceCall(connId); }
QCoro::Task<> FfiServerCorePort::cmCheckClickTime(int connId) { co_await coreBind().cmCheckClickTime(connId); }
QCoro::Task<double> FfiServerCorePort::cmGetClickTime() { co_return co_await coreBind().cmGetClickTime(); }
QCoro::Task<> FfiServerCorePort::cmSendChat(int connId, QString text) { co_await coreBind().cmSendChat(connId, text); }
QCoro::Task<> FfiServerCorePort::sessionSendChat(QUuid sessionId, QString text) { co_await coreBind().sessionSendChat(sessionId, text); }

// The handler is moved on to the process-wide PlatformFFI, and the result of that setEventCallback
// call is discarded.
void FfiServerCorePort::setEventCallback(std::function<QCoro::Task<>(const QVariantMap& event)> handler)
{
    (void)platformFFI().setEventCallback(std::move(handler));
}
