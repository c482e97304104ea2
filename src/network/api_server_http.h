#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

// The HTTP exchanges with the address-book API server, sent through
// httpGet and httpPost. The address is used as given (a self-hosted server
// may speak plain http); certificates are verified as usual. A gzip-encoded
// answer is decompressed here, and no answer is read or inflated past
// 64 MiB (ReplyLimit): a bigger one fails like a broken one. Nothing of a request (its headers carry the bearer
// token) goes to the debug output.
class ApiServerHttp {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply {
        int status = 0;
        QByteArray body;
    };

    // No HTTP answer at all (no connection, a bad address, the time-out):
    // the client's description of what went wrong.
    class Failure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    ApiServerHttp();
    ~ApiServerHttp();
    ApiServerHttp(const ApiServerHttp&) = delete;
    ApiServerHttp& operator=(const ApiServerHttp&) = delete;

    // The credential header of every request to the server.
    static QPair<QByteArray, QByteArray> bearer(const QString& token)
    {
        return {"Authorization", "Bearer " + token.toUtf8()};
    }

    // timeoutMs 0: no time-out of its own; otherwise the whole exchange,
    // not only a pause in it, ends after that long.
    QCoro::Task<Reply> get(QString url, Headers headers, int timeoutMs = 0);
    QCoro::Task<Reply> post(QString url, Headers headers, QByteArray body, int timeoutMs = 0);

private:
    QCoro::Task<Reply> send(bool post, QString url, Headers headers, QByteArray body, int timeoutMs);
    QNetworkAccessManager& network();

    std::unique_ptr<QNetworkAccessManager> network_;
};
