#pragma once

#include "brisko_stream.h"
#include "event_to_ui.h"
#include "platform_ffi.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <span>

// The core's operations as a session's own models use them: the session's
// life, its options and view, its frames and the window's event fallback.
// They behave as the bridge's: an async call is made at once and its task
// fails on a core failure, a sync call throws, a frame is viewed in the
// core's memory until nextRgba.
class SessionCorePort {
public:
    virtual ~SessionCorePort() = default;

    // The session's life.
    virtual QString sessionAddSync(QUuid sessionId, const QString& peerId, bool isFileTransfer, bool isPortForward, bool isRdp,
                                   const QString& switchUuid, bool forceRelay, const QString& password)
        = 0;
    virtual BriskoStream<EventToUI> sessionStart(QUuid sessionId, const QString& peerId) = 0;
    virtual QCoro::Task<> sessionClose(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionReconnect(QUuid sessionId, bool forceRelay) = 0;
    virtual QCoro::Task<> sessionLogin(QUuid sessionId, const QString& osUsername, const QString& osPassword,
                                       const QString& password, bool remember)
        = 0;
    virtual QCoro::Task<> sessionInputOsPassword(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionOnWaitingForImageDialogShow(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionSwitchSides(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionRefresh(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionSetSize(QUuid sessionId, quint64 width, quint64 height) = 0;

    // Options and the view.
    virtual QCoro::Task<std::optional<QString>> sessionGetOption(QUuid sessionId, const QString& key) = 0;
    virtual bool sessionGetToggleOptionSync(QUuid sessionId, const QString& key) = 0;
    virtual QCoro::Task<std::optional<QString>> sessionGetViewStyle(QUuid sessionId) = 0;
    virtual QCoro::Task<> sessionSetViewStyle(QUuid sessionId, const QString& style) = 0;
    virtual QCoro::Task<std::optional<QString>> sessionGetScrollStyle(QUuid sessionId) = 0;
    // Stores the session's canvas record.
    virtual QCoro::Task<> sessionSetUiOption(QUuid sessionId, const QString& value) = 0;
    virtual QString mainGetPeerOptionSync(const QString& peerId, const QString& key) = 0;
    virtual QString getLocalUiOption(const QString& key) = 0;
    virtual QCoro::Task<> mainLoadRecentPeers() = 0;
    virtual qint64 versionToNumber(const QString& version) = 0;

    // Frames.
    virtual bool mainUseTextureRender() = 0;
    virtual quint64 getRgbaSize(QUuid sessionId) = 0;
    virtual std::optional<std::span<const uint8_t>> getRgba(QUuid sessionId, quint64 size) = 0;
    virtual void nextRgba(QUuid sessionId) = 0;
    virtual int getNextTextureKey() = 0;
    virtual void registerTexture(QUuid sessionId, quint64 pointer) = 0;

    // The window's handler of events no named handler takes.
    virtual QCoro::Task<> setEventCallback(EventHandler handler) = 0;
    // The core's text for a UI text key in the system's locale.
    virtual QString translate(const QString& key) = 0;
    virtual QCoro::Task<bool> invokeMethod() = 0;
};
