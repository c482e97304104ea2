#pragma once

#include "observable.h"
#include "session_dialog_core.h"

#include <QString>
#include <QUuid>

#include <memory>

// The state of the request-elevation dialog: ask the remote user (the
// empty choice) or send an administrator's credentials ("logon").
class ElevationRequest {
public:
    static inline const QString askRemoteUser;
    static inline const QString logon = QStringLiteral("logon");

    ElevationRequest(QUuid sessionId, std::shared_ptr<SessionDialogCore> core);

    rx::Observable<QString> choice {askRemoteUser};
    // Untranslated error keys under the fields; empty: no error.
    rx::Observable<QString> usernameError;
    rx::Observable<QString> passwordError;

    // Sends the request; false when "logon" lacks a user name or password
    // (the error names the field and nothing is sent).
    bool submit(const QString& username, const QString& password);

private:
    QUuid sessionId_;
    std::shared_ptr<SessionDialogCore> core_;
};
