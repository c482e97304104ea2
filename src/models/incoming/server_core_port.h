#pragma once

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The core operations of this device's service, its incoming clients and
// their chat. Each fails by throwing, as the bridge does. The UI module
// binds the bridge; tests bind a recording fake.
class ServerCorePort {
public:
    virtual ~ServerCorePort() = default;

    virtual QCoro::Task<bool> optionSynced() = 0;
    virtual QCoro::Task<QString> mainGetConnectStatus() = 0;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    virtual QCoro::Task<> mainSetOption(QString key, QString value) = 0;
    virtual QString mainGetLocalOption(const QString& key) = 0;
    virtual QCoro::Task<QString> mainGetTemporaryPassword() = 0;
    virtual QCoro::Task<> mainUpdateTemporaryPassword() = 0;
    virtual QCoro::Task<QString> mainGetPermanentPassword() = 0;
    virtual QCoro::Task<> mainSetPermanentPassword(QString password) = 0;
    virtual QCoro::Task<QString> mainGetMyId() = 0;
    virtual QCoro::Task<> mainStartService() = 0;
    virtual QCoro::Task<> mainStopService() = 0;

    virtual QCoro::Task<QString> cmGetClientsState() = 0;
    // None when the core holds exactly `length` clients.
    virtual QCoro::Task<std::optional<QString>> cmCheckClientsLength(int length) = 0;
    virtual QCoro::Task<int> cmGetClientsLength() = 0;
    virtual QCoro::Task<> cmLoginRes(int connId, bool res) = 0;
    virtual QCoro::Task<> cmCloseConnection(int connId) = 0;
    virtual QCoro::Task<> cmRemoveDisconnectedConnection(int connId) = 0;
    virtual QCoro::Task<> cmSwitchPermission(int connId, bool enabled) = 0;
    virtual bool cmCanElevate() = 0;
    virtual QCoro::Task<> cmElevatePortable(int connId) = 0;
    virtual QCoro::Task<> cmSwitchBack(int connId) = 0;
    // Hands the core's global events that no named handler takes to
    // `handler`: the connection manager's window takes its clients' events.
    virtual void setEventCallback(std::function<QCoro::Task<>(const QVariantMap& event)> handler) = 0;
    virtual QCoro::Task<> cmHandleIncomingVoiceCall(int connId, bool accept) = 0;
    virtual QCoro::Task<> cmCloseVoiceCall(int connId) = 0;
    virtual QCoro::Task<> cmCheckClickTime(int connId) = 0;
    virtual QCoro::Task<double> cmGetClickTime() = 0;

    virtual QCoro::Task<> cmSendChat(int connId, QString text) = 0;
    virtual QCoro::Task<> sessionSendChat(QUuid sessionId, QString text) = 0;
};
