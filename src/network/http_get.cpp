/*
 * Runs one GET or POST, waits for it to finish and sorts the result into an outcome. httpGet and
 * httpPost only pick the verb; exchange prepares the request for ReplyLimit, starts the size watch
 * and an optional whole-exchange timer, then classifies the finished reply.
 */
#include "http_get.h"

#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

namespace {

QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray* body,
                                 int timeoutMs)
{
    ReplyLimit::prepare(request);
    HttpAnswer out;
    out.reply.reset(body ? network.post(request, *body) : network.get(request));
    QNetworkReply* reply = out.reply.get();
    const std::shared_ptr<bool> tooLarge = ReplyLimit::watch(reply);
    // Shared with the timer, which may fire after this frame has gone when
    // the reply outlives it; the timer goes with the reply.
    const auto timedOut = std::make_shared<bool>(false);
    if (timeoutMs > 0) {
        // The timer is parented to the reply, so it goes away with the reply.
        QTimer::singleShot(timeoutMs, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
    }
    co_await qCoro(reply).waitForFinished();

    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Order matters: an abort by the size watch or the timer also sets a network error, so both
    // flags come before the status; an HTTP error status such as 404 still counts as answered.
    if (*tooLarge)
        out.outcome = HttpAnswer::Outcome::TooLarge;
    else if (*timedOut || out.error == QNetworkReply::TimeoutError)
        out.outcome = HttpAnswer::Outcome::TimedOut;
    else if (out.status == 0)
        out.outcome = HttpAnswer::Outcome::NoAnswer;
    else
        out.outcome = HttpAnswer::Outcome::Answered;
    if (!out.answered()) {
        out.status = 0;
        out.errorText = reply->errorString();
    }
    co_return out;
}

} // namespace

QCoro::Task<HttpAnswer> httpGet(QNetworkAccessManager& network, QNetworkRequest request, int timeoutMs)
{
    co_return co_await exchange(network, std::move(request), nullptr, timeoutMs);
}

QCoro::Task<HttpAnswer> httpPost(QNetworkAccessManager& network, QNetworkRequest request, QByteArray body,
                                 int timeoutMs)
{
    // body lives in this frame while exchange is awaited, so the pointer stays valid.
    co_return co_await exchange(network, std::move(request), &body, timeoutMs);
}
