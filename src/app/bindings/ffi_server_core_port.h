/*
 * Declares the connection-manager instance's core port. Most calls are coroutines that must be
 * awaited. mainGetLocalOption and cmCanElevate answer at once and give a default when the core
 * fails. setEventCallback registers the handler that receives the core's events as maps.
 */
#pragma once

#include "server_core_port.h"

// The server, chat and connection-manager operations over the instance's
// bridge.
class FfiServerCorePort : public ServerCorePort {
public:
    QCoro::Task<bool> optionSynced() override;
    QCoro::Task<QString> mainGetConnectStatus() override;
    QCoro::Task<QString> mainGetOption(QString key) override;
    QCoro::Task<> mainSetOption(QString key, QString value) override;
    // Synchronous: gives an empty string if the core throws.
    QString mainGetLocalOption(const QString& key) override;
    QCoro::Task<QString> mainGetTemporaryPassword() override;
    QCoro::Task<> mainUpdateTemporaryPassword() override;
    QCoro::Task<QString> mainGetPermanentPassword() override;
    QCoro::Task<> mainSetPermanentPassword(QString password) override;
    QCoro::Task<QString> mainGetMyId() override;
    QCoro::Task<> mainStartService() override;
    QCoro::Task<> mainStopService() override;
    QCoro::Task<QString> cmGetClientsState() override;
    // A negative length is treated as 0 before it reaches the core.
    QCoro::Task<std::optional<QString>> cmCheckClientsLength(int length) override;
    QCoro::Task<int> cmGetClientsLength() override;
    QCoro::Task<> cmLoginRes(int connId, bool res) override;
    QCoro::Task<> cmCloseConnection(int connId) override;
    QCoro::Task<> cmRemoveDisconnectedConnection(int connId) override;
    QCoro::Task<> cmSwitchPermission(int connId, bool enabled) override;
    // Synchronous: gives false if the core throws.
    bool cmCanElevate() override;
    QCoro::Task<> cmElevatePortable(int connId) override;
    QCoro::Task<> cmSwitchBack(int connId) override;
    // The handler is a coroutine, so each event the core delivers is handled as an awaitable task.
    void setEventCallback(std::function<QCoro::Task<>(const QVariantMap& event)> handler) override;
    QCoro::Task<> cmHandleIncomingVoiceCall(int connId, bool accept) override;
    QCoro::Task<> cmCloseVoiceCall(int connId) override;
    QCoro::Task<> cmCheckClickTime(int connId) override;
    QCoro::Task<double> cmGetClickTime() override;
    QCoro::Task<> cmSendChat(int connId, QString text) override;
    QCoro::Task<> sessionSendChat(QUuid sessionId, QString text) override;
};
