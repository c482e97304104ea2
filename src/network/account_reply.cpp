#include "account_reply.h"

#include "account_api_error.h"
#include "reply_limit.h"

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
