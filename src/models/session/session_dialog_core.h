#pragma once

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <optional>

// What the session dialogs ask of the core: the remembered-login flag,
// peer options, the login, the restart and the elevation requests. The
// program binds the bridge (BridgeSessionDialogCore); tests bind a
// recording fake. None of these waits for the peer: its answers come back
// as new message boxes.
class SessionDialogCore {
public:
    virtual ~SessionDialogCore() = default;
    // None when the core does not know.
    virtual QCoro::Task<std::optional<bool>> getRemember(QUuid sessionId) = 0;
    virtual void peerOption(QUuid sessionId, const QString& name, const QString& value) = 0;
    virtual void login(const QString& osUsername, const QString& osPassword, QUuid sessionId, const QString& password,
                       bool remember)
        = 0;
    virtual void restartRemoteDevice(QUuid sessionId) = 0;
    virtual void elevateDirect(QUuid sessionId) = 0;
    virtual void elevateWithLogon(QUuid sessionId, const QString& username, const QString& password) = 0;
};
