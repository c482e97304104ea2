#pragma once

#include "session_dialog_core.h"

// The session dialogs' requests through the bridge; the login goes through
// the window's own FFI.
class BridgeSessionDialogCore : public SessionDialogCore {
public:
    QCoro::Task<std::optional<bool>> getRemember(QUuid sessionId) override;
    void peerOption(QUuid sessionId, const QString& name, const QString& value) override;
    void login(const QString& osUsername, const QString& osPassword, QUuid sessionId, const QString& password,
               bool remember) override;
    void restartRemoteDevice(QUuid sessionId) override;
    void elevateDirect(QUuid sessionId) override;
    void elevateWithLogon(QUuid sessionId, const QString& username, const QString& password) override;
};
