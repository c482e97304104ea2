/*
 * Turns the outcome and body of a GET into bytes or an AccountApiError with user-facing text.
 * getAccountReply checks the transfer and readAccountReply checks the body once read; both use the
 * same sentence for an answer over the limit.
 */
#include "account_reply.h"

#include "account_api_error.h"
#include "http_get.h"
#include "reply_limit.h"

#include <QNetworkRequest>
#include <QtDebug>

QString answerTooLargeText()
{
    return QStringLiteral("服务器返回的数据过大");
}

QByteArray readAccountReply(QNetworkReply* reply)
{
    QByteArray out;
    switch (ReplyLimit::read(reply, out)) {
    case ReplyLimit::Body::Ok:
        break;
    case ReplyLimit::Body::TooLarge:
        throw AccountApiError(answerTooLargeText());
    case ReplyLimit::Body::NotGzip:
        throw AccountApiError(QStringLiteral("服务器返回的数据无法读取"));
    }
    return out;
}

QCoro::Task<std::unique_ptr<QNetworkReply>> getAccountReply(QNetworkAccessManager& network, QNetworkRequest request,
                                                            int timeoutMs, QString what)
{
    HttpAnswer answer = co_await httpGet(network, std::move(request), timeoutMs);
    // Only the label, the status and the numeric error reach the log.
    qDebug().noquote() << what << "status" << answer.status << "error" << int(answer.error);
    switch (answer.outcome) {
    case HttpAnswer::Outcome::TooLarge:
        throw AccountApiError(answerTooLargeText());
    case HttpAnswer::Outcome::TimedOut:
        throw AccountApiError(QStringLiteral("请求超时"));
    case HttpAnswer::Outcome::NoAnswer:
        throw AccountApiError(QStringLiteral("网络连接失败"));
    case HttpAnswer::Outcome::Answered:
        break;
    }
    // Checked after the outcome, so only a real answer gets here; a 503 throws with 503 both in
    // the text and as status().
    if (!answer.succeeded())
        throw AccountApiError(QStringLiteral("服务器错误（%1）").arg(answer.status), answer.status);
    co_return std::move(answer.reply);
}
