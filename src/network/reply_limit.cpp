/*
 * Bounds server answers in three steps: prepare asks for gzip before sending, watch aborts a reply
 * while it downloads, and read takes the finished body and inflates it to a fixed bound.
 */
#include "reply_limit.h"

#include "gzip_codec.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void ReplyLimit::prepare(QNetworkRequest& request)
{
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "gzip");
}

std::shared_ptr<bool> ReplyLimit::watch(QNetworkReply* reply, qint64 limit)
{
    auto tooLarge = std::make_shared<bool>(false);
    // Qt reports total as -1 when the size is unknown, so then only received can pass the limit;
    // the shared flag stops a second abort from later progress signals.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, tooLarge](qint64 received, qint64 total) {
        if (*tooLarge || (received <= limit && total <= limit))
            return;
        *tooLarge = true;
        reply->abort();
    });
    return tooLarge;
}

ReplyLimit::Body ReplyLimit::read(QNetworkReply* reply, QByteArray& body)
{
    body = reply->readAll();
    // Any other Content-Encoding, or none, is returned exactly as read.
    if (reply->rawHeader("Content-Encoding").trimmed().toLower() != "gzip")
        return Body::Ok;
    bool tooLarge = false;
    auto plain = GzipCodec::decompress(body, GzipCodec::kMaxInflatedBytes, &tooLarge);
    if (tooLarge)
        return Body::TooLarge;
    if (!plain)
        return Body::NotGzip;
    body = std::move(*plain);
    return Body::Ok;
}
