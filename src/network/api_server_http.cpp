/*
 * Sends GET and POST exchanges to the address-book server and returns its status and body. get and
 * post both go through send, which checks the address, sets the raw headers, awaits httpGet or
 * httpPost on the client made on first use, maps every failure to Failure and reads the body
 * within ReplyLimit. Any status, 2xx or not, comes back to the caller.
 */
#include "api_server_http.h"

#include "http_get.h"
#include "my_http_overrides.h"
#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
// One message for both limits: the transfer watch and the body read.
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
    // The empty body is ignored, since post is false.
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
    // A relative or host-less address fails here, before anything is sent.
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        throw Failure("Invalid URL: \"" + url.toStdString() + "\"");
    QNetworkRequest request(address);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    HttpAnswer answer;
    if (post)
        answer = co_await httpPost(network(), std::move(request), std::move(body), timeoutMs);
    else
        answer = co_await httpGet(network(), std::move(request), timeoutMs);
    switch (answer.outcome) {
    case HttpAnswer::Outcome::TooLarge:
        throw Failure(kTooLarge);
    case HttpAnswer::Outcome::TimedOut:
        throw Failure("the server did not answer in time");
    case HttpAnswer::Outcome::NoAnswer:
        // With no answer, the client's own error text becomes the message.
        throw Failure(answer.errorText.toStdString());
    case HttpAnswer::Outcome::Answered:
        break;
    }
    Reply out;
    out.status = answer.status;
    // Read even for a non-2xx status, so an error body reaches the caller too.
    switch (ReplyLimit::read(answer.reply.get(), out.body)) {
    case ReplyLimit::Body::Ok:
        break;
    case ReplyLimit::Body::TooLarge:
        throw Failure(kTooLarge);
    case ReplyLimit::Body::NotGzip:
        throw Failure("the answer is not a whole gzip stream");
    }
    co_return out;
}
