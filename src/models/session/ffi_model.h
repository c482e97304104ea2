#pragma once

#include "cached_peer_data.h"
#include "display.h"
#include "model_timers.h"
#include "msg_box_texts.h"
#include "observable.h"
#include "peer_info.h"
#include "platform_ffi.h"
#include "session_core_port.h"
#include "session_dialogs.h"
#include "session_phase.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>

class FFI;
class SessionShellPort;
class PluginEventPort;

// The session's state as the peer tells it, and the dispatcher that hands
// every core event of the session to the model that owns it.
class FfiModel : public QObject {
    Q_OBJECT
public:
    // Who an event is for: the session and its peer (empty for the
    // window's own events).
    struct EventContext {
        QUuid sessionId;
        QString peerId;
    };
    using Dispatcher = std::function<QCoro::Task<>(const EventMap& event)>;
    using Handler = QCoro::Task<> (FfiModel::*)(EventMap event, EventContext context);
    // One row of the dispatcher: an event name, the call that handles it,
    // and whether it is an event of the incoming connections (clients,
    // chat, transfer log), which the connection manager's window takes too.
    struct Route {
        const char* name;
        Handler handle;
        bool incoming = false;
    };
    // Every event name the dispatcher knows, in the order it compares them.
    static std::span<const Route> routes();

    // `timers` is the clock of the retry and waiting timers; null: Qt's.
    // `shell` is the instance's windows around the session, `plugins` its
    // plugin models; null: none.
    FfiModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core,
             std::shared_ptr<ModelTimers> timers = nullptr, std::shared_ptr<SessionShellPort> shell = nullptr,
             std::shared_ptr<PluginEventPort> plugins = nullptr);
    ~FfiModel() override;

    CachedPeerData cachedData;
    PeerInfo pi;
    Display activeDisplay;
    QMap<QString, bool> permissions;
    bool touchMode = false;
    bool viewOnly = false;
    // The delay of the next automatic reconnect; it doubles with every
    // message box that asks for a retry, up to an hour.
    int retryDelaySeconds = 1;
    static constexpr int maxRetryDelaySeconds = 3600;
    // How long the elevation wait waits for a peer that does not answer.
    static constexpr int elevationWaitMs = 120000;
    // The forwards of a port-forward session that the core could not listen
    // on, by local port, with its reason ("port_forward_state"); a forward
    // that listens again leaves it.
    rx::Observable<QMap<int, QString>> idleForwards;
    // Drive the "waiting for image" dialog.
    rx::RxBool waitingDialogShown {true};
    rx::RxBool awaitingFirstFrame {true};
    // The session's phase over the flags above, the peer information's
    // and the session's being closed; its one setter is updatePhase.
    SessionPhase phase() const { return phase_(); }
    // The phase a page draws its layers by: a closed session keeps the
    // layers of the phase it was closed in.
    SessionPhase shownPhase() const;
    rx::Subscription<SessionPhase> onPhase(std::function<void(SessionPhase)> listener)
    {
        return rx::Subscription<SessionPhase>(phase_, [l = std::move(listener)](const SessionPhase& p) { l(p); });
    }
    void updatePhase();
    bool retryPending() const { return retryTimer_ != 0; }
    bool waitingDialogTimerPending() const { return waitingDialogTimer_ != 0; }
    bool elevationWaitPending() const { return elevationWaitTimer_ != 0; }
    void cancelWaitingDialogTimer();

    QUuid sessionId() const { return sessionId_; }
    bool keyboard() const { return permissions.value(QStringLiteral("keyboard"), true); }
    bool isPeerAndroid() const { return pi.platform == QLatin1String("Android"); }
    // For an Android peer of a remote-desktop session whose keyboard is
    // allowed: the session's mobile action bar, 10 ms later.
    void tryShowAndroidActionsOverlay();

    void clear();
    void clearPermissions() { permissions.clear(); }

    // The dispatcher of the session (or, with an empty peer ID, of the
    // window); it does nothing once the FFI is gone.
    Dispatcher startEventListener(QUuid sessionId, QString peerId);
    // The dispatcher of the connection manager's window: only the rows of
    // the incoming connections, for the window's own FFI.
    Dispatcher startIncomingEventListener();
    // The same dispatcher as the window's handler of events that no named
    // handler takes; the last call wins.
    QCoro::Task<> updateEventListener(QUuid sessionId, QString peerId);

    QCoro::Task<> handleCachedPeerData(CachedPeerData data, QString peerId);
    void clearWaitingForImage();
    void updateSessionWidthHeight(QUuid sessionId);

    // A display of a "displays" list; none when a value that must be a
    // number is not one.
    static std::optional<Display> evtToDisplay(const QJsonObject& o);
    void updateCurDisplay(QUuid sessionId, const Display& display);
    void setViewOnly(const QString& peerId, bool value);
    void showMsgBox(QUuid sessionId, const MsgBoxTexts& box, bool hasRetry, SessionDialogs& dialogs,
                    std::optional<bool> hasCancel = std::nullopt);
    void reconnect(SessionDialogs* dialogs, QUuid sessionId, bool forceRelay);
    void showConnectedWaitingForImage(SessionDialogs& dialogs, QUuid sessionId, const MsgBoxTexts& box);
    void showRelayHintDialog(QUuid sessionId, const MsgBoxTexts& box, SessionDialogs& dialogs, const QString& peerId);

    // Handlers of the dispatcher. Those of peer info, permissions and
    // message boxes keep to what the frame path needs until the session
    // dialogs fill them in; they are virtual so that they can be watched.
    virtual QCoro::Task<> handleMsgBox(EventMap event, QUuid sessionId, QString peerId);
    virtual QCoro::Task<> handlePeerInfo(EventMap event, QString peerId);
    virtual QCoro::Task<> handleSyncPeerInfo(EventMap event, QUuid sessionId);
    virtual QCoro::Task<> handleSwitchDisplay(EventMap event, QUuid sessionId, QString peerId);
    virtual void updatePermission(EventMap event, QString peerId);
    virtual void updateBlockInputState(EventMap event, QString peerId);
    virtual QCoro::Task<> updatePrivacyMode(QUuid sessionId, QString peerId);
    virtual void handleAliasChanged(EventMap event);
    virtual void cancelMsgBox(EventMap event, QUuid sessionId);
    // The box that waits for the peer's answer to an elevation request
    // has no button: the answer ends it (a refusal, a grant) and, should
    // none come, a bound on the wait, so the session never stays behind it.
    void startElevationWait(SessionDialogs& dialogs, QUuid sessionId, const QString& type);
    void endElevationWait(SessionDialogs& dialogs, QUuid sessionId);
    void setConnectionType(const QString& peerId, bool secure, bool direct);
    QCoro::Task<> handleCursorData(EventMap event);
    QCoro::Task<> handleCursorId(EventMap event);
    QCoro::Task<> onUrlSchemeReceived(EventMap event);

signals:
    void changed();

private:
    static QCoro::Task<> dispatch(std::weak_ptr<FFI> parent, EventMap event, EventContext context, bool incomingOnly);

    // One method per route; each reaches its owner through the parent.
    QCoro::Task<> onMsgBox(EventMap e, EventContext c);
    QCoro::Task<> onPeerInfo(EventMap e, EventContext c);
    QCoro::Task<> onSyncPeerInfo(EventMap e, EventContext c);
    QCoro::Task<> onConnectionReady(EventMap e, EventContext c);
    QCoro::Task<> onSwitchDisplay(EventMap e, EventContext c);
    QCoro::Task<> onCursorData(EventMap e, EventContext c);
    QCoro::Task<> onCursorId(EventMap e, EventContext c);
    QCoro::Task<> onCursorPosition(EventMap e, EventContext c);
    QCoro::Task<> onClipboard(EventMap e, EventContext c);
    QCoro::Task<> onPermission(EventMap e, EventContext c);
    QCoro::Task<> onChatClientMode(EventMap e, EventContext c);
    QCoro::Task<> onChatServerMode(EventMap e, EventContext c);
    QCoro::Task<> onFileEvent(EventMap e, EventContext c);
    QCoro::Task<> onAddConnection(EventMap e, EventContext c);
    QCoro::Task<> onClientRemove(EventMap e, EventContext c);
    QCoro::Task<> onUpdateQualityStatus(EventMap e, EventContext c);
    QCoro::Task<> onUpdateBlockInputState(EventMap e, EventContext c);
    QCoro::Task<> onUpdatePrivacyMode(EventMap e, EventContext c);
    QCoro::Task<> onAlias(EventMap e, EventContext c);
    QCoro::Task<> onShowElevation(EventMap e, EventContext c);
    QCoro::Task<> onCancelMsgBox(EventMap e, EventContext c);
    QCoro::Task<> onSwitchBack(EventMap e, EventContext c);
    QCoro::Task<> onPortableServiceRunning(EventMap e, EventContext c);
    QCoro::Task<> onUrlScheme(EventMap e, EventContext c);
    QCoro::Task<> onVoiceCallWaiting(EventMap e, EventContext c);
    QCoro::Task<> onVoiceCallStarted(EventMap e, EventContext c);
    QCoro::Task<> onVoiceCallClosed(EventMap e, EventContext c);
    QCoro::Task<> onVoiceCallIncoming(EventMap e, EventContext c);
    QCoro::Task<> onUpdateVoiceCallState(EventMap e, EventContext c);
    QCoro::Task<> onFingerprint(EventMap e, EventContext c);
    QCoro::Task<> onPluginManager(EventMap e, EventContext c);
    QCoro::Task<> onPluginEvent(EventMap e, EventContext c);
    QCoro::Task<> onPluginReload(EventMap e, EventContext c);
    QCoro::Task<> onPluginOption(EventMap e, EventContext c);
    QCoro::Task<> onSyncPeerPasswordToAb(EventMap e, EventContext c);
    QCoro::Task<> onCmFileTransferLog(EventMap e, EventContext c);
    QCoro::Task<> onPortForwardState(EventMap e, EventContext c);

    std::weak_ptr<FFI> parent_;
    std::shared_ptr<SessionCorePort> core_;
    rx::Observable<SessionPhase> phase_ {SessionPhase::Connecting};
    rx::Subscription<bool> receivedPhaseSub_;
    rx::Subscription<bool> framePhaseSub_;
    QUuid sessionId_;
    void cancelRetryTimer();
    SessionDialogs::Reconnect reconnectAction(QUuid sessionId) const;
    void closeConnection() const;

    std::shared_ptr<ModelTimers> timers_;
    std::shared_ptr<SessionShellPort> shell_;
    std::shared_ptr<PluginEventPort> plugins_;
    int retryTimer_ = 0;
    int waitingDialogTimer_ = 0;
    int elevationWaitTimer_ = 0;
    void cancelElevationWaitTimer();
};
