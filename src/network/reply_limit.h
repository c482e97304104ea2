#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QNetworkReply;
class QNetworkRequest;

// The most of an answer's body that is read from a server. An answer that
// grows past it (an endless body, a Content-Length beyond it) is aborted,
// so a server cannot make the window hold what it sends without end; a
// gzip body is inflated here, to the same bound, since the client would
// inflate it without one.
class ReplyLimit {
public:
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

    enum class Body { Ok,
                      TooLarge,
                      NotGzip };

    // Asks for gzip explicitly, unless the request already names what it
    // accepts: then the client leaves the body packed for read().
    static void prepare(QNetworkRequest& request);
    // Aborts the reply once its body passes the limit; the flag tells the
    // caller afterwards that this, not the network, ended the reply.
    static std::shared_ptr<bool> watch(QNetworkReply* reply, qint64 limit = kMaxBodyBytes);
    // The body of a finished reply, inflated when it came gzip-encoded.
    static Body read(QNetworkReply* reply, QByteArray& body);
};
