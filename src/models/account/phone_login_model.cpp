/*
 * Drives the phone sign-in tab. sendCode checks the number, asks the server for an SMS code and,
 * on success, starts a one-second timer whose ticks count value_ down into sendLabel. login checks
 * the number and code, reads a token from the answer and hands it to finishSignIn. counting_
 * blocks new code requests until the countdown ends, and the destructor stops the timer so no tick
 * runs on a destroyed model. AccountApiError from a fetch becomes a toast.
 */
#include "phone_login_model.h"

#include "account_api.h"
#include "account_api_error.h"
#include "account_ui_port.h"
#include "finish_sign_in.h"
#include "login_request.h"
#include "model_timers.h"
#include "send_phone_code.h"

#include <QPointer>
#include <QtDebug>

namespace {

QString wrongPhone()
{
    return QStringLiteral("请输入正确手机号");
}

} // namespace

PhoneLoginModel::PhoneLoginModel(AccountContext context, QObject* parent) :
    QObject(parent), context_(std::move(context))
{
}

PhoneLoginModel::~PhoneLoginModel()
{
    stopCountdown();
}

// Timer id 0 means none. Resetting to 0 makes a later stop do nothing, such as the destructor's
// after the countdown ended.
void PhoneLoginModel::stopCountdown()
{
    if (countdown_)
        context_.timers->stop(countdown_);
    countdown_ = 0;
}

QCoro::Task<> PhoneLoginModel::sendCode(QString phone)
{
    // A request during the countdown is ignored without a toast.
    if (counting_)
        co_return;
    // A copy of the shared pointers, so the API and UI stay alive past the await even if the model
    // is destroyed meanwhile.
    const AccountContext context = context_;
    if (phone.size() != 11) {
        context.ui->toast(wrongPhone());
        co_return;
    }
    // Becomes null if the model is destroyed while the fetch is awaited; members are touched only
    // after checking it.
    QPointer<PhoneLoginModel> self(this);
    try {
        SendPhoneCode request(*context.api, phone);
        const BaseModel answer = co_await context.api->fetch(request);
        qDebug().noquote() << "model code = " + QString::number(answer.code) + ", msg = " + answer.msg;
        if (!answer.ok()) {
            context.ui->toast(answer.msg);
            co_return;
        }
        // counting_ is checked again because another sendCode may have started the countdown while
        // this one awaited.
        if (!self || counting_)
            co_return;
        counting_ = true;
        value_ = kCountdownSeconds;
        // The label stays unchanged until the first tick. From 60, ticks 1 to 60 show 59 down to
        // 0, and tick 61 stops the timer and restores the ready label.
        countdown_ = context_.timers->start(1000, true, [this] { onTick(); });
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}

void PhoneLoginModel::onTick()
{
    if (value_ > 0) {
        --value_;
        sendLabel.set(QString::number(value_) + QStringLiteral(" 秒"));
        return;
    }
    stopCountdown();
    sendLabel.set(readyLabel());
    value_ = kCountdownSeconds;
    counting_ = false;
}

QCoro::Task<> PhoneLoginModel::login(QString phone, QString code)
{
    const AccountContext context = context_;
    if (phone.size() != 11) {
        context.ui->toast(wrongPhone());
        co_return;
    }
    if (code.isEmpty()) {
        context.ui->toast(QStringLiteral("请输入正确验证码"));
        co_return;
    }
    QPointer<PhoneLoginModel> self(this);
    try {
        LoginRequest request(*context.api, phone, code);
        const BaseModel answer = co_await context.api->fetch(request);
        // The server's message is shown for a refusal and a success alike.
        context.ui->toast(answer.msg);
        if (!answer.ok())
            co_return;
        // A missing or null token ends after that toast. A token of another JSON type counts as an
        // invalid answer.
        const QJsonValue token = answer.data.toObject().value(QLatin1String("token"));
        if (token.isUndefined() || token.isNull())
            co_return;
        if (!token.isString())
            throw AccountApiError(QStringLiteral("服务器应答无效"));
        // Stored only while the model still exists; an empty token is stored but does not sign in.
        if (self)
            token_ = token.toString();
        if (token.toString().isEmpty())
            co_return;
        co_await finishSignIn(context, token.toString());
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}
