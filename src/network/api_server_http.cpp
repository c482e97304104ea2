#include "api_server_http.h"

#include "my_http_overrides.h"
#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

namespace {
const char* const kTooLarge = "the answer is larger than 64 MiB";
} // namespace

ApiServerHttp::ApiServerHttp() = default;
ApiServerHttp::~ApiServerHttp() = default;

QNetworkAccessManager& ApiServerHttp::network()
{
    // Made on first use: every session's aggregate has one of these, and
    // only the window's global one ever sends.
    if (!network_)
        network_.reset(MyHttpOverrides::newClient());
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
    ReplyLimit::prepare(request);
    std::unique_ptr<QNetworkReply> reply(post ? network().post(request, body) : network().get(request));
    const std::shared_ptr<bool> tooLarge = ReplyLimit::watch(reply.get());
    bool timedOut = false;
    if (timeoutMs > 0) {
        QNetworkReply* r = reply.get();
        QTimer::singleShot(timeoutMs, r, [r, &timedOut] {
            timedOut = true;
            r->abort();
        });
    }
    co_await qCoro(reply.get()).waitForFinished();

    if (*tooLarge)
        throw Failure(kTooLarge);
    Reply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status == 0) {
        if (timedOut || reply->error() == QNetworkReply::TimeoutError)
            throw Failure("the server did not answer in time");
        throw Failure(reply->errorString().toStdString());
    }
    switch (ReplyLimit::read(reply.get(), out.body)) {
    case ReplyLimit::Body::Ok:
        break;
    case ReplyLimit::Body::TooLarge:
        throw Failure(kTooLarge);
    case ReplyLimit::Body::NotGzip:
        throw Failure("the answer is not a whole gzip stream");
    }
    co_return out;
}
