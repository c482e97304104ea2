/*
 * Accepts loopback connections and keeps each socket's bytes in pending_ until a whole request
 * (the head plus Content-Length bytes of body) has arrived. It then parses the request, records it
 * and chooses an answer: the gate first, then the path's handler, then its route, else 404. The
 * route's fault decides whether the answer is written now, after a delay, held in held_ until a
 * release, streamed without end, trickled, dropped or never sent. answer writes one response with
 * Content-Length and Connection: close and then hangs up, and gzip and gunzip put gzip framing
 * around zlib for bodies in both directions.
 */
#include "loopback_http_fixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace {

// The reason phrase of the status line; any status not listed here gets the generic word "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpFixture::LoopbackHttpFixture(QObject* parent) :
    QObject(parent), server_(new QTcpServer(this))
{
    // Loops because one newConnection signal may stand for several sockets; each gets an empty
    // buffer in pending_, which onReadable requires before it reads anything.
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            pending_.insert(s, {});
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
            // Dropping the buffer and deleting later, rather than at once, lets the socket finish
            // its own signal; the QPointers kept for held and delayed answers then read null.
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                pending_.remove(s);
                s->deleteLater();
            });
        }
    });
}

LoopbackHttpFixture::~LoopbackHttpFixture() = default;

bool LoopbackHttpFixture::listen()
{
    // Port 0 lets the system choose; port() tells which one it chose.
    return listen(0);
}

bool LoopbackHttpFixture::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}

QString LoopbackHttpFixture::errorString() const
{
    return server_->errorString();
}

quint16 LoopbackHttpFixture::port() const
{
    return server_->serverPort();
}

QUrl LoopbackHttpFixture::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpFixture::setRoute(const QString& path, const Route& route)
{
    // A path keeps either a route or a handler, whichever was set last; onReadable would otherwise
    // prefer a stale handler over a newer route.
    handlers_.remove(path);
    routes_.insert(path, route);
}

void LoopbackHttpFixture::setHandler(const QString& path, Handler handler)
{
    routes_.remove(path);
    handlers_.insert(path, std::move(handler));
}

// A default Route with only the body and content type set: status 200, no delay, no gzip, no
// fault.
LoopbackHttpFixture::Route LoopbackHttpFixture::json(const QByteArray& body, const QByteArray& contentType)
{
    Route r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

QList<LoopbackHttpFixture::Request> LoopbackHttpFixture::requestsTo(const QString& path) const
{
    QList<Request> out;
    // Matches on the decoded path only, so requests that differ only in their query all match.
    for (const Request& r : requests_)
        if (r.path == path)
            out.append(r);
    return out;
}

void LoopbackHttpFixture::onReadable(QTcpSocket* socket)
{
    // A socket removed from pending_ has already been answered or refused, so later bytes on it
    // are ignored and a connection yields at most one request.
    if (!pending_.contains(socket))
        return;
    QByteArray& buf = pending_[socket];
    buf += socket->readAll();
    // Checked on every read, so a head that never ends is still cut off. Example: with a limit of
    // 1000, a buffer of 1200 bytes gets 413, and the socket leaves pending_ first.
    const auto tooLong = [&] {
        if (maxRequestBytes_ <= 0 || buf.size() <= maxRequestBytes_)
            return false;
        pending_.remove(socket);
        answer(socket, Route {413, {}, {}, {}, 0, false, Fault::None, {}});
        return true;
    };
    if (tooLong())
        return;
    // Nothing is parsed until the blank line that ends the head has arrived; a partial head waits
    // for the next readyRead.
    const int headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // Splitting on '\n' and then trimming removes each '\r'; header names are stored in lower
    // case, so Request::header ignores case.
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    Request req;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.rawTarget = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing or unparsable Content-Length reads as 0. Example: with headEnd 100 and length 50,
    // the request is complete once 154 bytes are buffered, and its body is bytes 104 to 153.
    const int length = req.headers.value("content-length", "0").toInt();
    // Compared with the declared length before the body arrives, so an oversized body is refused
    // without waiting for it.
    if (maxRequestBytes_ > 0 && headEnd + 4 + qint64(length) > maxRequestBytes_) {
        pending_.remove(socket);
        answer(socket, Route {413, {}, {}, {}, 0, false, Fault::None, {}});
        return;
    }
    if (buf.size() < headEnd + 4 + length)
        return; // the body is still coming
    req.body = buf.mid(headEnd + 4, length);
    pending_.remove(socket);
    if (req.header("content-encoding").toLower() == "gzip") {
        req.bodyWasGzip = true;
        // A body that is not a whole gzip stream becomes empty, while bodyWasGzip still reports
        // that it came encoded.
        req.body = gunzip(req.body);
    }
    const QUrl target = QUrl::fromEncoded(req.rawTarget);
    req.path = target.path();
    req.query = QUrlQuery(target);
    // Recorded before the answer is chosen, so Held, Silent and Drop requests appear too; with
    // recording off nothing is kept, but the signal still fires.
    if (recording_)
        requests_.append(req);

    const auto handler = handlers_.constFind(req.path);
    // The conditional evaluates only the branch it takes, so a handler runs only when the gate
    // gave no answer.
    std::optional<Route> gated = gate_ ? gate_(req) : std::nullopt;
    const Route route = gated             ? *gated
        : handler != handlers_.constEnd() ? (*handler)(req)
                                          : routes_.value(req.path, Route {404, {}, {}, {}, 0, false, Fault::None, {}});
    // Emitted before anything is sent, so a listener already finds the request in requests_.
    emit requestRecorded(req.path);
    if (route.fault == Fault::Drop) {
        socket->abort();
        return;
    }
    if (route.fault == Fault::Silent)
        return; // the client gives up on its own
    if (route.fault == Fault::Endless) {
        answerEndless(socket, route);
        return;
    }
    if (route.fault == Fault::Trickle) {
        answerTrickle(socket, route);
        return;
    }
    // The Route is kept as it was chosen now, so a later setRoute does not change it; the QPointer
    // lets a release skip clients that have gone.
    if (route.fault == Fault::Held) {
        held_.append({QPointer<QTcpSocket>(socket), route});
        return;
    }
    // The guard turns null if the client disconnects during the delay, and then nothing is sent;
    // with the fixture as context, the timer never fires after the fixture is gone.
    if (route.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [this, guard, route] {
            if (guard)
                answer(guard, route);
        });
        return;
    }
    answer(socket, route);
}

int LoopbackHttpFixture::heldCount() const
{
    // Counts only sockets that still exist and are connected; held_ itself keeps departed ones
    // until the next release.
    int n = 0;
    for (const auto& [socket, route] : held_)
        n += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

void LoopbackHttpFixture::releaseHeld()
{
    // held_ is emptied before anything is answered, so each held answer goes out at most once.
    const auto held = std::exchange(held_, {});
    for (const auto& [socket, route] : held)
        if (socket)
            answer(socket, route);
}

void LoopbackHttpFixture::releaseHeldNewestFirst()
{
    auto held = std::exchange(held_, {});
    // Example: answers held as A, B, C go out as C, B, A.
    std::reverse(held.begin(), held.end());
    for (const auto& [socket, route] : held)
        if (socket)
            answer(socket, route);
}

void LoopbackHttpFixture::answer(QTcpSocket* socket, const Route& route)
{
    // Runs before the bytes are written, so whatever it changes is already in place when the
    // client reads the answer.
    if (route.onAnswer)
        route.onAnswer();
    // When gzip is on, Content-Length counts the compressed bytes.
    const QByteArray body = route.gzip ? gzip(route.body) : route.body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    if (!route.contentType.isEmpty())
        head += "Content-Type: " + route.contentType + "\r\n";
    if (route.gzip)
        head += "Content-Encoding: gzip\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    // disconnectFromHost waits for pending bytes to be written, so the client gets the whole
    // answer and then the end of the stream.
    socket->disconnectFromHost();
}

void LoopbackHttpFixture::answerEndless(QTcpSocket* socket, const Route& route)
{
    // No Content-Length: the body ends only when the client hangs up.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    if (!route.contentType.isEmpty())
        head += "Content-Type: " + route.contentType + "\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + route.body);
    // A 1 MiB chunk is queued again only when less than one chunk is waiting, so the write buffer
    // stays under 2 MiB however long the client reads.
    const QByteArray chunk(1 << 20, 'x');
    QPointer<QTcpSocket> guard(socket);
    auto more = [guard, chunk] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < chunk.size())
            guard->write(chunk);
    };
    // With the socket as the context, the refills stop once the socket is destroyed; the guard
    // covers the time between the hang-up and the deletion.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void LoopbackHttpFixture::answerTrickle(QTcpSocket* socket, const Route& route)
{
    // Unlike answerEndless, this sends neither the route's headers nor a Content-Length.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    if (!route.contentType.isEmpty())
        head += "Content-Type: " + route.contentType + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + route.body);
    // Parented to the socket: it ends with the connection.
    auto* drip = new QTimer(socket);
    // A space every 50 ms keeps bytes arriving, so a client's idle timeout never fires while the
    // body never ends.
    drip->setInterval(50);
    QObject::connect(drip, &QTimer::timeout, socket, [socket] {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(" ");
    });
    drip->start();
}

QByteArray LoopbackHttpFixture::gzip(const QByteArray& data)
{
    z_stream zs {};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The output is sized to deflateBound plus a margin, so that one deflate call with Z_FINISH
    // can complete; if it cannot, rc is not Z_STREAM_END and the result is empty.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray LoopbackHttpFixture::gunzip(const QByteArray& data)
{
    z_stream zs {};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Example: 40000 inflated bytes come out in rounds of 16384, 16384 and 7232, and the last
    // round returns Z_STREAM_END. On truncated input, inflate stops making progress and returns an
    // error, and the result is empty.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, int(sizeof chunk - zs.avail_out));
    }
    inflateEnd(&zs);
    // Bytes after the end of the stream are ignored.
    return rc == Z_STREAM_END ? out : QByteArray();
}
