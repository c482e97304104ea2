#pragma once

#include "session_dialog_core.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>

// The state and the submit rules of a session's login dialog: the
// connection password, the peer's OS account, or both.
class LoginForm {
public:
    struct Fields {
        bool osAccount = false;
        bool password = false;
    };
    struct Input {
        QString osUsername;
        QString osPassword;
        QString password;
    };

    LoginForm(QUuid sessionId, Fields fields, std::shared_ptr<SessionDialogCore> core);

    const Fields& fields() const { return fields_; }
    // Reads both flags from the core: once for the password, once for the
    // account, each only when its field is shown.
    QCoro::Task<> readRemember();
    bool rememberPassword() const { return rememberPassword_; }
    bool rememberAccount() const { return rememberAccount_; }
    void setRememberAccount(bool on) { rememberAccount_ = on; }

    // Sends the login; false when nothing was sent because the password
    // field holds only blanks (the dialog stays as it is). The OS account
    // is kept with the peer only when remembering it was chosen.
    bool submit(const Input& input);

private:
    QUuid sessionId_;
    Fields fields_;
    std::shared_ptr<SessionDialogCore> core_;
    bool rememberPassword_ = false;
    bool rememberAccount_ = false;
};
