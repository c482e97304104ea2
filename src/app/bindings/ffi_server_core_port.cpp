#include "ffi_server_core_port.h"

#include "platform_ffi.h"

namespace {
BriskoImpl& bind() { return platformFFI().ffiBind; }
} // namespace

QCoro::Task<bool> FfiServerCorePort::optionSynced() { co_return co_await bind().optionSynced(); }
QCoro::Task<QString> FfiServerCorePort::mainGetConnectStatus() { co_return co_await bind().mainGetConnectStatus(); }
QCoro::Task<QString> FfiServerCorePort::mainGetOption(QString key) { co_return co_await bind().mainGetOption(key); }
QCoro::Task<> FfiServerCorePort::mainSetOption(QString key, QString value) { co_await bind().mainSetOption(key, value); }

QString FfiServerCorePort::mainGetLocalOption(const QString& key)
{
    try {
        return bind().mainGetLocalOption(key);
    } catch (const std::exception&) {
        return QString(); // read as unset
    }
}

QCoro::Task<QString> FfiServerCorePort::mainGetTemporaryPassword() { co_return co_await bind().mainGetTemporaryPassword(); }
QCoro::Task<> FfiServerCorePort::mainUpdateTemporaryPassword() { co_await bind().mainUpdateTemporaryPassword(); }
QCoro::Task<QString> FfiServerCorePort::mainGetPermanentPassword() { co_return co_await bind().mainGetPermanentPassword(); }
QCoro::Task<> FfiServerCorePort::mainSetPermanentPassword(QString password) { co_await bind().mainSetPermanentPassword(password); }
QCoro::Task<QString> FfiServerCorePort::mainGetMyId() { co_return co_await bind().mainGetMyId(); }
QCoro::Task<> FfiServerCorePort::mainStartService() { co_await bind().mainStartService(); }
QCoro::Task<> FfiServerCorePort::mainStopService() { co_await bind().mainStopService(); }
QCoro::Task<QString> FfiServerCorePort::cmGetClientsState() { co_return co_await bind().cmGetClientsState(); }

QCoro::Task<std::optional<QString>> FfiServerCorePort::cmCheckClientsLength(int length)
{
    co_return co_await bind().cmCheckClientsLength(uintptr_t(std::max(length, 0)));
}

QCoro::Task<int> FfiServerCorePort::cmGetClientsLength() { co_return int(co_await bind().cmGetClientsLength()); }
QCoro::Task<> FfiServerCorePort::cmLoginRes(int connId, bool res) { co_await bind().cmLoginRes(connId, res); }
QCoro::Task<> FfiServerCorePort::cmCloseConnection(int connId) { co_await bind().cmCloseConnection(connId); }
QCoro::Task<> FfiServerCorePort::cmRemoveDisconnectedConnection(int connId) { co_await bind().cmRemoveDisconnectedConnection(connId); }
QCoro::Task<> FfiServerCorePort::cmSwitchPermission(int connId, bool enabled) { co_await bind().cmSwitchPermission(connId, enabled); }

bool FfiServerCorePort::cmCanElevate()
{
    try {
        return bind().cmCanElevate();
    } catch (const std::exception&) {
        return false; // no elevation offered when the core cannot say
    }
}

QCoro::Task<> FfiServerCorePort::cmElevatePortable(int connId) { co_await bind().cmElevatePortable(connId); }
QCoro::Task<> FfiServerCorePort::cmSwitchBack(int connId) { co_await bind().cmSwitchBack(connId); }
QCoro::Task<> FfiServerCorePort::cmHandleIncomingVoiceCall(int connId, bool accept) { co_await bind().cmHandleIncomingVoiceCall(connId, accept); }
QCoro::Task<> FfiServerCorePort::cmCloseVoiceCall(int connId) { co_await bind().cmCloseVoiceCall(connId); }
QCoro::Task<> FfiServerCorePort::cmCheckClickTime(int connId) { co_await bind().cmCheckClickTime(connId); }
QCoro::Task<double> FfiServerCorePort::cmGetClickTime() { co_return co_await bind().cmGetClickTime(); }
QCoro::Task<> FfiServerCorePort::cmSendChat(int connId, QString text) { co_await bind().cmSendChat(connId, text); }
QCoro::Task<> FfiServerCorePort::sessionSendChat(QUuid sessionId, QString text) { co_await bind().sessionSendChat(sessionId, text); }

void FfiServerCorePort::setEventCallback(std::function<QCoro::Task<>(const QVariantMap& event)> handler)
{
    (void)platformFFI().setEventCallback(std::move(handler));
}
