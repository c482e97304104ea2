/*
 * Serves canned HTTP/1.1 answers from a thread of its own. start() moves a Worker to thread_,
 * creates a Listener there and blocks on a semaphore until the port is known. Each accepted socket
 * gets a Connection that parses the request head, calls back into LoopbackHttpServer to record it
 * and look up its Route, then streams the answer in bounded chunks driven by bytesWritten. Routes
 * and recorded requests sit behind mutex_, because tests set and read them from their own thread
 * while connections use them on the server thread. stop() deletes the worker on its own thread
 * before quitting and joining it.
 */
#include "loopback_http_server.h"

#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

// Only the status codes used by the routes get a real reason phrase; any other number goes out
// with the word "Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

// One connection: reads the request head, then sends the answer in chunks.
class Connection : public QObject {
public:
    // The Connection is a child of the socket, so it is destroyed with the socket, and the socket
    // deletes itself later once it disconnects.
    Connection(QTcpSocket* socket, LoopbackHttpServer* server) :
        QObject(socket), socket_(socket), server_(server)
    {
        connect(socket_, &QTcpSocket::readyRead, this, [this] { onRead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    }

private:
    // Collects bytes until the blank line that ends the head has arrived, and then the whole
    // Content-Length body. Only then does it build the answer, and it does so once: answered_
    // turns every later read into a no-op.
    void onRead()
    {
        if (answered_)
            return;
        head_ += socket_->readAll();
        const int end = head_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A request with a body (PUT, form POST) is answered once it is all here.
        qint64 bodyLength = 0;
        bool expectContinue = false;
        // Header names are matched in lower case. A repeated Content-Length keeps the last value,
        // and a missing or unparsable one leaves 0, so the request is answered as soon as the head
        // is complete.
        for (const QByteArray& line : head_.left(end).split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-length:"))
                bodyLength = lower.mid(15).trimmed().toLongLong();
            if (lower == "expect: 100-continue")
                expectContinue = true;
        }
        // Example: if the head ends at index 100 and Content-Length is 10, then 114 bytes (100 + 4
        // + 10) must be buffered before answering. The interim 100 Continue is written at most
        // once, via continued_.
        if (head_.size() - (end + 4) < bodyLength) {
            if (expectContinue && !continued_) {
                continued_ = true;
                socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        answered_ = true;
        // The body is cut out before head_ is truncated; after that, head_ holds the head without
        // its closing blank line, and that is what record() stores.
        const QByteArray body = head_.mid(end + 4, int(bodyLength));
        head_.truncate(end);
        server_->record(head_, body);
        const QList<QByteArray> lines = head_.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const bool headOnly = requestLine.value(0) == "HEAD";
        QByteArray target = requestLine.value(1);
        // The query is stripped so routes match on the path alone; the recorded head still holds
        // the full target.
        const int query = target.indexOf('?');
        const QString path = QString::fromUtf8(query < 0 ? target : target.left(query));
        qint64 from = 0;
        for (const QByteArray& line : lines) {
            const QByteArray lower = line.trimmed().toLower();
            // Only the start of the range is read: "bytes=1000-1999" still gives from = 1000, and
            // the answer runs to the end of the body.
            if (lower.startsWith("range: bytes="))
                from = lower.mid(13).split('-').value(0).toLongLong();
        }
        // routeFor returns a copy, so a setRoute call during an answer does not change that
        // answer.
        route_ = server_->routeFor(path);
        qint64 total = route_.body.size();
        if (!route_.bodyFile.isEmpty()) {
            file_.setFileName(route_.bodyFile);
            file_.open(QIODevice::ReadOnly);
            total = file_.size();
        }
        int status = route_.status;
        // A range is honoured only on a 200 route with ranges on and a start above 0; otherwise
        // from goes back to 0 and the whole body is sent with the route's own status. Example: a
        // 300000-byte body with "Range: bytes=1000-" gives 206, Content-Length 299000 and
        // Content-Range bytes 1000-299999/300000.
        if (from > 0 && route_.ranges && status == 200) {
            status = 206;
        } else {
            from = 0;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonFor(status) + "\r\n";
        // Route headers are written before the generated ones, so a route with sendLength off can
        // still carry its own Content-Length line, as /seven does in the tests.
        for (const auto& header : route_.headers)
            answer += header.first + ": " + header.second + "\r\n";
        if (route_.sendLength)
            answer += "Content-Length: " + QByteArray::number(total - from) + "\r\n";
        if (status == 206)
            answer += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(total - 1) + '/'
                + QByteArray::number(total) + "\r\n";
        // Every answer closes the connection; when there is no Content-Length, the close is what
        // ends the body.
        answer += "Connection: close\r\n\r\n";
        socket_->write(answer);
        offset_ = from;
        // For HEAD, end_ equals offset_, so pump() sends no body bytes and only flushes the head
        // before disconnecting.
        end_ = headOnly ? from : total;
        pump();
    }

    // Runs once after the head is written and again on every bytesWritten. It keeps under 4 MiB
    // queued in the socket, writes at most 1 MiB per step from file_ or the route body, and
    // disconnects once everything has been sent and flushed.
    void pump()
    {
        if (!answered_ || done_)
            return;
        while (socket_->bytesToWrite() < 4 * 1024 * 1024 && offset_ < end_) {
            // Once sent_ reaches stallAfter, every later call returns here, so the client sees a
            // connection that stays open but silent. Example: with stallAfter 1000, exactly 1000
            // body bytes go out, because each chunk is also capped at stallAfter - sent_.
            if (route_.stallAfter >= 0 && sent_ >= route_.stallAfter)
                return; // keep the connection open, send nothing more
            qint64 chunk = qMin<qint64>(1 << 20, end_ - offset_);
            if (route_.stallAfter >= 0)
                chunk = qMin(chunk, route_.stallAfter - sent_);
            QByteArray data;
            if (file_.isOpen()) {
                file_.seek(offset_);
                data = file_.read(chunk);
            } else {
                data = route_.body.mid(int(offset_), int(chunk));
            }
            if (data.isEmpty())
                break;
            socket_->write(data);
            offset_ += data.size();
            sent_ += data.size();
        }
        // The disconnect waits until bytesToWrite is 0, so the last chunk is flushed first; the
        // final bytesWritten call reaches this point. done_ stops any later call from doing
        // anything.
        if (offset_ >= end_ && socket_->bytesToWrite() == 0) {
            done_ = true;
            socket_->disconnectFromHost();
        }
    }

    QTcpSocket* socket_;
    LoopbackHttpServer* server_;
    QByteArray head_;
    bool answered_ = false;
    bool continued_ = false;
    bool done_ = false;
    LoopbackHttpServer::Route route_;
    QFile file_;
    // offset_ and end_ are byte positions in the body; sent_ counts the body bytes written across
    // all pump() calls, and stallAfter is checked against it.
    qint64 offset_ = 0;
    qint64 end_ = 0;
    qint64 sent_ = 0;
};

// Accepts connections on the server thread; when built with a certificate, it wraps each one in a
// server-side TLS socket.
class Listener : public QTcpServer {
public:
    Listener(LoopbackHttpServer* server, const QString& cert, const QString& key) :
        server_(server)
    {
        if (!cert.isEmpty()) {
            QFile c(cert), k(key);
            c.open(QIODevice::ReadOnly);
            k.open(QIODevice::ReadOnly);
            certificate_ = QSslCertificate(c.readAll());
            const QByteArray keyPem = k.readAll();
            // The key is tried as EC first and then as RSA, so a PEM key of either kind loads.
            // tls_ is set whenever a certificate path is given.
            key_ = QSslKey(keyPem, QSsl::Ec);
            if (key_.isNull())
                key_ = QSslKey(keyPem, QSsl::Rsa);
            tls_ = true;
        }
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (tls_) {
            auto* socket = new QSslSocket(this);
            socket->setSocketDescriptor(descriptor);
            socket->setLocalCertificate(certificate_);
            socket->setPrivateKey(key_);
            // Clients are never asked for a certificate.
            socket->setPeerVerifyMode(QSslSocket::VerifyNone);
            // A refused handshake just ends the connection.
            connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), socket,
                    [socket] { socket->ignoreSslErrors(); });
            // The Connection is attached before the handshake starts, so its readyRead handler is
            // already connected when decrypted data arrives.
            new Connection(socket, server_);
            socket->startServerEncryption();
        } else {
            auto* socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            new Connection(socket, server_);
        }
    }

private:
    LoopbackHttpServer* server_;
    bool tls_ = false;
    QSslCertificate certificate_;
    QSslKey key_;
};

} // namespace

// Lives on the server thread and owns the listener as a child, so deleting it there also destroys
// the listener and its sockets.
class LoopbackHttpServer::Worker : public QObject {
public:
    Listener* listener = nullptr;
};

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

// A later route for the same path replaces the earlier one.
void LoopbackHttpServer::setRoute(const QString& path, const Route& route)
{
    QMutexLocker lock(&mutex_);
    routes_.insert(path, route);
}

// An unknown path answers 404 with a short text body; all other route defaults stay as they are.
LoopbackHttpServer::Route LoopbackHttpServer::routeFor(const QString& path) const
{
    QMutexLocker lock(&mutex_);
    if (routes_.contains(path))
        return routes_.value(path);
    Route missing;
    missing.status = 404;
    missing.body = "no such route";
    return missing;
}

// Head and body are appended under one lock, so index i of requests() and of bodies() always
// belong to the same request.
void LoopbackHttpServer::record(const QByteArray& head, const QByteArray& body)
{
    QMutexLocker lock(&mutex_);
    requests_ << head;
    bodies_ << body;
}

QList<QByteArray> LoopbackHttpServer::bodies() const
{
    QMutexLocker lock(&mutex_);
    return bodies_;
}

QList<QByteArray> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_).arg(path);
}

// invokeMethod queues the lambda on thread_. The semaphore makes this call wait until listen() has
// run, so ok and port_ are set before they are read, and the locals captured by reference outlive
// the lambda.
bool LoopbackHttpServer::start(const QString& certificatePem, const QString& keyPem)
{
    tls_ = !certificatePem.isEmpty();
    worker_ = new Worker;
    worker_->moveToThread(&thread_);
    thread_.start();
    QSemaphore ready;
    bool ok = false;
    QMetaObject::invokeMethod(worker_, [&] {
        worker_->listener = new Listener(this, certificatePem, keyPem);
        worker_->listener->setParent(worker_);
        // Port 0 lets the system choose a free port, which serverPort() then reports.
        ok = worker_->listener->listen(QHostAddress(QHostAddress::LocalHost), 0);
        port_ = worker_->listener->serverPort();
        ready.release();
    });
    ready.acquire();
    return ok;
}

// The delete runs on the server thread through a blocking queued call, so the listener and its
// sockets are destroyed where they live, before the event loop is quit and joined. Once worker_ is
// null, a second call returns at once.
void LoopbackHttpServer::stop()
{
    if (!worker_)
        return;
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    worker_ = nullptr;
    thread_.quit();
    thread_.wait();
}
