#include "api_server_http.h"

#include "gzip_codec.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

ApiServerHttp::ApiServerHttp() = default;
ApiServerHttp::~ApiServerHttp() = default;

QNetworkAccessManager& ApiServerHttp::network()
{
    // Made on first use: every session's aggregate has one of these, and
    // only the window's global one ever sends.
    if (!network_)
        network_ = std::make_unique<QNetworkAccessManager>();
    return *network_;
}

QCoro::Task<ApiServerHttp::Reply> ApiServerHttp::get(QString url, Headers headers, int timeoutMs)
{
    QByteArray none;
    QCoro::Task<Reply> sent = send(false, std::move(url), std::move(headers), std::move(none), timeoutMs);
    co_return co_await std::move(sent);
}

QCoro::Task<ApiServerHttp::Reply> ApiServerHttp::post(QString url, Headers headers, QByteArray body, int timeoutMs)
{
    QCoro::Task<Reply> sent = send(true, std::move(url), std::move(headers), std::move(body), timeoutMs);
    co_return co_await std::move(sent);
}

QCoro::Task<ApiServerHttp::Reply> ApiServerHttp::send(bool post, QString url, Headers headers, QByteArray body, int timeoutMs)
{
    const QUrl address(url);
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        throw Failure("Invalid URL: \"" + url.toStdString() + "\"");
    QNetworkRequest request(address);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(post ? network().post(request, body) : network().get(request));
    bool timedOut = false;
    if (timeoutMs > 0) {
        QNetworkReply* r = reply.get();
        QTimer::singleShot(timeoutMs, r, [r, &timedOut] {
            timedOut = true;
            r->abort();
        });
    }
    co_await qCoro(reply.get()).waitForFinished();

    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status == 0) {
        if (timedOut || reply->error() == QNetworkReply::TimeoutError)
            throw Failure("the server did not answer in time");
        throw Failure(reply->errorString().toStdString());
    }
    out.body = reply->readAll();
    if (reply->rawHeader("Content-Encoding").trimmed().toLower() == "gzip") {
        const auto plain = GzipCodec::decompress(out.body);
        if (!plain)
            throw Failure("the answer is not a whole gzip stream");
        out.body = *plain;
    }
    co_return out;
}
