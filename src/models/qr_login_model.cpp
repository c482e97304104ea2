/*
 * Runs the QR sign-in. requestQRCode fetches a code and starts the ticker, and each tick asks
 * whether the code was scanned. Once the code's lifetime has passed, the ticker stops and a new
 * code is fetched. A non-empty token in a check answer finishes sign-in, and API errors are shown
 * as toasts.
 */
#include "qr_login_model.h"

#include "account_api.h"
#include "account_api_error.h"
#include "account_ui_port.h"
#include "finish_sign_in.h"
#include "qr_code_generate.h"
#include "ticker.h"
#include "we_chat_login_check.h"

#include <QPointer>
#include <QtDebug>

QrLoginModel::QrLoginModel(AccountContext context, QObject* parent) :
    QObject(parent), context_(std::move(context)), ticker_(context_.tickers->makeTicker())
{
}

QrLoginModel::~QrLoginModel()
{
    ticker_->stop();
}

bool QrLoginModel::polling() const
{
    return ticker_->isActive();
}

void QrLoginModel::start()
{
    requestQRCode();
}

QCoro::Task<> QrLoginModel::requestQRCode()
{
    // The QPointer shows whether the model was destroyed while the fetch was awaited. The context
    // copy keeps the ports reachable inside the coroutine.
    QPointer<QrLoginModel> self(this);
    const AccountContext context = context_;
    try {
        QRCodeGenerate request(*context.api);
        const BaseModel answer = co_await context.api->fetch(request);
        // The code's id lets anyone fetch the token once it is scanned, so
        // only the outcome is printed.
        qDebug().noquote() << "value = code" << answer.code << "msg" << answer.msg;
        if (!self)
            co_return;
        if (!answer.ok()) {
            context.ui->toast(answer.msg);
            co_return;
        }
        item.set(WxQRCodeItem::fromJson(answer.data.toObject()));
        // Stopping the ticker and zeroing elapsed_ restarts the lifetime count for the new code.
        ticker_->stop();
        elapsed_ = 0;
        ticker_->start(kPollMs, [this] { onTick(); });
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}

void QrLoginModel::onTick()
{
    elapsed_ += kPollMs / 1000;
    // Each tick adds the poll period in seconds, and the ticker keeps checking until the total
    // reaches kLifetimeSeconds.
    if (elapsed_ < kLifetimeSeconds) {
        requestCheckWXLogin();
        return;
    }
    ticker_->stop();
    requestQRCode();
}

QCoro::Task<> QrLoginModel::requestCheckWXLogin()
{
    const auto id = item().ewmId;
    // Before the first code arrives there is nothing to check.
    if (!id)
        co_return;
    const AccountContext context = context_;
    try {
        WeChatLoginCheck request(*context.api, QString::number(*id));
        const BaseModel answer = co_await context.api->fetch(request);
        if (!answer.ok())
            co_return; // not scanned yet
        const QJsonValue token = answer.data.toObject().value(QLatin1String("token"));
        // An answer without a non-empty text token is treated like one that is not scanned yet.
        if (!token.isString() || token.toString().isEmpty())
            co_return;
        co_await finishSignIn(context, token.toString());
    } catch (const AccountApiError& e) {
        context.ui->toast(e.text());
    }
}
