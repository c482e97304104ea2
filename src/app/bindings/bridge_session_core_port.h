/*
 * Declares the bridge-backed SessionCorePort and the factory that fills a SessionPorts. The
 * methods fall into groups: session lifecycle and connection, options and view styles, frame and
 * texture access, and the event callback, translation and invokeMethod. Sync-named methods and
 * plain getters answer at once; sessionStart returns a stream of EventToUI, and the remaining
 * session calls return tasks.
 */
#pragma once

#include "session_core_port.h"
#include "session_ports.h"

// SessionCorePort over the instance's bridge: each call is the bridge's own.
class BridgeSessionCorePort : public SessionCorePort {
public:
    // Eight arguments in a fixed order; isFileTransfer, isPortForward and isRdp sit side by side,
    // so a swap compiles unnoticed.
    QString sessionAddSync(QUuid sessionId, const QString& peerId, bool isFileTransfer, bool isPortForward, bool isRdp,
                           const QString& switchUuid, bool forceRelay, const QString& password) override;
    // The only method here that returns a stream rather than a value or a task.
    BriskoStream<EventToUI> sessionStart(QUuid sessionId, const QString& peerId) override;
    QCoro::Task<> sessionClose(QUuid sessionId) override;
    QCoro::Task<> sessionReconnect(QUuid sessionId, bool forceRelay) override;
    // osUsername and osPassword come before password, an order BridgeSessionDialogCore::login also
    // uses after sessionId.
    QCoro::Task<> sessionLogin(QUuid sessionId, const QString& osUsername, const QString& osPassword, const QString& password,
                               bool remember) override;
    QCoro::Task<> sessionInputOsPassword(QUuid sessionId) override;
    QCoro::Task<> sessionOnWaitingForImageDialogShow(QUuid sessionId) override;
    QCoro::Task<> sessionSwitchSides(QUuid sessionId) override;
    QCoro::Task<> sessionRefresh(QUuid sessionId) override;
    // Takes unsigned sizes, where the recording port accepts ints and clamps them.
    QCoro::Task<> sessionSetSize(QUuid sessionId, quint64 width, quint64 height) override;

    QCoro::Task<std::optional<QString>> sessionGetOption(QUuid sessionId, const QString& key) override;
    bool sessionGetToggleOptionSync(QUuid sessionId, const QString& key) override;
    QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid sessionId) override;
    QCoro::Task<> sessionSetViewStyle(QUuid sessionId, const QString& style) override;
    QCoro::Task<std::optional<QString>> sessionGetScrollStyle(QUuid sessionId) override;
    QCoro::Task<> sessionSetUiOption(QUuid sessionId, const QString& value) override;
    QString mainGetPeerOptionSync(const QString& peerId, const QString& key) override;
    QString getLocalUiOption(const QString& key) override;
    QCoro::Task<> mainLoadRecentPeers() override;
    qint64 versionToNumber(const QString& version) override;

    bool mainUseTextureRender() override;
    quint64 getRgbaSize(QUuid sessionId) override;
    // The size argument should match what getRgbaSize reported for the session.
    std::optional<std::span<const uint8_t>> getRgba(QUuid sessionId, quint64 size) override;
    void nextRgba(QUuid sessionId) override;
    int getNextTextureKey() override;
    void registerTexture(QUuid sessionId, quint64 pointer) override;

    // By value, so the handler can be moved into platformFFI().
    QCoro::Task<> setEventCallback(EventHandler handler) override;
    QString translate(const QString& key) override;
    QCoro::Task<bool> invokeMethod() override;
};

// Every port of a session over the instance's bridge.
SessionPorts bridgeSessionPorts();
