/*
 * Keeps a login dialog's remember flags and turns its entries into a login request to the session
 * dialog core. readRemember fills the flags from the core before submit uses them. submit trims
 * the shown fields, blanks the hidden ones, stores the OS account with the peer when it is to be
 * remembered, and then sends the login.
 */
#include "login_form.h"

LoginForm::LoginForm(QUuid sessionId, Fields fields, std::shared_ptr<SessionDialogCore> core) :
    sessionId_(sessionId), fields_(fields), core_(std::move(core))
{
}

QCoro::Task<> LoginForm::readRemember()
{
    // The form may be gone when an answer arrives: keep what is needed.
    const auto core = core_;
    const QUuid session = sessionId_;
    bool password = false;
    bool account = false;
    if (fields_.password)
        password = (co_await core->getRemember(session)).value_or(false);
    if (fields_.osAccount)
        account = (co_await core->getRemember(session)).value_or(false);
    rememberPassword_ = password;
    rememberAccount_ = account;
}

bool LoginForm::submit(const Input& input)
{
    // Fields the dialog does not show are sent as empty text, whatever the input holds.
    const QString osUsername = fields_.osAccount ? input.osUsername.trimmed() : QString();
    const QString osPassword = fields_.osAccount ? input.osPassword.trimmed() : QString();
    const QString password = fields_.password ? input.password.trimmed() : QString();
    if (fields_.password && password.isEmpty())
        return false;
    // The account options are written to the peer before the login call is made.
    if (fields_.osAccount && rememberAccount_) {
        core_->peerOption(sessionId_, QStringLiteral("os-username"), osUsername);
        core_->peerOption(sessionId_, QStringLiteral("os-password"), osPassword);
    }
    core_->login(osUsername, osPassword, sessionId_, password, rememberPassword_);
    return true;
}
