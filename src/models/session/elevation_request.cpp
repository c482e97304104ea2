/*
 * Checks the dialog's fields for the logon choice and forwards the request to the dialog core, or
 * sets field error keys when a field is empty.
 */
#include "elevation_request.h"

ElevationRequest::ElevationRequest(QUuid sessionId, std::shared_ptr<SessionDialogCore> core) :
    sessionId_(sessionId), core_(std::move(core))
{
}

bool ElevationRequest::submit(const QString& username, const QString& password)
{
    if (choice() != logon) {
        // The typed fields are not meant for this choice.
        core_->elevateDirect(sessionId_);
        return true;
    }
    if (username.isEmpty()) {
        usernameError.set(QStringLiteral("Empty Username"));
        return false;
    }
    // Each field's error clears as soon as that field passes.
    usernameError.set(QString());
    if (password.isEmpty()) {
        passwordError.set(QStringLiteral("Empty Password"));
        return false;
    }
    passwordError.set(QString());
    core_->elevateWithLogon(sessionId_, username, password);
    return true;
}
