/*
 * Runs the QR sign-in tab. requestQRCode fetches a code into item and restarts a 5-second poll.
 * Each tick adds 5 to elapsed_ and asks whether the code was scanned, until 300 seconds have
 * passed; then the poll stops and a new code is requested. A check that returns a non-empty token
 * hands it to finishSignIn. poll_ at 0 means no poll runs, and the destructor stops any that does.
 */
#include "qr_login_model.h"

#include "account_api.h"
#include "account_api_error.h"
#include "account_ui_port.h"
#include "finish_sign_in.h"
#include "model_timers.h"
#include "qr_code_generate.h"
#include "we_chat_login_check.h"

#include <QPointer>
#include <QtDebug>

QrLoginModel::QrLoginModel(AccountContext context, QObject* parent) :
    QObject(parent), context_(std::move(context))
{
}

QrLoginModel::~QrLoginModel()
{
    stopPoll();
}

void QrLoginModel::stopPoll()
{
    if (poll_)
        context_.timers->stop(poll_);
    poll_ = 0;
}

bool QrLoginModel::polling() const
{
    return poll_ != 0;
}

void QrLoginModel::start()
{
    requestQRCode();
}

QCoro::Task<> QrLoginModel::requestQRCode()
{
    QPointer<QrLoginModel> self(this);
    const AccountContext context = context_;
    try {
        QRCodeGenerate request(*context.api);
        const BaseModel answer = co_await context.api->fetch(request);
        // The code's id lets anyone fetch the token once it is scanned, so
        // only the outcome is printed.
        qDebug().noquote() << "value = code" << answer.code << "msg" << answer.msg;
        // The model may be gone after the await, and then even a refusal is not shown.
        if (!self)
            co_return;
        if (!answer.ok()) {
            context.ui->toast(answer.msg);
            co_return;
        }
        item.set(WxQRCodeItem::fromJson(answer.data.toObject()));
        // Stopping first keeps a single poll when a code is requested while one runs; elapsed_
        // restarts with each new code.
        stopPoll();
        elapsed_ = 0;
        poll_ = context_.timers->start(kPollMs, true, [this] { onTick(); });
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}

void QrLoginModel::onTick()
{
    // kPollMs / 1000 is 5. Ticks 1 to 59 reach 5 to 295 and check; tick 60 reaches 300, stops the
    // poll and fetches a new code.
    elapsed_ += kPollMs / 1000;
    if (elapsed_ < kLifetimeSeconds) {
        requestCheckWXLogin();
        return;
    }
    stopPoll();
    requestQRCode();
}

QCoro::Task<> QrLoginModel::requestCheckWXLogin()
{
    // Without a code id there is nothing to check yet.
    const auto id = item().ewmId;
    if (!id)
        co_return;
    const AccountContext context = context_;
    try {
        WeChatLoginCheck request(*context.api, QString::number(*id));
        const BaseModel answer = co_await context.api->fetch(request);
        if (!answer.ok())
            co_return; // not scanned yet
        const QJsonValue token = answer.data.toObject().value(QLatin1String("token"));
        if (!token.isString() || token.toString().isEmpty())
            co_return;
        co_await finishSignIn(context, token.toString());
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}
